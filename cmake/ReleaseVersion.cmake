# The release version as the build needs it: the text the updater shows ("1.0098")
# and the binary file version Windows compares (1,98,0,0).

# Reads a version text by the updater's own rules (ParseVersionText in
# src/update/version.hpp): blanks (codes 1 to 32) trimmed at both ends, any one
# byte that is not a digit read as the decimal separator, four decimals that
# count and only zeros after them. Sets in the caller:
#   <out>_READABLE  TRUE or FALSE
#   <out>_WHOLE     integer part, without leading zeros
#   <out>_FRACTION  the four decimals as a number (0098 gives 98)
#   <out>_TEXT      the text the updater shows, with exactly four decimals
function(tervalon_read_version text out)
  string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 blanks)
  string(REGEX REPLACE "^[${blanks}]+" "" text "${text}")
  string(REGEX REPLACE "[${blanks}]+$" "" text "${text}")
  set(readable FALSE)
  set(whole "")
  set(fraction "")
  if(NOT text STREQUAL "" AND text MATCHES "^([0-9]*)([^0-9]([0-9]*))?$")
    set(whole "${CMAKE_MATCH_1}")
    set(decimals "${CMAKE_MATCH_3}0000")
    string(SUBSTRING "${decimals}" 0 4 counted)
    string(SUBSTRING "${decimals}" 4 -1 rest)
    if(rest MATCHES "^0*$")  # more decimals would need rounding
      set(readable TRUE)
      string(REGEX REPLACE "^0+" "" whole "${whole}")
      if(whole STREQUAL "")
        set(whole 0)
      endif()
      string(REGEX REPLACE "^0+" "" fraction "${counted}")
      if(fraction STREQUAL "")
        set(fraction 0)
      endif()
      set(text "${whole}.${counted}")
    endif()
  endif()
  set(${out}_READABLE ${readable} PARENT_SCOPE)
  set(${out}_WHOLE "${whole}" PARENT_SCOPE)
  set(${out}_FRACTION "${fraction}" PARENT_SCOPE)
  set(${out}_TEXT "${text}" PARENT_SCOPE)
endfunction()

# The release version of this build, checked: TERVALON_VERSION_TEXT ("1.0098")
# and TERVALON_VERSION_BINARY ("1,98,0,0": integer part, decimals, 0, 0, so that
# Windows orders file versions as the updater orders versions).
function(tervalon_release_version)
  tervalon_read_version("${TERVALON_VERSION}" release)
  # A version is installed only above 1.0000; the release must be one.
  if(NOT release_READABLE OR release_WHOLE STREQUAL "0" OR (release_WHOLE STREQUAL "1" AND release_FRACTION EQUAL 0))
    message(FATAL_ERROR "TERVALON_VERSION must read as a version above 1.0000 (for example 1.0098), "
                        "not \"${TERVALON_VERSION}\"")
  endif()
  string(LENGTH "${release_WHOLE}" digits)
  if(digits GREATER 5 OR release_WHOLE GREATER 65535)
    message(FATAL_ERROR "TERVALON_VERSION ${TERVALON_VERSION}: its integer part ${release_WHOLE} is above 65535, "
                        "the largest a Windows file version can hold")
  endif()
  set(TERVALON_VERSION_TEXT "${release_TEXT}" PARENT_SCOPE)
  set(TERVALON_VERSION_BINARY "${release_WHOLE},${release_FRACTION},0,0" PARENT_SCOPE)
endfunction()

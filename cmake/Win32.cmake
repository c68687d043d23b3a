# The Windows side: the updater, the stand-in Tervalon, and the tests run under Wine.
enable_language(RC)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
# Small executables: unused functions and data are left out at link time.
add_compile_options(-ffunction-sections -fdata-sections)
# Reproducible: no link time stamp in the PE header (with the file prefix maps of the
# top-level CMakeLists.txt, the same commit, payload and settings give the same bytes anywhere).
add_link_options(LINKER:--no-insert-timestamp)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TERVALON_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run.sh)

# ---- The stand-in Tervalon: the new release (default payload) and an older one
function(tervalon_standin target version)
  add_executable(${target} WIN32 standin/tervalon.cpp src/update/utf16.cpp)
  target_link_libraries(${target} PRIVATE shell32)
  target_compile_definitions(${target} PRIVATE TERVALON_STANDIN_VERSION="${version}")
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src ${GENERATED_DIR})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin
                                             OUTPUT_NAME ${target})
endfunction()
tervalon_standin(tervalon_new "${TERVALON_VERSION}")
set(TERVALON_OLD_VERSION "1.0097" CACHE STRING "Version of the older stand-in Tervalon used as the installed one")
tervalon_standin(tervalon_old "${TERVALON_OLD_VERSION}")

# ---- The payload ------------------------------------------------------------------
set(TERVALON_PAYLOAD_SIZE 11450880 CACHE STRING "Size the default payload is padded to")
if(TERVALON_PAYLOAD)
  get_filename_component(PAYLOAD_FILE "${TERVALON_PAYLOAD}" ABSOLUTE)
  if(NOT EXISTS "${PAYLOAD_FILE}")
    message(FATAL_ERROR "TERVALON_PAYLOAD names no file: ${PAYLOAD_FILE}")
  endif()
  add_custom_target(tervalon_payload)
else()
  # The stand-in, padded with zeros to the size of the real release.
  set(PAYLOAD_FILE ${CMAKE_BINARY_DIR}/payload/Tervalon.exe)
  add_custom_command(OUTPUT ${PAYLOAD_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/payload
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tervalon_new> ${PAYLOAD_FILE}
    COMMAND truncate -s ${TERVALON_PAYLOAD_SIZE} ${PAYLOAD_FILE}
    DEPENDS tervalon_new
    COMMENT "Padding the stand-in Tervalon to ${TERVALON_PAYLOAD_SIZE} bytes as the payload")
  add_custom_target(tervalon_payload DEPENDS ${PAYLOAD_FILE})
endif()

# The payload guard: the build stops unless the payload is a 32-bit Windows GUI program,
# and warns when the payload's own version information names another version.
set(PAYLOAD_CHECKED ${CMAKE_BINARY_DIR}/payload/checked)
add_custom_command(OUTPUT ${PAYLOAD_CHECKED}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/payload_guard.py
          ${PAYLOAD_FILE} ${TERVALON_VERSION_TEXT} ${PAYLOAD_CHECKED}
  DEPENDS ${PAYLOAD_FILE} ${CMAKE_SOURCE_DIR}/tools/payload_guard.py ${CMAKE_SOURCE_DIR}/tools/pe_resources.py
          ${GENERATED_DIR}/update/release_profile.hpp
  COMMENT "Checking the payload ${PAYLOAD_FILE}")
add_custom_target(tervalon_payload_guard DEPENDS ${PAYLOAD_CHECKED})
add_dependencies(tervalon_payload_guard tervalon_payload)

# ---- Pictures ------------------------------------------------------------------------
set(PICTURES_DIR ${CMAKE_BINARY_DIR}/pictures)
set(PICTURE_FILES ${PICTURES_DIR}/app.ico)
foreach(picture information confirmation warning error)
  foreach(suffix "" _40 _48 _64)
    list(APPEND PICTURE_FILES ${PICTURES_DIR}/${picture}${suffix}.bmp)
  endforeach()
endforeach()
add_custom_command(OUTPUT ${PICTURE_FILES}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make_pictures.py ${PICTURES_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_pictures.py
  COMMENT "Drawing the icon and the message pictures")
add_custom_target(tervalon_pictures DEPENDS ${PICTURE_FILES})

configure_file(resources/pictures.rc.in ${GENERATED_DIR}/pictures.rc @ONLY)
configure_file(resources/version_info.rc.in ${GENERATED_DIR}/version_info.rc @ONLY)
configure_file(resources/update.rc.in ${GENERATED_DIR}/update.rc @ONLY)
set_source_files_properties(${GENERATED_DIR}/update.rc PROPERTIES
  OBJECT_DEPENDS "${PAYLOAD_FILE};${PICTURE_FILES};${CMAKE_SOURCE_DIR}/resources/update.manifest;${GENERATED_DIR}/version_info.rc")

# ---- The updater -------------------------------------------------------------------
add_library(tervalon_win32 STATIC
  src/ui/win32/application.cpp
  src/ui/win32/control_painting.cpp
  src/ui/win32/dpi.cpp
  src/ui/win32/failure_box.cpp
  src/ui/win32/form.cpp
  src/ui/win32/form_keyboard.cpp
  src/ui/win32/form_layout.cpp
  src/ui/win32/form_messages.cpp
  src/ui/win32/form_showing.cpp
  src/ui/win32/pictures.cpp
  src/ui/win32/window_class.cpp
  src/ui/win32/status_window.cpp
  src/update/win32/install_probe.cpp
  src/ui/win32/message_dialog.cpp
  src/update/win32/file_system.cpp
  src/update/win32/hand_back_runner.cpp
  src/update/win32/own_resource.cpp
  src/update/win32/wide_path.cpp
  src/update/win32/system_library.cpp
  src/update/win32/elevated_copy.cpp
  src/update/win32/record_store.cpp
  src/update/win32/system_message.cpp
  src/update/win32/support_log_file.cpp
  src/update/win32/interpreter_policy.cpp
  src/update/win32/folder_trust.cpp
  src/update/win32/user_level.cpp
  src/update/win32/run_lock.cpp
)
target_link_libraries(tervalon_win32 PUBLIC tervalon_core comctl32 gdi32 user32 kernel32 advapi32)

# ---- Release settings: how the updater's code is compiled and linked ----------------
# Small: unused code left out, no symbols, function-local statics without locks
# (one GUI thread), the runtime's terminate handler without the demangler, and
# the library's own failures thrown without its old reference-counted string.
# 4 KiB file alignment: the sections then lie in the file as in memory, so that
# Wine maps the image instead of reading it into private memory, and the payload
# is written straight from the mapped file. The bench's programs share these
# settings, so that they are laid out as the updater is.
set(TERVALON_SMALL_CODE -fno-threadsafe-statics)
target_compile_options(tervalon_core PRIVATE ${TERVALON_SMALL_CODE})
target_compile_options(tervalon_win32 PRIVATE ${TERVALON_SMALL_CODE})
function(tervalon_release_settings target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/app/quiet_terminate.cpp
                                   ${CMAKE_SOURCE_DIR}/src/app/library_failures.cpp)
  target_compile_options(${target} PRIVATE ${TERVALON_SMALL_CODE})
  target_link_options(${target} PRIVATE -s -Wl,--gc-sections -Wl,--file-alignment,4096)
endfunction()

add_executable(update WIN32 src/app/main.cpp src/app/dll_search.cpp src/app/update_steps.cpp src/app/elevated_run.cpp
                          src/app/support_trail.cpp
                          ${GENERATED_DIR}/update.rc)
target_link_libraries(update PRIVATE tervalon_win32)
tervalon_release_settings(update)
add_dependencies(update tervalon_payload tervalon_payload_guard tervalon_pictures)
set_target_properties(update PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dist)

add_subdirectory(tests/win32)

# End-to-end tests of the built updater under Wine and Xvfb.
add_subdirectory(tests/e2e)

# The release road: payload guard, tools/release.sh, reproducibility and signing.
add_subdirectory(tests/release)

# The performance bench, run by tools/bench.sh.
add_subdirectory(tools/bench)

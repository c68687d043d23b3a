// Paths as the wide Windows API takes and gives them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tervalon::update::win32 {

// No Windows path is longer than this; it bounds the growing buffers.
inline constexpr DWORD LongestPath = 32768;

// A call that writes a path for `argument` into `buffer` of `size` characters
// and returns its length; or, when it does not fit, the size it needs
// (terminator included) or the buffer's own size (having cut the path); or 0
// when it fails.
using PathCall = DWORD (*)(const wchar_t* argument, wchar_t* buffer, DWORD size);

// The whole path that `call` gives, through a buffer that starts at
// `firstBufferSize` characters and grows until it fits; empty when the call
// fails or no buffer up to LongestPath holds it.
std::wstring FetchPath(PathCall call, const wchar_t* argument = nullptr, DWORD firstBufferSize = MAX_PATH);

// The system folder (System32); empty when the system cannot tell.
std::wstring SystemFolder();

// `path` made full by the system (GetFullPathNameW); empty when it cannot.
std::wstring FullPath(const std::wstring& path);
// The short (8.3) form of an existing file or folder; empty when its volume keeps none.
std::wstring ShortPath(const std::wstring& path);

// `path` (UTF-8) in UTF-16 for the file API. A path too long for the classic
// 260-character limit is given in the extended-length form ("\\?\C:\..." or
// "\\?\UNC\server\share\..."), made full first since that form is taken
// literally; every other path is passed as it is, so that the system reads it
// exactly as before.
std::wstring FileApiPath(std::string_view path);

// The short (8.3) form of the existing file or folder `path` (UTF-8) in the
// classic form, reached however long `path` is; empty when its volume keeps none.
std::wstring ShortFormOf(std::string_view path);

// A path that programs and the command interpreter can be started from or
// in: `path` itself when it fits the classic limit, else its short (8.3) form
// when the volume keeps one, else `path` itself.
std::wstring ClassicPath(std::string_view path);

}  // namespace tervalon::update::win32

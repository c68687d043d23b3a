// Paths as the wide Windows API takes them.
#pragma once

#include <string>
#include <string_view>

namespace tervalon::update::win32 {

// `path` (UTF-8) in UTF-16 for the file API. A path too long for the classic
// 260-character limit is given in the extended-length form ("\\?\C:\..." or
// "\\?\UNC\server\share\..."), made full first since that form is taken
// literally; every other path is passed as it is, so that the system reads it
// exactly as before.
std::wstring FileApiPath(std::string_view path);

// A path that programs and the command interpreter can be started from or
// in: `path` itself when it fits the classic limit, else its short (8.3) form
// when the volume keeps one, else `path` itself.
std::wstring ClassicPath(std::string_view path);

}  // namespace tervalon::update::win32

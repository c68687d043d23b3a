// Path and text helpers shared by the locator, the update run and the hand-back.
// Paths are Windows paths in UTF-8 (see utf16.hpp), built by plain concatenation.
#pragma once

#include <string>
#include <string_view>

#include "update/version.hpp"

namespace tervalon {

// The name under which the run writes the payload beside Tervalon's executable.
inline constexpr std::string_view TemporaryFileName = "TmpUp";

// The folder part of a path: up to and including its last "\" or ":",
// empty when it has neither.
constexpr std::string_view FolderPart(std::string_view path)
{
    const auto last = path.find_last_of("\\:");
    return last == std::string_view::npos ? std::string_view{} : path.substr(0, last + 1);
}

// Whether two paths are spelled alike, letter case aside (ASCII letters).
constexpr bool SamePathText(std::string_view a, std::string_view b)
{
    constexpr auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Removes exactly one trailing "\" (a second one stays).
constexpr std::string_view WithoutTrailingBackslash(std::string_view path)
{
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return path;
}

// The installation folder as the run uses it: trimmed of codes 0 to 32, then
// without one trailing "\".
inline std::string NormaliseInstallDir(std::string_view folder)
{
    return std::string(WithoutTrailingBackslash(TrimBlanks(folder)));
}

inline std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append("\\").append(name);
    return path;
}

// A relative path of plain names only: no empty, "." or ".." part (nothing
// can lead out of where it starts), and no character a file name cannot hold
// (so no stream, drive or "/" separator, no wildcard, no control character).
constexpr bool HasOnlyPlainParts(std::string_view path)
{
    for (;;) {
        const auto end = path.find('\\');
        const std::string_view part = path.substr(0, end);
        if (part.empty() || part == "." || part == "..") return false;
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"/|?*").find(c) != std::string_view::npos)
                return false;
        }
        if (end == std::string_view::npos) return true;
        path.remove_prefix(end + 1);
    }
}

}  // namespace tervalon

#include "update/win32/wide_path.hpp"

#include <windows.h>

#include "update/utf16.hpp"

namespace tervalon::update::win32 {

namespace {

// A folder must leave room for an 8.3 name inside the classic limit (MAX_PATH - 12).
constexpr std::size_t ClassicFolderLimit = MAX_PATH - 12;
constexpr DWORD LongestPath = 32768;

constexpr std::wstring_view ExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view ExtendedUncPrefix = L"\\\\?\\UNC\\";

std::wstring FullWidePath(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0 || length > LongestPath) return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, L'\0');
    }
}

std::wstring ShortWidePath(const std::wstring& path)
{
    std::wstring shortPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
        if (length == 0 || length > LongestPath) return {};
        if (length < shortPath.size()) {
            shortPath.resize(length);
            return shortPath;
        }
        shortPath.assign(length, L'\0');
    }
}

}  // namespace

std::wstring FileApiPath(std::string_view path)
{
    std::wstring wide = ToUtf16<wchar_t>(path);
    if (wide.size() < ClassicFolderLimit || wide.starts_with(ExtendedPrefix)) return wide;
    const std::wstring full = FullWidePath(wide);
    if (full.starts_with(L"\\\\")) {
        if (full.starts_with(L"\\\\.\\") || full.starts_with(ExtendedPrefix)) return full;
        return std::wstring(ExtendedUncPrefix).append(full, 2);
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return std::wstring(ExtendedPrefix).append(full);
    return wide;
}

std::wstring ClassicPath(std::string_view path)
{
    std::wstring wide = ToUtf16<wchar_t>(path);
    if (wide.size() < MAX_PATH) return wide;
    std::wstring shortPath = ShortWidePath(FileApiPath(path));
    if (shortPath.starts_with(ExtendedUncPrefix)) shortPath = L"\\\\" + shortPath.substr(ExtendedUncPrefix.size());
    else if (shortPath.starts_with(ExtendedPrefix)) shortPath.erase(0, ExtendedPrefix.size());
    return shortPath.empty() ? wide : shortPath;
}

}  // namespace tervalon::update::win32

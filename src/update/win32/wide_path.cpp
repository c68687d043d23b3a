#include "update/win32/wide_path.hpp"

#include "update/utf16.hpp"

namespace tervalon::update::win32 {

namespace {

// A folder must leave room for an 8.3 name inside the classic limit (MAX_PATH - 12).
constexpr std::size_t ClassicFolderLimit = MAX_PATH - 12;

constexpr std::wstring_view ExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view ExtendedUncPrefix = L"\\\\?\\UNC\\";

}  // namespace

std::wstring FetchPath(PathCall call, const wchar_t* argument, DWORD firstBufferSize)
{
    std::wstring buffer(firstBufferSize > 0 ? firstBufferSize : 1, L'\0');
    for (;;) {
        const DWORD length = call(argument, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= LongestPath) return {};
        buffer.resize(length > buffer.size() ? length : 2 * buffer.size());
    }
}

std::wstring SystemFolder()
{
    return FetchPath([](const wchar_t*, wchar_t* buffer, DWORD size) {
        return static_cast<DWORD>(GetSystemDirectoryW(buffer, size));
    });
}

std::wstring FullPath(const std::wstring& path)
{
    return FetchPath([](const wchar_t* argument, wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(argument, size, buffer, nullptr);
    }, path.c_str());
}

std::wstring ShortPath(const std::wstring& path)
{
    return FetchPath([](const wchar_t* argument, wchar_t* buffer, DWORD size) {
        return GetShortPathNameW(argument, buffer, size);
    }, path.c_str());
}

std::wstring FileApiPath(std::string_view path)
{
    std::wstring wide = ToUtf16<wchar_t>(path);
    if (wide.size() < ClassicFolderLimit || wide.starts_with(ExtendedPrefix)) return wide;
    std::wstring full = FullPath(wide);
    if (full.starts_with(L"\\\\")) {
        if (full.starts_with(L"\\\\.\\") || full.starts_with(ExtendedPrefix)) return full;
        return full.replace(0, 2, ExtendedUncPrefix);
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return full.insert(0, ExtendedPrefix);
    return wide;
}

std::wstring ShortFormOf(std::string_view path)
{
    std::wstring shortPath = ShortPath(FileApiPath(path));
    if (shortPath.starts_with(ExtendedUncPrefix)) shortPath.replace(0, ExtendedUncPrefix.size(), L"\\\\");
    else if (shortPath.starts_with(ExtendedPrefix)) shortPath.erase(0, ExtendedPrefix.size());
    return shortPath;
}

std::wstring ClassicPath(std::string_view path)
{
    std::wstring wide = ToUtf16<wchar_t>(path);
    if (wide.size() < MAX_PATH) return wide;
    std::wstring shortPath = ShortFormOf(path);
    return shortPath.empty() ? wide : shortPath;
}

}  // namespace tervalon::update::win32

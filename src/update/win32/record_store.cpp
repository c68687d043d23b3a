#include "update/win32/record_store.hpp"

#include <windows.h>

#include "update/utf16.hpp"
#include "update/win32/system_library.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

using ProfilesCall = BOOL(WINAPI*)(wchar_t* buffer, DWORD* size);

}  // namespace

std::optional<std::uint64_t> SystemRecordStore::LastWriteTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(FileApiPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::string SystemRecordStore::LocalAppData()
{
    // As Windows sets it for the user's processes. The shell's known-folder
    // API, or the profile API, would load ole32 and its family into every run
    // for this one path (some 30 ms of start-up under Wine). Trusting the
    // environment costs nothing here: a program that could set it for this
    // process could as well write the record itself, and the elevated copy
    // reads the record its first copy chose, and writes only where Tervalon is.
    return ToUtf8(FetchPath([](const wchar_t* name, wchar_t* buffer, DWORD size) {
        return GetEnvironmentVariableW(name, buffer, size);
    }, L"LOCALAPPDATA"));
}

std::string SystemRecordStore::ProfilesFolder()
{
    // Only an elevated copy asks, to check the record its first copy chose.
    const auto profiles = SystemFunctionAs<ProfilesCall>(L"userenv.dll", "GetProfilesDirectoryW");
    if (!profiles) return {};
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!profiles(buffer.data(), &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return {};
        buffer.assign(size, L'\0');
        if (!profiles(buffer.data(), &size)) return {};
    }
    return ToUtf8(buffer.c_str());
}

}  // namespace tervalon::update::win32

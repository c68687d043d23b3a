#include "update/win32/record_store.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "update/utf16.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

// The folder's path as the shell keeps it for the current user (not from an
// environment variable, which the process's starter may have set to anything).
std::string KnownFolder(REFKNOWNFOLDERID folder)
{
    wchar_t* path = nullptr;
    std::string result;
    if (SHGetKnownFolderPath(folder, KF_FLAG_DONT_VERIFY, nullptr, &path) == S_OK && path) result = ToUtf8(path);
    CoTaskMemFree(path);
    return result;
}

}  // namespace

std::optional<std::uint64_t> SystemRecordStore::LastWriteTime(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(FileApiPath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::string SystemRecordStore::LocalAppData() { return KnownFolder(FOLDERID_LocalAppData); }

std::string SystemRecordStore::ProfilesFolder() { return KnownFolder(FOLDERID_UserProfiles); }

}  // namespace tervalon::update::win32

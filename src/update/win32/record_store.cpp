#include "update/win32/record_store.hpp"

#include <windows.h>

#include "update/utf16.hpp"
#include "update/win32/handle.hpp"
#include "update/win32/system_library.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

// The profile API (userenv.dll) rather than the shell's known folders: the
// shell would load a dozen DLLs into every run for one path. Neither comes
// from an environment variable, which the process's starter may have set to
// anything.
using UserProfileCall = BOOL(WINAPI*)(HANDLE token, wchar_t* buffer, DWORD* size);
using ProfilesCall = BOOL(WINAPI*)(wchar_t* buffer, DWORD* size);

// With `token`: that user's profile folder; without: the folder of all profiles.
std::string ProfileFolder(HANDLE token)
{
    const FARPROC call = SystemFunction(L"userenv.dll", token ? "GetUserProfileDirectoryW" : "GetProfilesDirectoryW");
    if (!call) return {};
    std::wstring buffer(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const BOOL done = token ? reinterpret_cast<UserProfileCall>(reinterpret_cast<void*>(call))(token, buffer.data(), &size)
                                : reinterpret_cast<ProfilesCall>(reinterpret_cast<void*>(call))(buffer.data(), &size);
        if (done) return ToUtf8(buffer.c_str());
        // Too small: `size` is what it needs.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) break;
        buffer.assign(size, L'\0');
    }
    return {};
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

std::string SystemRecordStore::LocalAppData()
{
    // The VirtualStore is kept in the local application data folder of the
    // user's profile, which Windows does not let be moved elsewhere.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    const UniqueHandle owned = OwnHandle(token);
    std::string folder = ProfileFolder(token);
    return folder.empty() ? folder : folder.append("\\AppData\\Local");
}

std::string SystemRecordStore::ProfilesFolder() { return ProfileFolder(nullptr); }

}  // namespace tervalon::update::win32

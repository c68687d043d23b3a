#include "update/win32/file_system.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "update/win32/handle.hpp"
#include "update/win32/own_resource.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

bool IsExistingFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(FileApiPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsExistingFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(FileApiPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// A reparse point at a name (a symbolic link, a junction) is opened as itself:
// nothing is read, written or changed through it. Deleting and renaming take
// the name itself anyway.
constexpr DWORD NameItselfFlags = FILE_FLAG_OPEN_REPARSE_POINT;

// Whether a name is still taken by a file that is deleted once its last
// handle closes: it can no longer be opened, yet its folder still lists it.
bool IsPendingDeletion(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_ACCESS_DENIED) return false;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(path.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool AnyPendingDeletion(std::initializer_list<const std::wstring*> names)
{
    for (const std::wstring* name : names)
        if (IsPendingDeletion(*name)) return true;
    return false;
}

// Access denied for a reason that rights do not change: the name is a folder,
// or a read-only file. Administrator rights would be refused there as well.
bool IsInTheWayWhateverTheRights(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

// The failure of the last call, as the run acts on it; `names` are the paths
// it touched, looked at for a pending deletion when access was denied or the
// new name was taken (a rename onto a deleted file that a program still holds
// may be reported either way). Wine keeps such a name as an ordinary file, so
// there it stays a failure that does not pass by itself.
FileResult LastFailure(std::initializer_list<const std::wstring*> names)
{
    switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FileFailure::Held;
    case ERROR_ACCESS_DENIED:
        if (AnyPendingDeletion(names)) return FileFailure::Held;
        return IsInTheWayWhateverTheRights(**names.begin()) ? FileFailure::Other : FileFailure::Denied;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return AnyPendingDeletion(names) ? FileFailure::Held : FileFailure::Other;
    default:
        return FileFailure::Other;
    }
}

}  // namespace

void Win32FileSystem::Tell(std::string_view call, const std::string& path)
{
    const DWORD error = GetLastError();
    if (trail_) trail_->FailedCall(call, path, error);
    SetLastError(error);
}

bool Win32FileSystem::FileExists(const std::string& path) { return IsExistingFile(path); }

FileResult Win32FileSystem::RemoveFile(const std::string& path)
{
    const std::wstring name = FileApiPath(path);
    if (DeleteFileW(name.c_str())) return FileFailure::None;
    Tell("DeleteFileW", path);
    return LastFailure({&name});
}

std::uint32_t Win32FileSystem::ResetAttributes(const std::string& path)
{
    // Through a handle to the name itself: a link planted at the name never
    // passes the change on to the file it leads to.
    const UniqueHandle file = OwnHandle(CreateFileW(FileApiPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, NameItselfFlags, nullptr));
    if (!file) {
        Tell("CreateFileW (attributes)", path);
        return GetLastError();
    }
    FILE_BASIC_INFO basic{};  // times left as they are (0)
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // 0 would mean "unchanged"
    if (SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic)) return 0;
    Tell("SetFileInformationByHandle", path);
    return GetLastError();
}

FileResult Win32FileSystem::RenameFile(const std::string& from, const std::string& to)
{
    const std::wstring fromName = FileApiPath(from);
    const std::wstring toName = FileApiPath(to);
    // Without MOVEFILE_REPLACE_EXISTING it never overwrites; write-through so
    // that success is reported only once the new name is on the disk.
    if (MoveFileExW(fromName.c_str(), toName.c_str(), MOVEFILE_WRITE_THROUGH)) return FileFailure::None;
    Tell("MoveFileExW", from + " -> " + to);
    return LastFailure({&fromName, &toName});
}

FileResult Win32FileSystem::WriteNewFile(const std::string& path, std::span<const std::byte> bytes)
{
    const std::wstring name = FileApiPath(path);
    // Opened as the name itself and emptied only once it is known to be a
    // plain file of its own: never a link planted at the name, nor a second
    // name of another file, whose contents would be overwritten.
    const UniqueHandle file = OwnHandle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                                    FILE_ATTRIBUTE_NORMAL | NameItselfFlags, nullptr));
    if (!file) {
        Tell("CreateFileW", path);
        return LastFailure({&name});
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information) || information.nNumberOfLinks != 1 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !SetEndOfFile(file.get())) {
        if (trail_) trail_->Note("refused", "a link, a second name of another file, or not emptied: ", path);
        return FileFailure::Other;
    }
    DWORD written = 0;
    // One write straight from the loaded image: the payload is never copied.
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        Tell("WriteFile", path);
        return FileFailure::Other;
    }
    // On the disk before the old executable goes, so that a power cut after the
    // swap cannot leave a truncated Tervalon.
    if (FlushFileBuffers(file.get())) return FileFailure::None;
    Tell("FlushFileBuffers", path);
    return FileFailure::Other;
}

namespace {

// Whether the open file's size and then its bytes, read from the start, are `bytes`.
bool ReadsExactly(HANDLE file, std::span<const std::byte> bytes)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) != bytes.size()) return false;
    constexpr DWORD ChunkSize = 64 * 1024;
    std::vector<std::byte> chunk(std::min<std::size_t>(ChunkSize, bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(ChunkSize, bytes.size() - at));
        DWORD read = 0;
        if (!ReadFile(file, chunk.data(), wanted, &read, nullptr) || read != wanted) return false;
        if (std::memcmp(chunk.data(), bytes.data() + at, read) != 0) return false;
        at += read;
    }
    return true;
}

}  // namespace

bool FileHoldsExactly(const std::string& path, std::span<const std::byte> bytes)
{
    // No write sharing: nothing may change it while it is compared.
    const UniqueHandle file =
        OwnHandle(CreateFileW(FileApiPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | NameItselfFlags,
                              nullptr));
    return file && ReadsExactly(file.get(), bytes);
}

bool Win32FileSystem::HoldsOnDisk(const std::string& path, std::span<const std::byte> bytes)
{
    // Opened for writing too, without sharing: nothing changes it while it is
    // compared, and it can be flushed.
    const UniqueHandle file = OwnHandle(CreateFileW(FileApiPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | NameItselfFlags, nullptr));
    return file && ReadsExactly(file.get(), bytes) && FlushFileBuffers(file.get()) != FALSE;
}

bool Win32FileSystem::HoldsExactly(const std::string& path, std::span<const std::byte> bytes)
{
    return FileHoldsExactly(path, bytes);
}

std::optional<std::uint64_t> Win32FileSystem::FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(FileApiPath(path).c_str(), GetFileExInfoStandard, &data)) {
        Tell("GetFileAttributesExW", path);
        return std::nullopt;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<std::span<const std::byte>> OwnResources::Find(const std::string& type, const std::string& name)
{
    return FindOwnResource(type, name);
}

std::chrono::milliseconds SystemClock::Now() { return std::chrono::milliseconds(GetTickCount64()); }

void SystemClock::Sleep(std::chrono::milliseconds duration) { ::Sleep(static_cast<DWORD>(duration.count())); }

}  // namespace tervalon::update::win32

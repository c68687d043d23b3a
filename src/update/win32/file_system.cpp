#include "update/win32/file_system.hpp"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "update/paths.hpp"
#include "update/utf16.hpp"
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

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void Win32FileSystem::ActInside(std::string folder, HANDLE pinned)
{
    insideFolder_ = std::move(folder);
    pinned_ = pinned;
}

std::optional<std::wstring> Win32FileSystem::LeafInside(const std::string& path) const
{
    if (!pinned_ || path.size() <= insideFolder_.size() + 1 || !path.starts_with(insideFolder_) ||
        path[insideFolder_.size()] != '\\')
        return std::nullopt;
    const std::string_view leaf = std::string_view(path).substr(insideFolder_.size() + 1);
    if (leaf.find('\\') != std::string_view::npos || !HasOnlyPlainParts(leaf)) return std::nullopt;
    return ToUtf16<wchar_t>(leaf);
}

UniqueHandle Win32FileSystem::Open(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                                   DWORD flags) const
{
    const std::optional<std::wstring> leaf = LeafInside(path);
    if (!leaf)
        return OwnHandle(CreateFileW(FileApiPath(path).c_str(), access, share, nullptr, disposition,
                                     FILE_ATTRIBUTE_NORMAL | flags, nullptr));
    // Relative to the pinned folder's handle: the name is looked up in the
    // very folder that was checked, even should that folder have been made a
    // mount point since; a path is never parsed again.
    using CreateCall = decltype(&NtCreateFile);
    using ErrorCall = decltype(&RtlNtStatusToDosError);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto create = reinterpret_cast<CreateCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
    const auto errorOf =
        reinterpret_cast<ErrorCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    if (!create || !errorOf) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return {};
    }
    std::wstring name = *leaf;
    UNICODE_STRING unicodeName{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                               static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = pinned_;
    attributes.ObjectName = &unicodeName;
    attributes.Attributes = OBJ_CASE_INSENSITIVE;
    ULONG options = FILE_SYNCHRONOUS_IO_NONALERT;
    if (flags & FILE_FLAG_OPEN_REPARSE_POINT) options |= FILE_OPEN_REPARSE_POINT;
    if (flags & FILE_FLAG_SEQUENTIAL_SCAN) options |= FILE_SEQUENTIAL_ONLY;
    options |= (flags & FILE_FLAG_BACKUP_SEMANTICS) ? FILE_OPEN_FOR_BACKUP_INTENT : FILE_NON_DIRECTORY_FILE;
    IO_STATUS_BLOCK status{};
    HANDLE file = nullptr;
    const NTSTATUS result =
        create(&file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr,
               FILE_ATTRIBUTE_NORMAL, share, disposition == OPEN_ALWAYS ? FILE_OPEN_IF : FILE_OPEN, options, nullptr, 0);
    if (result < 0) {
        SetLastError(errorOf(result));
        return {};
    }
    return OwnHandle(file);
}

bool Win32FileSystem::FileExists(const std::string& path)
{
    if (!LeafInside(path)) return IsExistingFile(path);
    const UniqueHandle file = Open(path, 0, ShareAll, OPEN_EXISTING, NameItselfFlags | FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION information{};
    return file && GetFileInformationByHandle(file.get(), &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileResult Win32FileSystem::RemoveFile(const std::string& path)
{
    const std::wstring name = FileApiPath(path);
    if (!LeafInside(path)) {
        if (DeleteFileW(name.c_str())) return FileFailure::None;
        Tell("DeleteFileW", path);
        return LastFailure({&name});
    }
    // The name itself, through its own handle: a link is removed, never what it leads to.
    const UniqueHandle file = Open(path, DELETE, ShareAll, OPEN_EXISTING, NameItselfFlags);
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (file && SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return FileFailure::None;
    Tell(file ? "SetFileInformationByHandle (delete)" : "NtCreateFile (delete)", path);
    return LastFailure({&name});
}

std::uint32_t Win32FileSystem::ResetAttributes(const std::string& path)
{
    // Through a handle to the name itself: a link planted at the name never
    // passes the change on to the file it leads to, nor does a second name.
    const UniqueHandle file = Open(path, FILE_WRITE_ATTRIBUTES, ShareAll, OPEN_EXISTING, NameItselfFlags);
    if (!file) {
        Tell("CreateFileW (attributes)", path);
        return GetLastError();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file.get(), &information) && information.nNumberOfLinks > 1) {
        // Another file's attributes are not ours to change; removing this name comes next.
        if (trail_) trail_->Note("refused", "attributes of a file with a second name left as they are: ", path);
        return 0;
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
    const std::optional<std::wstring> toLeaf = LeafInside(to);
    if (!LeafInside(from) || !toLeaf) {
        // Without MOVEFILE_REPLACE_EXISTING it never overwrites; write-through so
        // that success is reported only once the new name is on the disk.
        if (MoveFileExW(fromName.c_str(), toName.c_str(), MOVEFILE_WRITE_THROUGH)) return FileFailure::None;
        Tell("MoveFileExW", from + " -> " + to);
        return LastFailure({&fromName, &toName});
    }
    // Both names inside the pinned folder, through its handle; never overwrites.
    const UniqueHandle file = Open(from, DELETE | FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                                   NameItselfFlags);
    if (!file) {
        Tell("NtCreateFile (rename)", from);
        return LastFailure({&fromName, &toName});
    }
    const auto renameTo = [&file](HANDLE folder, const std::wstring& name) {
        const std::size_t nameBytes = name.size() * sizeof(wchar_t);
        std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = FALSE;
        rename->RootDirectory = folder;
        rename->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(rename->FileName, name.data(), nameBytes);
        return SetFileInformationByHandle(file.get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size()));
    };
    // Wine takes no folder handle for the new name: there only, the new name
    // is given as a path.
    if (!renameTo(pinned_, *toLeaf) && !(GetLastError() == ERROR_INVALID_PARAMETER && renameTo(nullptr, toName))) {
        Tell("SetFileInformationByHandle (rename)", from + " -> " + to);
        return LastFailure({&fromName, &toName});
    }
    // Written through: on the disk before success is reported.
    FlushFileBuffers(file.get());
    return FileFailure::None;
}

FileResult Win32FileSystem::WriteNewFile(const std::string& path, std::span<const std::byte> bytes)
{
    const std::wstring name = FileApiPath(path);
    // Opened as the name itself and emptied only once it is known to be a
    // plain file of its own: never a link planted at the name, nor a second
    // name of another file, whose contents would be overwritten.
    const UniqueHandle file = Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS, NameItselfFlags);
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
    const UniqueHandle file = Open(path, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, NameItselfFlags);
    return file && ReadsExactly(file.get(), bytes) && FlushFileBuffers(file.get()) != FALSE;
}

bool Win32FileSystem::HoldsExactly(const std::string& path, std::span<const std::byte> bytes)
{
    if (!LeafInside(path)) return FileHoldsExactly(path, bytes);
    const UniqueHandle file = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN | NameItselfFlags);
    return file && ReadsExactly(file.get(), bytes);
}

std::optional<std::uint64_t> Win32FileSystem::FileSize(const std::string& path)
{
    if (LeafInside(path)) {
        const UniqueHandle file = Open(path, 0, ShareAll, OPEN_EXISTING, NameItselfFlags | FILE_FLAG_BACKUP_SEMANTICS);
        BY_HANDLE_FILE_INFORMATION information{};
        if (!file || !GetFileInformationByHandle(file.get(), &information)) {
            Tell("NtCreateFile (size)", path);
            return std::nullopt;
        }
        if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
        return (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    }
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

// The update run's file operations on the real Windows file system.
#pragma once

#include <windows.h>

#include "update/file_system.hpp"
#include "update/win32/handle.hpp"
#include "update/support_log.hpp"
#include "update/update_run.hpp"

namespace tervalon::update::win32 {

// True only for an existing file (a folder of that name does not count), and
// only for an existing folder. Attributes rather than a directory search: a
// path is never a pattern here.
bool IsExistingFile(const std::string& path);
bool IsExistingFolder(const std::string& path);

// True when `path` is a file holding exactly `bytes`: opened for reading only,
// sharing it with readers and with a pending delete (as a running program's
// executable can be opened), its size compared first.
bool FileHoldsExactly(const std::string& path, std::span<const std::byte> bytes);

class Win32FileSystem final : public FileSystem {
public:
    // `trail`, when given, hears of every failed call with its path and error number.
    explicit Win32FileSystem(Trail* trail = nullptr) : trail_(trail) {}
    bool FileExists(const std::string& path) override;
    FileResult RemoveFile(const std::string& path) override;
    std::uint32_t ResetAttributes(const std::string& path) override;
    FileResult RenameFile(const std::string& from, const std::string& to) override;
    FileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes) override;
    bool HoldsOnDisk(const std::string& path, std::span<const std::byte> bytes) override;
    bool HoldsExactly(const std::string& path, std::span<const std::byte> bytes) override;
    std::optional<std::uint64_t> FileSize(const std::string& path) override;

    // From now on every file directly in `folder` (spelled as the run spells
    // it) is reached through `pinned`, that folder's open handle, and never by
    // its path: a folder made a junction or mount point after it was checked
    // leads nowhere else. `pinned` must stay open while this lives.
    void ActInside(std::string folder, HANDLE pinned);

private:
    // Tells the trail of the call that just failed on `path`; GetLastError is kept as it was.
    void Tell(std::string_view call, const std::string& path);
    // The name of `path` inside the pinned folder, when it lies directly in it.
    std::optional<std::wstring> LeafInside(const std::string& path) const;
    // Opens `path` as CreateFileW would (disposition OPEN_EXISTING or
    // OPEN_ALWAYS), relative to the pinned folder when it lies in it.
    UniqueHandle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) const;
    Trail* trail_ = nullptr;
    std::string insideFolder_;
    HANDLE pinned_ = nullptr;
};

// The updater's own resources, read in place from the loaded image.
class OwnResources final : public ResourceSource {
public:
    std::optional<std::span<const std::byte>> Find(const std::string& type, const std::string& name) override;
};

class SystemClock final : public Clock {
public:
    std::chrono::milliseconds Now() override;
    void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace tervalon::update::win32

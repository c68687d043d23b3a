// The file operations the update run needs, behind an interface that the Win32
// adapter implements and tests fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tervalon::update {

// Why a file operation failed, as far as the run acts on it.
enum class FileFailure : std::uint8_t {
    None,    // it succeeded
    Held,    // another program has the file open for a moment (a sharing or lock violation, a name pending deletion)
    Denied,  // this account may not write there (access denied)
    Other,   // anything else: missing, a folder in the way, a full disk...
};

// The result of a file operation: true when it succeeded, else why not.
struct FileResult {
    FileFailure failure = FileFailure::None;
    constexpr FileResult(FileFailure why) : failure(why) {}
    // true: done; false: failed for a reason that does not pass by itself.
    constexpr FileResult(bool done) : failure(done ? FileFailure::None : FileFailure::Other) {}
    explicit constexpr operator bool() const { return failure == FileFailure::None; }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True only for an existing file: a folder of that name does not count.
    virtual bool FileExists(const std::string& path) = 0;
    // Fails for a file held open by a running program, a read-only file, a
    // folder or a missing file; never changes attributes itself.
    virtual FileResult RemoveFile(const std::string& path) = 0;
    // Sets the attribute word to 0; returns 0 or the system's error code.
    virtual std::uint32_t ResetAttributes(const std::string& path) = 0;
    // Never overwrites: fails when anything named `to` exists. Written through:
    // when it returns true the new name is on the disk.
    virtual FileResult RenameFile(const std::string& from, const std::string& to) = 0;
    // Creates (or empties) the file, writes all bytes in one write and flushes
    // them to the disk. False when it cannot be created or not fully written
    // (a partly written file then stays).
    virtual FileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes) = 0;
    // True when `path` is a file holding exactly `bytes`, which are then on the
    // disk (flushed). False for anything else, and when it cannot be read.
    virtual bool HoldsOnDisk(const std::string& path, std::span<const std::byte> bytes) = 0;
    // True when `path` is a file holding exactly `bytes` (its size first, then
    // the bytes). Read only, sharing the file with readers and with a pending
    // delete, so that a running program's executable can be compared. False for
    // anything else, and when it cannot be read.
    virtual bool HoldsExactly(const std::string& path, std::span<const std::byte> bytes) = 0;
    // The size of the file at `path`; nothing when no file is there or it cannot be asked.
    virtual std::optional<std::uint64_t> FileSize(const std::string& path) = 0;
};

// The updater's own resources: the payload, read in place.
class ResourceSource {
public:
    virtual ~ResourceSource() = default;
    virtual std::optional<std::span<const std::byte>> Find(const std::string& type, const std::string& name) = 0;
};

}  // namespace tervalon::update

// Which installation record the updater reads. Tervalon may run without
// administrator rights and without an execution level of its own: Windows then
// redirects its writes to the Windows directory into the user's VirtualStore,
// and the record it keeps up to date is the copy there, not the file in the
// Windows directory. Both are looked at; the one written last wins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tervalon::update {

// What the choice asks of the system; what it cannot tell comes back empty.
class RecordStore {
public:
    virtual ~RecordStore() = default;
    // The last-write time of an existing file (any monotonic unit); nothing
    // for a missing path or a folder.
    virtual std::optional<std::uint64_t> LastWriteTime(const std::string& path) = 0;
    // This user's local application data folder, which holds the VirtualStore.
    virtual std::string LocalAppData() = 0;
    // The folder that holds every user's profile.
    virtual std::string ProfilesFolder() = 0;
};

// The VirtualStore copy of `<winDir>\<fileName>` under `localAppData`:
// `<localAppData>\VirtualStore\<winDir without its drive>\<fileName>`; empty
// when either folder is unknown or `winDir` has no drive.
std::string VirtualStorePath(std::string_view localAppData, std::string_view winDir, std::string_view fileName);

// Of the real record and its VirtualStore copy: the one that exists, the one
// written last when both do (the real one when the times are equal), the real
// one when neither does.
std::string ChooseRecord(RecordStore& store, const std::string& real, const std::string& virtualCopy);

// Whether `path` may be read as the record: the real record itself, or a
// VirtualStore copy of it inside the profiles folder (letter case aside).
bool IsRecordOrItsVirtualCopy(std::string_view path, std::string_view winDir, std::string_view fileName,
                              std::string_view profilesFolder);

// The record this process reads. `pointed` is what the first copy read, passed
// to the copy that runs with administrator rights (possibly as another user,
// whose own VirtualStore is not the first user's): it is taken when it is the
// real record or a VirtualStore copy of it; otherwise, and when nothing is
// pointed, the choice is this process's own.
std::string RecordToRead(RecordStore& store, std::string_view winDir, std::string_view fileName,
                         std::string_view pointed);

}  // namespace tervalon::update

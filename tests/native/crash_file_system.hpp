// A file system for tests that records every operation, can stop the program
// at any of them as a power cut would, and then lists every disk that such a
// cut may leave behind.
//
// The model, small on purpose:
// - The operations are the steps the Windows adapter takes: exists; create
//   (CREATE_ALWAYS), write and flush, which together are WriteNewFile; compare
//   and flush (HoldsOnDisk); compare (HoldsExactly); set attributes; delete; rename, written through
//   (MOVEFILE_WRITE_THROUGH).
// - Names and attributes (create, set attributes, delete, rename) go to a
//   journal that reaches the disk in its order. A written-through rename puts
//   itself and everything before it on the disk. Of what came after the last
//   one, a cut keeps any leading part: a create, attribute change or delete
//   that was not written through may be undone, the latest first.
// - A file's bytes reach the disk only through a flush. A cut keeps them up to
//   the last flush, and of the rest any head: none, half, all but the last
//   byte, or all. A flush makes the bytes durable, not the file's name;
//   HoldsOnDisk flushes the file it finds equal.
// - Creating a file over an existing one gives the name a fresh empty file;
//   undoing that create brings the earlier file back whole.
// - What a running program holds open is let go by the cut.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "update/file_system.hpp"

namespace tervalon::testing {

// Thrown by the operation at which the power goes.
struct PowerCut {};

struct DiskFile {
    std::string bytes;
    std::uint32_t attributes = 0x20;
    friend auto operator<=>(const DiskFile&, const DiskFile&) = default;
};
// What a disk holds: files by path (folders never change and are kept apart).
using Disk = std::map<std::string, DiskFile>;

class CrashFileSystem final : public update::FileSystem {
public:
    // Every operation of the Windows adapter in turn, for the failure messages.
    std::vector<std::string> log;
    // The power goes when this many operations are done (none: it stays on).
    std::optional<std::size_t> cutAfter;
    // Off only to show that the checks notice a write that is never flushed.
    bool flushesWrites = true;
    std::set<std::string> folders;

    explicit CrashFileSystem(const Disk& disk = {})
    {
        for (const auto& [path, file] : disk) {
            inodes_.push_back({file.bytes, file.bytes.size()});
            durable_[path] = live_[path] = {inodes_.size() - 1, file.attributes};
        }
    }

    // A running program holds the file: this many delete attempts fail.
    void Hold(const std::string& path, int deleteAttempts) { held_[path] = deleteAttempts; }
    void Release(const std::string& path) { held_.erase(path); }

    std::size_t Operations() const { return log.size(); }

    // The file as the running program sees it.
    std::optional<DiskFile> Peek(const std::string& path) const
    {
        const auto it = live_.find(path);
        if (it == live_.end()) return std::nullopt;
        return DiskFile{inodes_[it->second.inode].bytes, it->second.attributes};
    }

    bool FileExists(const std::string& path) override
    {
        Step("exists " + path);
        return live_.count(path) != 0;
    }

    update::FileResult RemoveFile(const std::string& path) override
    {
        Step("delete " + path);
        const auto it = live_.find(path);
        if (it == live_.end() || (it->second.attributes & ReadOnly) || HeldAgainstDelete(path)) return false;
        Journal({Op::Delete, path, {}, 0, 0});
        return true;
    }

    std::uint32_t ResetAttributes(const std::string& path) override
    {
        Step("set attributes 0 " + path);
        if (live_.count(path) == 0) return 2;  // file not found
        Journal({Op::SetAttributes, path, {}, 0, 0});
        return 0;
    }

    update::FileResult RenameFile(const std::string& from, const std::string& to) override
    {
        Step("rename " + from + " -> " + to + " (written through)");
        if (live_.count(from) == 0 || live_.count(to) != 0 || folders.count(to) != 0) return false;
        Journal({Op::Rename, from, to, 0, 0});
        // Written through: the journal up to here is on the disk.
        durable_ = live_;
        pending_.clear();
        return true;
    }

    update::FileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes) override
    {
        Step("create " + path);
        if (folders.count(path) != 0) return false;
        if (const auto it = live_.find(path);
            it != live_.end() && ((it->second.attributes & ReadOnly) || held_.count(path) != 0))
            return false;
        inodes_.push_back({});
        Journal({Op::Create, path, {}, inodes_.size() - 1, 0x20});
        const std::size_t inode = inodes_.size() - 1;

        Step("write " + path);
        inodes_[inode].bytes.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());

        if (!flushesWrites) return true;
        Step("flush " + path);
        inodes_[inode].flushed = inodes_[inode].bytes.size();
        return true;
    }

    bool HoldsOnDisk(const std::string& path, std::span<const std::byte> bytes) override
    {
        Step("compare and flush " + path);
        const auto it = live_.find(path);
        if (it == live_.end()) return false;
        Inode& inode = inodes_[it->second.inode];
        if (inode.bytes != std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) return false;
        inode.flushed = inode.bytes.size();
        return true;
    }

    bool HoldsExactly(const std::string& path, std::span<const std::byte> bytes) override
    {
        Step("compare " + path);
        const auto it = live_.find(path);
        return it != live_.end() &&
               inodes_[it->second.inode].bytes == std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    std::optional<std::uint64_t> FileSize(const std::string& path) override
    {
        Step("size " + path);
        const auto it = live_.find(path);
        if (it == live_.end()) return std::nullopt;
        return inodes_[it->second.inode].bytes.size();
    }

    // Every disk a power cut at this moment may leave, each once.
    std::set<Disk> DisksAfterPowerCut() const
    {
        std::set<Disk> disks;
        Names names = durable_;
        for (std::size_t kept = 0;; ++kept) {
            AddEveryHead(names, disks);
            if (kept == pending_.size()) break;
            Apply(names, pending_[kept]);
        }
        return disks;
    }

private:
    static constexpr std::uint32_t ReadOnly = 0x01;

    struct Inode {
        std::string bytes;
        std::size_t flushed = 0;
    };
    struct Entry {
        std::size_t inode = 0;
        std::uint32_t attributes = 0x20;
    };
    using Names = std::map<std::string, Entry>;
    struct Op {
        enum Kind { Create, Delete, SetAttributes, Rename } kind;
        std::string path, to;
        std::size_t inode = 0;
        std::uint32_t attributes = 0;
    };

    void Step(std::string what)
    {
        if (cutAfter && log.size() == *cutAfter) throw PowerCut{};
        log.push_back(std::move(what));
    }

    bool HeldAgainstDelete(const std::string& path)
    {
        const auto it = held_.find(path);
        if (it == held_.end()) return false;
        if (--it->second == 0) held_.erase(it);
        return true;
    }

    void Journal(const Op& op)
    {
        Apply(live_, op);
        pending_.push_back(op);
    }

    static void Apply(Names& names, const Op& op)
    {
        switch (op.kind) {
        case Op::Create: names[op.path] = {op.inode, op.attributes}; break;
        case Op::Delete: names.erase(op.path); break;
        case Op::SetAttributes: names.at(op.path).attributes = op.attributes; break;
        case Op::Rename:
            names[op.to] = names.at(op.path);
            names.erase(op.path);
            break;
        }
    }

    // The lengths a cut may leave of a file's bytes: up to its last flush at least.
    std::vector<std::size_t> SurvivingLengths(const Inode& inode) const
    {
        const std::size_t size = inode.bytes.size();
        std::set<std::size_t> lengths{inode.flushed, size};
        if (size > inode.flushed) {
            lengths.insert(inode.flushed + (size - inode.flushed) / 2);
            lengths.insert(size - 1);
        }
        return {lengths.begin(), lengths.end()};
    }

    void AddEveryHead(const Names& names, std::set<Disk>& disks) const
    {
        // Every combination of surviving lengths over the files that are named.
        std::vector<std::pair<std::string, std::vector<std::size_t>>> choices;
        for (const auto& [path, entry] : names) choices.emplace_back(path, SurvivingLengths(inodes_[entry.inode]));
        std::vector<std::size_t> pick(choices.size(), 0);
        for (;;) {
            Disk disk;
            for (std::size_t i = 0; i < choices.size(); ++i) {
                const Entry& entry = names.at(choices[i].first);
                disk[choices[i].first] = {inodes_[entry.inode].bytes.substr(0, choices[i].second[pick[i]]),
                                          entry.attributes};
            }
            disks.insert(std::move(disk));
            std::size_t i = 0;
            for (; i < pick.size(); ++i) {
                if (++pick[i] < choices[i].second.size()) break;
                pick[i] = 0;
            }
            if (i == pick.size()) break;
        }
    }

    std::vector<Inode> inodes_;
    Names durable_;  // what is on the disk for certain
    Names live_;     // what the running program sees
    std::vector<Op> pending_;
    std::map<std::string, int> held_;
};

}  // namespace tervalon::testing

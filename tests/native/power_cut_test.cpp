// A power cut after every single file operation of the update run, in both
// modes and from several starting installations: whatever the disk keeps (see
// the model in crash_file_system.hpp), Tervalon.exe is the old release, or the
// new one, or missing while TmpUp holds the whole new release; and the next run,
// started by a user or by Tervalon with the same argument, puts the new release
// in place and leaves no TmpUp.
#include <gtest/gtest.h>

#include <functional>

#include "crash_file_system.hpp"
#include "fakes.hpp"
#include "update/locator.hpp"
#include "update/update_run.hpp"

using namespace tervalon;
using namespace tervalon::testing;

namespace {

const std::string Dir = "C:\\Tervalon";
const std::string Target = Dir + "\\Tervalon.exe";
const std::string Temporary = Dir + "\\TmpUp";
const std::string Updater = Dir + "\\update.exe";  // beside Tervalon, whose folder holds DATA
const update::Release Release{10098, "Tervalon", "Tervalon.exe", "AF", "UpGrade"};

std::string Executable(const std::string& label, std::size_t size)
{
    std::string bytes = "MZ" + label;
    while (bytes.size() < size) bytes += static_cast<char>('a' + bytes.size() % 26);
    return bytes;
}
const std::string NewRelease = Executable(" Tervalon 1.0098 ", 96);
const std::string OldRelease = Executable(" Tervalon 1.0097 ", 80);

// The system as the locator sees it, over the same disk as the run.
class ProbeOver final : public update::InstallProbe {
public:
    ProbeOver(CrashFileSystem& files, bool startedByTervalon) : files_(files), startedByTervalon_(startedByTervalon) {}
    std::string WindowsDirectory() override { return "C:\\WINDOWS"; }
    std::string CommandLine() override
    {
        return startedByTervalon_ ? "\"" + Updater + "\" \"" + Target + "\"" : "\"" + Updater + "\"";
    }
    std::string UpdaterExe() override { return Updater; }
    std::string FullPath(const std::string& path) override { return path; }
    bool FileExists(const std::string& path) override { return files_.Peek(path).has_value(); }
    bool FolderExists(const std::string& path) override { return files_.folders.count(path) != 0; }
    bool HoldsThePayload(const std::string& path) override
    {
        const auto file = files_.Peek(path);
        return file && file->bytes == NewRelease;
    }
    std::string ReadProfileString(const std::string& filePath, std::string_view section,
                                  std::string_view key) override
    {
        if (filePath != "C:\\WINDOWS\\Korvex.dII" || section != "92") return {};
        return key == "CALE" ? Dir + "\\" : key == "VER" ? "1.0097" : "";
    }

private:
    CrashFileSystem& files_;
    bool startedByTervalon_;
};

// One whole start of the updater (locator, then the run) on `files`.
update::RunResult StartUpdater(CrashFileSystem& files, bool startedByTervalon,
                               const std::function<void(CrashFileSystem&)>& closeTervalon = {})
{
    files.folders.insert(Dir + "\\DATA");
    ProbeOver probe(files, startedByTervalon);
    const update::InstallInfo install = update::LoadInstallInfo(probe);
    FakeResources resources;
    resources.byName["AF/UPGRADE"] = NewRelease;
    RecordingLines lines;
    ScriptedAsker asker;
    asker.answers = {1, 1, 1};
    asker.onAsk = [&](std::size_t) {
        if (closeTervalon) closeTervalon(files);
    };
    FakeClock clock;
    update::UpdateEnvironment environment{files, resources, lines, asker, [] {}, clock};
    return update::RunUpdate(install, Release, environment);
}

// Empty when the disk keeps a whole Tervalon, else what is wrong.
std::string WholeTervalonMissing(const Disk& disk)
{
    const auto exe = disk.find(Target);
    const auto temporary = disk.find(Temporary);
    if (exe != disk.end()) {
        if (exe->second.bytes == OldRelease || exe->second.bytes == NewRelease) return {};
        return "Tervalon.exe holds " + std::to_string(exe->second.bytes.size()) + " bytes of neither release";
    }
    if (temporary != disk.end() && temporary->second.bytes == NewRelease) return {};
    return temporary == disk.end() ? "neither Tervalon.exe nor TmpUp"
                                   : "no Tervalon.exe, and TmpUp holds " +
                                         std::to_string(temporary->second.bytes.size()) + " bytes";
}

// Empty when starting the updater on `disk` in both modes mends it, else what is wrong.
std::string NotMended(const Disk& disk)
{
    std::string wrong;
    for (bool startedByTervalon : {false, true}) {
        CrashFileSystem files(disk);
        const auto result = StartUpdater(files, startedByTervalon);
        const auto exe = files.Peek(Target);
        const char* mode = startedByTervalon ? "started by Tervalon: " : "started by a user: ";
        // A disk that already holds the new release is left as it is (done is done).
        if (result.outcome != update::Outcome::Replaced && result.outcome != update::Outcome::AlreadyInPlace)
            wrong += std::string(mode) + "outcome " + std::to_string(static_cast<int>(result.outcome)) + "; ";
        if (!exe || exe->bytes != NewRelease) wrong += std::string(mode) + "Tervalon.exe is not the new release; ";
        if (files.Peek(Temporary)) wrong += std::string(mode) + "TmpUp is left; ";
    }
    return wrong;
}

struct Start {
    const char* name;
    Disk disk;
    int heldForDeletes = 0;  // Tervalon still running (exiting, or until the user closes it)
};

const Start Starts[] = {
    {"plain installation", {{Target, {OldRelease}}}},
    {"read-only Tervalon.exe", {{Target, {OldRelease, 0x21}}}},
    {"a TmpUp left by an earlier run", {{Target, {OldRelease}}, {Temporary, {"MZ half"}}}},
    {"Tervalon still running", {{Target, {OldRelease}}}, 2},
};

struct Tally {
    std::size_t runs = 0, cutPoints = 0, states = 0;
    std::vector<std::string> failures;
};

// Cuts the power after every operation k = 0 ... n of one run and checks every
// disk that may be left.
void CutEverywhere(const Start& start, bool startedByTervalon, bool flushesWrites, Tally& tally)
{
    const auto closeTervalon = [](CrashFileSystem& files) { files.Release(Target); };
    const auto prepare = [&](CrashFileSystem& files) {
        files.flushesWrites = flushesWrites;
        if (start.heldForDeletes) files.Hold(Target, startedByTervalon ? start.heldForDeletes : -1);
    };

    CrashFileSystem undisturbed(start.disk);
    prepare(undisturbed);
    const auto outcome = StartUpdater(undisturbed, startedByTervalon, closeTervalon).outcome;
    EXPECT_EQ(outcome, update::Outcome::Replaced) << start.name;
    const std::size_t n = undisturbed.Operations();
    ++tally.runs;
    const std::size_t statesBefore = tally.states;

    for (std::size_t k = 0; k <= n; ++k) {
        CrashFileSystem files(start.disk);
        prepare(files);
        files.cutAfter = k;
        try {
            StartUpdater(files, startedByTervalon, closeTervalon);
        } catch (const PowerCut&) {
        }
        ++tally.cutPoints;
        for (const Disk& disk : files.DisksAfterPowerCut()) {
            ++tally.states;
            std::string wrong = WholeTervalonMissing(disk);
            if (wrong.empty()) wrong = NotMended(disk);
            if (!wrong.empty()) {
                std::string where = std::string(start.name) + (startedByTervalon ? ", by Tervalon" : ", by a user") +
                                    ", cut after " + std::to_string(k) + " of " + std::to_string(n) + " (" +
                                    (k ? files.log[k - 1] : "before the first") + "): " + wrong;
                tally.failures.push_back(where);
            }
        }
    }
    if (flushesWrites)
        std::printf("  %s, %s: n = %zu operations, %zu disks\n", start.name,
                    startedByTervalon ? "by Tervalon" : "by a user", n, tally.states - statesBefore);
}

TEST(PowerCut, EveryOperationOfTheRunLeavesAWholeTervalonThatTheNextRunMends)
{
    Tally tally;
    for (const Start& start : Starts)
        for (bool startedByTervalon : {false, true}) CutEverywhere(start, startedByTervalon, true, tally);
    for (const std::string& failure : tally.failures) ADD_FAILURE() << failure;
    std::printf("power cuts: %zu runs, %zu cut points, %zu disks checked\n", tally.runs, tally.cutPoints,
                tally.states);
    EXPECT_GT(tally.states, tally.cutPoints);  // the model gave more than one disk somewhere
}

// The run that mends a cut is itself cut after each of its operations: the disk
// still keeps a whole Tervalon, and a third run mends it.
TEST(PowerCut, ACutWhileMendingStillLeavesAWholeTervalon)
{
    std::set<Disk> cutDisks;
    for (const Start& start : Starts) {
        for (bool startedByTervalon : {false, true}) {
            for (std::size_t k = 0;; ++k) {
                CrashFileSystem files(start.disk);
                files.cutAfter = k;
                try {
                    StartUpdater(files, startedByTervalon);
                } catch (const PowerCut&) {
                    const auto disks = files.DisksAfterPowerCut();
                    cutDisks.insert(disks.begin(), disks.end());
                    continue;
                }
                break;
            }
        }
    }
    std::size_t cutPoints = 0, states = 0;
    std::vector<std::string> failures;
    for (const Disk& first : cutDisks) {
        if (!WholeTervalonMissing(first).empty()) continue;  // the test above reports it
        for (bool startedByTervalon : {false, true}) {
            for (std::size_t k = 0;; ++k) {
                CrashFileSystem files(first);
                files.cutAfter = k;
                bool cut = false;
                try {
                    StartUpdater(files, startedByTervalon);
                } catch (const PowerCut&) {
                    cut = true;
                }
                ++cutPoints;
                for (const Disk& disk : files.DisksAfterPowerCut()) {
                    ++states;
                    std::string wrong = WholeTervalonMissing(disk);
                    if (wrong.empty()) wrong = NotMended(disk);
                    if (!wrong.empty())
                        failures.push_back(std::string(startedByTervalon ? "by Tervalon" : "by a user") + " from " +
                                           std::to_string(first.size()) + " files (" +
                                           (first.count(Target) ? "Tervalon.exe" : "no Tervalon.exe") + ", " +
                                           (first.count(Temporary) ? "TmpUp" : "no TmpUp") + "), cut after " +
                                           std::to_string(k) + " (" + (k ? files.log[k - 1] : "before the first") +
                                           "): " + wrong);
                }
                if (!cut) break;
            }
        }
    }
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    std::printf("cuts while mending: %zu first disks, %zu cut points, %zu disks checked\n", cutDisks.size(),
                cutPoints, states);
}

// The checks above have teeth: without the flush before the old executable
// goes, some cut leaves a Tervalon.exe of neither release.
TEST(PowerCut, AWriteThatIsNeverFlushedIsCaught)
{
    Tally tally;
    CutEverywhere(Starts[0], true, false, tally);
    ASSERT_FALSE(tally.failures.empty());
    bool partialExecutable = false;
    for (const std::string& failure : tally.failures)
        partialExecutable |= failure.find("bytes of neither release") != std::string::npos;
    EXPECT_TRUE(partialExecutable) << tally.failures.front();
}

}  // namespace

// Which installation record is read: the one in the Windows directory, or the
// copy that Windows keeps in the user's VirtualStore for a Tervalon that runs
// without administrator rights.
#include <gtest/gtest.h>

#include <map>

#include "update/locator.hpp"
#include "update/record_choice.hpp"

using namespace tervalon;

namespace {

const std::string WinDir = "C:\\Windows";
const std::string Real = "C:\\Windows\\Korvex.dII";
const std::string AnasLocalAppData = "C:\\Users\\ana\\AppData\\Local";
const std::string Virtual = "C:\\Users\\ana\\AppData\\Local\\VirtualStore\\Windows\\Korvex.dII";

class FakeRecordStore final : public update::RecordStore {
public:
    std::map<std::string, std::uint64_t> writeTimes;
    std::string localAppData = AnasLocalAppData;
    std::string profiles = "C:\\Users";
    std::optional<std::uint64_t> LastWriteTime(const std::string& path) override
    {
        const auto it = writeTimes.find(path);
        return it == writeTimes.end() ? std::nullopt : std::optional(it->second);
    }
    std::string LocalAppData() override { return localAppData; }
    std::string ProfilesFolder() override { return profiles; }
};

TEST(RecordChoice, TheVirtualStoreCopyOfTheRecordsPath)
{
    EXPECT_EQ(update::VirtualStorePath(AnasLocalAppData, WinDir, "Korvex.dII"), Virtual);
    EXPECT_EQ(update::VirtualStorePath(AnasLocalAppData + "\\", "D:\\WINNT\\", "Korvex.dII"),
              AnasLocalAppData + "\\VirtualStore\\WINNT\\Korvex.dII");
    EXPECT_EQ(update::VirtualStorePath("", WinDir, "Korvex.dII"), "");
    EXPECT_EQ(update::VirtualStorePath(AnasLocalAppData, "", "Korvex.dII"), "");
    EXPECT_EQ(update::VirtualStorePath(AnasLocalAppData, "Windows", "Korvex.dII"), "");
}

struct ChoiceCase {
    const char* name;
    std::optional<std::uint64_t> real, virtualCopy;  // last-write times; nothing: missing
    std::string chosen;
};

class RecordChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(RecordChoice, TheOneThatExistsOrTheOneWrittenLast)
{
    const ChoiceCase& c = GetParam();
    FakeRecordStore store;
    if (c.real) store.writeTimes[Real] = *c.real;
    if (c.virtualCopy) store.writeTimes[Virtual] = *c.virtualCopy;
    EXPECT_EQ(update::RecordToRead(store, WinDir, "Korvex.dII", ""), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordChoice,
                         ::testing::Values(ChoiceCase{"OnlyReal", 100, std::nullopt, Real},
                                           ChoiceCase{"OnlyVirtual", std::nullopt, 100, Virtual},
                                           ChoiceCase{"BothRealNewer", 200, 100, Real},
                                           ChoiceCase{"BothVirtualNewer", 100, 200, Virtual},
                                           ChoiceCase{"BothSameTime", 100, 100, Real},
                                           ChoiceCase{"Neither", std::nullopt, std::nullopt, Real}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(RecordChoice, WithoutALocalAppDataFolderOnlyTheRealOne)
{
    FakeRecordStore store;
    store.localAppData.clear();
    store.writeTimes["\\VirtualStore\\Windows\\Korvex.dII"] = 900;
    EXPECT_EQ(update::RecordToRead(store, WinDir, "Korvex.dII", ""), Real);
}

struct PointedCase {
    const char* name;
    std::string pointed;
    bool taken;
};

class RecordPointedByTheFirstCopy : public ::testing::TestWithParam<PointedCase> {};

// The elevated copy may run as another user (an administrator's name typed in
// the consent prompt): its own VirtualStore is not the first user's.
TEST_P(RecordPointedByTheFirstCopy, OnlyTheRecordOrAVirtualStoreCopyOfItUnderTheProfiles)
{
    const PointedCase& c = GetParam();
    FakeRecordStore store;
    store.localAppData = "C:\\Users\\admin\\AppData\\Local";
    store.writeTimes[Real] = 100;
    store.writeTimes[Virtual] = 200;  // the first user's: not where the copy would look by itself
    EXPECT_EQ(update::RecordToRead(store, WinDir, "Korvex.dII", c.pointed), c.taken ? c.pointed : Real);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordPointedByTheFirstCopy,
    ::testing::Values(
        PointedCase{"TheFirstUsersVirtualCopy", Virtual, true},
        PointedCase{"TheRealRecord", Real, true},
        PointedCase{"TheRealRecordInOtherLetters", "c:\\WINDOWS\\korvex.dii", true},
        PointedCase{"AVirtualCopyOfARelocatedLocalFolder", "C:\\Users\\ana\\Roaming\\L\\VirtualStore\\Windows\\Korvex.dII",
                    true},
        PointedCase{"OutsideTheProfiles", "C:\\Temp\\VirtualStore\\Windows\\Korvex.dII", false},
        PointedCase{"LeavingTheProfiles", "C:\\Users\\..\\Temp\\VirtualStore\\Windows\\Korvex.dII", false},
        PointedCase{"NoUsersFolder", "C:\\Users\\VirtualStore\\Windows\\Korvex.dII", false},
        PointedCase{"AnotherFile", "C:\\Users\\ana\\AppData\\Local\\VirtualStore\\Windows\\win.ini", false},
        PointedCase{"AnotherWindowsFolder", "C:\\Users\\ana\\AppData\\Local\\VirtualStore\\Temp\\Korvex.dII", false},
        PointedCase{"AStream", "C:\\Users\\ana:x\\AppData\\Local\\VirtualStore\\Windows\\Korvex.dII", false},
        PointedCase{"AnotherDrive", "D:\\Users\\ana\\AppData\\Local\\VirtualStore\\Windows\\Korvex.dII", false},
        PointedCase{"TheRealRecordsFolder", "C:\\Windows", false}),
    [](const ::testing::TestParamInfo<PointedCase>& info) { return std::string(info.param.name); });

// The locator reads CALE and VER from the chosen record, in both modes.
class RecordsOnly final : public update::InstallProbe {
public:
    std::map<std::string, std::string> versions;
    std::string commandLine = "update.exe";
    std::string WindowsDirectory() override { return WinDir; }
    std::string CommandLine() override { return commandLine; }
    std::string UpdaterExe() override { return "C:\\Kit\\update.exe"; }
    std::string FullPath(const std::string& path) override { return path; }
    bool FileExists(const std::string&) override { return false; }
    bool FolderExists(const std::string&) override { return false; }
    bool HoldsThePayload(const std::string&) override { return false; }
    std::string ReadProfileString(const std::string& filePath, std::string_view, std::string_view key) override
    {
        const auto it = versions.find(filePath);
        if (it == versions.end()) return "";
        return key == "VER" ? it->second : "C:\\Tervalon";
    }
};

TEST(RecordChoice, TheLocatorReadsTheChosenRecordInBothModes)
{
    for (const char* commandLine : {"update.exe", "update.exe C:\\Tervalon\\Tervalon.exe"}) {
        SCOPED_TRACE(commandLine);
        RecordsOnly probe;
        probe.commandLine = commandLine;
        probe.versions[Real] = "1.0090";
        probe.versions[Virtual] = "1.0097";
        FakeRecordStore store;
        store.writeTimes[Real] = 100;
        store.writeTimes[Virtual] = 200;
        const update::InstallInfo info = update::LoadInstallInfo(probe, {}, [&](std::string_view winDir) {
            return update::RecordToRead(store, winDir, "Korvex.dII", "");
        });
        EXPECT_EQ(info.RecordFile, Virtual);
        EXPECT_EQ(info.InstalledVersion, 10097);
    }
}

}  // namespace

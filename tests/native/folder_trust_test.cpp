// What a process with administrator rights trusts a folder with: the path
// checks over a system that reports reparse points and final paths, and the
// network-drive rule.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "update/folder_trust.hpp"
#include "update/paths.hpp"

using namespace tervalon::update;

namespace {

// A disk whose folders are listed; some are reparse points, some open as
// another folder than the one named (a drive or a name mapped elsewhere).
class FakeInspector final : public FolderInspector {
public:
    std::set<std::string> folders;
    std::set<std::string> reparsePoints;
    std::map<std::string, std::string> opensAs;    // named -> final path (\\?\ form, as Windows gives it)
    std::map<std::string, std::string> longForms;  // short -> long
    std::map<std::string, unsigned> driveTypes;
    std::vector<std::string> looked;

    std::optional<bool> IsReparsePoint(const std::string& path) override
    {
        looked.push_back(path);
        const auto folder = OnDisk(path);
        if (!folder) return std::nullopt;
        return reparsePoints.count(*folder) != 0;
    }
    std::string FinalPath(const std::string& path) override
    {
        const auto folder = OnDisk(path);
        if (!folder) return {};
        const auto mapped = opensAs.find(*folder);
        return "\\\\?\\" + (mapped != opensAs.end() ? mapped->second : *folder);
    }
    std::string LongPath(const std::string& path) override
    {
        const auto folder = OnDisk(path);
        if (!folder) return {};
        const auto found = longForms.find(*folder);
        return found != longForms.end() ? found->second : *folder;
    }
    unsigned DriveType(const std::string& root) override
    {
        const auto found = driveTypes.find(root);
        return found != driveTypes.end() ? found->second : 3;  // fixed
    }

private:
    // The folder as the disk spells it (letter case aside, one trailing "\" aside).
    std::optional<std::string> OnDisk(std::string path) const
    {
        if (path.size() > 3 && path.back() == '\\') path.pop_back();
        for (const std::string& folder : folders)
            if (tervalon::SamePathText(folder, path)) return folder;
        return std::nullopt;
    }
};

FakeInspector ProgramFiles()
{
    FakeInspector disk;
    disk.folders = {"C:\\", "C:\\Program Files", "C:\\Program Files\\Tervalon", "C:\\Users", "C:\\Users\\ana",
                    "C:\\Users\\ana\\link", "C:\\PROGRA~1", "C:\\PROGRA~1\\Tervalon", "\\\\srv\\apps",
                    "\\\\srv\\apps\\Tervalon"};
    disk.longForms["C:\\PROGRA~1\\Tervalon"] = "C:\\Program Files\\Tervalon";
    disk.opensAs["C:\\PROGRA~1\\Tervalon"] = "C:\\Program Files\\Tervalon";
    return disk;
}

struct PathCase {
    const char* name;
    const char* folder;
    FolderVerdict verdict;
};

class FolderPathCheck : public ::testing::TestWithParam<PathCase> {};

TEST_P(FolderPathCheck, TrustsOnlyAPlainPathThatNothingRedirects)
{
    FakeInspector disk = ProgramFiles();
    disk.reparsePoints = {"C:\\Users\\ana\\link"};
    disk.folders.insert("C:\\Users\\ana\\link\\Tervalon");
    // A folder that opens elsewhere: mapped through a name the path does not show.
    disk.folders.insert("C:\\Users\\ana\\Tervalon");
    disk.opensAs["C:\\Users\\ana\\Tervalon"] = "C:\\Windows\\System32";
    EXPECT_EQ(CheckFolderPath(GetParam().folder, disk), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderPathCheck,
    ::testing::Values(
        PathCase{"PlainFolder", "C:\\Program Files\\Tervalon", FolderVerdict::Trusted},
        PathCase{"WithTrailingBackslash", "C:\\Program Files\\Tervalon\\", FolderVerdict::Trusted},
        PathCase{"OtherLetterCase", "c:\\program files\\TERVALON", FolderVerdict::Trusted},
        PathCase{"ExtendedLengthForm", "\\\\?\\C:\\Program Files\\Tervalon", FolderVerdict::Trusted},
        PathCase{"ShortNames", "C:\\PROGRA~1\\Tervalon", FolderVerdict::Trusted},
        PathCase{"DriveRoot", "C:\\", FolderVerdict::Trusted},
        PathCase{"UncShare", "\\\\srv\\apps\\Tervalon", FolderVerdict::Trusted},
        PathCase{"JunctionAbove", "C:\\Users\\ana\\link\\Tervalon", FolderVerdict::Redirected},
        PathCase{"JunctionItself", "C:\\Users\\ana\\link", FolderVerdict::Redirected},
        PathCase{"OpensElsewhere", "C:\\Users\\ana\\Tervalon", FolderVerdict::Elsewhere},
        PathCase{"Missing", "C:\\Program Files\\Gone", FolderVerdict::Missing},
        PathCase{"DotDot", "C:\\Program Files\\..\\Users", FolderVerdict::NotPlain},
        PathCase{"Dot", "C:\\Program Files\\.\\Tervalon", FolderVerdict::NotPlain},
        PathCase{"Stream", "C:\\Program Files\\Tervalon:x", FolderVerdict::NotPlain},
        PathCase{"Relative", "Program Files\\Tervalon", FolderVerdict::NotPlain},
        PathCase{"DriveRelative", "C:Program Files", FolderVerdict::NotPlain},
        PathCase{"Device", "\\\\.\\C:\\Program Files", FolderVerdict::NotPlain},
        PathCase{"DoubleBackslash", "C:\\Program Files\\\\Tervalon", FolderVerdict::NotPlain},
        PathCase{"Empty", "", FolderVerdict::NotPlain}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(FolderPathCheck, LooksAtEveryFolderBelowTheRootBeforeTrusting)
{
    FakeInspector disk = ProgramFiles();
    ASSERT_EQ(CheckFolderPath("C:\\Program Files\\Tervalon", disk), FolderVerdict::Trusted);
    EXPECT_EQ(disk.looked, (std::vector<std::string>{"C:\\Program Files", "C:\\Program Files\\Tervalon"}));
}

struct NetworkCase {
    const char* name;
    const char* folder;
    bool network;
};

class NetworkDrive : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(NetworkDrive, UncPathsAndRemoteDrivesAreNetwork)
{
    FakeInspector disk;
    disk.driveTypes = {{"N:\\", RemoteDriveType}, {"n:\\", RemoteDriveType}, {"D:\\", 5}};
    EXPECT_EQ(IsOnNetworkDrive(GetParam().folder, disk), GetParam().network);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkDrive,
    ::testing::Values(NetworkCase{"LocalDrive", "C:\\Program Files\\Tervalon", false},
                      NetworkCase{"CdDrive", "D:\\Tervalon", false},
                      NetworkCase{"MappedDrive", "N:\\Tervalon", true},
                      NetworkCase{"MappedDriveLowerCase", "n:\\Tervalon", true},
                      NetworkCase{"MappedDriveExtended", "\\\\?\\N:\\Tervalon", true},
                      NetworkCase{"Unc", "\\\\server\\share\\Tervalon", true},
                      NetworkCase{"UncExtended", "\\\\?\\UNC\\server\\share\\Tervalon", true},
                      NetworkCase{"LocalExtended", "\\\\?\\C:\\Tervalon", false},
                      NetworkCase{"Device", "\\\\.\\C:\\Tervalon", false},
                      NetworkCase{"Relative", "Tervalon", false},
                      NetworkCase{"Empty", "", false}),
    [](const ::testing::TestParamInfo<NetworkCase>& info) { return std::string(info.param.name); });

}  // namespace

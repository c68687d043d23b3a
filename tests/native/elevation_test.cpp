// Installed for all users: when the run asks for an elevated copy, what each
// copy does afterwards, and how the copies tell each other what they are.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "update/elevation.hpp"
#include "update/hand_back.hpp"
#include "update/locator.hpp"
#include "update/start_request.hpp"
#include "update/update_run.hpp"

using namespace tervalon;
using namespace tervalon::testing;
using update::Outcome;

namespace {

const std::string Payload = "MZ new Tervalon 1.0098";
const update::Release Release{10098, "Tervalon", "Tervalon.exe", "AF", "UpGrade"};
const std::string Dir = "C:\\Program Files (x86)\\Tervalon";
const std::string Target = Dir + "\\Tervalon.exe";
const std::string Temporary = Dir + "\\TmpUp";

// A folder this account may read but not write, as Program Files for a user
// without administrator rights: creating or deleting a file there is denied.
class ProtectedFolderFileSystem : public FakeFileSystem {
public:
    bool folderProtected = true;
    bool Protects(const std::string& path) const { return folderProtected && path.starts_with(Dir + "\\"); }
    update::FileResult RemoveFile(const std::string& path) override
    {
        if (Protects(path) && files.count(path)) {
            log.push_back("delete " + path);
            return update::FileFailure::Denied;
        }
        return FakeFileSystem::RemoveFile(path);
    }
    update::FileResult WriteNewFile(const std::string& path, std::span<const std::byte> bytes) override
    {
        if (Protects(path)) {
            log.push_back("write " + path);
            return update::FileFailure::Denied;
        }
        return FakeFileSystem::WriteNewFile(path, bytes);
    }
};

// What a run needs besides its files (the payload, the lines, an asker that
// cancels, a clock), and the run itself on an installation in Dir.
struct RunWorld {
    FakeResources resources;
    RecordingLines lines;
    ScriptedAsker asker;
    FakeClock clock;

    RunWorld() { resources.byName["AF/UPGRADE"] = Payload; }

    update::RunResult Run(update::FileSystem& files, bool startedWithParam, bool mayAskForAdministrator)
    {
        update::UpdateEnvironment environment{files, resources, lines, asker, {}, clock};
        environment.mayAskForAdministrator = mayAskForAdministrator;
        return update::RunUpdate(update::InstallInfo{"C:\\Windows", startedWithParam, Dir, 10097}, Release,
                                 environment);
    }
};

enum class Folder { Writable, Protected, ProtectedWithStaleTmpUp, TmpUpIsAFolder };

struct RunCase {
    const char* name;
    update::Standing standing;
    Folder folder;
    Outcome outcome;
    const char* lineThree;  // red on line 3; nullptr: not written
};

class ElevationDecision : public ::testing::TestWithParam<RunCase> {};

TEST_P(ElevationDecision, AccessDeniedAsksOnceOnlyWhereAllowed)
{
    const RunCase& c = GetParam();
    ProtectedFolderFileSystem files;
    files.folderProtected = c.folder == Folder::Protected || c.folder == Folder::ProtectedWithStaleTmpUp;
    files.files[Target] = FakeFile{"MZ old"};
    if (c.folder == Folder::ProtectedWithStaleTmpUp) files.files[Temporary] = FakeFile{"half"};
    if (c.folder == Folder::TmpUpIsAFolder) files.folders.insert(Temporary);
    const auto before = files.files;
    RunWorld world;
    auto& [resources, lines, asker, clock] = world;

    const update::RunResult result = world.Run(files, true, update::MayAskForAdministrator(c.standing));

    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(lines[1].text, "Aveti instalata versiunea 1.0097");
    EXPECT_EQ(lines[2].text, "Actualizam programul la versiunea 1.0098");
    if (c.lineThree) {
        EXPECT_EQ(lines[3].text, c.lineThree);
        EXPECT_TRUE(lines[3].red);
        EXPECT_TRUE(lines[4].hidden);
    }
    if (c.outcome == Outcome::NeedsAdministrator) {
        // Nothing more is written: lines 3 and 4 as designed, the folder as it was.
        EXPECT_EQ(lines[3].text, "Linia 3");
        EXPECT_FALSE(lines[3].hidden || lines[4].hidden || lines[3].red);
        EXPECT_TRUE(result.targetExe.empty());
        EXPECT_EQ(files.files.size(), before.size());
        for (const auto& [path, file] : before) EXPECT_EQ(files.files.at(path).bytes, file.bytes) << path;
        // One attempt, then the run stops: no retry, no clean-up, no wait.
        EXPECT_LE(files.log.size(), 2u);
        EXPECT_TRUE(clock.sleeps.empty());
    }
    EXPECT_TRUE(asker.asked.empty());
}

constexpr update::Standing Ordinary{false, false};
constexpr update::Standing Elevated{true, false};
constexpr update::Standing ElevatedCopy{false, true};  // as Wine may report it: the marker decides
constexpr update::Standing ElevatedAndCopy{true, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, ElevationDecision,
    ::testing::Values(
        RunCase{"DeniedAsks", Ordinary, Folder::Protected, Outcome::NeedsAdministrator, nullptr},
        RunCase{"StaleTmpUpDeniedAsks", Ordinary, Folder::ProtectedWithStaleTmpUp, Outcome::NeedsAdministrator,
                nullptr},
        RunCase{"AlreadyElevatedNeverAsks", Elevated, Folder::Protected, Outcome::ExtractionFailed,
                "Eroare la extragere fisiere!"},
        RunCase{"TheCopyNeverAsksAgain", ElevatedCopy, Folder::Protected, Outcome::ExtractionFailed,
                "Eroare la extragere fisiere!"},
        RunCase{"TheElevatedCopyNeverAsksAgain", ElevatedAndCopy, Folder::Protected, Outcome::ExtractionFailed,
                "Eroare la extragere fisiere!"},
        RunCase{"TheCopyStaleTmpUpDenied", ElevatedCopy, Folder::ProtectedWithStaleTmpUp,
                Outcome::TemporaryNameBusy, "Nu pot scrie in C:\\Program Files (x86)\\Tervalon!"},
        RunCase{"WritableNoRequest", Ordinary, Folder::Writable, Outcome::Replaced, nullptr},
        RunCase{"OtherFailuresNoRequest", Ordinary, Folder::TmpUpIsAFolder, Outcome::ExtractionFailed,
                "Eroare la extragere fisiere!"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(ElevationDecision, ALockedExecutableStillBringsTheDialogAndNoRequest)
{
    FakeFileSystem files;  // the folder is writable; Tervalon holds its executable
    files.files[Target] = FakeFile{"MZ old", 0x20, -1};
    RunWorld world;  // the question is cancelled
    RecordingLines& lines = world.lines;
    const ScriptedAsker& asker = world.asker;
    const update::RunResult result = world.Run(files, false, true);
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(lines[3].text, "Nu pot modifica vechiul executabil!");
}

// ---- after the request: the first copy

struct AfterCase {
    const char* name;
    update::ElevatedCopyResult result;
    bool startedWithParam;
    bool showWindow;
    bool startsTervalon;
};

class FirstCopyAfterRequest : public ::testing::TestWithParam<AfterCase> {};

TEST_P(FirstCopyAfterRequest, ShowsOrStartsAsTheCopyEnded)
{
    const AfterCase& c = GetParam();
    const update::FirstCopyEnd end = update::AfterElevatedCopy(c.result, c.startedWithParam, Target);
    EXPECT_EQ(end.showWindow, c.showWindow);
    EXPECT_EQ(end.startTervalon, c.startsTervalon ? Target : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstCopyAfterRequest,
    ::testing::Values(
        AfterCase{"RefusedShowsTheWindow", {false, 0}, true, true, false},
        AfterCase{"RefusedStandaloneShowsTheWindow", {false, 0}, false, true, false},
        AfterCase{"CopyEndedWithOkStartsTervalon", {true, update::StartTervalonExitCode}, true, false, true},
        AfterCase{"StandaloneStartsNothing", {true, update::StartTervalonExitCode}, false, false, false},
        AfterCase{"CopyClosedOtherwiseStartsNothing", {true, 0}, true, false, false},
        AfterCase{"CopyCrashedStartsNothing", {true, 0xC0000005u}, true, false, false}),
    [](const ::testing::TestParamInfo<AfterCase>& info) { return std::string(info.param.name); });

TEST(FirstCopyAfterRequest, RefusedSaysAdministratorRightsAreNeededAndWritesNothing)
{
    ProtectedFolderFileSystem files;
    files.files[Target] = FakeFile{"MZ old"};
    RunWorld world;
    RecordingLines& lines = world.lines;
    ASSERT_EQ(world.Run(files, false, true).outcome, Outcome::NeedsAdministrator);
    const update::FirstCopyEnd end = update::AfterElevatedCopy({false, 0}, false, Target);
    ASSERT_TRUE(end.showWindow);
    update::ReportNeedsAdministrator(lines);

    EXPECT_EQ(lines[1].text, "Aveti instalata versiunea 1.0097");
    EXPECT_FALSE(lines[1].hidden || lines[2].hidden || lines[3].hidden);
    EXPECT_EQ(lines[2].text, "Actualizam programul la versiunea 1.0098");
    EXPECT_FALSE(lines[2].red);
    EXPECT_EQ(lines[3].text, "Actualizarea necesita drepturi de administrator!");
    EXPECT_TRUE(lines[3].red);
    EXPECT_TRUE(lines[4].hidden);
    EXPECT_EQ(files.files.size(), 1u);
    EXPECT_EQ(files.files.at(Target).bytes, "MZ old");
}

// ---- the hand-back: who starts what

TEST(ElevatedHandBack, TheCopyWritesTheScriptButLeavesTervalonToTheFirstCopy)
{
    update::PathsAsTheyAre forms;
    const std::string updater = Dir + "\\update.exe";
    const update::HandBackPlan usual = update::HandBack(true, update::Outcome::Replaced, updater, Target, forms);
    const update::ElevatedHandBack copy = update::ForElevatedCopy(usual, update::ScriptWriter::ThisProcess);

    using Kind = update::HandBackAction::Kind;
    EXPECT_EQ(copy.exitCode, update::StartTervalonExitCode);
    EXPECT_FALSE(copy.plan.justEnd);
    std::vector<update::HandBackAction> expected;
    for (const auto& action : usual.actions)
        if (action.kind != Kind::StartNormal && action.kind != Kind::ExitProcess) expected.push_back(action);
    EXPECT_EQ(copy.plan.actions, expected);
    // The script is still the copy's to write and start.
    for (const Kind kind : {Kind::WriteScript, Kind::StartScript})
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                                [kind](const auto& action) { return action.kind == kind; }));
    // And the first copy, told so by the exit code, starts it.
    EXPECT_EQ(update::AfterElevatedCopy({true, copy.exitCode}, true, Target).startTervalon, Target);
}

TEST(ElevatedHandBack, NothingToStartTellsTheFirstCopyToStartNothing)
{
    update::PathsAsTheyAre forms;
    const update::ElevatedHandBack copy = update::ForElevatedCopy(update::HandBack(true, update::Outcome::ExtractionFailed, Dir + "\\update.exe", "", forms),
                                update::ScriptWriter::ThisProcess);
    EXPECT_NE(copy.exitCode, update::StartTervalonExitCode);
    EXPECT_TRUE(update::AfterElevatedCopy({true, copy.exitCode}, true, Target).startTervalon.empty());
}

TEST(ElevatedHandBack, StandaloneStaysAPlainEnd)
{
    update::PathsAsTheyAre forms;
    const update::ElevatedHandBack copy = update::ForElevatedCopy(update::HandBack(false, update::Outcome::Replaced, "C:\\update.exe", Target, forms),
                                update::ScriptWriter::FirstCopy);
    EXPECT_TRUE(copy.plan.justEnd);
    EXPECT_TRUE(copy.plan.actions.empty());
    EXPECT_NE(copy.exitCode, update::StartTervalonExitCode);
}

// ---- who writes the script, and at which level programs are started

struct StandingCase {
    const char* name;
    update::Standing standing;
    bool folderForAdministratorsOnly;
    update::ScriptWriter writer;
    update::StartLevel level;
};

class ScriptAndLevel : public ::testing::TestWithParam<StandingCase> {};

TEST_P(ScriptAndLevel, NothingOthersMayWriteRunsWithAdministratorRights)
{
    const StandingCase& c = GetParam();
    EXPECT_EQ(update::WhoWritesTheScript(c.standing, c.folderForAdministratorsOnly), c.writer);
    EXPECT_EQ(update::LevelToStartFrom(c.standing, c.folderForAdministratorsOnly), c.level);
}

using update::ScriptWriter;
using update::StartLevel;
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptAndLevel,
    ::testing::Values(
        StandingCase{"OrdinaryRunInItsOwnFolder", {false, false}, false, ScriptWriter::ThisProcess,
                     StartLevel::AsThisProcess},
        StandingCase{"OrdinaryRunInAProtectedFolder", {false, false}, true, ScriptWriter::ThisProcess,
                     StartLevel::AsThisProcess},
        StandingCase{"CopyInTheUsersFolder", {true, true}, false, ScriptWriter::FirstCopy, StartLevel::UserLevel},
        StandingCase{"CopyInTheInstallationFolder", {true, true}, true, ScriptWriter::ThisProcess,
                     StartLevel::AsThisProcess},
        StandingCase{"CopyWithoutAnElevatedToken", {false, true}, false, ScriptWriter::FirstCopy,
                     StartLevel::AsThisProcess},
        StandingCase{"ElevatedFromTheStartInAFolderOthersMayWrite", {true, false}, false, ScriptWriter::ThisProcess,
                     StartLevel::UserLevel},
        StandingCase{"ElevatedFromTheStartInAProtectedFolder", {true, false}, true, ScriptWriter::ThisProcess,
                     StartLevel::AsThisProcess}),
    [](const ::testing::TestParamInfo<StandingCase>& info) { return std::string(info.param.name); });

TEST(ElevatedHandBack, InAFolderOthersMayWriteTheCopyLeavesTheScriptToTheFirstCopy)
{
    update::PathsAsTheyAre forms;
    const std::string updater = "C:\\Users\\ana\\Tervalon\\update.exe";
    const update::HandBackPlan usual = update::HandBack(true, update::Outcome::Replaced, updater, Target, forms);
    const update::ElevatedHandBack copy = update::ForElevatedCopy(usual, update::ScriptWriter::FirstCopy);

    // The copy writes, clears and starts nothing: not even the script.
    EXPECT_FALSE(copy.plan.justEnd);
    EXPECT_TRUE(copy.plan.actions.empty());
    const update::FirstCopyEnd end = update::AfterElevatedCopy({true, copy.exitCode}, true, Target);
    EXPECT_FALSE(end.showWindow);
    EXPECT_EQ(end.startTervalon, Target);
    EXPECT_TRUE(end.removeUpdater);

    // Where the run wrote nothing, the script is still the first copy's; Tervalon is not started.
    const update::ElevatedHandBack nothingWritten = update::ForElevatedCopy(
        update::HandBack(true, update::Outcome::FolderRefused, updater, "", forms), update::ScriptWriter::FirstCopy);
    const update::FirstCopyEnd after = update::AfterElevatedCopy({true, nothingWritten.exitCode}, true, Target);
    EXPECT_TRUE(after.startTervalon.empty());
    EXPECT_TRUE(after.removeUpdater);
}

TEST(ElevatedHandBack, OnlyTheCopysOwnExitCodesAreReadAsInstructions)
{
    for (const std::uint32_t code : {0u, 1u, 3u, 0x54560000u, 0x54570003u, 0xC0000005u, 0x14560003u}) {
        const update::FirstCopyEnd end = update::AfterElevatedCopy({true, code}, true, Target);
        EXPECT_TRUE(end.startTervalon.empty()) << code;
        EXPECT_FALSE(end.removeUpdater) << code;
    }
    // Started by a user, nothing is started or removed whatever the copy says.
    const update::FirstCopyEnd standalone =
        update::AfterElevatedCopy({true, update::HandBackExitCodeBase | 3u}, false, Target);
    EXPECT_TRUE(standalone.startTervalon.empty());
    EXPECT_FALSE(standalone.removeUpdater);
}

TEST(ElevatedRun, AFolderThatIsRedirectedIsRefusedBeforeAnythingIsWritten)
{
    FakeFileSystem files;
    files.files[Target] = FakeFile{"MZ old"};
    files.files[Temporary] = FakeFile{"stale"};
    RunWorld world;
    int asked = 0;
    update::UpdateEnvironment environment{files, world.resources, world.lines, world.asker, {}, world.clock};
    environment.folderAdmitsChanges = [&] { ++asked; return false; };
    const update::RunResult result =
        update::RunUpdate(update::InstallInfo{"C:\\Windows", true, Dir, 10097}, Release, environment);

    EXPECT_EQ(result.outcome, Outcome::FolderRefused);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(result.targetExe.empty());
    EXPECT_EQ(files.files.at(Target).bytes, "MZ old");
    EXPECT_EQ(files.files.at(Temporary).bytes, "stale");
    for (const std::string& operation : files.log) EXPECT_FALSE(operation.starts_with("delete")) << operation;
    EXPECT_EQ(world.lines[3].text, "Nu pot scrie in " + Dir + "!");
    EXPECT_TRUE(world.lines[3].red);
    EXPECT_TRUE(world.lines[4].hidden);
    // Nothing was written: OK removes the updater as after any failure before extraction.
    EXPECT_TRUE(update::LeavesTervalonWhole(result.outcome));
}

// ---- the marker

struct MarkerCase {
    const char* name;
    const char* commandLine;
    bool elevatedCopy;
    const char* recordFile;
    std::vector<std::string> argumentsLeft;  // what the locator then reads
};

class ElevatedCopyMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(ElevatedCopyMarker, IsTakenOnlyAsTheFirstArgumentAndRemovedBeforeTheLocator)
{
    const MarkerCase& c = GetParam();
    const update::StartRequest request = update::ReadStartRequest(c.commandLine);
    EXPECT_EQ(request.elevatedCopy, c.elevatedCopy);
    EXPECT_EQ(request.recordFile, c.recordFile);
    EXPECT_EQ(update::CommandLineArguments(request.commandLine), c.argumentsLeft);
    // Any other command line reaches the locator exactly as it was.
    if (!c.elevatedCopy) {
        EXPECT_EQ(request.commandLine, c.commandLine);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElevatedCopyMarker,
    ::testing::Values(
        MarkerCase{"NoArgument", "update.exe", false, "", {}},
        MarkerCase{"TervalonsPath", "\"C:\\a b\\update.exe\" \"C:\\T\\Tervalon.exe\"", false, "", {"C:\\T\\Tervalon.exe"}},
        MarkerCase{"CopyStartedByTervalon",
                   "update.exe \"|tervalon-elevated-copy|C:\\Windows\\Korvex.dII\" \"C:\\Program Files\\T\\Tervalon.exe\"",
                   true, "C:\\Windows\\Korvex.dII", {"C:\\Program Files\\T\\Tervalon.exe"}},
        MarkerCase{"CopyStartedByAUser", "update.exe \"|tervalon-elevated-copy|C:\\Windows\\Korvex.dII\"", true,
                   "C:\\Windows\\Korvex.dII", {}},
        MarkerCase{"CopyWithoutRecord", "update.exe |tervalon-elevated-copy| x", true, "", {"x"}},
        MarkerCase{"MarkerAsSecondArgumentIsAnOrdinaryArgument",
                   "update.exe C:\\T\\Tervalon.exe \"|tervalon-elevated-copy|C:\\Windows\\Korvex.dII\"", false, "",
                   {"C:\\T\\Tervalon.exe", "|tervalon-elevated-copy|C:\\Windows\\Korvex.dII"}},
        MarkerCase{"AlmostTheMarker", "update.exe |tervalon-elevated-copy", false, "", {"|tervalon-elevated-copy"}},
        MarkerCase{"MarkerInOtherLetters", "update.exe |TERVALON-ELEVATED-COPY|C:\\x", false, "",
                   {"|TERVALON-ELEVATED-COPY|C:\\x"}},
        MarkerCase{"ProgramNameLooksLikeTheMarker", "|tervalon-elevated-copy|C:\\x C:\\T\\Tervalon.exe", false, "",
                   {"C:\\T\\Tervalon.exe"}},
        MarkerCase{"RelativeRecordRefused", "u.exe \"|tervalon-elevated-copy|Korvex.dII\"", true, "", {}},
        MarkerCase{"ParentFolderRefused", "u.exe \"|tervalon-elevated-copy|C:\\Users\\a\\..\\..\\x.ini\"", true, "", {}},
        MarkerCase{"DotFolderRefused", "u.exe \"|tervalon-elevated-copy|C:\\.\\Korvex.dII\"", true, "", {}},
        MarkerCase{"UncRefused", "u.exe \"|tervalon-elevated-copy|\\\\server\\share\\Korvex.dII\"", true, "", {}},
        MarkerCase{"ExtendedFormRefused", "u.exe \"|tervalon-elevated-copy|\\\\?\\C:\\Korvex.dII\"", true, "", {}},
        MarkerCase{"StreamRefused", "u.exe \"|tervalon-elevated-copy|C:\\Windows\\Korvex.dII:x\"", true, "", {}},
        MarkerCase{"SlashesRefused", "u.exe \"|tervalon-elevated-copy|C:/Windows/Korvex.dII\"", true, "", {}},
        MarkerCase{"WildcardRefused", "u.exe \"|tervalon-elevated-copy|C:\\Windows\\*.dII\"", true, "", {}},
        MarkerCase{"EmptyPartRefused", "u.exe \"|tervalon-elevated-copy|C:\\Windows\\\\Korvex.dII\"", true, "", {}},
        MarkerCase{"ControlCharacterRefused", "u.exe \"|tervalon-elevated-copy|C:\\Win\x01\\Korvex.dII\"", true, "",
                   {}}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

TEST(ElevatedCopyMarker, TheFirstCopysParametersReadBackExactly)
{
    const std::vector<std::string> arguments1 = {"C:\\Program Files (x86)\\Tervalon\\Tervalon.exe",
                                                 "C:\\50%TEMP%off & a^b !c\\Tervalon.exe", "C:\\trailing\\",
                                                 "C:\\Caf\xc3\xa9\\T.exe"};
    for (const std::string& argument1 : arguments1) {
        SCOPED_TRACE(argument1);
        const std::string record = "C:\\Users\\Ana Maria\\AppData\\Local\\VirtualStore\\Windows\\Korvex.dII";
        const std::string commandLine =
            "\"C:\\Program Files (x86)\\Tervalon\\update.exe\" " + update::ElevatedCopyParameters(record, argument1);
        const update::StartRequest request = update::ReadStartRequest(commandLine);
        EXPECT_TRUE(request.elevatedCopy);
        EXPECT_EQ(request.recordFile, record);
        EXPECT_EQ(update::CommandLineArguments(request.commandLine), std::vector<std::string>{argument1});
    }
    const update::StartRequest standalone =
        update::ReadStartRequest("update.exe " + update::ElevatedCopyParameters("C:\\Windows\\Korvex.dII", std::nullopt));
    EXPECT_TRUE(standalone.elevatedCopy);
    EXPECT_TRUE(update::CommandLineArguments(standalone.commandLine).empty());
}

// The locator sees the copy's command line without the marker: the same mode
// and the same folder as the first copy.
class StubProbe final : public update::InstallProbe {
public:
    std::string commandLine;
    std::string WindowsDirectory() override { return "C:\\Windows"; }
    std::string CommandLine() override { return commandLine; }
    std::string UpdaterExe() override { return Dir + "\\update.exe"; }
    std::string FullPath(const std::string& path) override { return path; }
    bool FileExists(const std::string& path) override { return path == Target; }
    bool FolderExists(const std::string& path) override { return path == Dir + "\\DATA"; }
    std::string ReadProfileString(const std::string& filePath, std::string_view, std::string_view key) override
    {
        reads.push_back(filePath);
        return key == "VER" ? "1.0097" : "C:\\Elsewhere";
    }
    std::vector<std::string> reads;
};

TEST(ElevatedCopyMarker, TheCopyLocatesWhatTheFirstCopyLocated)
{
    for (const bool withParam : {true, false}) {
        StubProbe first;
        first.commandLine = withParam ? "update.exe \"" + Target + "\"" : "update.exe";
        const update::InstallInfo firstInfo = update::LoadInstallInfo(first);

        StubProbe system;
        system.commandLine = "update.exe " + update::ElevatedCopyParameters(
                                                 firstInfo.RecordFile,
                                                 withParam ? std::optional<std::string>(Target) : std::nullopt);
        const update::StartRequest request = update::ReadStartRequest(system.commandLine);
        update::ProbeWithCommandLine copy(system, request.commandLine);
        const update::InstallInfo copyInfo = update::LoadInstallInfo(
            copy, {}, [&](std::string_view) { return request.recordFile; });

        EXPECT_EQ(copyInfo.StartedWithParam, withParam);
        EXPECT_EQ(copyInfo.InstallDir, firstInfo.InstallDir);
        EXPECT_EQ(copyInfo.RecordFile, firstInfo.RecordFile);
        EXPECT_EQ(copyInfo.InstalledVersion, 10097);
    }
}

}  // namespace

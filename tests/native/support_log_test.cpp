#include <gtest/gtest.h>

#include <algorithm>

#include "fakes.hpp"
#include "update/hand_back.hpp"
#include "update/support_log.hpp"
#include "update/update_run.hpp"

using namespace tervalon;
using namespace tervalon::testing;
using update::Line;

namespace {

class FixedTime final : public update::TimeSource {
public:
    update::LocalTime now{2026, 12, 13, 7, 1, 2, 120};
    update::LocalTime Now() override { return now; }
};

class KnownErrors final : public update::ErrorTexts {
public:
    std::string Message(std::uint32_t error) override
    {
        switch (error) {
        case 2: return "The system cannot find the file specified.";
        case 5: return "Access is denied.";
        case 32: return "The process cannot access the file because it is being used by another process.";
        default: return "";
        }
    }
};

class KeptText final : public update::LogSink {
public:
    std::string text;
    int appends = 0;
    void Append(std::string_view added) override
    {
        text += added;
        ++appends;
    }
};

// A log file in memory; `failing` makes every operation fail.
class MemoryLogFile final : public update::LogFile {
public:
    std::string bytes;
    bool failing = false;
    std::optional<std::uint64_t> Size() override
    {
        if (failing) return std::nullopt;
        return bytes.size();
    }
    bool ReadAt(std::uint64_t offset, std::span<char> into) override
    {
        if (failing || offset + into.size() > bytes.size()) return false;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
        return true;
    }
    bool WriteAt(std::uint64_t offset, std::string_view written) override
    {
        if (failing) return false;
        if (bytes.size() < offset + written.size()) bytes.resize(offset + written.size());
        bytes.replace(offset, written.size(), written);
        return true;
    }
    bool EndAt(std::uint64_t size) override
    {
        if (failing) return false;
        bytes.resize(size);
        return true;
    }
};

const std::string Payload = "MZ new Tervalon 1.0098";
const update::Release Release{10098, "Tervalon", "Tervalon.exe", "AF", "UpGrade"};
// A folder whose name is not ASCII: "C:\Programe\Țară" in UTF-8.
const std::string Dir = "C:\\Programe\\\xC8\x9A" "ar\xC4\x83";

// One run over fakes, with its log: Tervalon 1.0097 installed in Dir.
struct RunWorld {
    FixedTime time;
    KnownErrors errors;
    update::SupportLog log{time, errors};
    FakeFileSystem files;
    FakeResources resources;
    RecordingLines lines;
    ScriptedAsker asker;
    FakeClock clock;
    update::InstallInfo install{"C:\\windows", true, Dir, 10097};

    RunWorld()
    {
        resources.byName["AF/UPGRADE"] = Payload;
        files.files[Dir + "\\Tervalon.exe"] = FakeFile{"MZ old"};
    }

    update::RunResult RunWith(update::Trail* trail, update::StatusLines& shown)
    {
        update::UpdateEnvironment environment{files, resources, shown, asker, {}, clock};
        environment.trail = trail;
        return update::RunUpdate(install, Release, environment);
    }
};

class SupportLogTest : public ::testing::Test, public RunWorld {};

TEST_F(SupportLogTest, ARunsBlockSaysWhatSupportAsksFor)
{
    log.Start({"1.0098", "1.0098", "parameter (started by Tervalon)", "\"C:\\x\\update.exe\" " + Dir + "\\Tervalon.exe",
               "C:\\x\\update.exe", 4242});
    log.Record("C:\\Users\\ana\\AppData\\Local\\VirtualStore\\windows\\Korvex.dII", true, Dir + " ", "1.0097");
    log.Installation(Dir, "network");
    // The old executable is held for three tries, as an exiting Tervalon holds it.
    files.files[Dir + "\\Tervalon.exe"].lockedForDeletes = 3;
    // The file system's failed calls come from the Windows adapter; here one by hand, twice at once.
    log.FailedCall("DeleteFileW", Dir + "\\Tervalon.exe", 32);
    log.FailedCall("DeleteFileW", Dir + "\\Tervalon.exe", 32);
    update::TrailedLines shown(lines, log);
    const update::RunResult result = RunWith(&log, shown);
    ASSERT_EQ(result.outcome, update::Outcome::Replaced);

    const std::string expected =
        "=== 2026-12-13 07:01:02 +02:00, process 4242 ===\r\n"
        "updater: 1.0098, carries Tervalon 1.0098\r\n"
        "mode: parameter (started by Tervalon)\r\n"
        "command line: \"C:\\x\\update.exe\" " + Dir + "\\Tervalon.exe\r\n"
        "own path: C:\\x\\update.exe\r\n"
        "record: \"C:\\Users\\ana\\AppData\\Local\\VirtualStore\\windows\\Korvex.dII\" (VirtualStore copy), "
        "CALE=\"" + Dir + " \", VER=\"1.0097\"\r\n"
        "installation: \"" + Dir + "\" on a network drive\r\n"
        "failed: DeleteFileW \"" + Dir + "\\Tervalon.exe\": error 32: The process cannot access the file because "
        "it is being used by another process. (2 times)\r\n"
        "line 1: \"Aveti instalata versiunea 1.0097\"\r\n"
        "line 2: \"Actualizam programul la versiunea 1.0098\"\r\n"
        "retried: delete (Tervalon exiting) \"" + Dir + "\\Tervalon.exe\": 4 tries in 300 ms, done\r\n"
        "line 3: hidden\r\n"
        "line 4: \"Actualizare incheiata cu succes!\"\r\n";
    EXPECT_EQ(log.TakePending(), expected);
    // What the window shows is what the log says it shows.
    EXPECT_EQ(lines[4].text, "Actualizare incheiata cu succes!");
    EXPECT_TRUE(lines[3].hidden);
}

TEST_F(SupportLogTest, AFailedRunNamesTheFileTheErrorAndTheRedLine)
{
    log.Start({"1.0098", "1.0098", "standalone", "update.exe", "C:\\x\\update.exe", 7});
    install.StartedWithParam = false;
    files.folders.insert(Dir + "\\TmpUp");
    log.FailedCall("CreateFileW", Dir + "\\TmpUp", 5);
    update::TrailedLines shown(lines, log);
    EXPECT_EQ(RunWith(&log, shown).outcome, update::Outcome::ExtractionFailed);
    const std::string block = log.TakePending();
    EXPECT_NE(block.find("failed: CreateFileW \"" + Dir + "\\TmpUp\": error 5: Access is denied.\r\n"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("line 3: red\r\nline 3: \"Eroare la extragere fisiere!\"\r\nline 4: hidden\r\n"),
              std::string::npos)
        << block;
    // An error number the system has no words for is still there.
    log.FailedCall("MoveFileExW", "a -> b", 1920);
    EXPECT_NE(log.TakePending().find("failed: MoveFileExW \"a -> b\": error 1920\r\n"), std::string::npos);
}

TEST_F(SupportLogTest, LaterWritesOfTheSameProcessGoOnUnderTheirOwnHeading)
{
    KeptText sink;
    log.SetSink(&sink);
    log.Start({"1.0098", "1.0098", "standalone", "update.exe", "C:\\update.exe", 99});
    log.Flush();
    log.Flush();  // nothing new: nothing written
    EXPECT_EQ(sink.appends, 1);
    time.now.second = 9;
    log.Note("hand-back", "the process ends");
    log.Flush();
    EXPECT_EQ(sink.appends, 2);
    EXPECT_TRUE(sink.text.ends_with(
        "=== 2026-12-13 07:01:09 +02:00, process 99, continued ===\r\nhand-back: the process ends\r\n"))
        << sink.text;
}

TEST(SupportLogTime, LocalTimeWithItsOffsetFromUtc)
{
    const struct {
        update::LocalTime time;
        const char* text;
    } cases[] = {
        {{2026, 12, 13, 5, 1, 2, 120}, "2026-12-13 05:01:02 +02:00"},
        {{2026, 7, 1, 23, 59, 59, 180}, "2026-07-01 23:59:59 +03:00"},
        {{2027, 1, 2, 0, 0, 0, 0}, "2027-01-02 00:00:00 +00:00"},
        {{2026, 3, 9, 10, 5, 0, -210}, "2026-03-09 10:05:00 -03:30"},
        {{2026, 3, 9, 10, 5, 0, 345}, "2026-03-09 10:05:00 +05:45"},
    };
    for (const auto& c : cases) EXPECT_EQ(update::FormatLocalTime(c.time), c.text);
}

// Blocks of `size` bytes each, under their heading, numbered from `first`.
std::string Blocks(int first, int count, std::size_t size)
{
    std::string text;
    for (int n = first; n < first + count; ++n) {
        std::string block = "=== block " + std::to_string(n) + " ===\r\n";
        block.resize(size - 2, 'x');
        text += block + "\r\n";
    }
    return text;
}

TEST(SupportLogBound, TheFileNeverGrowsPastTheLimitAndKeepsTheNewestWholeBlocks)
{
    constexpr std::size_t Limit = 1000;
    const std::string block = Blocks(100, 1, 100);
    const struct {
        const char* what;
        std::string before;
        std::string text;
        std::string after;
    } cases[] = {
        {"a new file", "", block, block},
        {"room left: appended", Blocks(1, 8, 100), block, Blocks(1, 8, 100) + block},
        {"exactly full: appended", Blocks(1, 9, 100), block, Blocks(1, 9, 100) + block},
        {"full: the oldest block goes", Blocks(1, 10, 100), block, Blocks(2, 9, 100) + block},
        {"a larger block: as many as it needs go", Blocks(1, 10, 100), Blocks(100, 1, 350),
         Blocks(5, 6, 100) + Blocks(100, 1, 350)},
        {"blocks not on a boundary: the cut one goes whole", Blocks(1, 7, 130), block, Blocks(2, 6, 130) + block},
        {"a long log of no blocks at all: only the new one", std::string(2 * 1024 * 1024, 'y'), block, block},
        {"two mebibytes of blocks", Blocks(1, 20000, 105), block, Blocks(20000 - 7, 8, 105) + block},
        {"a text beyond the limit keeps its start alone", Blocks(1, 3, 100), std::string(1500, 'z'),
         std::string(1000, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryLogFile file;
        file.bytes = c.before;
        EXPECT_TRUE(update::AppendBounded(file, c.text, Limit));
        EXPECT_LE(file.bytes.size(), Limit);
        EXPECT_EQ(file.bytes.size(), c.after.size());
        EXPECT_TRUE(file.bytes == c.after) << file.bytes.substr(0, 40);
    }
}

TEST(SupportLogBound, AHeadingRightAtTheCutIsKept)
{
    // The bytes kept start exactly at a heading: the byte before it shows that it starts a line.
    EXPECT_EQ(update::WholeBlocks("\n=== a ===\r\nx"), "=== a ===\r\nx");
    EXPECT_EQ(update::WholeBlocks("x=== a ===\r\nx\r\n=== b ===\r\n"), "=== b ===\r\n");
    EXPECT_EQ(update::WholeBlocks("x=== no heading here"), "");
}

TEST_F(SupportLogTest, ALogThatCannotBeWrittenChangesNothing)
{
    MemoryLogFile file;
    file.failing = true;
    EXPECT_FALSE(update::AppendBounded(file, "=== a ===\r\n"));
    EXPECT_TRUE(file.bytes.empty());

    // A sink that cannot open its file drops the text; the run is the same with and without the log.
    class Unopenable final : public update::LogSink {
    public:
        void Append(std::string_view) override {}
    } unopenable;
    log.SetSink(&unopenable);
    files.files[Dir + "\\Tervalon.exe"].lockedForDeletes = 2;
    const FakeFileSystem before = files;
    update::TrailedLines shown(lines, log);
    const update::RunResult logged = RunWith(&log, shown);
    log.Flush();

    RunWorld plain;
    plain.files = before;
    const update::RunResult unlogged = plain.RunWith(nullptr, plain.lines);
    EXPECT_EQ(logged.outcome, unlogged.outcome);
    EXPECT_EQ(logged.targetExe, unlogged.targetExe);
    EXPECT_EQ(files.log, plain.files.log);
    EXPECT_EQ(clock.sleeps, plain.clock.sleeps);
    for (int line = 1; line <= 4; ++line) {
        EXPECT_EQ(lines[line].text, plain.lines[line].text);
        EXPECT_EQ(lines[line].red, plain.lines[line].red);
        EXPECT_EQ(lines[line].hidden, plain.lines[line].hidden);
    }
}

// The hand-back tells the log what it wrote and started, and the log is
// written before the process ends.
class ScriptedActions final : public update::HandBackActions {
public:
    std::optional<update::HandBackAction::Kind> failing;
    KeptText* sink = nullptr;
    std::string keptAtExit;
    std::uint32_t Do(const update::HandBackAction& action) override
    {
        if (action.kind == update::HandBackAction::Kind::ExitProcess) keptAtExit = sink->text;
        return action.kind == failing ? 2 : 0;
    }
};

TEST_F(SupportLogTest, TheHandBackSaysWhatItStartedAndWhyItStopped)
{
    using Kind = update::HandBackAction::Kind;
    update::PathsAsTheyAre forms;
    const update::HandBackPlan plan =
        update::HandBack(true, update::Outcome::Replaced, "C:\\x\\update.exe", Dir + "\\Tervalon.exe", forms);
    KeptText sink;
    log.SetSink(&sink);
    log.Start({"1.0098", "1.0098", "parameter", "", "C:\\x\\update.exe", 1});

    ScriptedActions actions;
    actions.sink = &sink;
    update::CarryOut(plan, actions, &log);
    const std::string done = actions.keptAtExit;
    EXPECT_NE(done.find("hand-back: script written to \"C:\\x\\suicide.bat\"\r\n"
                        "hand-back: Tervalon started: \"" + Dir + "\\Tervalon.exe\"\r\n"
                        "hand-back: script started in \"C:\\x\\\"\r\n"
                        "hand-back: the process ends\r\n"),
              std::string::npos)
        << done;

    actions.failing = Kind::StartNormal;
    actions.keptAtExit.clear();
    update::CarryOut(plan, actions, &log);
    const std::string failed = log.TakePending();
    EXPECT_NE(failed.find("failed: CreateProcessW \"" + Dir +
                          "\\Tervalon.exe\": error 2: The system cannot find the file specified.\r\n"
                          "hand-back: script removed again: \"C:\\x\\suicide.bat\"\r\n"
                          "hand-back: stopped: nothing more is started, the updater stays\r\n"),
              std::string::npos)
        << failed;
    EXPECT_EQ(actions.keptAtExit, "");  // the process did not end

    const update::HandBackPlan blocked =
        update::HandBack(true, update::Outcome::Replaced, "C:\\x\\update.exe", Dir + "\\Tervalon.exe", forms, true);
    actions.failing.reset();
    update::CarryOut(blocked, actions, &log);
    EXPECT_NE(actions.keptAtExit.find("hand-back: " + std::string(update::InterpreterBlocked)), std::string::npos);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "update/hand_back.hpp"
#include "update/utf16.hpp"

using namespace tervalon::update;
using Kind = HandBackAction::Kind;

namespace {

// Paths are UTF-8. The OEM code page is that of a Romanian Windows (852) as
// far as the tests need it: ASCII, and s with a cedilla (U+015F) as "\xAD";
// no s or t with a comma below, no euro sign, no CJK. Short forms are whatever
// the test lists.
class FakePathForms final : public PathForms {
public:
    std::map<std::string, std::string, std::less<>> shortForms;

    std::optional<std::string> InOem(std::string_view path) override
    {
        std::string oem;
        for (const char16_t unit : tervalon::ToUtf16(path)) {
            if (unit < 128) oem += static_cast<char>(unit);
            else if (unit == u'\u015F') oem += '\xAD';
            else return std::nullopt;
        }
        return oem;
    }
    std::optional<std::string> ShortForm(std::string_view path) override
    {
        const auto found = shortForms.find(path);
        if (found == shortForms.end()) return std::nullopt;
        return found->second;
    }
};

// What the command interpreter reads from one quoted argument of a batch-file
// line: the text between the quotes, "%%" read as "%". A lone "%" would be
// expanded, so it fails the test.
std::string ReadBackQuoted(std::string_view line, std::string_view before)
{
    const std::size_t at = line.find(before);
    EXPECT_NE(at, std::string_view::npos) << line;
    if (at == std::string_view::npos) return {};
    const std::size_t open = at + before.size() - 1;
    const std::size_t close = line.find('"', open + 1);
    std::string read;
    for (std::size_t at = open + 1; at < close; ++at) {
        if (line[at] == '%') {
            EXPECT_EQ(line[at + 1], '%') << "a lone % in " << line;
            ++at;
        }
        read += line[at];
    }
    return read;
}

std::vector<std::string> Lines(const std::string& script)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < script.size();) {
        const std::size_t end = script.find("\r\n", at);
        lines.push_back(script.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(HandBack, StartedByAUserTheProgramJustEnds)
{
    PathsAsTheyAre forms;
    const HandBackPlan plan =
        HandBack(false, Outcome::Replaced, "C:\\Temp\\update.exe", "C:\\Tervalon\\Tervalon.exe", forms);
    EXPECT_TRUE(plan.justEnd);
    EXPECT_TRUE(plan.actions.empty());
}

// The script as the interpreter gets it for plain paths.
std::string ScriptFor(const std::string& exe, const std::string& script)
{
    return "set n=0\r\n"
           ":r\r\n"
           "%SystemRoot%\\system32\\ping.exe -n 2 127.0.0.1>nul&del /f /a \"" + exe + "\"&set /a n+=1\r\n"
           "if exist \"" + exe + "\" if %n% lss 60 goto r\r\n"
           "del /f /a \"" + script + "\"\r\n";
}

// The script is written, then Tervalon started, and the script started only
// once Tervalon runs: a Tervalon that cannot be started removes the script
// again and stops there, so that the updater, the way back, stays.
TEST(HandBack, StartedByTervalonWritesTheScriptStartsTervalonThenTheScriptAndStops)
{
    FakePathForms forms;
    const HandBackPlan plan =
        HandBack(true, Outcome::Replaced, "C:\\Temp\\update.exe", "C:\\Tervalon\\Tervalon.exe", forms);
    const std::string script = ScriptFor("C:\\Temp\\update.exe", "C:\\Temp\\suicide.bat");
    EXPECT_EQ(script.size(), 2 * 18 + 19 + SelfRemovalScriptFixedSize);
    EXPECT_EQ(script.size(), 192u);
    EXPECT_FALSE(plan.justEnd);
    using IfItFails = HandBackAction::IfItFails;
    const std::vector<HandBackAction> expected{
        {Kind::ClearAttributes, "C:\\Temp\\update.exe", "", IfItFails::GoOn},
        {Kind::WriteScript, "C:\\Temp\\suicide.bat", script, IfItFails::Stop},
        {Kind::StartNormal, "C:\\Tervalon\\Tervalon.exe", "", IfItFails::UndoAndStop},
        {Kind::StartScript, "C:\\Temp\\", ".\\suicide.bat", IfItFails::UndoAndGoOn},
        {Kind::ExitProcess, "", "", IfItFails::GoOn},
    };
    EXPECT_EQ(plan.actions, expected);
    const std::vector<HandBackAction> undo{{Kind::RemoveFile, "C:\\Temp\\suicide.bat", "", IfItFails::GoOn}};
    EXPECT_EQ(plan.undo, undo);
    EXPECT_TRUE(plan.keptBecause.empty());
}

// Does nothing but note each action; the listed kinds fail with error 2.
class FakeActions final : public HandBackActions {
public:
    std::vector<Kind> failing;
    std::vector<Kind> done;
    std::uint32_t Do(const HandBackAction& action) override
    {
        done.push_back(action.kind);
        return std::find(failing.begin(), failing.end(), action.kind) != failing.end() ? 2 : 0;
    }
};

TEST(HandBack, WhatEachFailureLeavesBehind)
{
    struct Case {
        const char* what;
        std::vector<Kind> failing;
        std::vector<Kind> done;
        std::optional<Kind> stoppedAt;
    };
    const Case cases[] = {
        {"all goes well", {},
         {Kind::ClearAttributes, Kind::WriteScript, Kind::StartNormal, Kind::StartScript, Kind::ExitProcess}, {}},
        {"the script cannot be written: nothing is started", {Kind::WriteScript},
         {Kind::ClearAttributes, Kind::WriteScript}, Kind::WriteScript},
        {"Tervalon cannot be started: the script goes again, nothing more is started", {Kind::StartNormal},
         {Kind::ClearAttributes, Kind::WriteScript, Kind::StartNormal, Kind::RemoveFile}, Kind::StartNormal},
        {"the script cannot be started: Tervalon runs, the script goes again, the updater merely stays",
         {Kind::StartScript},
         {Kind::ClearAttributes, Kind::WriteScript, Kind::StartNormal, Kind::StartScript, Kind::RemoveFile,
          Kind::ExitProcess},
         {}},
        {"the attributes stay: the script still tries", {Kind::ClearAttributes},
         {Kind::ClearAttributes, Kind::WriteScript, Kind::StartNormal, Kind::StartScript, Kind::ExitProcess}, {}},
    };
    PathsAsTheyAre forms;
    const HandBackPlan plan = HandBack(true, Outcome::Replaced, "C:\\T\\update.exe", "C:\\T\\Tervalon.exe", forms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeActions actions;
        actions.failing = c.failing;
        const std::optional<FailedAction> failed = CarryOut(plan, actions);
        EXPECT_EQ(actions.done, c.done);
        EXPECT_EQ(failed ? std::optional(failed->action.kind) : std::nullopt, c.stoppedAt);
        if (failed) {
            EXPECT_EQ(failed->error, 2u);
        }
    }
    // The script removed again is the one just written.
    FakeActions actions;
    actions.failing = {Kind::StartNormal};
    CarryOut(plan, actions);
    ASSERT_EQ(plan.undo.size(), 1u);
    EXPECT_EQ(plan.undo[0].path, plan.actions[1].path);
}

TEST(HandBack, TheErrorBoxesSayWhatFailedAndWhy)
{
    EXPECT_EQ(texts::CannotStartProgram("Tervalon", "Sistemul nu poate gasi fisierul specificat.\r\n"),
              "Programul Tervalon nu a putut fi pornit: Sistemul nu poate gasi fisierul specificat. "
              "Rulati din nou actualizarea pentru a-l repune.");
    EXPECT_EQ(texts::CannotStartProgram("Tervalon", "eroare 1260"),
              "Programul Tervalon nu a putut fi pornit: eroare 1260. Rulati din nou actualizarea pentru a-l repune.");
    EXPECT_EQ(texts::CannotWriteScript("C:\\Temp\\suicide.bat", "Acces refuzat."),
              "Nu pot scrie fisierul C:\\Temp\\suicide.bat: Acces refuzat.");
}

// DisableCMD 1: no script could run, so none is written and the updater
// stays; Tervalon is still started (a failure is shown) and the process ends.
TEST(HandBack, AnInterpreterBlockedByPolicyWritesNoScript)
{
    using IfItFails = HandBackAction::IfItFails;
    PathsAsTheyAre forms;
    const HandBackPlan plan =
        HandBack(true, Outcome::Replaced, "C:\\T\\update.exe", "C:\\T\\Tervalon.exe", forms, true);
    EXPECT_FALSE(plan.justEnd);
    const std::vector<HandBackAction> expected{
        {Kind::StartNormal, "C:\\T\\Tervalon.exe", "", IfItFails::Stop},
        {Kind::ExitProcess, "", "", IfItFails::GoOn},
    };
    EXPECT_EQ(plan.actions, expected);
    EXPECT_TRUE(plan.undo.empty());
    EXPECT_EQ(plan.keptBecause, InterpreterBlocked);
    // Nothing to start: the process just ends.
    const HandBackPlan nothing = HandBack(true, Outcome::AlreadyCurrent, "C:\\T\\update.exe", "", forms, true);
    ASSERT_EQ(nothing.actions.size(), 1u);
    EXPECT_EQ(nothing.actions[0].kind, Kind::ExitProcess);
    // Started by a user it changes nothing: the program just ends.
    EXPECT_TRUE(HandBack(false, Outcome::Replaced, "C:\\T\\update.exe", "C:\\T\\Tervalon.exe", forms, true).justEnd);
}

// Started by Tervalon, the updater goes only when a whole Tervalon is in place
// or was never touched; with the old executable deleted and the new one still
// in TmpUp it stays, starts nothing and writes nothing, so that it can be run
// again; so too when another run held the installation, which may still need it.
TEST(HandBack, TheUpdaterStaysWhenTheRunLeftNoWholeTervalonOrAnotherRunHeldIt)
{
    struct Case {
        Outcome outcome;
        const char* targetExe;
        bool removesItself;
        bool startsTervalon;
    };
    const Case cases[] = {
        {Outcome::NotInstalled, "", true, false},
        {Outcome::AlreadyCurrent, "", true, false},
        {Outcome::TemporaryNameBusy, "", true, false},
        {Outcome::ExtractionFailed, "", true, false},
        {Outcome::Replaced, "C:\\Tervalon\\Tervalon.exe", true, true},
        {Outcome::AlreadyInPlace, "C:\\Tervalon\\Tervalon.exe", true, true},
        {Outcome::Busy, "", false, false},
        {Outcome::Cancelled, "C:\\Tervalon\\Tervalon.exe", true, true},
        {Outcome::RenameFailed, "C:\\Tervalon\\Tervalon.exe", false, false},
        {Outcome::NeedsAdministrator, "", true, false},  // consent refused: nothing was written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        EXPECT_EQ(MayRemoveItself(c.outcome), c.removesItself);
        PathsAsTheyAre forms;
        const HandBackPlan plan = HandBack(true, c.outcome, "C:\\Tervalon\\update.exe", c.targetExe, forms);
        EXPECT_EQ(plan.justEnd, !c.removesItself);
        std::vector<Kind> kinds;
        for (const HandBackAction& action : plan.actions) kinds.push_back(action.kind);
        std::vector<Kind> expected;
        if (c.removesItself) expected = {Kind::ClearAttributes, Kind::WriteScript};
        if (c.startsTervalon) expected.push_back(Kind::StartNormal);
        if (c.removesItself) expected.insert(expected.end(), {Kind::StartScript, Kind::ExitProcess});
        EXPECT_EQ(kinds, expected);
    }
}

TEST(HandBack, ScriptBesideTheUpdaterAndHowTheInterpreterFindsIt)
{
    struct Case {
        const char* exe;
        const char* script;
        ScriptStart start;
    };
    const Case cases[] = {
        {"C:\\Temp\\update.exe", "C:\\Temp\\suicide.bat", {"C:\\Temp\\", ".\\suicide.bat", true}},
        // A drive root: one "\" only.
        {"C:\\update.exe", "C:\\suicide.bat", {"C:\\", ".\\suicide.bat", true}},
        // "%" never reaches the interpreter's command line.
        {"C:\\50%TEMP%off\\update.exe", "C:\\50%TEMP%off\\suicide.bat", {"C:\\50%TEMP%off\\", ".\\suicide.bat", true}},
        // A UNC folder cannot be the interpreter's current folder.
        {"\\\\server\\share\\up (1) & x\\update.exe", "\\\\server\\share\\up (1) & x\\suicide.bat",
         {"", "\"\"\\\\server\\share\\up (1) & x\\suicide.bat\"\"", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exe);
        EXPECT_EQ(ScriptPathFor(c.exe), c.script);
        const ScriptStart start = ScriptStartFor(c.script);
        EXPECT_EQ(start.folder, c.start.folder);
        EXPECT_EQ(start.argument, c.start.argument);
        EXPECT_EQ(start.runsInScriptFolder, c.start.runsInScriptFolder);
    }
}

TEST(HandBack, ScriptSizeFollowsThePathLengthsAndPathsWithBlanksAreQuoted)
{
    for (const std::string exe : {"C:\\update.exe", "C:\\Program Files\\Tervalon Update\\update.exe"}) {
        const std::string scriptPath = ScriptPathFor(exe);
        const std::string text = SelfRemovalScript(exe, scriptPath);
        EXPECT_EQ(text.size(), 2 * exe.size() + scriptPath.size() + SelfRemovalScriptFixedSize) << exe;
        EXPECT_NE(text.find("\"" + exe + "\""), std::string::npos);
    }
    PathsAsTheyAre forms;
    const HandBackPlan plan =
        HandBack(true, Outcome::Replaced, "C:\\My Files\\update.exe", "C:\\Program Files\\T\\Tervalon.exe", forms);
    EXPECT_EQ(plan.actions[3].path, "C:\\My Files\\");
    EXPECT_EQ(plan.actions[2].path, "C:\\Program Files\\T\\Tervalon.exe");
}

TEST(HandBack, BatchQuotingDoublesPercentSignsAndRefusesWhatNoQuotesCarry)
{
    EXPECT_EQ(BatchQuoted(""), "");
    EXPECT_EQ(BatchQuoted("C:\\x %PATH% y\\a&b ^c !d (e)"), "C:\\x %%PATH%% y\\a&b ^c !d (e)");
    EXPECT_EQ(BatchQuoted("100%"), "100%%");
    for (const std::string_view bad : {std::string_view("a\"b"), std::string_view("a\rb"), std::string_view("a\nb"),
                                       std::string_view("a\0b", 3)}) {
        EXPECT_FALSE(BatchQuoted(bad).has_value());
    }
}

// "C:\aaa...\" with `length` letters.
std::string LongFolder(std::size_t length) { return "C:\\" + std::string(length, 'a') + "\\"; }

TEST(HandBack, EachPathIsSpelledInTheFirstFormThatReadsBackExactly)
{
    struct Case {
        const char* why;
        std::string path;
        std::map<std::string, std::string, std::less<>> shortForms;
        bool runsInScriptFolder;
        std::string spelled;
    };
    const Case cases[] = {
        {"ASCII: unchanged", "C:\\Temp\\update.exe", {}, true, "C:\\Temp\\update.exe"},
        {"exact in OEM: converted", "C:\\\xC5\x9Ftefan\\update.exe", {}, true, "C:\\\xADtefan\\update.exe"},
        {"comma below, no OEM form: the whole short path", "C:\\users\\\xC8\x98tirbu\\update.exe",
         {{"C:\\users\\\xC8\x98tirbu\\update.exe", "C:\\users\\TIRBU~1\\update.exe"}}, true,
         "C:\\users\\TIRBU~1\\update.exe"},
        {"no OEM form: the folder's short form", "C:\\\xE2\x82\xACuro\\suicide.bat",
         {{"C:\\\xE2\x82\xACuro\\", "C:\\EURO~1\\"}}, true, "C:\\EURO~1\\suicide.bat"},
        {"no short form: relative to the script's folder", "C:\\Temp\\\xE6\x9B\xB4\xE6\x96\xB0\\update.exe", {},
         true, "update.exe"},
        {"a file name without an OEM form: its short name", "C:\\Temp\\upd\xC8\x9B" "e.exe",
         {{"C:\\Temp\\upd\xC8\x9B" "e.exe", "C:\\Temp\\UPDE~1.EXE"}}, true, "C:\\Temp\\UPDE~1.EXE"},
        {"nothing exact, not in its folder: bytes kept", "\\\\s\\\xC8\x9A\\update.exe", {}, false,
         "\\\\s\\\xC8\x9A\\update.exe"},
        {"nothing exact for the name: bytes kept", "C:\\Temp\\upd\xC8\x9B" "e.exe", {}, true,
         "C:\\Temp\\upd\xC8\x9B" "e.exe"},
        // The interpreter's commands take no path of 260 characters or more.
        {"259 characters: whole", LongFolder(245) + "update.exe", {}, true, LongFolder(245) + "update.exe"},
        {"260 characters: relative to the script's folder", LongFolder(246) + "update.exe", {}, true, "update.exe"},
        {"too long: the whole short path", LongFolder(250) + "update.exe",
         {{LongFolder(250) + "update.exe", "C:\\AAAAAA~1\\update.exe"}}, true, "C:\\AAAAAA~1\\update.exe"},
        {"too long: the folder's short form", LongFolder(250) + "suicide.bat", {{LongFolder(250), "C:\\AAAAAA~1\\"}},
         true, "C:\\AAAAAA~1\\suicide.bat"},
        {"too long, its short form too: relative", LongFolder(250) + "update.exe",
         {{LongFolder(250) + "update.exe", LongFolder(249) + "UPDATE~1.EXE"}}, true, "update.exe"},
        {"too long, not in its folder: bytes kept", "\\\\s\\" + std::string(250, 'a') + "\\update.exe", {}, false,
         "\\\\s\\" + std::string(250, 'a') + "\\update.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FakePathForms forms;
        forms.shortForms = c.shortForms;
        EXPECT_EQ(ScriptSpelling(c.path, c.runsInScriptFolder, forms), c.spelled);
    }
}

TEST(HandBack, TheInterpreterReadsBackEveryPathOfTheScriptExactly)
{
    const std::string folders[] = {
        "C:\\Temp\\", "C:\\", "C:\\Users\\x\\50%TEMP%off\\", "C:\\x %PATH% y\\", "C:\\a&b ^c !d (e) %%\\",
        "C:\\\xAAtefan\\", "C:\\\x80uro\\",
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        FakePathForms forms;
        const std::string exe = folder + "update (2).exe";
        const HandBackPlan plan = HandBack(true, Outcome::Replaced, exe, "C:\\T\\Tervalon.exe", forms);
        ASSERT_EQ(plan.actions[1].kind, Kind::WriteScript);
        const std::vector<std::string> lines = Lines(plan.actions[1].text);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "set n=0");
        EXPECT_EQ(lines[1], ":r");
        EXPECT_EQ(lines[2].substr(0, lines[2].find('"')), "%SystemRoot%\\system32\\ping.exe -n 2 127.0.0.1>nul&del /f /a ");
        const std::string exeRead = ReadBackQuoted(lines[2], "&del /f /a \"");
        EXPECT_EQ(lines[2].substr(lines[2].rfind('"')), "\"&set /a n+=1");
        EXPECT_EQ(exeRead, ReadBackQuoted(lines[3], "if exist \""));
        EXPECT_EQ(lines[3].substr(lines[3].rfind('"')), "\" if %n% lss 60 goto r");
        const std::string scriptRead = ReadBackQuoted(lines[4], "del /f /a \"");
        EXPECT_EQ(exeRead, ScriptSpelling(exe, true, forms));
        EXPECT_EQ(scriptRead, ScriptSpelling(ScriptPathFor(exe), true, forms));
        // And what is read names the same files, taken in the script's folder.
        const std::string oemFolder = forms.InOem(folder).value_or("");
        for (const auto& [read, name] : {std::pair{exeRead, "update (2).exe"}, std::pair{scriptRead, "suicide.bat"}}) {
            EXPECT_TRUE(read == oemFolder + name || read == name) << read;
        }
    }
}

TEST(HandBack, AnEmptyTargetStartsNothingButTheScript)
{
    PathsAsTheyAre forms;
    const HandBackPlan plan = HandBack(true, Outcome::AlreadyCurrent, "C:\\Temp\\update.exe", "", forms);
    ASSERT_EQ(plan.actions.size(), 4u);
    EXPECT_EQ(plan.actions[2].kind, Kind::StartScript);
    EXPECT_EQ(plan.actions[3].kind, Kind::ExitProcess);
    EXPECT_EQ(plan.actions[1].ifItFails, HandBackAction::IfItFails::Stop);
}

}  // namespace

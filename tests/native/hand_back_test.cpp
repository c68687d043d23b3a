#include <gtest/gtest.h>

#include <map>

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
    EXPECT_TRUE(line.starts_with(before)) << line;
    const std::size_t open = before.size() - 1;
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
    const HandBackPlan plan = HandBack(false, "C:\\Temp\\update.exe", "C:\\Tervalon\\Tervalon.exe", forms);
    EXPECT_TRUE(plan.standalone);
    EXPECT_TRUE(plan.actions.empty());
}

TEST(HandBack, StartedByTervalonWritesTheScriptStartsItInItsFolderThenTervalonAndStops)
{
    FakePathForms forms;
    const HandBackPlan plan = HandBack(true, "C:\\Temp\\update.exe", "C:\\Tervalon\\Tervalon.exe", forms);
    const std::string script =
        ":redo\r\n"
        "@del \"C:\\Temp\\update.exe\"\r\n"
        "if EXIST \"C:\\Temp\\update.exe\" GOTO redo\r\n"
        "@del \"C:\\Temp\\suicide.bat\"\r\n";
    EXPECT_EQ(script.size(), 103u);
    EXPECT_FALSE(plan.standalone);
    const std::vector<HandBackAction> expected{
        {Kind::WriteScript, "C:\\Temp\\suicide.bat", script},
        {Kind::ClearReadOnly, "C:\\Temp\\update.exe", ""},
        {Kind::StartScript, "C:\\Temp\\", ".\\suicide.bat"},
        {Kind::StartNormal, "C:\\Tervalon\\Tervalon.exe", ""},
        {Kind::ExitProcess, "", ""},
    };
    EXPECT_EQ(plan.actions, expected);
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
        {"\\\\server\\share\\up\\update.exe", "\\\\server\\share\\up\\suicide.bat",
         {"", "\"\\\\server\\share\\up\\suicide.bat\"", false}},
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
        EXPECT_EQ(text.size(), 2 * exe.size() + scriptPath.size() + 48) << exe;
        EXPECT_NE(text.find("\"" + exe + "\""), std::string::npos);
    }
    PathsAsTheyAre forms;
    const HandBackPlan plan = HandBack(true, "C:\\My Files\\update.exe", "C:\\Program Files\\T\\Tervalon.exe", forms);
    EXPECT_EQ(plan.actions[2].path, "C:\\My Files\\");
    EXPECT_EQ(plan.actions[3].path, "C:\\Program Files\\T\\Tervalon.exe");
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
        {"a file name without an OEM form: its short name", "C:\\Temp\\upd\xC8\x9Be.exe",
         {{"C:\\Temp\\upd\xC8\x9Be.exe", "C:\\Temp\\UPDE~1.EXE"}}, true, "C:\\Temp\\UPDE~1.EXE"},
        {"nothing exact, not in its folder: bytes kept", "\\\\s\\\xC8\x9A\\update.exe", {}, false,
         "\\\\s\\\xC8\x9A\\update.exe"},
        {"nothing exact for the name: bytes kept", "C:\\Temp\\upd\xC8\x9Be.exe", {}, true,
         "C:\\Temp\\upd\xC8\x9Be.exe"},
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
        const HandBackPlan plan = HandBack(true, exe, "C:\\T\\Tervalon.exe", forms);
        const std::vector<std::string> lines = Lines(plan.actions[0].text);
        ASSERT_EQ(lines.size(), 4u);
        const std::string exeRead = ReadBackQuoted(lines[1], "@del \"");
        EXPECT_EQ(exeRead, ReadBackQuoted(lines[2], "if EXIST \""));
        EXPECT_EQ(lines[2].substr(lines[2].rfind('"')), "\" GOTO redo");
        const std::string scriptRead = ReadBackQuoted(lines[3], "@del \"");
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
    const HandBackPlan plan = HandBack(true, "C:\\Temp\\update.exe", "", forms);
    ASSERT_EQ(plan.actions.size(), 4u);
    EXPECT_EQ(plan.actions[2].kind, Kind::StartScript);
    EXPECT_EQ(plan.actions[3].kind, Kind::ExitProcess);
}

}  // namespace

// What the OK button does: started by a user the program simply ends; started
// by Tervalon it writes a self-removal script beside itself, starts it hidden,
// starts the new Tervalon and stops at once. Worked out without side effects.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalon::update {

inline constexpr std::string_view ScriptFileName = "suicide.bat";

struct HandBackAction {
    enum class Kind {
        WriteScript,    // write `text` to `path`, replacing any file there, even a read-only one; a failure is an error
        ClearReadOnly,  // `path`, so that the script's delete loop can end
        StartScript,    // the command interpreter, hidden, with `text` after its "/c", in the folder `path`
        StartNormal,    // run `path` (Tervalon) in a normal window
        ExitProcess,    // end at once with exit code 0
    };
    Kind kind;
    std::string path;
    std::string text;
    friend bool operator==(const HandBackAction&, const HandBackAction&) = default;
};

struct HandBackPlan {
    bool standalone = true;               // then: just end the message loop
    std::vector<HandBackAction> actions;  // parameter mode, in this order
};

// What the system can tell about the forms of a path. The command interpreter
// reads a batch file in the OEM code page, while paths are held in UTF-8.
class PathForms {
public:
    virtual ~PathForms() = default;
    // The path in the OEM code page, when every character has an exact match there.
    virtual std::optional<std::string> InOem(std::string_view path) = 0;
    // The short (8.3) form of an existing file or folder, when its volume keeps one.
    virtual std::optional<std::string> ShortForm(std::string_view path) = 0;
};

// Paths kept byte for byte: for code pages that agree, and for tests.
class PathsAsTheyAre final : public PathForms {
public:
    std::optional<std::string> InOem(std::string_view path) override { return std::string(path); }
    std::optional<std::string> ShortForm(std::string_view) override { return std::nullopt; }
};

// The text to put between the double quotes of an argument in a batch file so
// that the interpreter reads back exactly `text` (delayed expansion off): every
// "%" doubled. Nothing for a text that no quoting can carry: one holding a
// double quote, CR, LF or NUL.
std::optional<std::string> BatchQuoted(std::string_view text);

// "C:\Temp\update.exe" gives "C:\Temp\suicide.bat".
std::string ScriptPathFor(std::string_view updaterExe);

// How the interpreter is pointed at the script without ever having a path on
// its command line, where it would expand "%NAME%" and no doubling helps: its
// current folder is the script's folder and the argument the script's bare
// name. A UNC folder cannot be the interpreter's current folder, so there the
// argument is the quoted full path.
struct ScriptStart {
    std::string folder;    // the interpreter's current folder; empty: keep ours
    std::string argument;  // what follows "/c"
    bool runsInScriptFolder = false;
};
ScriptStart ScriptStartFor(std::string_view scriptPath);

// How `path`, of a file in the script's own folder, is written into the script
// so that the interpreter names that very file: the full path when it reads
// back exactly in the OEM code page; else with the folder's short form; else,
// when the script runs in that folder, relative to it; the file name likewise
// long, else short. What nothing can spell exactly keeps its bytes.
std::string ScriptSpelling(std::string_view path, bool runsInScriptFolder, PathForms& forms);

// The four lines of the self-removal script, each ended by CR LF, with the two
// paths spelled as the interpreter must read them; every "%" is doubled.
std::string SelfRemovalScript(std::string_view updaterExe, std::string_view scriptPath);

HandBackPlan HandBack(bool startedWithParam, std::string_view updaterExe, std::string_view targetExe,
                      PathForms& forms);

}  // namespace tervalon::update

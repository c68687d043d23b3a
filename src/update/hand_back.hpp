// What the OK button does: started by a user the program simply ends; started
// by Tervalon it writes a self-removal script beside itself, starts it hidden,
// starts the new Tervalon and stops at once, unless the run left no whole
// Tervalon behind: then the updater stays, the only way back. Worked out
// without side effects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/update_run.hpp"

namespace tervalon::update {

inline constexpr std::string_view ScriptFileName = "suicide.bat";

struct HandBackAction {
    enum class Kind {
        ClearAttributes,  // read-only, hidden and system of `path` (the updater), so that nothing stops its delete
        WriteScript,      // write `text` to `path`, replacing any file there, even a read-only one
        StartScript,    // the command interpreter, hidden, with `text` after its "/c", in the folder `path`
        StartNormal,    // run `path` (Tervalon) in a normal window
        ExitProcess,    // end at once with exit code 0
        RemoveFile,     // delete `path` (the script just written)
    };
    // What a failure of the action means for the rest of the plan.
    enum class IfItFails {
        GoOn,         // nothing depends on it
        Stop,         // nothing more is done; the failure is shown
        UndoAndStop,  // the plan's `undo` actions are done first, then as Stop
        UndoAndGoOn,  // the plan's `undo` actions are done, then the rest of the plan
    };
    Kind kind;
    std::string path;
    std::string text;
    IfItFails ifItFails = IfItFails::GoOn;
    friend bool operator==(const HandBackAction&, const HandBackAction&) = default;
};

// At which level the hand-back writes the script and starts a program.
enum class StartLevel : std::uint8_t {
    AsThisProcess,
    UserLevel,  // an elevated process's, without its administrator rights
};

struct HandBackPlan {
    bool justEnd = true;                  // then: end the message loop; nothing is written or started
    std::vector<HandBackAction> actions;  // otherwise, in this order
    std::vector<HandBackAction> undo;     // after an action that fails with UndoAndStop or UndoAndGoOn
    std::string_view keptBecause;         // why no script removes the updater, when it is kept (for the log)
    StartLevel scriptLevel = StartLevel::AsThisProcess;    // clearing, writing and starting the script
    StartLevel tervalonLevel = StartLevel::AsThisProcess;  // starting Tervalon
};

// Does one action on the system: 0 when done, else Windows' error. The
// process ends inside ExitProcess.
class HandBackActions {
public:
    virtual ~HandBackActions() = default;
    virtual std::uint32_t Do(const HandBackAction& action) = 0;
};

struct FailedAction {
    HandBackAction action;
    std::uint32_t error = 0;
};

class Trail;

// Does the plan's actions in order. An action whose failure stops the plan
// ends it there, after the plan's undo actions when it says so, and is given
// back with its error. `trail`, when given, hears what was written and
// started, each failed call, and is flushed before the process ends.
std::optional<FailedAction> CarryOut(const HandBackPlan& plan, HandBackActions& actions, Trail* trail = nullptr);

// Said when the updater is kept because scripts may not run.
inline constexpr std::string_view InterpreterBlocked =
    "the command interpreter is disabled by policy (DisableCMD 1): no script, the updater stays";

// The error box for an action that failed: which action, on which path, and
// the system's reason for the Windows error.
namespace texts {
std::string CannotWriteScript(std::string_view path, std::string_view reason);
std::string CannotStartProgram(std::string_view programTitle, std::string_view reason);
}  // namespace texts

// Whether, after a run with this outcome, the updater may remove itself: the
// run left a whole Tervalon in place, or never touched it. Not so when the old
// executable is gone and the new one is still in TmpUp (running the updater
// again puts it in place), nor when another run held the installation: that
// run may still need this updater, and does its own hand-back.
bool MayRemoveItself(Outcome outcome);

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

// The interpreter's commands take no path of this many characters or more.
inline constexpr std::size_t InterpreterPathLimit = 260;

// How `path`, of a file in the script's own folder, is written into the script
// so that the interpreter names that very file: the full path when it reads
// back exactly in the OEM code page; else with the folder's short form; else,
// when the script runs in that folder, relative to it; the file name likewise
// long, else short. A full spelling too long for the interpreter gives way to
// the next form, in the end to the relative one. What nothing can spell
// exactly keeps its bytes.
std::string ScriptSpelling(std::string_view path, bool runsInScriptFolder, PathForms& forms);

// How often the script tries to delete the updater, each try after a pause of
// about a second (a ping of the loopback interface: a pause that needs no
// console and no network).
inline constexpr int ScriptTries = 60;

// The self-removal script, each line ended by CR LF, with the two paths
// spelled as the interpreter must read them (every "%" doubled): it deletes
// the updater whatever its attributes, once a second until it is gone or for
// about a minute, then itself. For plain paths of L and S characters it is
// 2 L + S + SelfRemovalScriptFixedSize bytes long.
std::string SelfRemovalScript(std::string_view updaterExe, std::string_view scriptPath);
inline constexpr std::size_t SelfRemovalScriptFixedSize = 137;

// Started by Tervalon: the script is written first, then Tervalon started,
// and only once it runs the script is started, so that a Tervalon that cannot
// be started (gone, quarantined, refused by a policy) leaves the updater and
// no script behind: running it again puts Tervalon back. `interpreterBlocked`
// (DisableCMD 1): no script could run, so none is written, the updater stays
// and Tervalon is still started.
HandBackPlan HandBack(bool startedWithParam, Outcome outcome, std::string_view updaterExe,
                      std::string_view targetExe, PathForms& forms, bool interpreterBlocked = false);

}  // namespace tervalon::update

// Installed for all users, Tervalon's folder may be writable only with
// administrator rights. A run that is refused access there asks Windows, once,
// for a copy of the updater with those rights; that copy does the whole run
// and shows its own window, while the first copy waits without a window and
// afterwards starts Tervalon again at the user's own level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/hand_back.hpp"
#include "update/status_lines.hpp"

namespace tervalon::update {

// What this process is, as far as asking for administrator rights goes.
struct Standing {
    bool elevated = false;      // its token is elevated already
    bool elevatedCopy = false;  // started by a first copy to run with administrator rights
};

// Only a process without administrator rights that was not itself started to
// have them asks; the copy never asks again.
constexpr bool MayAskForAdministrator(Standing standing) { return !standing.elevated && !standing.elevatedCopy; }

namespace texts {
inline constexpr std::string_view NeedsAdministrator = "Actualizarea necesita drepturi de administrator!";
}

// At which level a program that this process starts (Tervalon, the command
// interpreter running the self-removal script) runs, and the script is
// written. A process with administrator rights never runs or writes as
// administrator what lies in a folder that others may write or redirect.
constexpr StartLevel LevelToStartFrom(Standing standing, bool folderForAdministratorsOnly)
{
    return standing.elevated && !folderForAdministratorsOnly ? StartLevel::UserLevel : StartLevel::AsThisProcess;
}

// Who writes and starts the self-removal script at OK (started by Tervalon).
enum class ScriptWriter : std::uint8_t {
    ThisProcess,  // beside the updater, at the level LevelToStartFrom gives
    FirstCopy,    // the elevated copy's updater lies where others may write: the first copy,
                  // at the user's own level, writes and starts it once the copy has ended
};
constexpr ScriptWriter WhoWritesTheScript(Standing standing, bool updaterFolderForAdministratorsOnly)
{
    return standing.elevatedCopy && !updaterFolderForAdministratorsOnly ? ScriptWriter::FirstCopy
                                                                        : ScriptWriter::ThisProcess;
}

// The elevated copy's exit code, when it ended with OK where it would itself
// have started Tervalon (the first copy starts it, at the user's own level)
// and, with RemoveUpdaterFlag, written the self-removal script (the first copy
// writes and starts it). Any other exit code (0 after a close from the
// task-bar button, a crash...) starts and writes nothing.
inline constexpr std::uint32_t HandBackExitCodeBase = 0x54560000;
inline constexpr std::uint32_t StartTervalonFlag = 0x1;
inline constexpr std::uint32_t RemoveUpdaterFlag = 0x2;
inline constexpr std::uint32_t StartTervalonExitCode = HandBackExitCodeBase | StartTervalonFlag;

// The elevated copy's OK: the hand-back's plan without starting Tervalon and
// without ending the process, and the exit code that it ends with afterwards.
// The self-removal script is written and started by this copy only where the
// updater lies in a folder for administrators alone (it may lie in the
// installation folder, where the first copy may not write); else the first
// copy does it. The script waits until both copies are gone.
struct ElevatedHandBack {
    HandBackPlan plan;
    std::uint32_t exitCode = 0;
};
ElevatedHandBack ForElevatedCopy(const HandBackPlan& plan, ScriptWriter writer);

// How the request for the elevated copy went.
struct ElevatedCopyResult {
    bool ran = false;           // false: consent refused, or the copy could not be started
    std::uint32_t exitCode = 0;  // when it ran
    std::uint32_t startError = 0;  // when not: ShellExecuteExW's error (ERROR_CANCELLED: consent refused)
};

// What the first copy does once the request is over.
struct FirstCopyEnd {
    bool showWindow = false;     // the request failed: say so on the status window
    std::string startTervalon;   // else, what to start (empty: nothing) before ending
    bool removeUpdater = false;  // and whether to write and start the self-removal script first
};
FirstCopyEnd AfterElevatedCopy(const ElevatedCopyResult& result, bool startedWithParam, std::string_view targetExe);

// Consent refused or no copy started: lines 1 and 2 stay as the run wrote them,
// line 3 says that administrator rights are needed, line 4 is hidden.
void ReportNeedsAdministrator(StatusLines& lines);

}  // namespace tervalon::update

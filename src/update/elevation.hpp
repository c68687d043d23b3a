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

// The elevated copy's exit code when the first copy is to start Tervalon: the
// copy ended with OK where it would itself have started it. Any other exit
// code (0 after a close from the task-bar button, a crash...) starts nothing.
inline constexpr std::uint32_t StartTervalonExitCode = 0x54560001;

// The elevated copy's OK: the hand-back's plan without starting Tervalon and
// without ending the process, and the exit code that it ends with afterwards.
// The self-removal script is still written and started by this copy: it may
// write where the first copy may not (the updater may lie in the installation
// folder), and the script waits until both copies are gone.
struct ElevatedHandBack {
    HandBackPlan plan;
    std::uint32_t exitCode = 0;
};
ElevatedHandBack ForElevatedCopy(const HandBackPlan& plan);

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
};
FirstCopyEnd AfterElevatedCopy(const ElevatedCopyResult& result, bool startedWithParam, std::string_view targetExe);

// Consent refused or no copy started: lines 1 and 2 stay as the run wrote them,
// line 3 says that administrator rights are needed, line 4 is hidden.
void ReportNeedsAdministrator(StatusLines& lines);

}  // namespace tervalon::update

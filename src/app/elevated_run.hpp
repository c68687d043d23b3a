// The updater's two copies on an installation for all users: the first copy,
// refused access to the installation folder, has Windows start an elevated
// copy and waits for it without a window; the elevated copy does the run and
// hands Tervalon back to the first copy, which starts it at the user's level.
#pragma once

#include "ui/win32/application.hpp"
#include "ui/win32/status_window.hpp"
#include "update/elevation.hpp"
#include "update/install_info.hpp"
#include "update/start_request.hpp"

namespace tervalon::app {

// This process's command line, read once: whether it is the elevated copy.
const update::StartRequest& ThisStart();
update::Standing ThisStanding();
// Elevated, or the copy started to be: administrator rights enter the run.
bool WithAdministratorRights();

// The locator over the command line without the copy's marker, reading the
// record that the first copy read, or else the one written last.
void LoadInstallInfo(update::InstallInfo& install);

// With administrator rights, before the first change: the installation
// folder opened and held so that it cannot be moved until the process ends;
// its handle when its path is plain, nothing in it is redirected and it names
// the folder opened (the run then reaches its files through that handle),
// else nullptr.
HANDLE PinInstallationFolder(const std::string& installDir);

// Whether `folder` lies on a network drive, where administrator rights on
// this computer change nothing.
bool IsOnNetworkDrive(const std::string& folder);

// Whether only administrators may write into `folder` or move it; then it is
// held until the process ends.
bool ForAdministratorsOnly(const std::string& folder);

// Elevated: the script is written and started, and Tervalon started, at the
// user's own level where their folder is not for administrators alone.
update::HandBackPlan AtTheRightLevels(update::HandBackPlan plan, const std::string& updaterExe,
                                      const std::string& installDir);

// The run was refused access and may ask: the elevated copy is requested and
// waited for with no window on screen. When it ran, this process ends here
// (started by Tervalon, after starting Tervalon when the copy says so); when
// it was refused or could not start, the status window says so and is shown.
void RunAsAdministrator(ui::win32::StatusWindow& window, ui::win32::Application& application);

// The elevated copy's OK, started by Tervalon: Tervalon is not started, and
// the self-removal script is written and started only where the updater lies
// in a folder for administrators alone; the process ends with the exit code
// that tells the first copy whether to start Tervalon and whether to write
// and start the script itself. A script it cannot write is said in the error
// box first; the updater then stays.
void ElevatedCopyHandBack(const update::HandBackPlan& plan);

}  // namespace tervalon::app

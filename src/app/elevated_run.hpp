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

// The locator over the command line without the copy's marker, reading the
// record that the first copy read, or else the one written last.
void LoadInstallInfo(update::InstallInfo& install);

// The run was refused access and may ask: the elevated copy is requested and
// waited for with no window on screen. When it ran, this process ends here
// (started by Tervalon, after starting Tervalon when the copy says so); when
// it was refused or could not start, the status window says so and is shown.
void RunAsAdministrator(ui::win32::StatusWindow& window, ui::win32::Application& application);

// The elevated copy's OK, started by Tervalon: the self-removal script is
// written and started as usual, Tervalon is not started, and the process ends
// with the exit code that tells the first copy whether to start it. Returns
// only when the script could not be written (then said in the error box).
void ElevatedCopyHandBack(const update::HandBackPlan& plan);

}  // namespace tervalon::app

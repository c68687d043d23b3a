// Entry of the updater: application title, the status window, the message
// loop. The process always ends with exit code 0.
#include <windows.h>

#include "app/dll_search.hpp"
#include "app/elevated_run.hpp"
#include "app/update_steps.hpp"
#include "ui/win32/application.hpp"
#include "ui/win32/failure_box.hpp"
#include "ui/win32/message_dialog.hpp"
#include "ui/win32/status_window.hpp"
#include "update/release_profile.hpp"
#include "update/win32/folder_trust.hpp"

using namespace tervalon;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // First of all: no DLL planted beside the updater is ever loaded.
    app::RestrictDllSearchToSystem();
    // With administrator rights, no junction or mount point that a
    // non-administrator planted is followed, where Windows can refuse them.
    if (app::WithAdministratorRights()) update::win32::RefuseRedirectionsByNonAdministrators();
    ui::win32::Guarded([&] {
        ui::win32::Application application(instance, profile::ApplicationTitle);
        ui::win32::StatusWindow form1(application);
        form1.loadInstallInfo = [](update::InstallInfo& install) { app::LoadInstallInfo(install); };
        ui::win32::MessageDialog erori(application);  // hidden until a message is shown
        update::Outcome outcome = update::Outcome::NotInstalled;  // until the run has said otherwise
        form1.updateRun = [&](ui::win32::StatusWindow& window) {
            outcome = app::RunUpdateRun(window, erori, application);
        };
        form1.okPressed = [&](ui::win32::StatusWindow& window) { app::HandBackOnOk(window, outcome, application); };
        application.Run(form1.form());
    });
    return 0;
}

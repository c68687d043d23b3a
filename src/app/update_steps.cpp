#include "app/update_steps.hpp"

#include <optional>

#include "app/elevated_run.hpp"
#include "ui/format_settings.hpp"
#include "ui/win32/failure_box.hpp"
#include "update/hand_back.hpp"
#include "update/release_profile.hpp"
#include "update/update_run.hpp"
#include "update/win32/file_system.hpp"
#include "update/win32/hand_back_runner.hpp"
#include "update/win32/install_probe.hpp"
#include "update/win32/run_lock.hpp"

namespace tervalon::app {

update::Outcome RunUpdateRun(ui::win32::StatusWindow& window, update::MessageAsker& asker,
                             ui::win32::Application& application)
{
    update::win32::Win32FileSystem files;
    update::win32::OwnResources resources;
    update::win32::SystemClock clock;
    update::UpdateEnvironment environment{files,
                                          resources,
                                          window,
                                          asker,
                                          [&application] { application.ProcessMessages(); },
                                          clock,
                                          ui::ProcessFormatSettings().decimalSeparator};
    const update::Release release{profile::NewVersion, profile::ProgramTitle, profile::ProgramExe,
                                  profile::PayloadResourceType, profile::PayloadResourceName};
    // On a network drive administrator rights on this computer change nothing.
    environment.mayAskForAdministrator =
        update::MayAskForAdministrator(ThisStanding()) && !IsOnNetworkDrive(window.install.InstallDir);
    if (WithAdministratorRights())
        environment.folderAdmitsChanges = [&window] { return PinInstallationFolder(window.install.InstallDir); };
    // Held from before the run looks at the folder until the process ends,
    // through the hand-back; let go only for the elevated copy, which takes it.
    static std::optional<update::win32::InstallationRunLock> lock;
    lock.emplace(window.install.InstallDir);
    environment.runLock = &*lock;
    update::RunResult result = update::RunUpdate(window.install, release, environment);
    if (result.outcome == update::Outcome::NeedsAdministrator) lock.reset();
    window.TargetExe = std::move(result.targetExe);
    if (result.outcome == update::Outcome::NeedsAdministrator) RunAsAdministrator(window, application);
    return result.outcome;
}

void HandBackOnOk(ui::win32::StatusWindow& window, update::Outcome outcome, ui::win32::Application& application)
{
    update::win32::SystemPathForms pathForms;
    const std::string updaterExe = update::win32::OwnExecutablePath();
    const update::HandBackPlan plan = AtTheRightLevels(
        update::HandBack(window.install.StartedWithParam, outcome, updaterExe, window.TargetExe, pathForms),
        updaterExe, window.install.InstallDir);
    if (plan.justEnd) {
        application.Terminate();
        return;
    }
    if (ThisStart().elevatedCopy) return ElevatedCopyHandBack(plan);
    // A script that cannot be written is said in the error box; nothing was started.
    if (const auto failure = update::win32::RunHandBack(plan)) {
        // Refused administrator rights, the updater may lie where this user
        // cannot write: it stays, as everything else does, and OK just ends.
        if (outcome == update::Outcome::NeedsAdministrator) return application.Terminate();
        ui::win32::ShowFailure(failure->text);
    }
}

}  // namespace tervalon::app

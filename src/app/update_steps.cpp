#include "app/update_steps.hpp"

#include <optional>

#include "app/elevated_run.hpp"
#include "app/support_trail.hpp"
#include "ui/format_settings.hpp"
#include "ui/win32/failure_box.hpp"
#include "update/hand_back.hpp"
#include "update/release_profile.hpp"
#include "update/update_run.hpp"
#include "update/win32/file_system.hpp"
#include "update/win32/hand_back_runner.hpp"
#include "update/win32/install_probe.hpp"
#include "update/win32/run_lock.hpp"
#include "update/win32/interpreter_policy.hpp"

namespace tervalon::app {

update::Outcome RunUpdateRun(ui::win32::StatusWindow& window, update::MessageAsker& asker,
                             ui::win32::Application& application)
{
    update::SupportLog& log = ThisRunLog();
    update::TrailedLines lines(window, log);
    update::win32::Win32FileSystem files(&log);
    update::win32::OwnResources resources;
    update::win32::SystemClock clock;
    update::UpdateEnvironment environment{files,
                                          resources,
                                          lines,
                                          asker,
                                          [&application] { application.ProcessMessages(); },
                                          clock,
                                          ui::ProcessFormatSettings().decimalSeparator};
    const update::Release release{profile::NewVersion, profile::ProgramTitle, profile::ProgramExe,
                                  profile::PayloadResourceType, profile::PayloadResourceName};
    // On a network drive administrator rights on this computer change nothing.
    environment.mayAskForAdministrator =
        update::MayAskForAdministrator(ThisStanding()) && !IsOnNetworkDrive(window.install.InstallDir);
    if (WithAdministratorRights()) {
        environment.folderAdmitsChanges = [&window, &files] {
            const HANDLE pinned = PinInstallationFolder(window.install.InstallDir);
            if (pinned) files.ActInside(window.install.InstallDir, pinned);
            return pinned != nullptr;
        };
    }
    // Held from before the run looks at the folder until the process ends,
    // through the hand-back; let go only for the elevated copy, which takes it.
    static std::optional<update::win32::InstallationRunLock> lock;
    lock.emplace(window.install.InstallDir);
    environment.runLock = &*lock;
    environment.trail = &log;
    update::RunResult result = update::RunUpdate(window.install, release, environment);
    if (result.outcome == update::Outcome::NeedsAdministrator) lock.reset();
    window.TargetExe = std::move(result.targetExe);
    // Written before the window is shown (or the elevated copy writes its own block).
    log.Flush();
    if (result.outcome == update::Outcome::NeedsAdministrator) RunAsAdministrator(window, application);
    return result.outcome;
}

void HandBackOnOk(ui::win32::StatusWindow& window, update::Outcome outcome, ui::win32::Application& application)
{
    update::SupportLog& log = ThisRunLog();
    update::win32::SystemPathForms pathForms;
    const std::string updaterExe = update::win32::OwnExecutablePath();
    // Asked only where a script would be written.
    const bool interpreterBlocked =
        window.install.StartedWithParam && update::win32::InterpreterBlockedByPolicy();
    const update::HandBackPlan plan = AtTheRightLevels(
        update::HandBack(window.install.StartedWithParam, outcome, updaterExe, window.TargetExe, pathForms,
                         interpreterBlocked),
        updaterExe, window.install.InstallDir);
    if (plan.justEnd) {
        log.Note("hand-back", "OK: the program ends, nothing is started, the updater stays");
        log.Flush();
        application.Terminate();
        return;
    }
    if (ThisStart().elevatedCopy) return ElevatedCopyHandBack(plan);
    // A script that cannot be written, or a Tervalon that cannot be started,
    // is said in the error box; the updater stays.
    if (const auto failure = update::win32::RunHandBack(plan, &log)) {
        log.Flush();
        // Refused administrator rights, the updater may lie where this user
        // cannot write: it stays, as everything else does, and OK just ends.
        if (outcome == update::Outcome::NeedsAdministrator) return application.Terminate();
        ui::win32::ShowFailure(failure->text);
        // Nothing left to try here: running the updater again puts Tervalon back.
        if (failure->action == update::HandBackAction::Kind::StartNormal) application.Terminate();
    }
}

}  // namespace tervalon::app

#include "app/elevated_run.hpp"

#include <windows.h>

#include <optional>
#include <vector>

#include "app/support_trail.hpp"
#include "ui/win32/failure_box.hpp"
#include "update/folder_trust.hpp"
#include "update/locator.hpp"
#include "update/paths.hpp"
#include "update/record_choice.hpp"
#include "update/release_profile.hpp"
#include "update/update_run.hpp"
#include "update/utf16.hpp"
#include "update/win32/elevated_copy.hpp"
#include "update/win32/folder_trust.hpp"
#include "update/win32/hand_back_runner.hpp"
#include "update/win32/install_probe.hpp"
#include "update/win32/interpreter_policy.hpp"
#include "update/win32/record_store.hpp"
#include "update/win32/run_lock.hpp"
#include "update/win32/support_log_file.hpp"

namespace tervalon::app {

const update::StartRequest& ThisStart()
{
    static const update::StartRequest request = update::ReadStartRequest(ToUtf8(GetCommandLineW()));
    return request;
}

update::Standing ThisStanding()
{
    static const update::Standing standing{update::win32::IsElevated(), ThisStart().elevatedCopy};
    return standing;
}

bool WithAdministratorRights()
{
    const update::Standing standing = ThisStanding();
    return standing.elevated || standing.elevatedCopy;
}

namespace {

// For the support log: the record read, its raw CALE and VER, the folder and its drive.
void TellInstallInfo(update::InstallProbe& probe, const update::InstallInfo& install, bool refusedByCopy)
{
    update::SupportLog& log = ThisRunLog();
    const bool virtualStore = !install.RecordFile.empty() && install.RecordFile != update::RecordPath(install.WinDir);
    const update::RecordName record;
    log.Record(install.RecordFile, virtualStore, probe.ReadProfileString(install.RecordFile, record.section, "CALE"),
               probe.ReadProfileString(install.RecordFile, record.section, "VER"));
    if (refusedByCopy) log.Note("installation", "the record's folder holds no installation: nothing is written");
    if (install.InstallDir.empty()) {
        log.Note("installation", "none found");
        return;
    }
    log.Installation(install.InstallDir, update::win32::DriveTypeOf(install.InstallDir));
}

// For the support log: how the request for administrator rights went.
void TellConsent(const update::ElevatedCopyResult& result)
{
    update::SupportLog& log = ThisRunLog();
    if (result.ran) return log.Note("consent", "given; the elevated copy ended with exit code", result.exitCode);
    log.Note("consent",
             result.startError == ERROR_CANCELLED ? "refused by the user" : "the elevated copy did not start");
    if (result.startError != 0)
        log.FailedCall("ShellExecuteExW runas", update::win32::OwnExecutablePath(), result.startError);
}

}  // namespace

void LoadInstallInfo(update::InstallInfo& install)
{
    update::win32::SystemInstallProbe system;
    update::ProbeWithCommandLine probe(system, ThisStart().commandLine);
    update::win32::SystemRecordStore store;
    install = update::LoadInstallInfo(probe, {}, [&store](std::string_view winDir) {
        return update::RecordToRead(store, winDir, profile::IniFileName, ThisStart().recordFile);
    });
    // The elevated copy writes only where Tervalon is installed: the record it
    // was pointed to may be a VirtualStore copy, which any program of the user
    // can write. (Started elevated, the standalone run keeps the usual rule:
    // the record's folder, whatever it holds, through the checked path.)
    const bool refused = ThisStart().elevatedCopy && !update::HoldsAnInstallation(probe, install.InstallDir);
    if (refused) install.InstallDir.clear();
    TellInstallInfo(probe, install, refused);
}

HANDLE PinInstallationFolder(const std::string& installDir)
{
    // Held until the process ends: neither the folder nor any above it can
    // be renamed, so the names checked now are the names used later.
    static update::win32::UniqueHandle pinned;
    pinned = update::win32::PinFolder(installDir);
    update::win32::SystemFolderInspector inspector;
    if (!pinned || update::CheckFolderPath(installDir, inspector) != update::FolderVerdict::Trusted) return nullptr;
    return pinned.get();
}

bool IsOnNetworkDrive(const std::string& folder)
{
    update::win32::SystemFolderInspector inspector;
    return update::IsOnNetworkDrive(folder, inspector);
}

bool ForAdministratorsOnly(const std::string& folder)
{
    // Kept pinned until the process ends, like the installation folder.
    static std::vector<update::win32::UniqueHandle> pinned;
    update::win32::UniqueHandle handle = update::win32::PinFolderForAdministratorsOnly(folder);
    if (!handle) return false;
    pinned.push_back(std::move(handle));
    return true;
}

update::HandBackPlan AtTheRightLevels(update::HandBackPlan plan, const std::string& updaterExe,
                                      const std::string& installDir)
{
    const update::Standing standing = ThisStanding();
    if (!standing.elevated || plan.justEnd) return plan;
    plan.scriptLevel = update::LevelToStartFrom(standing, ForAdministratorsOnly(std::string(FolderPart(updaterExe))));
    plan.tervalonLevel = update::LevelToStartFrom(standing, ForAdministratorsOnly(installDir));
    return plan;
}

void RunAsAdministrator(ui::win32::StatusWindow& window, ui::win32::Application& application)
{
    // Argument 1 as this copy resolved it, so that the copy's current folder does not matter.
    const std::vector<std::string> arguments = update::CommandLineArguments(ThisStart().commandLine);
    const std::optional<std::string> argument1 =
        arguments.empty() ? std::nullopt : std::optional(update::win32::FullPathOf(arguments.front()));
    const std::string parameters = update::ElevatedCopyParameters(window.install.RecordFile, argument1);

    update::SupportLog& log = ThisRunLog();
    log.Note("consent", "asked by the first copy");
    log.Flush();  // before the elevated copy writes its own block
    const update::ElevatedCopyResult result = update::win32::RunElevatedCopy(parameters, application.handle());
    TellConsent(result);
    const update::FirstCopyEnd end = update::AfterElevatedCopy(
        result, window.install.StartedWithParam, update::TargetPath(window.install.InstallDir, profile::ProgramExe));
    if (end.showWindow) {
        update::TrailedLines lines(window, log);
        update::ReportNeedsAdministrator(lines);
        log.Flush();
        return;  // the status window comes on screen; OK ends as after any failure
    }
    // The copy has ended: the self-removal script, when the copy left it to
    // this copy, is written and started here, at the user's own level.
    // A Tervalon that cannot be started is said in the error box, and the
    // updater stays: running it again puts Tervalon back.
    const auto endSaying = [&log](const update::win32::HandBackFailure& failure) {
        log.Flush();
        ui::win32::ShowFailure(failure.text);
        update::win32::LetGoOfTheRunLock();
        ExitProcess(0);
    };
    using Kind = update::HandBackAction::Kind;
    if (end.removeUpdater) {
        update::win32::SystemPathForms pathForms;
        const update::HandBackPlan plan =
            update::HandBack(true, update::Outcome::Replaced, update::win32::OwnExecutablePath(), end.startTervalon,
                             pathForms, update::win32::InterpreterBlockedByPolicy());
        // Ends the process, unless the script cannot be written (then Tervalon is started below).
        const auto failure = update::win32::RunHandBack(plan, &log);
        if (failure && failure->action == Kind::StartNormal) endSaying(*failure);
    }
    update::HandBackPlan plan;
    plan.justEnd = false;
    if (!end.startTervalon.empty())
        plan.actions.push_back({Kind::StartNormal, end.startTervalon, {}, update::HandBackAction::IfItFails::Stop});
    plan.actions.push_back({Kind::ExitProcess, {}, {}});
    if (const auto failure = update::win32::RunHandBack(plan, &log)) endSaying(*failure);
}

void ElevatedCopyHandBack(const update::HandBackPlan& plan)
{
    update::SupportLog& log = ThisRunLog();
    // The plan's script level says whether the updater's folder is for administrators alone.
    const bool forAdministratorsOnly =
        ThisStanding().elevated && plan.scriptLevel == update::StartLevel::AsThisProcess;
    const update::ScriptWriter writer = update::WhoWritesTheScript(ThisStanding(), forAdministratorsOnly);
    const update::ElevatedHandBack handBack = update::ForElevatedCopy(plan, writer);
    if (const auto failure = update::win32::RunHandBack(handBack.plan, &log)) {
        // The script could not be written: said in the error box; the updater
        // stays, and the first copy still starts the new Tervalon.
        log.Flush();
        ui::win32::ShowFailure(failure->text);
        update::win32::LetGoOfTheRunLock();
        ExitProcess(handBack.exitCode);
    }
    const bool startsTervalon = (handBack.exitCode & update::StartTervalonFlag) != 0;
    const bool removesUpdater = (handBack.exitCode & update::RemoveUpdaterFlag) != 0;
    log.Note("hand-back", startsTervalon ? "the first copy is to start Tervalon" : "the first copy starts nothing");
    if (removesUpdater) log.Note("hand-back", "the first copy is to write and start the script, at the user's level");
    log.Flush();
    update::win32::LetGoOfTheRunLock();
    ExitProcess(handBack.exitCode);
}

}  // namespace tervalon::app

#include "app/elevated_run.hpp"

#include <windows.h>

#include <optional>
#include <vector>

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
#include "update/win32/record_store.hpp"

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

void LoadInstallInfo(update::InstallInfo& install)
{
    update::win32::SystemInstallProbe system;
    update::ProbeWithCommandLine probe(system, ThisStart().commandLine);
    update::win32::SystemRecordStore store;
    install = update::LoadInstallInfo(probe, {}, [&store](std::string_view winDir) {
        return update::RecordToRead(store, winDir, profile::IniFileName, ThisStart().recordFile);
    });
    // With administrator rights, write only where Tervalon is installed: the
    // record may be a VirtualStore copy, which any program of the user can write.
    if (WithAdministratorRights() && !update::HoldsAnInstallation(probe, install.InstallDir)) install.InstallDir.clear();
}

bool PinInstallationFolder(const std::string& installDir)
{
    // Held until the process ends: neither the folder nor any above it can
    // be renamed, so the names checked now are the names used later.
    static update::win32::UniqueHandle pinned;
    pinned = update::win32::PinFolder(installDir);
    update::win32::SystemFolderInspector inspector;
    return pinned && update::CheckFolderPath(installDir, inspector) == update::FolderVerdict::Trusted;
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

    const update::ElevatedCopyResult result = update::win32::RunElevatedCopy(parameters, application.handle());
    const update::FirstCopyEnd end = update::AfterElevatedCopy(
        result, window.install.StartedWithParam, update::TargetPath(window.install.InstallDir, profile::ProgramExe));
    if (end.showWindow) {
        update::ReportNeedsAdministrator(window);
        return;  // the status window comes on screen; OK ends as after any failure
    }
    // The copy has ended: the self-removal script, when the copy left it to
    // this copy, is written and started here, at the user's own level.
    if (end.removeUpdater) {
        update::win32::SystemPathForms pathForms;
        const update::HandBackPlan plan = update::HandBack(true, update::Outcome::Replaced,
                                                           update::win32::OwnExecutablePath(), end.startTervalon,
                                                           pathForms);
        update::win32::RunHandBack(plan);  // ends the process, unless the script cannot be written
    }
    update::HandBackPlan plan;
    plan.justEnd = false;
    using Kind = update::HandBackAction::Kind;
    if (!end.startTervalon.empty()) plan.actions.push_back({Kind::StartNormal, end.startTervalon, {}});
    plan.actions.push_back({Kind::ExitProcess, {}, {}});
    update::win32::RunHandBack(plan);
}

void ElevatedCopyHandBack(const update::HandBackPlan& plan)
{
    // The plan's script level says whether the updater's folder is for administrators alone.
    const bool forAdministratorsOnly =
        ThisStanding().elevated && plan.scriptLevel == update::StartLevel::AsThisProcess;
    const update::ScriptWriter writer = update::WhoWritesTheScript(ThisStanding(), forAdministratorsOnly);
    const update::ElevatedHandBack handBack = update::ForElevatedCopy(plan, writer);
    if (const auto failure = update::win32::RunHandBack(handBack.plan)) {
        ui::win32::ShowFailure(failure->text);
        return;
    }
    ExitProcess(handBack.exitCode);
}

}  // namespace tervalon::app

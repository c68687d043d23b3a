#include "app/elevated_run.hpp"

#include <windows.h>

#include <optional>

#include "ui/win32/failure_box.hpp"
#include "update/locator.hpp"
#include "update/record_choice.hpp"
#include "update/release_profile.hpp"
#include "update/update_run.hpp"
#include "update/utf16.hpp"
#include "update/win32/elevated_copy.hpp"
#include "update/win32/hand_back_runner.hpp"
#include "update/win32/install_probe.hpp"
#include "update/win32/record_store.hpp"

namespace tervalon::app {

const update::StartRequest& ThisStart()
{
    static const update::StartRequest request = update::ReadStartRequest(ToUtf8(GetCommandLineW()));
    return request;
}

update::Standing ThisStanding() { return {update::win32::IsElevated(), ThisStart().elevatedCopy}; }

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
    if (ThisStart().elevatedCopy && !update::HoldsAnInstallation(probe, install.InstallDir)) install.InstallDir.clear();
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
    update::HandBackPlan plan;
    plan.justEnd = false;
    using Kind = update::HandBackAction::Kind;
    if (!end.startTervalon.empty()) plan.actions.push_back({Kind::StartNormal, end.startTervalon, {}});
    plan.actions.push_back({Kind::ExitProcess, {}, {}});
    update::win32::RunHandBack(plan);
}

void ElevatedCopyHandBack(const update::HandBackPlan& plan)
{
    const update::ElevatedHandBack handBack = update::ForElevatedCopy(plan);
    if (const auto failure = update::win32::RunHandBack(handBack.plan)) {
        ui::win32::ShowFailure(failure->text);
        return;
    }
    ExitProcess(handBack.exitCode);
}

}  // namespace tervalon::app

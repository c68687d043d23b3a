#include "update/elevation.hpp"


namespace tervalon::update {

ElevatedHandBack ForElevatedCopy(const HandBackPlan& plan)
{
    using Kind = HandBackAction::Kind;
    ElevatedHandBack result;
    result.plan.justEnd = plan.justEnd;
    result.plan.keptBecause = plan.keptBecause;
    for (const HandBackAction& action : plan.actions) {
        if (action.kind == Kind::StartNormal) {
            result.exitCode = StartTervalonExitCode;  // the first copy starts it, at the user's own level
        } else if (action.kind != Kind::ExitProcess) {
            result.plan.actions.push_back(action);
        }
    }
    return result;
}

FirstCopyEnd AfterElevatedCopy(const ElevatedCopyResult& result, bool startedWithParam, std::string_view targetExe)
{
    FirstCopyEnd end;
    if (!result.ran) {
        end.showWindow = true;
        return end;
    }
    if (startedWithParam && result.exitCode == StartTervalonExitCode) end.startTervalon = std::string(targetExe);
    return end;
}

void ReportNeedsAdministrator(StatusLines& lines)
{
    lines.MarkRed(Line::Three);
    lines.Write(Line::Three, texts::NeedsAdministrator);
    lines.Hide(Line::Four);
}

}  // namespace tervalon::update

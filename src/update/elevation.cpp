#include "update/elevation.hpp"

namespace tervalon::update {

ElevatedHandBack ForElevatedCopy(const HandBackPlan& plan, ScriptWriter writer)
{
    using Kind = HandBackAction::Kind;
    ElevatedHandBack result;
    result.plan = plan;
    result.plan.actions.clear();
    std::uint32_t flags = 0;
    for (const HandBackAction& action : plan.actions) {
        if (action.kind == Kind::StartNormal) {
            flags |= StartTervalonFlag;  // the first copy starts it, at the user's own level
        } else if (action.kind == Kind::ExitProcess) {
            continue;
        } else if (writer == ScriptWriter::FirstCopy) {
            flags |= RemoveUpdaterFlag;  // the first copy writes and starts the script
        } else {
            result.plan.actions.push_back(action);
        }
    }
    if (flags != 0) result.exitCode = HandBackExitCodeBase | flags;
    return result;
}

FirstCopyEnd AfterElevatedCopy(const ElevatedCopyResult& result, bool startedWithParam, std::string_view targetExe)
{
    FirstCopyEnd end;
    if (!result.ran) {
        end.showWindow = true;
        return end;
    }
    const std::uint32_t base = result.exitCode & ~(StartTervalonFlag | RemoveUpdaterFlag);
    if (!startedWithParam || base != HandBackExitCodeBase) return end;
    if (result.exitCode & StartTervalonFlag) end.startTervalon = std::string(targetExe);
    end.removeUpdater = (result.exitCode & RemoveUpdaterFlag) != 0;
    return end;
}

void ReportNeedsAdministrator(StatusLines& lines)
{
    lines.MarkRed(Line::Three);
    lines.Write(Line::Three, texts::NeedsAdministrator);
    lines.Hide(Line::Four);
}

}  // namespace tervalon::update

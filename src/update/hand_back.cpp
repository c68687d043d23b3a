#include "update/hand_back.hpp"

#include "update/paths.hpp"
#include "update/support_log.hpp"

namespace tervalon::update {

namespace {

// The interpreter cannot take a UNC path ("\\server\share\...") as its current folder.
constexpr bool IsUncPath(std::string_view path) { return path.starts_with("\\\\"); }

std::string DoublePercentSigns(std::string_view text)
{
    std::string doubled;
    doubled.reserve(text.size());
    for (char c : text) {
        doubled += c;
        if (c == '%') doubled += '%';
    }
    return doubled;
}

// `text` in the OEM code page, when that is exact and a quoted argument can carry it.
std::optional<std::string> ExactInOem(std::string_view text, PathForms& forms)
{
    std::optional<std::string> oem = forms.InOem(text);
    if (oem && BatchQuoted(*oem)) return oem;
    return std::nullopt;
}

// Counted in bytes, never fewer than the characters the interpreter sees.
bool FitsTheInterpreter(std::string_view spelled) { return spelled.size() < InterpreterPathLimit; }

std::optional<std::string> WholeExactInOem(std::string_view path, PathForms& forms)
{
    std::optional<std::string> whole = ExactInOem(path, forms);
    return whole && FitsTheInterpreter(*whole) ? whole : std::nullopt;
}

std::optional<std::string> ShortFormExactInOem(std::string_view path, PathForms& forms)
{
    const std::optional<std::string> shortForm = forms.ShortForm(path);
    return shortForm ? ExactInOem(*shortForm, forms) : std::nullopt;
}

std::optional<std::string> WholeShortFormExactInOem(std::string_view path, PathForms& forms)
{
    std::optional<std::string> whole = ShortFormExactInOem(path, forms);
    return whole && FitsTheInterpreter(*whole) ? whole : std::nullopt;
}

std::string_view FileNamePart(std::string_view path) { return path.substr(FolderPart(path).size()); }

}  // namespace

std::optional<std::string> BatchQuoted(std::string_view text)
{
    // A quote would end the argument early; CR and LF end the line; NUL ends the text.
    if (text.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos) return std::nullopt;
    return DoublePercentSigns(text);
}

std::string ScriptPathFor(std::string_view updaterExe)
{
    return std::string(FolderPart(updaterExe)).append(ScriptFileName);
}

ScriptStart ScriptStartFor(std::string_view scriptPath)
{
    const std::string_view folder = FolderPart(scriptPath);
    if (IsUncPath(folder)) {
        // Quoted twice: the interpreter drops the outer pair after "/c", and
        // the inner pair keeps blanks, "&" and "(" of the path as they are.
        std::string quoted("\"\"");
        quoted.append(scriptPath).append("\"\"");
        return {{}, std::move(quoted), false};
    }
    // ".\" so that no search path is consulted for the script.
    std::string argument(".\\");
    argument.append(FileNamePart(scriptPath));
    return {std::string(folder), std::move(argument), true};
}

std::string ScriptSpelling(std::string_view path, bool runsInScriptFolder, PathForms& forms)
{
    if (std::optional<std::string> whole = WholeExactInOem(path, forms)) return *std::move(whole);
    if (std::optional<std::string> whole = WholeShortFormExactInOem(path, forms)) return *std::move(whole);

    // The file name in the first form that reads back exactly, then the folder
    // in the first that also leaves room for it.
    std::optional<std::string> nameText = ExactInOem(FileNamePart(path), forms);
    if (!nameText) {
        if (const std::optional<std::string> shortForm = forms.ShortForm(path))
            nameText = ExactInOem(FileNamePart(*shortForm), forms);
    }
    if (!nameText) nameText = std::string(FileNamePart(path));

    const std::string_view folder = FolderPart(path);
    const auto withRoomForTheName = [&](std::optional<std::string> folderForm) {
        return folderForm && FitsTheInterpreter(*folderForm + *nameText) ? folderForm : std::nullopt;
    };
    std::optional<std::string> folderText = withRoomForTheName(ExactInOem(folder, forms));
    if (!folderText) folderText = withRoomForTheName(ShortFormExactInOem(folder, forms));
    if (!folderText && runsInScriptFolder) folderText = std::string();  // relative to the interpreter's folder
    if (!folderText) folderText = std::string(folder);
    return *folderText + *nameText;
}

bool MayRemoveItself(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NotInstalled:
    case Outcome::AlreadyCurrent:
    case Outcome::TemporaryNameBusy:
    case Outcome::ExtractionFailed:
    case Outcome::Replaced:
    case Outcome::AlreadyInPlace:
    case Outcome::Cancelled:           // the old executable never went away
    case Outcome::NeedsAdministrator:  // nothing was written
    case Outcome::FolderRefused:       // nothing was written
        return true;
    case Outcome::RenameFailed:  // the old executable is deleted, the new one only in TmpUp
    case Outcome::Busy:          // the other run may still need this updater's payload
        return false;
    }
    return false;
}

std::string SelfRemovalScript(std::string_view updaterExe, std::string_view scriptPath)
{
    // A pause, a try, a count; then back while the updater is there and tries
    // are left. Each "if" has one command and no "&" after it: interpreters
    // differ on what an "&" after an "if" belongs to. The test line is read
    // afresh on every pass, so "%n%" is the count so far.
    const std::string exe = DoublePercentSigns(updaterExe);
    const std::string script = DoublePercentSigns(scriptPath);
    std::string text;
    text.reserve(2 * exe.size() + script.size() + SelfRemovalScriptFixedSize);
    text.append("set n=0\r\n");
    text.append(":r\r\n");
    text.append("%SystemRoot%\\system32\\ping.exe -n 2 127.0.0.1>nul&del /f /a \"").append(exe).append("\"&set /a n+=1\r\n");
    text.append("if exist \"").append(exe).append("\" if %n% lss ").append(std::to_string(ScriptTries)).append(" goto r\r\n");
    text.append("del /f /a \"").append(script).append("\"\r\n");
    return text;
}

namespace texts {
namespace {
// The system's reason without its closing full stop and line end, to go inside a sentence.
std::string_view WithinSentence(std::string_view reason)
{
    while (!reason.empty() && (reason.back() == '.' || static_cast<unsigned char>(reason.back()) <= ' '))
        reason.remove_suffix(1);
    return reason;
}
}  // namespace

std::string CannotWriteScript(std::string_view path, std::string_view reason)
{
    return std::string("Nu pot scrie fisierul ").append(path).append(": ").append(reason);
}

std::string CannotStartProgram(std::string_view programTitle, std::string_view reason)
{
    return std::string("Programul ")
        .append(programTitle)
        .append(" nu a putut fi pornit: ")
        .append(WithinSentence(reason))
        .append(". Rulati din nou actualizarea pentru a-l repune.");
}
}  // namespace texts

HandBackPlan HandBack(bool startedWithParam, Outcome outcome, std::string_view updaterExe,
                      std::string_view targetExe, PathForms& forms, bool interpreterBlocked)
{
    HandBackPlan plan;
    // Started by a user, or with no whole Tervalon left: nothing is started and the updater stays.
    plan.justEnd = !startedWithParam || !MayRemoveItself(outcome);
    if (plan.justEnd) return plan;

    using Kind = HandBackAction::Kind;
    using IfItFails = HandBackAction::IfItFails;
    if (interpreterBlocked) {
        plan.keptBecause = InterpreterBlocked;
        if (!targetExe.empty())
            plan.actions.push_back({Kind::StartNormal, std::string(targetExe), {}, IfItFails::Stop});
        plan.actions.push_back({Kind::ExitProcess, {}, {}});
        return plan;
    }
    const std::string scriptPath = ScriptPathFor(updaterExe);
    ScriptStart start = ScriptStartFor(scriptPath);
    const std::string script = SelfRemovalScript(ScriptSpelling(updaterExe, start.runsInScriptFolder, forms),
                                                 ScriptSpelling(scriptPath, start.runsInScriptFolder, forms));
    plan.actions.push_back({Kind::ClearAttributes, std::string(updaterExe), {}});
    plan.actions.push_back({Kind::WriteScript, scriptPath, script, IfItFails::Stop});
    // An empty target (the run ended before the payload was written) starts nothing.
    if (!targetExe.empty())
        plan.actions.push_back({Kind::StartNormal, std::string(targetExe), {}, IfItFails::UndoAndStop});
    // A script that cannot be started (its folder too long for the interpreter
    // on a volume without short names, say) is not left behind; the updater stays.
    plan.actions.push_back(
        {Kind::StartScript, std::move(start.folder), std::move(start.argument), IfItFails::UndoAndGoOn});
    plan.actions.push_back({Kind::ExitProcess, {}, {}});
    plan.undo.push_back({Kind::RemoveFile, scriptPath, {}});
    return plan;
}

namespace {

// The Windows call behind each action, for the log.
std::string_view CallOf(HandBackAction::Kind kind)
{
    using Kind = HandBackAction::Kind;
    switch (kind) {
    case Kind::WriteScript: return "CreateFileW/WriteFile";
    case Kind::StartScript:
    case Kind::StartNormal: return "CreateProcessW";
    case Kind::RemoveFile: return "DeleteFileW";
    default: return "SetFileAttributesW";
    }
}

// What the log says once an action is done.
std::string_view DoneText(HandBackAction::Kind kind)
{
    using Kind = HandBackAction::Kind;
    switch (kind) {
    case Kind::WriteScript: return "script written to ";
    case Kind::StartScript: return "script started in ";
    case Kind::StartNormal: return "Tervalon started: ";
    case Kind::RemoveFile: return "script removed again: ";
    default: return "attributes cleared: ";
    }
}

void Tell(Trail* trail, const HandBackAction& action, std::uint32_t error)
{
    if (!trail) return;
    if (error != 0) {
        trail->FailedCall(CallOf(action.kind), action.path, error);
    } else if (action.kind != HandBackAction::Kind::ClearAttributes) {
        trail->Note("hand-back", DoneText(action.kind), action.path);
    }
}

}  // namespace

std::optional<FailedAction> CarryOut(const HandBackPlan& plan, HandBackActions& actions, Trail* trail)
{
    using Kind = HandBackAction::Kind;
    using IfItFails = HandBackAction::IfItFails;
    if (trail && !plan.keptBecause.empty()) trail->Note("hand-back", plan.keptBecause);
    for (const HandBackAction& action : plan.actions) {
        if (action.kind == Kind::ExitProcess && trail) {
            trail->Note("hand-back", "the process ends");
            trail->Flush();
        }
        const std::uint32_t error = actions.Do(action);
        Tell(trail, action, error);
        if (error == 0 || action.ifItFails == IfItFails::GoOn) continue;
        if (action.ifItFails == IfItFails::UndoAndStop || action.ifItFails == IfItFails::UndoAndGoOn) {
            for (const HandBackAction& undo : plan.undo) Tell(trail, undo, actions.Do(undo));
        }
        if (action.ifItFails == IfItFails::UndoAndGoOn) continue;
        if (trail) trail->Note("hand-back", "stopped: nothing more is started, the updater stays");
        return FailedAction{action, error};
    }
    return std::nullopt;
}

}  // namespace tervalon::update

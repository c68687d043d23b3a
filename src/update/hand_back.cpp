#include "update/hand_back.hpp"

#include "update/paths.hpp"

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

std::optional<std::string> ShortFormExactInOem(std::string_view path, PathForms& forms)
{
    const std::optional<std::string> shortForm = forms.ShortForm(path);
    return shortForm ? ExactInOem(*shortForm, forms) : std::nullopt;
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
        std::string quoted("\"");
        quoted.append(scriptPath).append("\"");
        return {{}, std::move(quoted), false};
    }
    // ".\" so that no search path is consulted for the script.
    std::string argument(".\\");
    argument.append(FileNamePart(scriptPath));
    return {std::string(folder), std::move(argument), true};
}

std::string ScriptSpelling(std::string_view path, bool runsInScriptFolder, PathForms& forms)
{
    if (std::optional<std::string> whole = ExactInOem(path, forms)) return *std::move(whole);
    if (std::optional<std::string> whole = ShortFormExactInOem(path, forms)) return *std::move(whole);

    // The folder and the file name each in the first form that reads back exactly.
    const std::string_view folder = FolderPart(path);
    std::optional<std::string> folderText = ExactInOem(folder, forms);
    if (!folderText) folderText = ShortFormExactInOem(folder, forms);
    if (!folderText && runsInScriptFolder) folderText = std::string();  // relative to the interpreter's folder
    if (!folderText) folderText = std::string(folder);

    std::optional<std::string> nameText = ExactInOem(FileNamePart(path), forms);
    if (!nameText) {
        if (const std::optional<std::string> shortForm = forms.ShortForm(path))
            nameText = ExactInOem(FileNamePart(*shortForm), forms);
    }
    if (!nameText) nameText = std::string(FileNamePart(path));
    return *folderText + *nameText;
}

std::string SelfRemovalScript(std::string_view updaterExe, std::string_view scriptPath)
{
    const std::string exe = DoublePercentSigns(updaterExe);
    const std::string script = DoublePercentSigns(scriptPath);
    std::string text;
    text.reserve(2 * exe.size() + script.size() + 48);
    text.append(":redo\r\n");
    text.append("@del \"").append(exe).append("\"\r\n");
    text.append("if EXIST \"").append(exe).append("\" GOTO redo\r\n");
    text.append("@del \"").append(script).append("\"\r\n");
    return text;
}

HandBackPlan HandBack(bool startedWithParam, std::string_view updaterExe, std::string_view targetExe,
                      PathForms& forms)
{
    HandBackPlan plan;
    plan.standalone = !startedWithParam;
    if (plan.standalone) return plan;

    using Kind = HandBackAction::Kind;
    const std::string scriptPath = ScriptPathFor(updaterExe);
    ScriptStart start = ScriptStartFor(scriptPath);
    const std::string script = SelfRemovalScript(ScriptSpelling(updaterExe, start.runsInScriptFolder, forms),
                                                 ScriptSpelling(scriptPath, start.runsInScriptFolder, forms));
    plan.actions.push_back({Kind::WriteScript, scriptPath, script});
    plan.actions.push_back({Kind::ClearReadOnly, std::string(updaterExe), {}});
    plan.actions.push_back({Kind::StartScript, std::move(start.folder), std::move(start.argument)});
    // An empty target (the run ended before the payload was written) starts nothing.
    if (!targetExe.empty()) plan.actions.push_back({Kind::StartNormal, std::string(targetExe), {}});
    plan.actions.push_back({Kind::ExitProcess, {}, {}});
    return plan;
}

}  // namespace tervalon::update

// The self-removal script: every path written into it, read back the way the
// command interpreter reads a quoted argument in a batch file, gives the
// original bytes.
#include <optional>

#include "fuzz_input.hpp"
#include "update/hand_back.hpp"

using namespace tervalon::update;
using tervalon::fuzzing::Require;

namespace {

constexpr std::size_t MaxPath = 259;        // an ANSI path the system hands out
constexpr std::size_t MaxBatchLine = 8191;  // the interpreter's longest line

// The first reading of a batch line, with delayed expansion off: "%%" is one
// "%"; "%" before a digit, "*" or "~" names a batch argument, and "%NAME%" a
// variable, both replaced by the interpreter (nullopt: the line would change);
// a lone "%" with no partner is dropped.
std::optional<std::string> ExpandPercents(std::string_view line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (i + 1 < line.size() && ((line[i + 1] >= '0' && line[i + 1] <= '9') || line[i + 1] == '*' ||
                                    line[i + 1] == '~'))
            return std::nullopt;
        if (line.find('%', i + 1) != std::string_view::npos) return std::nullopt;
        // A lone "%" to the end of the line is dropped.
    }
    return out;
}

// The quoted argument of `line` between `before` and `after` (which hold the
// quotes), read as the interpreter reads it. Only the argument is expanded
// here: the rest of the line is the script's own, with its own "%n%".
std::optional<std::string> QuotedArgument(std::string_view line, std::string_view before, std::string_view after)
{
    if (line.size() < before.size() + after.size() || !line.starts_with(before) || !line.ends_with(after))
        return std::nullopt;
    const std::string_view argument = line.substr(before.size(), line.size() - before.size() - after.size());
    if (argument.find('"') != std::string_view::npos) return std::nullopt;
    return ExpandPercents(argument);
}

// The script's lines, or nothing when it is not made of lines ended by CR LF.
std::vector<std::string_view> Lines(std::string_view script)
{
    std::vector<std::string_view> lines;
    while (!script.empty()) {
        const std::size_t end = script.find("\r\n");
        if (end == std::string_view::npos) return {};
        lines.push_back(script.substr(0, end));
        script.remove_prefix(end + 2);
    }
    return lines;
}

// Reads the updater's and the script's paths back out of the script.
void ReadsBack(std::string_view script, std::string_view updater, std::string_view self)
{
    const std::vector<std::string_view> lines = Lines(script);
    Require(lines.size() == 5 && lines[0] == "set n=0" && lines[1] == ":r", "five lines, the count and the label",
            script);
    for (std::string_view line : lines) Require(line.size() <= MaxBatchLine, "lines the interpreter reads whole");
    const auto deleted =
        QuotedArgument(lines[2], "%SystemRoot%\\system32\\ping.exe -n 2 127.0.0.1>nul&del /f /a \"", "\"&set /a n+=1");
    const auto tested = QuotedArgument(lines[3], "if exist \"", "\" if %n% lss 60 goto r");
    const auto removed = QuotedArgument(lines[4], "del /f /a \"", "\"");
    Require(deleted && *deleted == updater, "the delete names the updater", lines[2]);
    Require(tested && *tested == updater, "the test names the updater", lines[3]);
    Require(removed && *removed == self, "the last delete names the script", lines[4]);
}

// Path forms as a made-up system gives them: the OEM form exact or missing,
// a short form or none.
class MadeUpForms final : public PathForms {
public:
    bool oemExact = true;
    std::optional<std::string> shortForm;
    std::optional<std::string> InOem(std::string_view path) override
    {
        return oemExact ? std::optional<std::string>(path) : std::nullopt;
    }
    std::optional<std::string> ShortForm(std::string_view) override { return shortForm; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tervalon::fuzzing::FuzzInput input(data, size);
    const bool oemExact = input.Flag();
    const bool hasShortForm = input.Flag();
    const std::string updater = input.Text();
    const std::string other = input.Text();
    if (updater.size() > MaxPath || other.size() > MaxPath) return 0;
    // Windows names never hold control codes or quotes.
    const auto possiblePath = [](std::string_view path) {
        for (char c : path)
            if (static_cast<unsigned char>(c) < 32 || c == '"') return false;
        return true;
    };
    if (!possiblePath(updater) || !possiblePath(other)) return 0;

    Require(BatchQuoted(updater) && BatchQuoted(other), "a quoted argument carries every possible path", updater);
    ReadsBack(SelfRemovalScript(updater, other), updater, other);

    // The whole plan: the script beside the updater names both files exactly
    // when their paths can be carried as they are.
    MadeUpForms forms;
    forms.oemExact = oemExact;
    if (hasShortForm) forms.shortForm = other;
    const HandBackPlan plan = HandBack(true, Outcome::Replaced, updater, "C:\\Tervalon\\Tervalon.exe", forms);
    Require(plan.actions.size() >= 2 && plan.actions[0].kind == HandBackAction::Kind::ClearAttributes &&
                plan.actions[1].kind == HandBackAction::Kind::WriteScript,
            "the attributes are cleared, then the script is written");
    const std::string scriptPath = ScriptPathFor(updater);
    Require(plan.actions[1].path == scriptPath, "the script sits beside the updater", scriptPath);
    if (oemExact && updater.size() < InterpreterPathLimit && scriptPath.size() < InterpreterPathLimit)
        ReadsBack(plan.actions[1].text, updater, scriptPath);
    else
        Require(Lines(plan.actions[1].text).size() == 5, "always five lines", plan.actions[1].text);
    return 0;
}

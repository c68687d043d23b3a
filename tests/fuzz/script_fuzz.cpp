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

// The quoted argument of `line` after `before`, ending at the next quote, with
// exactly `after` behind it.
std::optional<std::string> QuotedArgument(std::string_view line, std::string_view before, std::string_view after)
{
    const std::optional<std::string> expanded = ExpandPercents(line);
    if (!expanded || !expanded->starts_with(before)) return std::nullopt;
    const std::string_view rest = std::string_view(*expanded).substr(before.size());
    const std::size_t quote = rest.find('"');
    if (quote == std::string_view::npos || rest.substr(quote + 1) != after) return std::nullopt;
    return std::string(rest.substr(0, quote));
}

// The script's lines, or nothing when it is not four lines ended by CR LF.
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
    Require(lines.size() == 4 && lines[0] == ":redo", "four lines, the first the label", script);
    for (std::string_view line : lines) Require(line.size() <= MaxBatchLine, "lines the interpreter reads whole");
    const auto deleted = QuotedArgument(lines[1], "@del \"", "");
    const auto tested = QuotedArgument(lines[2], "if EXIST \"", " GOTO redo");
    const auto removed = QuotedArgument(lines[3], "@del \"", "");
    Require(deleted && *deleted == updater, "the delete names the updater", lines[1]);
    Require(tested && *tested == updater, "the test names the updater", lines[2]);
    Require(removed && *removed == self, "the last delete names the script", lines[3]);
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
    const HandBackPlan plan = HandBack(true, updater, "C:\\Tervalon\\Tervalon.exe", forms);
    Require(!plan.actions.empty() && plan.actions.front().kind == HandBackAction::Kind::WriteScript,
            "the script is written first");
    const std::string scriptPath = ScriptPathFor(updater);
    Require(plan.actions.front().path == scriptPath, "the script sits beside the updater", scriptPath);
    if (oemExact)
        ReadsBack(plan.actions.front().text, updater, scriptPath);
    else
        Require(Lines(plan.actions.front().text).size() == 4, "always four lines", plan.actions.front().text);
    return 0;
}

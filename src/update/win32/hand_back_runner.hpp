// Carries out the OK button's hand-back on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/hand_back.hpp"
#include "update/support_log.hpp"

namespace tervalon::update::win32 {

// `text` (UTF-8) in the OEM code page, which the command interpreter reads a
// batch file in, when every character has an exact match there.
std::optional<std::string> OemExactly(std::string_view text);

// The forms of a path as this system gives them.
class SystemPathForms final : public PathForms {
public:
    std::optional<std::string> InOem(std::string_view path) override;
    std::optional<std::string> ShortForm(std::string_view path) override;
};

// Runs the plan's actions in order; the process ends inside the last action.
// An action whose failure stops the plan (a script that cannot be written,
// a Tervalon that cannot be started) ends the run there, after the plan's
// undo actions when it says so: the result is then which action failed, on
// which path, with Windows' error and the text for the error box. `trail`,
// when given, hears what was written and started, and what failed.
// A script held open by the interpreter is another run's, of this very
// updater, that handed back first: it is left to do the removal, and the rest
// of the plan runs.
struct HandBackFailure {
    HandBackAction::Kind action = HandBackAction::Kind::WriteScript;
    std::string path;
    std::uint32_t error = 0;
    std::string text;
};
std::optional<HandBackFailure> RunHandBack(const HandBackPlan& plan, Trail* trail = nullptr);

}  // namespace tervalon::update::win32

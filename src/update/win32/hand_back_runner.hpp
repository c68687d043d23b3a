// Carries out the OK button's hand-back on Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/hand_back.hpp"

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
// A script that cannot be written stops the run before anything is started:
// the result is then the failure's text (with the path and the system's reason).
// A script held open by the interpreter is another run's, of this very
// updater, that handed back first: it is left to do the removal, and the rest
// of the plan runs.
struct HandBackFailure {
    std::string text;
};
std::optional<HandBackFailure> RunHandBack(const HandBackPlan& plan);

}  // namespace tervalon::update::win32

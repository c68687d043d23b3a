// A window or window class that the system refused to create. It is thrown
// only where no result can be returned (constructors, and what they call), and
// ends in Guarded's error box. Our own type rather than std::runtime_error:
// that one carries the runtime's old reference-counted string with it.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tervalon::ui::win32 {

class WindowFailure : public std::exception {
public:
    explicit WindowFailure(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

}  // namespace tervalon::ui::win32

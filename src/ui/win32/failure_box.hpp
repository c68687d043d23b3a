// The last line of defence: a failure that escaped an event handler is shown
// in an error box and goes no further.
#pragma once

#include <exception>
#include <string_view>

namespace tervalon::ui::win32 {

// Shows a failure that escaped an event handler: the message (with the full-stop
// rule), the application title as caption, an error icon and an OK button.
void ShowFailure(std::string_view message);

// Runs an event handler; nothing it throws gets past this point.
template <class Handler>
void Guarded(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& failure) {
        ShowFailure(failure.what());
    } catch (...) {
        ShowFailure("Eroare neprevazuta");
    }
}

}  // namespace tervalon::ui::win32

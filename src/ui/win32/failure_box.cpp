/*
 * Shows an escaped failure's text, converted to UTF-16, in a modal error box owned by the active
 * window.
 */
#include "ui/win32/failure_box.hpp"

#include <windows.h>

#include <string>

#include "ui/error_text.hpp"
#include "ui/win32/application.hpp"
#include "update/utf16.hpp"

namespace tervalon::ui::win32 {

void ShowFailure(std::string_view message)
{
    const std::wstring text = ToUtf16<wchar_t>(ErrorBoxText(message));
    const Application* application = Application::Running();
    // Running() is null outside the application object's lifetime, so the caption is then empty.
    const std::wstring caption = application ? ToUtf16<wchar_t>(application->title()) : std::wstring();
    MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace tervalon::ui::win32

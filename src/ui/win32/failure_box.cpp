#include "ui/win32/failure_box.hpp"

#include <windows.h>

#include <string>

#include "ui/error_text.hpp"
#include "ui/win32/application.hpp"

namespace tervalon::ui::win32 {

void ShowFailure(std::string_view message)
{
    const std::string text = ErrorBoxText(message);
    const Application* application = Application::Running();
    const std::string caption = application ? application->title() : std::string();
    MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

}  // namespace tervalon::ui::win32

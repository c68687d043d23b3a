// The program's hidden application window (it carries the task-bar button,
// the title and the icon, and owns every form) and the message loop.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "ui/win32/gdi.hpp"

namespace tervalon::ui::win32 {

class Form;

class Application {
public:
    Application(HINSTANCE instance, std::string_view title);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application& Current();
    static Application* Running();  // nullptr before and after the application object lives

    HINSTANCE instance() const { return instance_; }
    HWND handle() const { return window_.get(); }
    const std::string& title() const { return title_; }

    // Shows the main form (its show handler runs first) and dispatches window
    // messages until Terminate; returns the process exit code.
    int Run(Form& mainForm);
    // Asks the message loop to end once the current handler has returned.
    void Terminate();
    // Dispatches the messages already queued, then returns without waiting.
    void ProcessMessages();
    // Dispatches one message, giving our forms' keyboard handling the first look.
    void Dispatch(MSG& message);

private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    // The task-bar and title-bar icons, drawn for the window's density.
    void SetIcons(int dpi);

    HINSTANCE instance_;
    std::string title_;
    Window window_;
    Icon classBigIcon_, classSmallIcon_;  // the class's, kept while the class is registered
    Icon bigIcon_, smallIcon_;            // the window's own, at another density than the class's
    Form* mainForm_ = nullptr;
};

}  // namespace tervalon::ui::win32

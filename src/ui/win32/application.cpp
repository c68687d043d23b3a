#include "ui/win32/application.hpp"

#include <commctrl.h>

#include "ui/format_settings.hpp"
#include "ui/win32/dpi.hpp"
#include "ui/win32/failure_box.hpp"
#include "ui/win32/form.hpp"
#include "ui/win32/window_class.hpp"
#include "ui/win32/window_failure.hpp"
#include "update/utf16.hpp"

namespace tervalon::ui::win32 {

namespace {

constexpr wchar_t IconResource[] = L"MAINICON";

Application* currentApplication = nullptr;

Icon LoadIconSized(HINSTANCE instance, int size)
{
    return Icon(static_cast<HICON>(LoadImageW(instance, IconResource, IMAGE_ICON, size, size, 0)));
}

}  // namespace

Application::Application(HINSTANCE instance, std::string_view title) : instance_(instance), title_(title)
{
    currentApplication = this;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // The class carries the icons drawn for the density the window is
    // expected at, so that the window is made with them; only a window that
    // comes out at another density is given icons of its own.
    const int expectedDpi = WindowDpi(nullptr);
    classBigIcon_ = LoadIconSized(instance, SystemMetricForDpi(SM_CXICON, expectedDpi));
    classSmallIcon_ = LoadIconSized(instance, SystemMetricForDpi(SM_CXSMICON, expectedDpi));
    RegisterClassOnce(ApplicationClass, WindowProc, instance, classBigIcon_.get(), classSmallIcon_.get());
    Form::RegisterControlClasses(instance);

    // A zero-sized window in the middle of the screen: it is "shown" so that it
    // carries the task-bar button, yet nothing of it is ever seen.
    window_.reset(CreateWindowExW(0, ApplicationClass, ToUtf16<wchar_t>(title_).c_str(),
                                  WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                  GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                  nullptr, nullptr, instance, nullptr));
    if (!window_) throw WindowFailure("Nu pot crea fereastra aplicatiei");
    if (const int dpi = WindowDpi(handle()); dpi != expectedDpi) SetIcons(dpi);
}

Application::~Application()
{
    window_.reset();
    if (currentApplication == this) currentApplication = nullptr;
}

Application& Application::Current() { return *currentApplication; }

Application* Application::Running() { return currentApplication; }

void Application::SetIcons(int dpi)
{
    Icon big = LoadIconSized(instance_, SystemMetricForDpi(SM_CXICON, dpi));
    Icon small = LoadIconSized(instance_, SystemMetricForDpi(SM_CXSMICON, dpi));
    if (big) SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    if (small) SendMessageW(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    // The window holds the new icons now; the old ones may go.
    if (big) bigIcon_ = std::move(big);
    if (small) smallIcon_ = std::move(small);
}

int Application::Run(Form& mainForm)
{
    mainForm_ = &mainForm;
    ShowWindow(handle(), SW_SHOWNOACTIVATE);
    mainForm.Show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
    mainForm_ = nullptr;
    return 0;
}

void Application::Terminate() { PostQuitMessage(0); }

void Application::ProcessMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // leave it for the loop that owns it
            return;
        }
        Dispatch(message);
    }
}

void Application::Dispatch(MSG& message)
{
    if (Form* form = Form::Owning(message.hwnd); form && form->PreTranslate(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:  // the task-bar button's close ends the program like OK
        Guarded([] {
            if (currentApplication) currentApplication->Terminate();
        });
        return 0;
    case WM_SETTINGCHANGE: {
        Guarded([] {
            FormatSettings& settings = ProcessFormatSettings();
            if (!settings.followRegionalChanges) return;
            // A separator is one character of our UTF-8 texts only when it is
            // ASCII; any other keeps the one in use.
            const auto separator = [](LCTYPE type, char& kept) {
                wchar_t text[16]{};
                if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 16) > 1 && text[0] > 0 && text[0] < 0x80)
                    kept = static_cast<char>(text[0]);
            };
            separator(LOCALE_SDECIMAL, settings.decimalSeparator);
            separator(LOCALE_SDATE, settings.dateSeparator);
        });
        break;
    }
    case WM_DPICHANGED:  // the task-bar button moved to a monitor of another density
        if (currentApplication && currentApplication->handle() == window)
            Guarded([&] { currentApplication->SetIcons(HIWORD(wParam)); });
        return 0;
    case WM_ACTIVATE:
        // Activating the task-bar button brings the main form forward.
        if (LOWORD(wParam) != WA_INACTIVE && currentApplication && currentApplication->mainForm_ &&
            currentApplication->mainForm_->IsShown()) {
            SetActiveWindow(currentApplication->mainForm_->handle());
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tervalon::ui::win32

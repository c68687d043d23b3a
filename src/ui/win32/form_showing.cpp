// Showing and hiding a form, modally or not.
#include <algorithm>

#include "ui/win32/form.hpp"

namespace tervalon::ui::win32 {

namespace {
BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM list)
{
    if (IsWindowEnabled(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}
}  // namespace

void Form::Centre()
{
    RECT r{};
    GetWindowRect(handle(), &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    if (left == r.left && top == r.top) return;  // made there, and not moved since
    SetWindowPos(handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form::IsShown() const { return IsWindowVisible(handle()) != FALSE; }

void Form::Show()
{
    if (IsShown()) return;
    if (onShow) Guarded(onShow);  // before the window is put on screen
    Centre();
    ShowWindow(handle(), SW_SHOW);
    UpdateWindow(handle());
    // The button that last had the focus (every button reports taking it, see
    // ButtonProc) keeps it if it is visible again; otherwise the first visible
    // button in keyboard order gets it. A hidden button has no claim.
    FocusRightfulButton();
}

void Form::Hide() { ShowWindow(handle(), SW_HIDE); }

int Form::ShowModal()
{
    modalResult_ = 0;
    modal_ = true;
    // Every other window of the program takes no input while this one is open.
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
    std::erase(disabled, handle());
    for (HWND window : disabled) EnableWindow(window, FALSE);

    Show();
    Application& application = Application::Current();
    MSG message;
    while (modalResult_ == 0) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // An end of the application closes the dialog as a cancel; the
            // quit is passed on, since the main loop still has to end.
            if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
            modalResult_ = 2;
            break;
        }
        application.Dispatch(message);
    }
    // Enabled again before the dialog disappears, so that the window beneath
    // can be activated.
    for (HWND window : disabled) EnableWindow(window, TRUE);
    Hide();
    modal_ = false;
    return modalResult_;
}

void Form::SetModalResult(int result)
{
    if (!modal_ || result == 0) return;
    modalResult_ = result;
    // A result set while handling a sent message (a click or a close request
    // sent from elsewhere) is seen inside GetMessage, which would go on
    // waiting: a posted message lets the modal loop look at it.
    PostMessageW(handle(), WM_NULL, 0, 0);
}

}  // namespace tervalon::ui::win32

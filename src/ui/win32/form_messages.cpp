// The window procedures of a form and of its controls. Nothing thrown by a
// handler leaves them.
#include <windows.h>

#include <optional>

#include "ui/win32/form.hpp"
#include "ui/win32/window_class.hpp"

namespace tervalon::ui::win32 {

// Our controls paint themselves whole, double-buffered, and have no frame
// (the system's frame painting would only cost time); the same four messages
// mean the same for every kind.
std::optional<LRESULT> Form::AnswerPaint(Control& control, HWND window, UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_NCPAINT:
        return 0;  // no frame: nothing lies outside the client area
    case WM_ERASEBKGND:
        return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
        PaintInBuffer(control, window);
        return 0;
    case WM_PRINTCLIENT:
        Guarded([&] { PaintControl(control, reinterpret_cast<HDC>(wParam)); });
        return 0;
    default:
        return std::nullopt;
    }
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    bool handled = false;
    Guarded([&] {
        result = form->HandleMessage(window, message, wParam, lParam);
        handled = true;
    });
    return handled ? result : 0;
}

LRESULT Form::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT area{};
        GetClientRect(window, &area);
        PaintBackground(reinterpret_cast<HDC>(wParam), area);
        return 1;
    }
    case WM_PRINTCLIENT: {
        const SIZE client = ClientSize();
        const RECT area{0, 0, client.cx, client.cy};
        PaintBackground(reinterpret_cast<HDC>(wParam), area);
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const int row = LOWORD(wParam) - ControlIdBase;
            if (row >= 0 && row < static_cast<int>(controls_.size())) Clicked(row);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // Back from another window (an error box, say): the focus returns to
        // the button that had it, so that Enter presses it again.
        FocusRightfulButton();
        return 0;
    case WM_CLOSE:  // the close box, Alt+F4 and the system menu's close
        if (modal_) {
            SetModalResult(2);
        } else if (onCloseRequest) {
            onCloseRequest();
        }
        return 0;
    case WM_DPICHANGED:  // moved to a monitor of another density
        if (const auto* suggested = reinterpret_cast<const RECT*>(lParam))
            MoveToDpi(HIWORD(wParam), *suggested);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Form::ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Control* control = ControlOf(window);
    if (!control) return DefWindowProcW(window, message, wParam, lParam);
    if (const auto painted = AnswerPaint(*control, window, message, wParam)) return *painted;
    switch (message) {
    case WM_COMMAND:  // buttons on panels report to the form
        return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_NCHITTEST:
        if (control->spec.kind == ControlKind::Image) return HTTRANSPARENT;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A label is a static control with our painting: the system answers for it
// as static text named by its text, and hides it from readers when hidden.
LRESULT CALLBACK Form::LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Control* control = ControlOf(window);
    if (!control) return DefWindowProcW(window, message, wParam, lParam);
    if (const auto painted = AnswerPaint(*control, window, message, wParam)) return *painted;
    switch (message) {
    case WM_SETTEXT: {
        // Stored as every window's text, without the static control's own
        // drawing; ours follows. The window is a Unicode one (made and
        // subclassed through the wide API), so the text comes in UTF-16.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        Guarded([&] { control->text = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L""; });
        InvalidateRect(window, nullptr, FALSE);
        return result;
    }
    case WM_NCHITTEST:
        return HTTRANSPARENT;  // clicks go to what lies beneath
    default:
        break;
    }
    return CallWindowProcW(control->systemProc, window, message, wParam, lParam);
}

LRESULT CALLBACK Form::ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Control* control = ControlOf(window);
    if (!control) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_SETCURSOR && control->spec.handCursor && LOWORD(lParam) == HTCLIENT) {
        SetCursor(SystemCursor(IDC_HAND));
        return TRUE;
    }
    if (message == WM_SETFOCUS) control->form->lastFocusedRow_ = control->row;
    return CallWindowProcW(control->systemProc, window, message, wParam, lParam);
}

}  // namespace tervalon::ui::win32

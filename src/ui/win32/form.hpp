// A form of our small Win32 window toolkit, built from a FormSpec and a table
// of ControlSpec rows. Every label and button is a real child window whose
// window text is what it shows. The tables are in 96-dpi pixels; a form lays
// itself out at the density of its window, and again when that changes.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control_table.hpp"
#include "ui/win32/application.hpp"
#include "ui/win32/failure_box.hpp"
#include "ui/win32/gdi.hpp"

namespace tervalon::ui::win32 {

class Form {
public:
    Form(const FormSpec& spec, std::span<const ControlSpec> controls, HWND owner);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND handle() const { return window_.get(); }
    HWND control(int row) const { return controls_[static_cast<std::size_t>(row)].window; }
    int ControlId(int row) const { return ControlIdBase + row; }
    int dpi() const { return dpi_; }

    void SetCaption(std::string_view caption);
    void SetText(int row, std::string_view text);
    std::string Text(int row) const;
    void SetTextColor(int row, Color color);
    Color TextColor(int row) const;
    void SetVisible(int row, bool visible);
    bool IsVisible(int row) const;
    // Moves the control to `designLeft`, in 96-dpi pixels like the tables.
    void SetLeft(int row, int designLeft);
    void SetGradient(int row, Color from, Color to);
    // The image control at `row` shows the picture of the image at `source`.
    void CopyPicture(int row, int source);
    void Focus(int row);
    int FocusedRow() const;  // -1 when no control of this form has the focus

    // Shows the form: the show handler runs first when it goes from hidden to
    // shown, then the form is centred and put on screen with the focus rule.
    void Show();
    void Hide();
    bool IsShown() const;
    // Shows the form modally until a result is set, hides it again and
    // returns the result (2 for a close request or an end of the application).
    int ShowModal();
    // Ends a modal run with `result`; ignored when the form is not modal.
    void SetModalResult(int result);

    // Event handlers; exceptions are caught where they are called.
    std::function<void()> onShow;
    std::function<void(int row)> onClick;
    std::function<void()> onCloseRequest;        // not called while modal
    std::function<bool(WPARAM virtualKey)> onKeyDown;  // with key preview only; true = handled

    // The form whose window is `window` or holds it; nullptr when none of ours.
    static Form* Owning(HWND window);
    // Keyboard handling before the focused control sees a key; true = consumed.
    bool PreTranslate(const MSG& message);

    static void RegisterControlClasses(HINSTANCE instance);

private:
    struct Control {
        ControlSpec spec;
        Rect designBounds;  // the table's bounds, as moved since
        HWND window = nullptr;
        Form* form = nullptr;
        int row = 0;
        Font font;
        Color textColor = WindowTextColor;
        GradientSpec gradient{};
        Bitmap picture;
        int pictureSource = -1;  // the image whose picture this one shows, if any
        std::wstring text;       // a label's window text, as last set, as painting wants it
        WNDPROC systemProc = nullptr;  // a button's or label's own procedure, behind ours
    };

    // form_messages.cpp: the window procedures.
    // The control whose window this is (kept in its user data); null before it is set.
    static Control* ControlOf(HWND window)
    {
        return reinterpret_cast<Control*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK LabelProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM);

    // control_painting.cpp
    static void PaintControl(Control& control, HDC dc);
    static void PaintInBuffer(Control& control, HWND window);
    static std::optional<LRESULT> AnswerPaint(Control& control, HWND window, UINT message, WPARAM wParam);
    void PaintBackground(HDC dc, const RECT& area) const;

    // form_layout.cpp: sizes, fonts and pictures at the window's density.
    static Font MakeFont(const FontSpec& design, int dpi);
    HFONT FontOf(const Control& control) const;
    void LayOut(int dpi);
    void LayOutControl(Control& control);
    Rect ScaledBounds(const Control& control) const;  // within its parent, at the form's density
    // Its scaled bounds, as wide as `text` for a label that takes its text's width.
    Rect PlacedBounds(const Control& control, std::wstring_view text) const;
    void LoadPictures();
    void LoadPicture(Control& control);
    void FitWidthToText(Control& control);
    int TextWidth(HFONT font, std::wstring_view text) const;
    SIZE ClientSize() const;
    SIZE OuterSize() const;
    void MoveToDpi(int dpi, const RECT& suggested);

    // form_keyboard.cpp: focus, keys and clicks.
    void Clicked(int row);
    void MoveFocus(bool backwards);
    void FocusRightfulButton();
    std::vector<int> TabOrder() const;  // visible buttons, in keyboard order

    int RowOf(HWND window) const;  // -1 when `window` is none of this form's controls
    void CreateControl(int row);
    void Centre();
    DWORD Style() const;
    DWORD ExStyle() const;

    FormSpec spec_;
    int dpi_ = 96;
    Font font_;
    Brush background_;
    mutable BackBuffer buffer_;  // for painting controls and measuring texts
    Window window_;
    std::vector<Control> controls_;
    int modalResult_ = 0;
    bool modal_ = false;
    int lastFocusedRow_ = -1;  // the button that last took the focus
};

}  // namespace tervalon::ui::win32

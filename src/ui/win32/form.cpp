/*
 * Builds a form window and one child window per table row, then keeps them in step with setters
 * that index the controls by row. The constructor works in order: register the class, copy the
 * rows, pick the density, create and fix the window, make the form font, create controls in row
 * order, then load pictures. A process-wide list of live forms lets Owning map any window to its
 * form.
 */
#include "ui/win32/form.hpp"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/dpi.hpp"
#include "ui/win32/pictures.hpp"
#include "ui/win32/window_class.hpp"
#include "ui/win32/window_failure.hpp"
#include "update/utf16.hpp"

namespace tervalon::ui::win32 {

namespace {
// Filled only once a form's window exists and emptied in the destructor; Owning searches it.
std::vector<Form*> liveForms;
}  // namespace

Form::Form(const FormSpec& spec, std::span<const ControlSpec> controls, HWND owner)
    : spec_(spec), background_(CreateSolidBrush(spec.background))
{
    const HINSTANCE instance = Application::Current().instance();
    const std::wstring className = ToUtf16<wchar_t>(spec.className);
    RegisterClassOnce(className.c_str(), WindowProc, instance);

    // Reserving keeps every Control at a fixed address: each one's address goes into its window's
    // user data, which a reallocation would leave pointing at freed memory.
    controls_.reserve(controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Control& control = controls_.emplace_back();
        control.spec = controls[i];
        control.designBounds = controls[i].bounds;
        control.form = this;
        // The row is both the index into controls_ and the offset of the control's id.
        control.row = static_cast<int>(i);
        control.textColor = controls[i].textColor;
        control.gradient = controls[i].gradient;
    }

    // The density is the window's own, known once it exists: the window is
    // made at its size for its owner's density, where it is centred when
    // shown, and sized again only when it came out on another. Its controls
    // are then made in their places, each window placed once.
    dpi_ = WindowDpi(owner);
    // Centred on the primary screen using its metrics at the owner's density.
    const SIZE outer = OuterSize();
    window_.reset(CreateWindowExW(ExStyle(), className.c_str(), ToUtf16<wchar_t>(spec.caption).c_str(), Style(),
                                  (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2, outer.cx, outer.cy, owner, nullptr,
                                  instance, this));
    // A throwing constructor runs no destructor, so the form is listed only after this check.
    if (!window_) throw WindowFailure("Nu pot crea fereastra");
    liveForms.push_back(this);
    // An owner at 96 dpi and a window that lands on a 144-dpi monitor: dpi_ becomes 144 and the
    // outer size is recomputed; SWP_NOMOVE keeps the centred position.
    if (const int dpi = WindowDpi(handle()); dpi != dpi_) {
        dpi_ = dpi;
        const SIZE resized = OuterSize();
        SetWindowPos(handle(), nullptr, 0, 0, resized.cx, resized.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    font_ = MakeFont(spec_.font, dpi_);
    // A parent row must come before its children, because CreateControl reads the parent's window,
    // which is still null for later rows.
    for (std::size_t i = 0; i < controls_.size(); ++i) CreateControl(static_cast<int>(i));
    LoadPictures();
}

Form::~Form()
{
    std::erase(liveForms, this);
    // Reset here, not left to member destruction: controls_ is declared after window_ and would
    // otherwise be destroyed first, while the child windows still hold pointers to their Control.
    window_.reset();  // takes the child controls with it
}

DWORD Form::Style() const
{
    // WS_CLIPCHILDREN keeps the form's background painting off its controls.
    DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
    if (spec_.frame == FrameStyle::DialogWithCloseBox) style |= WS_SYSMENU;
    return style;
}

DWORD Form::ExStyle() const
{
    DWORD exStyle = spec_.topmost ? WS_EX_TOPMOST : 0;
    if (spec_.frame == FrameStyle::DialogWithCloseBox) exStyle |= WS_EX_DLGMODALFRAME;
    return exStyle;
}

void Form::RegisterControlClasses(HINSTANCE instance)
{
    // Labels and buttons use system classes and need no registration.
    for (const wchar_t* name : {PanelClass, GradientPanelClass, ImageClass})
        RegisterClassOnce(name, ControlWindowProc, instance);
}

// The control's window in its place at the form's density, with its font.
void Form::CreateControl(int row)
{
    Control& control = controls_[static_cast<std::size_t>(row)];
    const ControlSpec& spec = control.spec;
    // Rows without a parent are placed in the form itself; others inside their parent control.
    const HWND parent = spec.parent == NoParent ? handle() : this->control(spec.parent);
    const HINSTANCE instance = Application::Current().instance();
    const wchar_t* windowClass = nullptr;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (spec.visible ? WS_VISIBLE : 0);
    switch (spec.kind) {
    case ControlKind::Label: windowClass = LabelClass; style |= SS_LEFT | SS_NOPREFIX; break;
    case ControlKind::Panel: windowClass = PanelClass; style |= WS_CLIPCHILDREN; break;
    case ControlKind::GradientPanel: windowClass = GradientPanelClass; style |= WS_CLIPCHILDREN; break;
    case ControlKind::Image: windowClass = ImageClass; break;
    case ControlKind::Button: windowClass = WC_BUTTONW; style |= WS_TABSTOP | BS_PUSHBUTTON; break;
    }
    // An image's text names its picture, which LoadPicture loads, so it is no window text.
    const std::wstring text = ToUtf16<wchar_t>(spec.kind == ControlKind::Image ? std::string_view{} : spec.text);
    // Labels keep their text, which painting draws and Text returns.
    if (spec.kind == ControlKind::Label) control.text = text;
    // An empty face leaves the font null, so FontOf gives the form's font.
    if (!spec.font.face.empty()) control.font = MakeFont(spec.font, dpi_);
    const Rect r = PlacedBounds(control, text);
    // The control id, ControlIdBase plus the row, goes in as the child's menu handle.
    control.window = CreateWindowExW(0, windowClass, text.c_str(), style, r.left, r.top, r.width, r.height, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(row))), instance,
                                     nullptr);
    if (!control.window) throw WindowFailure("Nu pot crea controlul " + std::string(spec.name));
    // Every control finds its row through its user data. Buttons and labels
    // are system controls with our procedure in front of theirs: set in the
    // window itself, so that no message has to look its subclass up.
    SetWindowLongPtrW(control.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    if (spec.kind == ControlKind::Button || spec.kind == ControlKind::Label) {
        const WNDPROC ours = spec.kind == ControlKind::Button ? ButtonProc : LabelProc;
        // The system procedure is kept so ours can pass messages on; user data is set first, so
        // our procedure always finds its Control.
        control.systemProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(control.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ours)));
    }
    SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control)), FALSE);
}

void Form::SetCaption(std::string_view caption) { SetWindowTextW(handle(), ToUtf16<wchar_t>(caption).c_str()); }

void Form::SetText(int row, std::string_view text)
{
    Control& control = controls_[static_cast<std::size_t>(row)];
    SetWindowTextW(control.window, ToUtf16<wchar_t>(text).c_str());
    if (control.spec.autoWidth) FitWidthToText(control);
    InvalidateRect(control.window, nullptr, TRUE);
}

std::string Form::Text(int row) const
{
    const Control& shown = controls_[static_cast<std::size_t>(row)];
    // A label answers from its stored text rather than its window text.
    if (shown.spec.kind == ControlKind::Label) return ToUtf8(shown.text);
    const HWND window = shown.window;
    // One more character for the terminator; then trimmed to what was copied: "OK" has length 2, a
    // buffer of 3, and GetWindowTextW returns 2.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return ToUtf8(text);
}

void Form::SetTextColor(int row, Color color)
{
    Control& control = controls_[static_cast<std::size_t>(row)];
    control.textColor = color;
    InvalidateRect(control.window, nullptr, TRUE);
}

Color Form::TextColor(int row) const { return controls_[static_cast<std::size_t>(row)].textColor; }

void Form::SetVisible(int row, bool visible)
{
    // SW_SHOWNA shows the control without activating it.
    ShowWindow(control(row), visible ? SW_SHOWNA : SW_HIDE);
}

// Reads only the control's own style bit, so a control in a hidden parent still counts as visible.
bool Form::IsVisible(int row) const { return (GetWindowLongW(control(row), GWL_STYLE) & WS_VISIBLE) != 0; }

void Form::SetLeft(int row, int designLeft)
{
    Control& control = controls_[static_cast<std::size_t>(row)];
    control.designBounds.left = designLeft;
    // The new left is in design pixels and is scaled again at the form's current density.
    LayOutControl(control);
}

void Form::SetGradient(int row, Color from, Color to)
{
    Control& control = controls_[static_cast<std::size_t>(row)];
    control.gradient.from = from;
    control.gradient.to = to;
    // RDW_ALLCHILDREN also repaints children, whose backgrounds may be drawn from this panel.
    RedrawWindow(control.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Form::CopyPicture(int row, int source)
{
    Control& target = controls_[static_cast<std::size_t>(row)];
    target.pictureSource = source;
    // Copies whatever picture the source row holds at this moment.
    LoadPicture(target);
    InvalidateRect(target.window, nullptr, TRUE);
}

int Form::RowOf(HWND window) const
{
    for (const Control& c : controls_)
        if (c.window == window) return c.row;
    return -1;
}

Form* Form::Owning(HWND window)
{
    if (!window) return nullptr;
    // GA_ROOT maps a child control to the form's top-level window.
    const HWND root = GetAncestor(window, GA_ROOT);
    for (Form* form : liveForms)
        if (form->handle() == root) return form;
    return nullptr;
}

}  // namespace tervalon::ui::win32

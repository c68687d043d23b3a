// A form's layout at its window's density: every size of the tables scaled
// from 96 dpi, fonts and pictures made for it.
#include <string>
#include <utility>

#include "ui/dpi_scale.hpp"
#include "ui/win32/dpi.hpp"
#include "ui/win32/form.hpp"
#include "ui/win32/pictures.hpp"
#include "update/utf16.hpp"

namespace tervalon::ui::win32 {

Font Form::MakeFont(const FontSpec& design, int dpi)
{
    // A negative height asks for the character height, as the designs give it.
    const FontSpec spec = ScaleToDpi(design, dpi);
    return Font(CreateFontW(-spec.height, 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, ToUtf16<wchar_t>(spec.face).c_str()));
}

HFONT Form::FontOf(const Control& control) const { return control.font ? control.font.get() : font_.get(); }

SIZE Form::ClientSize() const
{
    return {ScaleToDpi(spec_.clientWidth, dpi_), ScaleToDpi(spec_.clientHeight, dpi_)};
}

SIZE Form::OuterSize() const
{
    const SIZE client = ClientSize();
    return WindowSizeForClient(client.cx, client.cy, Style(), ExStyle(), dpi_);
}

void Form::LayOut(int dpi)
{
    dpi_ = dpi;
    // A font in use stays alive until its controls have taken their new one:
    // a control's own font until the end of its turn, the form's until the end.
    const Font previousFormFont = std::exchange(font_, MakeFont(spec_.font, dpi));
    const SIZE outer = OuterSize();
    SetWindowPos(handle(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    for (Control& control : controls_) {
        const Font previousOwnFont = std::exchange(
            control.font, control.spec.font.face.empty() ? Font{} : MakeFont(control.spec.font, dpi));
        SendMessageW(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control)), FALSE);
        LayOutControl(control);
    }
    LoadPictures();
    RedrawWindow(handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The width of `text` in `font`, measured in the form's memory DC: a window's
// own DC gives the same extent and costs the system more.
int Form::TextWidth(HFONT font, std::wstring_view text) const
{
    const HDC dc = buffer_.Dc();
    if (!dc) return 0;
    const Selection selected(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

Rect Form::ScaledBounds(const Control& control) const
{
    int parentLeft = 0, parentTop = 0;
    for (int p = control.spec.parent; p != NoParent; p = controls_[static_cast<std::size_t>(p)].spec.parent) {
        parentLeft += controls_[static_cast<std::size_t>(p)].designBounds.left;
        parentTop += controls_[static_cast<std::size_t>(p)].designBounds.top;
    }
    return ScaleToDpiWithin(control.designBounds, parentLeft, parentTop, dpi_);
}

Rect Form::PlacedBounds(const Control& control, std::wstring_view text) const
{
    Rect r = ScaledBounds(control);
    if (control.spec.autoWidth) r.width = TextWidth(FontOf(control), text);
    return r;
}

void Form::LayOutControl(Control& control)
{
    const Rect r = PlacedBounds(control, control.text);
    SetWindowPos(control.window, nullptr, r.left, r.top, r.width, r.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Pictures of their own first, then the ones that show another image's.
void Form::LoadPictures()
{
    for (Control& control : controls_)
        if (control.spec.kind == ControlKind::Image && control.pictureSource < 0) LoadPicture(control);
    for (Control& control : controls_)
        if (control.spec.kind == ControlKind::Image && control.pictureSource >= 0) LoadPicture(control);
}

void Form::LoadPicture(Control& control)
{
    if (control.pictureSource >= 0) {
        control.picture = win32::CopyPicture(controls_[static_cast<std::size_t>(control.pictureSource)].picture.get());
    } else if (!control.spec.text.empty()) {
        const Rect r = ScaledBounds(control);
        control.picture = win32::LoadPicture(Application::Current().instance(), control.spec.text, r.width, r.height);
    }
}

void Form::FitWidthToText(Control& control)
{
    SetWindowPos(control.window, nullptr, 0, 0, TextWidth(FontOf(control), control.text),
                 ScaledBounds(control).height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moved to a monitor of another density: laid out again, at the place the
// system suggests.
void Form::MoveToDpi(int dpi, const RECT& suggested)
{
    LayOut(dpi);
    SetWindowPos(handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tervalon::ui::win32

// How our controls look: panels with their bevel, gradient bands, labels
// drawn over whatever lies behind them, and pictures.
#include <string>

#include "ui/dpi_scale.hpp"
#include "ui/gradient.hpp"
#include "ui/win32/form.hpp"

namespace tervalon::ui::win32 {

namespace {

COLORREF ToColorRef(Color color)
{
    return color == WindowTextColor ? GetSysColor(COLOR_WINDOWTEXT) : static_cast<COLORREF>(color);
}

// Lets the parent paint what lies behind a control, so that labels and
// pictures have no background of their own.
void PaintParentBackground(HWND window, HDC dc)
{
    const HWND parent = GetParent(window);
    POINT origin{0, 0};
    MapWindowPoints(window, parent, &origin, 1);
    POINT previous{};
    OffsetViewportOrgEx(dc, -origin.x, -origin.y, &previous);
    SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
}

void FillSolid(HDC dc, const RECT& area, COLORREF color)
{
    const Brush brush(CreateSolidBrush(color));
    FillRect(dc, &area, brush.get());
}

// A raised edge `width` pixels wide: light at the top and left, shadow at the
// bottom and right, as the system draws its one-pixel edge.
void DrawRaisedBevel(HDC dc, RECT area, int width)
{
    for (int i = 0; i < width && area.right > area.left && area.bottom > area.top; ++i) {
        DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
        InflateRect(&area, -1, -1);
    }
}

}  // namespace

void Form::PaintBackground(HDC dc, const RECT& area) const { FillRect(dc, &area, background_.get()); }

void Form::PaintInBuffer(Control& control, HWND window)
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    RECT area{};
    GetClientRect(window, &area);
    Guarded([&] {
        if (const HDC buffer = control.form->buffer_.Dc(area.right, area.bottom)) {
            PaintControl(control, buffer);
            BitBlt(dc, 0, 0, area.right, area.bottom, buffer, 0, 0, SRCCOPY);
        } else {
            PaintControl(control, dc);  // no buffer to be had: straight onto the window
        }
    });
    EndPaint(window, &paint);
}

void Form::PaintControl(Control& control, HDC dc)
{
    RECT area{};
    GetClientRect(control.window, &area);
    switch (control.spec.kind) {
    case ControlKind::Panel:
        FillSolid(dc, area, control.spec.color);
        if (control.spec.raisedBevel) DrawRaisedBevel(dc, area, BevelWidth(control.form->dpi_));
        break;
    case ControlKind::GradientPanel:
        for (const Band& band : GradientBands(control.gradient, area.right, area.bottom)) {
            const RECT r{band.area.left, band.area.top, band.area.right(), band.area.bottom()};
            FillSolid(dc, r, band.color);
        }
        break;
    case ControlKind::Label: {
        PaintParentBackground(control.window, dc);
        const std::wstring& text = control.text;
        const HGDIOBJ old = SelectObject(dc, control.form->FontOf(control));
        SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ToColorRef(control.textColor));
        UINT format = DT_NOPREFIX | DT_TOP | (control.spec.align == TextAlign::Center ? DT_CENTER : DT_LEFT);
        format |= control.spec.wordWrap ? DT_WORDBREAK : DT_SINGLELINE;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
        SelectObject(dc, old);
        break;
    }
    case ControlKind::Image:
        PaintParentBackground(control.window, dc);
        if (control.picture) {
            const MemoryDc source(dc);
            const Selection selected(source.get(), control.picture.get());
            BITMAP info{};
            GetObjectW(control.picture.get(), sizeof info, &info);
            BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
        }
        break;
    case ControlKind::Button:
        break;
    }
}

}  // namespace tervalon::ui::win32

// The fair floor of the start-up: the status window's tree of windows, made
// straight with the system's (wide) window functions and nothing of ours. The
// same manifest and icon, the same window classes, styles, extended styles,
// identifiers and texts as the updater shows when the release is already
// current: the hidden task-bar window, the form, its five Static labels, the
// panel, the gradient panel and the OK button, each painted as the system or a
// plain WM_PAINT paints it. It shows the tree, paints it and waits to be closed;
// it reads no record and touches no file.
//
// Why raw Win32 and not our own controls layer: a floor that ran our toolkit
// would hide its cost, and the toolkit is part of what the updater makes the
// user wait for. This floor is the least any program showing this window tree
// must pay (the themed common controls, the real Static labels screen readers
// read, the task-bar window; frameless windows need no frame painting), so the
// updater over it is what our code adds:
// the controls layer's work and the update run's. The runner checks, once per
// bench, that this tree and the updater's have the same classes, styles,
// identifiers and texts, so that the floor cannot drift from the window.
//
// The tree is made from the status window's design table (data, no code of the
// controls layer), at the screen's density as the updater makes it.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/dpi_scale.hpp"
#include "ui/gradient.hpp"
#include "ui/status_texts.hpp"
#include "ui/status_window_design.hpp"
#include "update/release_profile.hpp"
#include "update/update_run.hpp"
#include "update/utf16.hpp"

using namespace tervalon;

namespace {

// The updater's window classes (its controls layer names them so).
constexpr wchar_t ApplicationClass[] = L"TervalonApplication";
constexpr wchar_t PanelClass[] = L"TervalonPanel";
constexpr wchar_t GradientPanelClass[] = L"TervalonGradientPanel";
constexpr wchar_t ImageClass[] = L"TervalonImage";

int dpi = ui::DesignDpi;
HBRUSH formBrush = nullptr;

std::wstring Wide(std::string_view utf8) { return ToUtf16<wchar_t>(utf8); }

// What the status window shows when the release is already current.
std::string ShownText(int row)
{
    using namespace ui::status;
    switch (row) {
    case Label1: return ui::TitleLine(profile::ProgramTitle, profile::NewVersion, '.');
    case Linia1: return update::texts::InstalledVersion(profile::NewVersion, '.');
    case Linia2: return std::string(update::texts::AlreadyCurrent);
    default: return std::string(Controls[static_cast<std::size_t>(row)].text);
    }
}

bool ShownVisible(int row) { return row != ui::status::Linia3 && row != ui::status::Linia4; }

HFONT MakeFont(const ui::FontSpec& design)
{
    const ui::FontSpec spec = ui::ScaleToDpi(design, dpi);
    return CreateFontW(-spec.height, 0, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       Wide(spec.face).c_str());
}

const ui::ControlSpec* ControlOf(HWND window)
{
    const int row = GetDlgCtrlID(window) - ui::ControlIdBase;
    return row >= 0 && row < ui::status::RowCount ? &ui::status::Controls[static_cast<std::size_t>(row)] : nullptr;
}

void FillSolid(HDC dc, const RECT& area, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// Panels: their colour and raised edge; gradient panels: their bands.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const ui::ControlSpec* spec = ControlOf(window);
    if (spec && message == WM_PAINT) {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        RECT area{};
        GetClientRect(window, &area);
        if (spec->kind == ui::ControlKind::GradientPanel) {
            for (const ui::Band& band : ui::GradientBands(spec->gradient, area.right, area.bottom))
                FillSolid(dc, {band.area.left, band.area.top, band.area.right(), band.area.bottom()}, band.color);
        } else {
            FillSolid(dc, area, spec->color);
            for (int i = 0; spec->raisedBevel && i < ui::BevelWidth(dpi); ++i) {
                DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
                InflateRect(&area, -1, -1);
            }
        }
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_NCPAINT) return 0;     // no frame: nothing lies outside the client area
    if (message == WM_ERASEBKGND) return 1;  // painted whole in WM_PAINT
    if (message == WM_COMMAND) return SendMessageW(GetParent(window), message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Labels have no frame either: the system's frame painting is skipped, as any
// program may, and everything else is the Static control's own.
WNDPROC staticProc = nullptr;

LRESULT CALLBACK LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCPAINT) return 0;
    return CallWindowProcW(staticProc, window, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CTLCOLORSTATIC: {  // the labels: their text colour over the form's background
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(formBrush);
    }
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool Register(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background = nullptr,
              HICON icon = nullptr, HICON smallIcon = nullptr)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon ? smallIcon : icon;
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0;
}

// Labels are as wide as their text, as the updater makes them, measured in a
// memory DC as it measures them.
int TextWidth(HDC dc, HFONT font, const std::wstring& text)
{
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    return extent.cx;
}

int ScreenDpi()
{
    const HDC screen = GetDC(nullptr);
    const int found = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return found > 0 ? found : ui::DesignDpi;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    using namespace ui::status;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    dpi = ScreenDpi();

    const auto icon = [&](int metric) {
        const int size = GetSystemMetrics(metric);
        return static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, size, size, 0));
    };
    formBrush = CreateSolidBrush(WindowColor);
    const std::wstring formClass = Wide(Form.className);
    if (!Register(instance, ApplicationClass, ApplicationProc, nullptr, icon(SM_CXICON), icon(SM_CXSMICON)) ||
        !Register(instance, PanelClass, PanelProc) || !Register(instance, GradientPanelClass, PanelProc) ||
        !Register(instance, ImageClass, DefWindowProcW) || !Register(instance, formClass.c_str(), FormProc, formBrush))
        return 1;

    const HWND application = CreateWindowExW(
        0, ApplicationClass, Wide(profile::ApplicationTitle).c_str(),
        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, GetSystemMetrics(SM_CXSCREEN) / 2,
        GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!application) return 1;

    const DWORD formStyle = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
    const DWORD formExStyle = WS_EX_TOPMOST;
    RECT outer{0, 0, ui::ScaleToDpi(Form.clientWidth, dpi), ui::ScaleToDpi(Form.clientHeight, dpi)};
    AdjustWindowRectEx(&outer, formStyle, FALSE, formExStyle);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const HWND form = CreateWindowExW(formExStyle, formClass.c_str(), Wide(Form.caption).c_str(), formStyle,
                                      (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                      (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, application,
                                      nullptr, instance, nullptr);
    if (!form) return 1;

    // Fonts, brushes and the DC live as long as the process: its end frees them.
    const HFONT formFont = MakeFont(Form.font);
    const HDC measuring = CreateCompatibleDC(nullptr);
    std::vector<HWND> windows;
    HWND button = nullptr;
    for (int row = 0; row < RowCount; ++row) {
        const ui::ControlSpec& spec = Controls[static_cast<std::size_t>(row)];
        const wchar_t* windowClass = L"Static";
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (ShownVisible(row) ? WS_VISIBLE : 0);
        switch (spec.kind) {
        case ui::ControlKind::Label: style |= SS_LEFT | SS_NOPREFIX; break;
        case ui::ControlKind::Panel: windowClass = PanelClass; style |= WS_CLIPCHILDREN; break;
        case ui::ControlKind::GradientPanel: windowClass = GradientPanelClass; style |= WS_CLIPCHILDREN; break;
        case ui::ControlKind::Image: windowClass = ImageClass; break;
        case ui::ControlKind::Button: windowClass = WC_BUTTONW; style |= WS_TABSTOP | BS_PUSHBUTTON; break;
        }
        const HFONT font = spec.font.face.empty() ? formFont : MakeFont(spec.font);
        const std::wstring text = Wide(ShownText(row));
        int parentLeft = 0, parentTop = 0;
        for (int p = spec.parent; p != ui::NoParent; p = Controls[static_cast<std::size_t>(p)].parent) {
            parentLeft += Controls[static_cast<std::size_t>(p)].bounds.left;
            parentTop += Controls[static_cast<std::size_t>(p)].bounds.top;
        }
        ui::Rect r = ui::ScaleToDpiWithin(spec.bounds, parentLeft, parentTop, dpi);
        if (spec.autoWidth) r.width = TextWidth(measuring, font, text);
        const HWND parent = spec.parent == ui::NoParent ? form : windows[static_cast<std::size_t>(spec.parent)];
        const HWND window = CreateWindowExW(0, windowClass, text.c_str(), style, r.left, r.top, r.width, r.height,
                                            parent,
                                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ui::ControlIdBase + row)),
                                            instance, nullptr);
        if (!window) return 1;
        if (spec.kind == ui::ControlKind::Label)
            staticProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LabelProc)));
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        windows.push_back(window);
        if (spec.kind == ui::ControlKind::Button) button = window;
    }

    ShowWindow(application, SW_SHOWNOACTIVATE);
    ShowWindow(form, SW_SHOW);
    UpdateWindow(form);
    if (button) SetFocus(button);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

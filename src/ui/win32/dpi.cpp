/*
 * Answers density questions through user32 functions looked up by name when the program runs;
 * where a lookup fails, it falls back to the system-wide density or to the calls that know no
 * density. Each public function keeps its lookup in a function-local static, so each name is
 * looked up once per process.
 */
#include "ui/win32/dpi.hpp"

#include "ui/dpi_scale.hpp"
#include "ui/win32/gdi.hpp"

namespace tervalon::ui::win32 {

namespace {

// The user32 function `name` as a `Function*`, or nullptr where this Windows lacks it.
template <class Function>
Function* User32Function(const char* name)
{
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const FARPROC found = user32 ? GetProcAddress(user32, name) : nullptr;
    // A missing module or name gives a null FARPROC, which stays nullptr through both casts.
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(found));
}

using GetDpiForWindowFunction = UINT WINAPI(HWND);
using AdjustWindowRectExForDpiFunction = BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFunction = int WINAPI(int, UINT);

int SystemDpi()
{
    const ScreenDc screen;
    // With no screen DC, or a zero or negative LOGPIXELSY, the design density is used.
    const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : DesignDpi;
    return dpi > 0 ? dpi : DesignDpi;
}

}  // namespace

int WindowDpi(HWND window)
{
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        // A zero answer also falls through to the system density.
        if (const UINT dpi = getDpiForWindow(window); dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

SIZE WindowSizeForClient(int width, int height, DWORD style, DWORD exStyle, int dpi)
{
    static const auto adjustForDpi = User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, width, height};
    // If the density-aware call is missing or fails, the outer size is the system-density one;
    // FALSE means the window has no menu.
    if (!adjustForDpi || !adjustForDpi(&outer, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    // The frame makes the rectangle's left and top negative: {-3,-26,303,203} for a 300x200 client
    // area gives 306x229.
    return {outer.right - outer.left, outer.bottom - outer.top};
}

int SystemMetricForDpi(int index, int dpi)
{
    static const auto metricForDpi = User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
    if (metricForDpi) return metricForDpi(index, static_cast<UINT>(dpi));
    return GetSystemMetrics(index);
}

}  // namespace tervalon::ui::win32

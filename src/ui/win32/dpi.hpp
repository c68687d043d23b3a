// Asking the system for a window's density. The per-window calls exist only on
// newer Windows, so they are looked up when the program runs; on older systems
// every window has the system's density.
#pragma once

#include <windows.h>

namespace tervalon::ui::win32 {

// Pixels per inch of the monitor the window is on (of the system where the
// system knows no other).
int WindowDpi(HWND window);

// The outer size of a window with a client area of width x height at `dpi`.
SIZE WindowSizeForClient(int width, int height, DWORD style, DWORD exStyle, int dpi);

// A system metric (SM_CXICON, say) at `dpi`.
int SystemMetricForDpi(int index, int dpi);

}  // namespace tervalon::ui::win32

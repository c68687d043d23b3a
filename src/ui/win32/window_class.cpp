#include "ui/win32/window_class.hpp"

#include "ui/win32/window_failure.hpp"

namespace tervalon::ui::win32 {

void RegisterClassOnce(const wchar_t* name, WNDPROC procedure, HINSTANCE instance, HICON icon, HICON smallIcon)
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, name, &existing)) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = SystemCursor(IDC_ARROW);
    wc.hIcon = icon;
    wc.hIconSm = smallIcon ? smallIcon : icon;
    wc.lpszClassName = name;
    if (!RegisterClassExW(&wc)) throw WindowFailure("Nu pot inregistra clasa de fereastra");
}

}  // namespace tervalon::ui::win32

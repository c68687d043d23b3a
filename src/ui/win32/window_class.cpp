#include "ui/win32/window_class.hpp"

#include "ui/win32/window_failure.hpp"

namespace tervalon::ui::win32 {

void RegisterClassOnce(const char* name, WNDPROC procedure, HINSTANCE instance, HICON icon, HICON smallIcon)
{
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(instance, name, &existing)) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = icon;
    wc.hIconSm = smallIcon ? smallIcon : icon;
    wc.lpszClassName = name;
    if (!RegisterClassExA(&wc)) throw WindowFailure("Nu pot inregistra clasa de fereastra");
}

}  // namespace tervalon::ui::win32

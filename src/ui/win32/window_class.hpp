// Our window classes: their names, and registering each once per process.
// Every class is registered through the wide API, so that its windows are
// Unicode windows: their texts hold any name Windows can hold, and other
// programs (accessibility tools, WM_GETTEXT from outside) read them whole.
#pragma once

#include <windows.h>

namespace tervalon::ui::win32 {

inline constexpr wchar_t ApplicationClass[] = L"TervalonApplication";
inline constexpr wchar_t PanelClass[] = L"TervalonPanel";
inline constexpr wchar_t GradientPanelClass[] = L"TervalonGradientPanel";
inline constexpr wchar_t ImageClass[] = L"TervalonImage";
// Labels are the system's static controls, painted our way, so that
// accessibility tools read them as static text named by their text.
inline constexpr wchar_t LabelClass[] = L"Static";

// A cursor of the system (IDC_ARROW, IDC_HAND...): those names are numbers,
// the same for the wide API.
inline HCURSOR SystemCursor(LPCSTR id) { return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(id)); }

// Registers the class unless this process already has it; throws WindowFailure on failure.
void RegisterClassOnce(const wchar_t* name, WNDPROC procedure, HINSTANCE instance, HICON icon = nullptr,
                       HICON smallIcon = nullptr);

}  // namespace tervalon::ui::win32

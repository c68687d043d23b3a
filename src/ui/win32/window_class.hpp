// Our window classes: their names, and registering each once per process.
#pragma once

#include <windows.h>

namespace tervalon::ui::win32 {

inline constexpr char ApplicationClass[] = "TervalonApplication";
inline constexpr char PanelClass[] = "TervalonPanel";
inline constexpr char GradientPanelClass[] = "TervalonGradientPanel";
inline constexpr char ImageClass[] = "TervalonImage";
// Labels are the system's static controls, painted our way, so that
// accessibility tools read them as static text named by their text.
inline constexpr char LabelClass[] = "Static";

// Registers the class unless this process already has it; throws WindowFailure on failure.
void RegisterClassOnce(const char* name, WNDPROC procedure, HINSTANCE instance, HICON icon = nullptr,
                       HICON smallIcon = nullptr);

}  // namespace tervalon::ui::win32

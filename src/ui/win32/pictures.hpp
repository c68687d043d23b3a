// Bitmap pictures at the size a window needs: the build draws each picture at
// several sizes (resource NAME for the design size, NAME_48 for 48 pixels...);
// any other size is scaled smoothly from the largest one drawn.
#pragma once

#include <windows.h>

#include <string_view>

#include "ui/win32/gdi.hpp"

namespace tervalon::ui::win32 {

// The picture `name` at width x height; an empty bitmap when the resources lack it.
Bitmap LoadPicture(HINSTANCE instance, std::string_view name, int width, int height);

// An independent copy of `source` (nullptr gives an empty bitmap).
Bitmap CopyPicture(HBITMAP source);

}  // namespace tervalon::ui::win32

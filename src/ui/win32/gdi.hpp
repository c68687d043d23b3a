// RAII owners for the GDI, icon and window handles the controls layer creates.
#pragma once

#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace tervalon::ui::win32 {

struct GdiObjectDeleter {
    void operator()(void* object) const { if (object) DeleteObject(static_cast<HGDIOBJ>(object)); }
};
template <class Handle>
using GdiObject = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;

using Font = GdiObject<HFONT>;
using Bitmap = GdiObject<HBITMAP>;
using Brush = GdiObject<HBRUSH>;

struct IconDeleter {
    void operator()(HICON icon) const { if (icon) DestroyIcon(icon); }
};
using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

struct WindowDeleter {
    void operator()(HWND window) const { if (window) DestroyWindow(window); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

// The screen's DC, released when done.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() { if (dc_) ReleaseDC(nullptr, dc_); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// A memory DC compatible with `like` (the screen when null), deleted when done.
class MemoryDc {
public:
    explicit MemoryDc(HDC like) : dc_(CreateCompatibleDC(like)) {}
    ~MemoryDc() { if (dc_) DeleteDC(dc_); }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// `object` selected into `dc` for the guard's lifetime; what was there before comes back.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(dc_, old_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A memory DC of the screen with a bitmap that grows to the largest area
// asked for: one per form, reused by every paint of its controls and for
// measuring texts, rather than a DC and a bitmap made for each.
class BackBuffer {
public:
    BackBuffer() = default;
    ~BackBuffer()
    {
        if (dc_.get() && original_) SelectObject(dc_.get(), original_);  // before the bitmap goes
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    // The DC, with a bitmap of at least `width` by `height` pixels selected
    // (none for 0 by 0); nullptr when the system has no DC to give.
    HDC Dc(int width = 0, int height = 0)
    {
        if (!dc_.get() || (width <= width_ && height <= height_)) return dc_.get();
        const int newWidth = std::max(width, width_), newHeight = std::max(height, height_);
        Bitmap bitmap(CreateCompatibleBitmap(ScreenDc().get(), newWidth, newHeight));
        if (!bitmap) return nullptr;
        const HGDIOBJ previous = SelectObject(dc_.get(), bitmap.get());
        if (!original_) original_ = previous;
        bitmap_ = std::move(bitmap);  // the old one is no longer selected
        width_ = newWidth;
        height_ = newHeight;
        return dc_.get();
    }

private:
    Bitmap bitmap_;  // declared before the DC: destroyed after it
    MemoryDc dc_{nullptr};
    HGDIOBJ original_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace tervalon::ui::win32

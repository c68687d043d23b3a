#include "ui/win32/pictures.hpp"

#include <string>

namespace tervalon::ui::win32 {

namespace {

// The largest size the build draws the pictures at.
constexpr int LargestDrawnSize = 64;

Bitmap LoadBitmapResource(HINSTANCE instance, const std::string& name)
{
    return Bitmap(static_cast<HBITMAP>(LoadImageA(instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

SIZE SizeOf(HBITMAP bitmap)
{
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

// `source` scaled to width x height with averaging, so that no edge turns jagged.
Bitmap ScaledSmoothly(HBITMAP source, int width, int height)
{
    const SIZE from = SizeOf(source);
    const HDC screen = GetDC(nullptr);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    Bitmap scaled(CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const HDC sourceDc = CreateCompatibleDC(screen);
    const HDC targetDc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (scaled && sourceDc && targetDc) {
        const HGDIOBJ oldSource = SelectObject(sourceDc, source);
        const HGDIOBJ oldTarget = SelectObject(targetDc, scaled.get());
        SetStretchBltMode(targetDc, HALFTONE);
        SetBrushOrgEx(targetDc, 0, 0, nullptr);
        StretchBlt(targetDc, 0, 0, width, height, sourceDc, 0, 0, from.cx, from.cy, SRCCOPY);
        SelectObject(targetDc, oldTarget);
        SelectObject(sourceDc, oldSource);
    }
    if (targetDc) DeleteDC(targetDc);
    if (sourceDc) DeleteDC(sourceDc);
    return scaled;
}

}  // namespace

Bitmap LoadPicture(HINSTANCE instance, std::string_view name, int width, int height)
{
    const std::string base(name);
    Bitmap picture = LoadBitmapResource(instance, base);
    if (!picture) return picture;
    const SIZE designSize = SizeOf(picture.get());
    if (designSize.cx == width && designSize.cy == height) return picture;
    if (width == height) {
        if (Bitmap drawn = LoadBitmapResource(instance, base + "_" + std::to_string(width))) return drawn;
        if (Bitmap largest = LoadBitmapResource(instance, base + "_" + std::to_string(LargestDrawnSize)))
            picture = std::move(largest);
    }
    return ScaledSmoothly(picture.get(), width, height);
}

Bitmap CopyPicture(HBITMAP source)
{
    return Bitmap(source ? static_cast<HBITMAP>(CopyImage(source, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)) : nullptr);
}

}  // namespace tervalon::ui::win32

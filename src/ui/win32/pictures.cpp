#include "ui/win32/pictures.hpp"

#include <string>

#include "update/utf16.hpp"

namespace tervalon::ui::win32 {

namespace {

// The largest size the build draws the pictures at.
constexpr int LargestDrawnSize = 64;

// A 24-bit section of width x height pixels; `bits` receives its pixels.
Bitmap NewSection(HDC dc, int width, int height, void** bits)
{
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    return Bitmap(CreateDIBSection(dc, &format, DIB_RGB_COLORS, bits, nullptr, 0));
}

// A run-length encoded picture (the larger sizes are stored so), decoded by the
// system into a 24-bit section: a section cannot hold encoded pixels itself.
Bitmap DecodeRunLength(const BITMAPINFO& stored)
{
    const BITMAPINFOHEADER& header = stored.bmiHeader;
    const DWORD colours = header.biClrUsed ? header.biClrUsed : 256;
    const auto* pixels = reinterpret_cast<const BYTE*>(&stored) + header.biSize + colours * sizeof(RGBQUAD);
    const ScreenDc screen;
    void* bits = nullptr;
    Bitmap decoded = NewSection(screen.get(), header.biWidth, header.biHeight, &bits);
    if (decoded && !SetDIBits(screen.get(), decoded.get(), 0, static_cast<UINT>(header.biHeight), pixels, &stored,
                              DIB_RGB_COLORS))
        decoded = Bitmap();
    return decoded;
}

Bitmap LoadBitmapResource(HINSTANCE instance, std::string_view utf8Name)
{
    const std::wstring name = ToUtf16<wchar_t>(utf8Name);
    // RT_BITMAP is a number, the same for the wide API.
    const HRSRC found = FindResourceW(instance, name.c_str(), reinterpret_cast<LPCWSTR>(RT_BITMAP));
    const HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
    const auto* stored = loaded ? static_cast<const BITMAPINFO*>(LockResource(loaded)) : nullptr;
    if (!stored) return Bitmap();
    if (stored->bmiHeader.biCompression == BI_RLE8) return DecodeRunLength(*stored);
    return Bitmap(static_cast<HBITMAP>(LoadImageW(instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

// The resource of the picture drawn at `size` pixels: NAME_48 for NAME.
std::string SizedName(std::string_view name, int size)
{
    char digits[12];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + size % 10);
        size /= 10;
    } while (size > 0 && at > 0);
    std::string sized(name);
    sized += '_';
    sized.append(digits + at, sizeof digits - at);
    return sized;
}

SIZE SizeOf(HBITMAP bitmap)
{
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

// `source` scaled to width x height with averaging, so that no edge turns jagged.
Bitmap ScaledSmoothly(HBITMAP source, int width, int height)
{
    const SIZE from = SizeOf(source);
    void* bits = nullptr;
    Bitmap scaled = NewSection(ScreenDc().get(), width, height, &bits);
    const MemoryDc sourceDc(nullptr);
    const MemoryDc targetDc(nullptr);
    if (scaled && sourceDc.get() && targetDc.get()) {
        const Selection fromSource(sourceDc.get(), source);
        const Selection intoTarget(targetDc.get(), scaled.get());
        SetStretchBltMode(targetDc.get(), HALFTONE);
        SetBrushOrgEx(targetDc.get(), 0, 0, nullptr);
        StretchBlt(targetDc.get(), 0, 0, width, height, sourceDc.get(), 0, 0, from.cx, from.cy, SRCCOPY);
    }
    return scaled;
}

}  // namespace

Bitmap LoadPicture(HINSTANCE instance, std::string_view name, int width, int height)
{
    Bitmap picture = LoadBitmapResource(instance, name);
    if (!picture) return picture;
    const SIZE designSize = SizeOf(picture.get());
    if (designSize.cx == width && designSize.cy == height) return picture;
    if (width == height) {
        if (Bitmap drawn = LoadBitmapResource(instance, SizedName(name, width))) return drawn;
        if (Bitmap largest = LoadBitmapResource(instance, SizedName(name, LargestDrawnSize)))
            picture = std::move(largest);
    }
    return ScaledSmoothly(picture.get(), width, height);
}

Bitmap CopyPicture(HBITMAP source)
{
    return Bitmap(source ? static_cast<HBITMAP>(CopyImage(source, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)) : nullptr);
}

}  // namespace tervalon::ui::win32

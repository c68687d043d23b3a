// Every size of the kind pictures and of the icon, loaded as the updater loads
// them, holds exactly the pixels it was drawn with, in whatever form the build
// stores it (plain, palettised, run-length encoded, PNG).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ui/win32/pictures.hpp"

using namespace tervalon::ui::win32;

namespace {

// Top-down RGB bytes of a bitmap, read through a 32-bit copy.
std::vector<unsigned char> PixelsOf(HBITMAP bitmap, int size)
{
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    format.bmiHeader.biHeight = -size;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    std::vector<unsigned char> bgra(static_cast<std::size_t>(size * size * 4));
    const HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(size), bgra.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != size) return {};
    std::vector<unsigned char> rgb;
    for (std::size_t i = 0; i < bgra.size(); i += 4) rgb.insert(rgb.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
    return rgb;
}

std::vector<unsigned char> Expected(const std::string& name)
{
    const HMODULE self = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(self, name.c_str(), RT_RCDATA);
    if (!found) return {};
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(self, found)));
    return {bytes, bytes + SizeofResource(self, found)};
}

struct PictureCase {
    const char* resource;
    const char* drawing;
};

TEST(PicturesTest, KindPicturesHoldTheirDrawnPixelsAtEverySize)
{
    const PictureCase pictures[] = {{"MSGINFORMATION", "INFORMATION"},
                                    {"MSGCONFIRMATION", "CONFIRMATION"},
                                    {"MSGWARNING", "WARNING"},
                                    {"MSGERROR", "ERROR"}};
    for (const PictureCase& picture : pictures) {
        for (const int size : {32, 40, 48, 64}) {
            SCOPED_TRACE(std::string(picture.resource) + " at " + std::to_string(size));
            const Bitmap loaded = LoadPicture(GetModuleHandleA(nullptr), picture.resource, size, size);
            ASSERT_TRUE(loaded);
            const auto expected = Expected(std::string("EXPECTED_") + picture.drawing + "_" + std::to_string(size));
            ASSERT_EQ(expected.size(), static_cast<std::size_t>(size * size * 3));
            EXPECT_TRUE(PixelsOf(loaded.get(), size) == expected);
        }
    }
}

TEST(PicturesTest, IconImagesHoldTheirDrawnPixelsAtEverySize)
{
    for (const int size : {16, 20, 24, 32, 40, 48, 64}) {
        SCOPED_TRACE(size);
        const HICON icon =
            static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, size, size, 0));
        ASSERT_TRUE(icon);
        ICONINFO parts{};
        ASSERT_TRUE(GetIconInfo(icon, &parts));
        const auto expected = Expected("EXPECTED_ICON_" + std::to_string(size));
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(size * size * 3));
        EXPECT_TRUE(PixelsOf(parts.hbmColor, size) == expected);
        DeleteObject(parts.hbmColor);
        DeleteObject(parts.hbmMask);
        DestroyIcon(icon);
    }
}

}  // namespace

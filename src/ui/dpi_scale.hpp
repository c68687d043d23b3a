// The designs give every size in pixels at 96 pixels per inch; a window at
// another density takes them scaled by dpi / 96, rounded to whole pixels.
#pragma once

#include "ui/control_table.hpp"

namespace tervalon::ui {

inline constexpr int DesignDpi = 96;

// A design length in pixels at `dpi`, rounded to the nearest pixel (halves
// away from zero); unchanged at 96.
constexpr int ScaleToDpi(int designPixels, int dpi)
{
    const long long product = static_cast<long long>(designPixels) * dpi;
    const long long half = DesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / DesignDpi : -((-product + half) / DesignDpi));
}

// A design rectangle at `dpi`. Its edges are scaled rather than its size, so
// that rectangles that touch in the design still touch: a width is within a
// pixel of width x dpi / 96.
constexpr Rect ScaleToDpi(const Rect& design, int dpi)
{
    const int left = ScaleToDpi(design.left, dpi);
    const int top = ScaleToDpi(design.top, dpi);
    return {left, top, ScaleToDpi(design.right(), dpi) - left, ScaleToDpi(design.bottom(), dpi) - top};
}

// A child's design rectangle (within its parent, whose own top-left corner lies
// at parentLeft, parentTop in the client area) at `dpi`, within the scaled
// parent. Scaled from its place in the client area, so that roundings do not
// add up through the parents: every control lies within half a pixel of its
// design place times dpi / 96.
constexpr Rect ScaleToDpiWithin(const Rect& design, int parentLeft, int parentTop, int dpi)
{
    const Rect absolute = ScaleToDpi(Rect{design.left + parentLeft, design.top + parentTop, design.width,
                                          design.height}, dpi);
    return {absolute.left - ScaleToDpi(parentLeft, dpi), absolute.top - ScaleToDpi(parentTop, dpi), absolute.width,
            absolute.height};
}

// A font at `dpi`: the character height scaled, the rest as designed.
constexpr FontSpec ScaleToDpi(const FontSpec& design, int dpi)
{
    FontSpec scaled = design;
    scaled.height = ScaleToDpi(design.height, dpi);
    return scaled;
}

// Edge width of a panel's one-pixel bevel at `dpi`: whole multiples only (two
// pixels from 192 dpi), since a bevel rounded up from 1.5 would be covered
// unevenly by a child placed inside it at 1.5 pixels.
constexpr int BevelWidth(int dpi)
{
    const int width = dpi / DesignDpi;
    return width < 1 ? 1 : width;
}

}  // namespace tervalon::ui

#include <gtest/gtest.h>

#include <cmath>

#include "ui/dpi_scale.hpp"
#include "ui/message_dialog_design.hpp"
#include "ui/message_plan.hpp"
#include "ui/status_window_design.hpp"

using namespace tervalon::ui;

namespace {

constexpr int Densities[] = {96, 120, 144, 168, 192, 288};

// Where a control lies in the scaled client area: its scaled place within its
// parent, plus the parent's place, as the windows add them up.
template <std::size_t N>
Rect ScaledInClientArea(const std::array<ControlSpec, N>& controls, int index, int dpi)
{
    const ControlSpec& spec = controls[static_cast<std::size_t>(index)];
    if (spec.parent == NoParent) return ScaleToDpi(spec.bounds, dpi);
    const Rect parentDesign = AbsoluteBounds(controls, spec.parent);
    const Rect parent = ScaledInClientArea(controls, spec.parent, dpi);
    Rect r = ScaleToDpiWithin(spec.bounds, parentDesign.left, parentDesign.top, dpi);
    r.left += parent.left;
    r.top += parent.top;
    return r;
}

// Every control of a design, nested ones too, within a pixel of its design bounds times dpi / 96.
template <std::size_t N>
void ExpectWithinAPixel(const std::array<ControlSpec, N>& controls, int dpi)
{
    const double factor = dpi / 96.0;
    for (std::size_t i = 0; i < N; ++i) {
        const Rect design = AbsoluteBounds(controls, static_cast<int>(i));
        const Rect scaled = ScaledInClientArea(controls, static_cast<int>(i), dpi);
        SCOPED_TRACE(std::string(controls[i].name) + " at " + std::to_string(dpi));
        EXPECT_LE(std::abs(scaled.left - design.left * factor), 0.5);
        EXPECT_LE(std::abs(scaled.top - design.top * factor), 0.5);
        EXPECT_LE(std::abs(scaled.width - design.width * factor), 1.0);
        EXPECT_LE(std::abs(scaled.height - design.height * factor), 1.0);
    }
}

TEST(DpiScale, At96EverythingStaysAsDesigned)
{
    for (const ControlSpec& c : status::Controls) EXPECT_EQ(ScaleToDpi(c.bounds, 96), c.bounds) << c.name;
    for (const ControlSpec& c : message::Controls) EXPECT_EQ(ScaleToDpi(c.bounds, 96), c.bounds) << c.name;
    EXPECT_EQ(ScaleToDpi(status::Form.clientWidth, 96), 377);
    EXPECT_EQ(ScaleToDpi(FontSpec{"Arial", 13, true}, 96).height, 13);
    EXPECT_EQ(BevelWidth(96), 1);
}

TEST(DpiScale, SizesRoundToTheNearestPixel)
{
    struct Case { int design, dpi, scaled; };
    const Case cases[] = {
        {377, 144, 566},  // 565.5 rounds up
        {11, 120, 14},    // 13.75
        {13, 120, 16},    // 16.25
        {141, 144, 212},  // 211.5
        {1, 120, 1}, {1, 144, 2}, {1, 192, 2},
        {0, 144, 0}, {-3, 144, -5},  // -4.5 rounds away from zero
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleToDpi(c.design, c.dpi), c.scaled) << c.design << " at " << c.dpi;
    // The bevel keeps whole multiples of its pixel.
    EXPECT_EQ(BevelWidth(120), 1);
    EXPECT_EQ(BevelWidth(144), 1);
    EXPECT_EQ(BevelWidth(192), 2);
}

TEST(DpiScale, ControlsStayWithinAPixelAndNeighboursKeepTouching)
{
    for (const int dpi : Densities) {
        ExpectWithinAPixel(status::Controls, dpi);
        ExpectWithinAPixel(message::Controls, dpi);
        // The footer band still reaches the bottom of the client area, the bar
        // of the status window too.
        EXPECT_EQ(ScaleToDpi(message::Controls[message::GradientPanel2].bounds, dpi).bottom(),
                  ScaleToDpi(message::ClientHeight, dpi));
        EXPECT_EQ(ScaleToDpi(status::Controls[status::Panel1].bounds, dpi).bottom(),
                  ScaleToDpi(status::Form.clientHeight, dpi));
        EXPECT_GE(BevelWidth(dpi), 1);
    }
}

TEST(DpiScale, DialogButtonsAreSpreadInDesignUnitsThenScaled)
{
    // Three buttons: a gap of 30 design pixels (truncated from 30.75), one step of 73
    // apart; spreading the scaled widths instead would drift by several pixels.
    const message::MessagePlan plan = message::PlanMessage(3, message::Yes | message::No | message::Cancel);
    const int designLefts[] = {30, 133, 236};
    for (const int dpi : Densities) {
        int k = 0;
        for (const message::ButtonPlan& button : plan.buttons) {
            if (!button.visible) continue;
            ASSERT_EQ(button.left, designLefts[k]);
            const Rect r = ScaleToDpi(Rect{button.left, 0, message::ButtonWidth, message::ButtonHeight}, dpi);
            EXPECT_LE(std::abs(r.left - designLefts[k] * dpi / 96.0), 0.5) << dpi;
            EXPECT_LE(std::abs(r.width - message::ButtonWidth * dpi / 96.0), 1.0) << dpi;
            ++k;
        }
        EXPECT_EQ(k, 3);
    }
}

}  // namespace

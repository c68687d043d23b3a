// The message dialog's plan for any kind and button set: the visible buttons
// are the set's low four bits, in their fixed order, spread evenly across the
// footer without overlapping; every unknown kind is an error.
#include "fuzz_input.hpp"
#include "ui/message_plan.hpp"

using namespace tervalon::ui::message;
using tervalon::fuzzing::Require;

namespace {
// Written out again from the dialog's rules: the footer shows Yes, No, Cancel
// and OK from left to right, bits 0, 1, 3 and 2 of the set.
constexpr std::uint16_t FooterOrder[4] = {0x1, 0x2, 0x8, 0x4};
constexpr std::string_view Captions[4] = {"Atentie !", "Eroare", "Informatie", "Confirmare"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tervalon::fuzzing::FuzzInput input(data, size);
    const std::uint8_t kind = input.Byte();
    const auto buttons = static_cast<std::uint16_t>(input.Byte() | input.Byte() << 8);
    const MessagePlan plan = PlanMessage(kind, buttons);

    const std::uint8_t rowKind = kind == 0 || kind == 2 || kind == 3 ? kind : 1;
    Require(&KindRowOf(kind) == &KindRowOf(rowKind), "unknown kinds are errors");
    Require(plan.kind.caption == Captions[rowKind], "the kind's own row");

    const int expectedCount = __builtin_popcount(buttons & 0x0F);
    Require(plan.visibleCount == expectedCount, "one visible button per low bit");
    Require(plan.shown == (expectedCount > 0), "shown only with a button");
    if (!plan.shown) return 0;

    const int gap = ButtonGap(plan.visibleCount);
    Require(gap > 0, "space between the buttons");
    int previousRight = 0;
    for (std::size_t i = 0; i < plan.buttons.size(); ++i) {
        const ButtonPlan& button = plan.buttons[i];
        Require(button.visible == ((buttons & FooterOrder[i]) != 0), "bit i shows button i");
        if (!button.visible) continue;
        Require(button.left - previousRight == gap, "even gaps, in the fixed order");
        previousRight = button.left + 73;
    }
    Require(previousRight + gap <= 342, "the last button stays within the footer");
    return 0;
}

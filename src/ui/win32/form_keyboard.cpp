// A form's keyboard handling: the keyboard order of its buttons, Tab, Enter,
// mnemonics, and where the focus goes.
#include <algorithm>

#include "ui/win32/form.hpp"

namespace tervalon::ui::win32 {

void Form::Focus(int row) { SetFocus(control(row)); }

int Form::FocusedRow() const { return RowOf(GetFocus()); }

std::vector<int> Form::TabOrder() const
{
    // Each button goes in after those of its place or before it, so that buttons
    // of one place keep the table's order; a stable sort of these few rows
    // would bring a good deal of code into the program for nothing.
    std::vector<int> rows;
    for (const Control& c : controls_) {
        if (c.spec.kind != ControlKind::Button || c.spec.tabOrder < 0 || !IsVisible(c.row)) continue;
        const auto after = std::upper_bound(rows.begin(), rows.end(), c.spec.tabOrder, [this](int place, int row) {
            return place < controls_[static_cast<std::size_t>(row)].spec.tabOrder;
        });
        rows.insert(after, c.row);
    }
    return rows;
}

void Form::FocusRightfulButton()
{
    const std::vector<int> order = TabOrder();
    if (std::find(order.begin(), order.end(), lastFocusedRow_) != order.end()) {
        Focus(lastFocusedRow_);
    } else if (!order.empty()) {
        Focus(order.front());
    } else if (GetFocus() != handle()) {
        SetFocus(handle());
    }
}

bool Form::PreTranslate(const MSG& message)
{
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    const WPARAM key = message.wParam;
    bool handled = false;
    if (spec_.keyPreview && onKeyDown) {
        Guarded([&] { handled = onKeyDown(key); });
        if (handled) return true;
    }
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (key == VK_RETURN) {
        // Keys are delivered to the focused window: that is the button to press.
        int focused = RowOf(message.hwnd);
        if (focused < 0) focused = FocusedRow();
        if (focused >= 0 && controls_[static_cast<std::size_t>(focused)].spec.kind == ControlKind::Button) {
            Clicked(focused);
            return true;
        }
        return false;
    }
    if (key == VK_TAB && !control) {
        MoveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    if (key >= 'A' && key <= 'Z' && !control) {
        for (int row : TabOrder()) {
            if (MnemonicOf(controls_[static_cast<std::size_t>(row)].spec.text) != static_cast<char>(key)) continue;
            Focus(row);
            Clicked(row);
            return true;
        }
    }
    return false;
}

void Form::MoveFocus(bool backwards)
{
    const std::vector<int> order = TabOrder();
    if (order.empty()) return;
    const auto at = std::find(order.begin(), order.end(), FocusedRow());
    std::size_t next = 0;
    if (at != order.end()) {
        const auto index = static_cast<std::size_t>(at - order.begin());
        next = backwards ? (index + order.size() - 1) % order.size() : (index + 1) % order.size();
    }
    Focus(order[next]);
}

void Form::Clicked(int row)
{
    const ControlSpec& spec = controls_[static_cast<std::size_t>(row)].spec;
    // A pressed button has the focus before its window closes, however it was
    // pressed, so that it keeps the focus for the next showing.
    if (spec.kind == ControlKind::Button && GetFocus() != control(row)) Focus(row);
    SetModalResult(spec.modalResult);
    if (onClick) Guarded([&] { onClick(row); });
}

}  // namespace tervalon::ui::win32

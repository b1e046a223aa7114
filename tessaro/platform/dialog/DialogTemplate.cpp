/*
 * Builds control descriptions and turns their dialog units into pixels. The builders all go
 * through MakeControl, which leaves the item list empty, so ComboBox fills it afterwards. The
 * conversions all go through MulDivRounded, so positions and sizes round alike.
 */
#include "platform/dialog/DialogTemplate.h"

#include <utility>

const ControlTemplate* DialogTemplate::Find(int id) const {
    // Texts and group boxes all carry IDC_STATIC, so it cannot single out one control. For other
    // ids the first match wins, and the pointer leads into `controls`, valid only until that
    // vector changes.
    if (id == IDC_STATIC) {
        return nullptr;
    }
    for (const ControlTemplate& control : controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

namespace {

ControlTemplate MakeControl(ControlKind kind, int id, std::string text, DialogRect place,
                            unsigned flags) {
    ControlTemplate control;
    control.kind = kind;
    control.id = id;
    control.text = std::move(text);
    control.place = place;
    control.flags = flags;
    return control;
}

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDivRounded(int a, int b, int c) {
    // Widened before multiplying, so the product of two ints cannot overflow.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // Division truncates towards zero, so half the divisor is added with the product's sign: 5 * 6
    // / 4 gives (30 + 2) / 4 = 8, and -5 gives -8. This needs a positive c.
    const long long rounded = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(rounded);
}

} // namespace

ControlTemplate StaticText(std::string text, DialogRect place, unsigned flags) {
    return MakeControl(ControlKind::Text, IDC_STATIC, std::move(text), place, flags);
}

ControlTemplate GroupBox(std::string text, DialogRect place) {
    return MakeControl(ControlKind::GroupBox, IDC_STATIC, std::move(text), place, 0);
}

ControlTemplate PushButton(int id, std::string text, DialogRect place, unsigned flags) {
    return MakeControl(ControlKind::Button, id, std::move(text), place, flags);
}

ControlTemplate CheckBox(int id, std::string text, DialogRect place) {
    return MakeControl(ControlKind::CheckBox, id, std::move(text), place, 0);
}

ControlTemplate EditBox(int id, DialogRect place, unsigned flags) {
    return MakeControl(ControlKind::Edit, id, {}, place, flags);
}

ControlTemplate ComboBox(int id, std::vector<std::string> items, DialogRect place) {
    ControlTemplate control = MakeControl(ControlKind::ComboBox, id, {}, place, 0);
    control.items = std::move(items);
    return control;
}

int AverageCharWidthFromAlphabet(int alphabetWidthPx) {
    // For example, 390 pixels give 390 / 26 = 15, then (15 + 1) / 2 = 8.
    return (alphabetWidthPx / 26 + 1) / 2;
}

int DialogUnitsToPixelsX(int du, const DialogBaseUnits& units) {
    return MulDivRounded(du, units.charWidth, 4);
}

int DialogUnitsToPixelsY(int du, const DialogBaseUnits& units) {
    return MulDivRounded(du, units.charHeight, 8);
}

PixelRect DialogRectToPixels(const DialogRect& rect, const DialogBaseUnits& units) {
    // Sizes are rounded on their own, not as edge differences. With charWidth 6, x = 1 and width =
    // 1 become 2 and 2, although two units convert to 3.
    return {DialogUnitsToPixelsX(rect.x, units), DialogUnitsToPixelsY(rect.y, units),
            DialogUnitsToPixelsX(rect.width, units), DialogUnitsToPixelsY(rect.height, units)};
}

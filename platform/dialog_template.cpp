/*
 * Looks up controls and radio groups in a dialog template and converts dialog units to pixels with
 * integer arithmetic. Both group functions depend on the order of `controls`: RadioGroupStart
 * walks forward to find a group's first ID, and RadioGroup collects the members from such an ID.
 */
#include "platform/dialog_template.h"

#include <cstdint>
#include <cstdlib>

namespace platform {

const ControlTemplate* DialogTemplate::Find(int controlId) const {
    for (const ControlTemplate& control : controls)
        if (control.id == controlId) return &control;
    return nullptr;
}

std::vector<int> DialogTemplate::RadioGroup(int firstId) const {
    std::vector<int> ids;
    std::size_t i = 0;
    while (i < controls.size() && controls[i].id != firstId) ++i;
    if (i == controls.size() || controls[i].kind != ControlKind::kAutoRadio) return ids;
    ids.push_back(controls[i].id);
    for (++i; i < controls.size(); ++i) {
        const ControlTemplate& c = controls[i];
        if (c.kind != ControlKind::kAutoRadio || (c.styles & style::kGroup) != 0) break;
        ids.push_back(c.id);
    }
    return ids;
}

std::optional<int> DialogTemplate::RadioGroupStart(int controlId) const {
    std::optional<int> start;
    for (const ControlTemplate& c : controls) {
        if (c.kind != ControlKind::kAutoRadio) {
            // Any other kind of control ends the run, so the next radio button starts a new group
            // even without kGroup.
            start.reset();
            continue;
        }
        if (!start || (c.styles & style::kGroup) != 0) start = c.id;
        if (c.id == controlId) return start;
    }
    return std::nullopt;
}

// The width divided by 26 is twice the average of one letter, so adding 1 before halving rounds to
// nearest: 338 gives 13, then 14 / 2 = 7.
int AverageCharWidth(int widthOf52Letters) { return (widthOf52Letters / 26 + 1) / 2; }

int DialogUnitsToPixels(int units, int base, int divisor) {
    if (divisor == 0) return 0;
    // Rounded half away from zero, in 64 bits so no product overflows.
    const std::int64_t product = static_cast<std::int64_t>(units) * base;
    const std::int64_t half = divisor / 2;
    const std::int64_t rounded = product >= 0 ? (product + half) / divisor
                                              : -((-product + half) / divisor);
    return static_cast<int>(rounded);
}

DialogRect MapDialogRect(const DialogRect& rect, const DialogBaseUnits& units) {
    // Corners are mapped, so neighbouring controls stay exactly as far apart as they should.
    const int left = DialogUnitsToPixels(rect.x, units.x, 4);
    const int top = DialogUnitsToPixels(rect.y, units.y, 8);
    // With a base of 6, x = 1 and width = 1 map to left 2 and right 3, a width of 1; converting
    // the width alone would give 2.
    const int right = DialogUnitsToPixels(rect.x + rect.width, units.x, 4);
    const int bottom = DialogUnitsToPixels(rect.y + rect.height, units.y, 8);
    return DialogRect{left, top, right - left, bottom - top};
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace platform

// A dialog template as data: the window's caption, size, font and styles, and every control with
// its ID, kind, text, position and size in dialog units and its styles. The dialog logic and
// both window implementations (headless and Qt) read the same table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ControlKind : std::uint8_t {
    kStatic,         // left-aligned static text
    kPushButton,
    kDefPushButton,  // the default push button (Enter presses it)
    kEdit,
    kAutoRadio,      // checks itself and unchecks the rest of its group when clicked
    kAutoCheckBox,   // toggles itself when clicked
};

// Control styles (bit flags).
namespace style {
inline constexpr std::uint32_t kVisible = 1u << 0;
inline constexpr std::uint32_t kChild = 1u << 1;
inline constexpr std::uint32_t kGroup = 1u << 2;  // first control of a group
inline constexpr std::uint32_t kTabStop = 1u << 3;
inline constexpr std::uint32_t kReadOnly = 1u << 4;
inline constexpr std::uint32_t kBorder = 1u << 5;
inline constexpr std::uint32_t kAutoHScroll = 1u << 6;
}  // namespace style

// Window styles of the dialog itself (bit flags).
namespace dialog_style {
inline constexpr std::uint32_t kPopup = 1u << 0;
inline constexpr std::uint32_t kVisible = 1u << 1;
inline constexpr std::uint32_t kCaption = 1u << 2;
inline constexpr std::uint32_t kSysMenu = 1u << 3;
inline constexpr std::uint32_t kMinimizeBox = 1u << 4;
inline constexpr std::uint32_t kMaximizeBox = 1u << 5;
inline constexpr std::uint32_t kModalFrame = 1u << 6;
inline constexpr std::uint32_t kAppWindow = 1u << 7;  // extended: its own task-bar button
}  // namespace dialog_style

// A rectangle in dialog units (x, y of the top-left corner, width, height).
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlTemplate {
    int id = -1;
    ControlKind kind = ControlKind::kStatic;
    std::string text;  // UTF-8
    DialogRect rect;
    std::uint32_t styles = style::kVisible | style::kChild;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;  // UTF-8
    DialogRect rect;
    std::string fontName;  // the font the template asks for; window implementations may differ
    int fontPoints = 0;
    std::uint32_t styles = 0;
    std::vector<ControlTemplate> controls;  // in tab order

    // The control with `controlId` (the first one for -1), or null.
    const ControlTemplate* Find(int controlId) const;
    // The IDs of the radio group that starts at `firstId`: that control and the automatic radio
    // buttons after it up to the next control that starts a group. Empty when `firstId` is not
    // a radio button.
    std::vector<int> RadioGroup(int firstId) const;
    // The first ID of the radio group that holds `controlId`, if it is a radio button.
    std::optional<int> RadioGroupStart(int controlId) const;
};

// The size of a dialog unit, given by the dialog's font: `x` is the font's average character
// width in pixels, `y` its character height. One horizontal unit is x/4 pixels, one vertical
// unit y/8 pixels, rounded to the nearest pixel as the Windows dialog manager does.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

// The average character width as the Windows dialog manager takes it from the width in pixels
// of the 52 letters "A".."Z" "a".."z" written in the font: that width / 26, rounded.
int AverageCharWidth(int widthOf52Letters);
// A length in dialog units to pixels: round(units * base / divisor) (MulDiv).
int DialogUnitsToPixels(int units, int base, int divisor);
// A rectangle in dialog units to pixels.
DialogRect MapDialogRect(const DialogRect& rect, const DialogBaseUnits& units);

// Number of characters (Unicode code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

}  // namespace platform

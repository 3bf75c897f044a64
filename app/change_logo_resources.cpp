#include "app/change_logo_resources.h"

#include <cstdio>

#include "platform/translate.h"
#include <span>
#include <string_view>
#include <utility>

// "Select the image you want to replace", 24 spaces before the full stop.
const char kTextSelectLogo[] = "选择你要替换的图像                        .";

// One text of two lines: a 640*480 16-colour BMP; a 640*480 256-colour BMP; a 640*480,
// 800*600 or 1024*768 JPEG; or a 640*480 256-colour PCX. The second line starts with ten tabs;
// the comma before 256 is the full-width comma U+FF0C.
const char kTextOemHint[] =
    "选择640*480 16色BMP文件"
    "          "
    ";"
    "   "
    "640*480 256色BMP文件"
    "       "
    ";"
    "\n"
    "\t\t\t\t\t\t\t\t\t\t"
    "640*480,800*600,1024*768 JPEG文件"
    "   "
    ";"
    "  "
    "或640*480 \xEF\xBC\x8C" "256色PCX文件"
    "       "
    "\n";

std::string SpaceFreeText(std::uint32_t freeBytes) {
    return platform::TrArgs("Free space in the ROM: %1 bytes", std::to_string(freeBytes));
}

std::string SpaceFitsText(std::uint32_t storedBytes, std::uint32_t leftBytes) {
    return platform::TrArgs("New logo fits: %1 bytes stored, %2 left", std::to_string(storedBytes),
                            std::to_string(leftBytes));
}

std::string SpaceTooLargeText(std::uint32_t excessBytes) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%Xh", excessBytes);
    return platform::TrArgs("New logo does not fit: %1 bytes too many",
                            std::to_string(excessBytes) + " (" + hex + ")");
}

std::string SpaceRefusedText(const std::string& message) {
    return platform::TrArgs("New logo refused: %1", platform::TrLines(message));
}

namespace {

// The template is built at the first call and lives until the program ends, so callers may keep
// the reference.
const platform::DialogTemplate& ChineseTemplate() {
    using platform::ControlKind;
    namespace st = platform::style;
    namespace ds = platform::dialog_style;
    constexpr std::uint32_t kChild = st::kVisible | st::kChild;
    constexpr std::uint32_t kEditStyle =
        kChild | st::kReadOnly | st::kBorder | st::kAutoHScroll | st::kTabStop;
    // Right-hand controls end at x = 348 (298 + 50 for the buttons, 7 + 341 for the edit fields),
    // which leaves the same margin of 7 in the width of 355 as on the left.
    static const platform::DialogTemplate dialog{
        IDD_CHANGELOGO_DIALOG,
        "Quilmark V3.00",
        {0, 0, 355, 154},
        "MS Sans Serif",
        8,
        ds::kPopup | ds::kVisible | ds::kCaption | ds::kSysMenu | ds::kMinimizeBox |
            ds::kMaximizeBox | ds::kModalFrame | ds::kAppWindow,
        {
            // Read a ZOQBIOS 8.xx ROM file to change it.
            {-1, ControlKind::kStatic, "读取ZOQBIOS 8.xx ROM文件修改", {7, 16, 161, 10},
             kChild | st::kGroup},
            {IDC_LOAD_ROM, ControlKind::kPushButton, "&读取 ROM", {298, 13, 50, 14},
             kChild | st::kTabStop},
            {IDC_ROM_PATH, ControlKind::kEdit, "", {7, 29, 341, 13}, kEditStyle},
            {IDC_LOGO_MODULES, ControlKind::kStatic, "Static", {7, 47, 81, 21},
             kChild | st::kGroup},
            {IDC_OEM_RADIO, ControlKind::kAutoRadio, "OEM 图像   ID = 0x0E", {106, 49, 100, 10},
             kChild | st::kGroup | st::kTabStop},
            {IDC_SMALL_RADIO, ControlKind::kAutoRadio, "Small 图像   ID = 0x1A",
             {106, 60, 103, 10}, kChild},
            {IDC_SAVE_IMAGE, ControlKind::kPushButton, "保存图像", {298, 54, 50, 14},
             kChild | st::kTabStop},
            {IDC_BROWSE, ControlKind::kPushButton, "&浏览", {298, 74, 50, 14},
             kChild | st::kTabStop},
            {IDC_HINT, ControlKind::kStatic, "", {7, 75, 289, 28}, kChild | st::kGroup},
            {IDC_PICTURE_PATH, ControlKind::kEdit, "", {7, 106, 341, 13}, kEditStyle},
            {IDC_REPLACE, ControlKind::kPushButton, "&替换图像", {7, 126, 53, 14},
             kChild | st::kTabStop},
            {IDC_STATUS, ControlKind::kStatic, "St", {65, 129, 141, 9}, kChild | st::kGroup},
            {IDC_SAVE_AS, ControlKind::kPushButton, "&另存为", {242, 127, 50, 14},
             kChild | st::kTabStop},
            {IDC_CLOSE, ControlKind::kDefPushButton, "&关闭", {298, 126, 50, 14},
             kChild | st::kTabStop},
            {IDC_NO_CONVERT, ControlKind::kAutoCheckBox, "不转换GRFX", {205, 50, 84, 10},
             kChild | st::kTabStop},
        }};
    return dialog;
}

}  // namespace

const platform::DialogTemplate& ChangeLogoTemplate() { return ChineseTemplate(); }

platform::DialogTemplate TranslatedTemplate(const platform::DialogTemplate& dialog) {
    platform::DialogTemplate shown = dialog;
    for (platform::ControlTemplate& c : shown.controls) c.text = platform::Tr(c.text);
    return shown;
}

namespace {

const platform::DialogTemplate& ChinesePane() {
    using platform::ControlKind;
    namespace st = platform::style;
    // kVisible is left out on purpose: the controls stay hidden until code shows them.
    constexpr std::uint32_t kHidden = st::kChild;  // shown while a picture is converted
    // Just the size and the controls carry information here; ID, caption, font and style are
    // blank. The controls fill the strip from y = 118 to 152 of the height of 154, which is also
    // the main dialog's height. The first radio button of the fit set and of the background set
    // carries kGroup and the others don't, which keeps the two choices independent.
    static const platform::DialogTemplate pane{
        0,
        "",
        {0, 0, 200, 154},
        "",
        0,
        0,
        {
            // Fit: letterbox (keep borders), crop, stretch.
            {IDC_FIT_LABEL, ControlKind::kStatic, "缩放：", {4, 119, 36, 10}, kHidden | st::kGroup},
            {IDC_FIT_LETTERBOX, ControlKind::kAutoRadio, "留边", {42, 118, 52, 10},
             kHidden | st::kGroup | st::kTabStop},
            {IDC_FIT_CROP, ControlKind::kAutoRadio, "裁切", {96, 118, 34, 10}, kHidden},
            {IDC_FIT_STRETCH, ControlKind::kAutoRadio, "拉伸", {132, 118, 44, 10}, kHidden},
            // Background: black, white; dithering.
            {IDC_BACK_LABEL, ControlKind::kStatic, "背景：", {4, 131, 46, 10},
             kHidden | st::kGroup},
            {IDC_BACK_BLACK, ControlKind::kAutoRadio, "黑色", {52, 130, 38, 10},
             kHidden | st::kGroup | st::kTabStop},
            {IDC_BACK_WHITE, ControlKind::kAutoRadio, "白色", {92, 130, 38, 10}, kHidden},
            {IDC_DITHER, ControlKind::kAutoCheckBox, "抖动", {132, 130, 44, 10},
             kHidden | st::kGroup | st::kTabStop},
            // Or any colour: #RRGGBB, #RGB or a name.
            {IDC_BACK_COLOR_LABEL, ControlKind::kStatic, "其他颜色：", {4, 142, 46, 10},
             kHidden | st::kGroup},
            {IDC_BACK_COLOR, ControlKind::kEdit, "", {52, 140, 78, 11},
             kHidden | st::kBorder | st::kAutoHScroll | st::kTabStop},
        }};
    return pane;
}

}  // namespace

const platform::DialogTemplate& ConvertPaneTemplate() { return ChinesePane(); }

std::string BackgroundColourError() {
    return platform::Tr("the background takes #RRGGBB, #RGB or black, white, grey, red, green, blue");
}

std::string PreviewCaption(PreviewText what, const std::string& facts) {
    const char* text = "";
    switch (what) {
        case PreviewText::kInRom: text = "In the ROM"; break;
        case PreviewText::kInNewRom: text = "In the new ROM"; break;
        case PreviewText::kNewAsStored: text = "New logo as it will be stored"; break;
        case PreviewText::kNewConverted: text = "New logo, converted"; break;
        case PreviewText::kCannotConvert: text = "The picture cannot be converted"; break;
    }
    return platform::Tr(text) + platform::Tr(": ") + facts;
}

std::string ColourCountText(std::size_t colours) {
    if (colours > 65536) return platform::Tr("more than 65536 colours");
    if (colours == 1) return platform::Tr("1 colour");
    return platform::TrArgs("%1 colours", std::to_string(colours));
}

// An unknown ID gives an empty string, not null, so the result can be used as a C string without a
// test. The text doesn't follow the dialog's language.
const char* LoadResourceString(int id) {
    // The about item of the window's menu; the other strings of the program are in the code.
    if (id == IDS_ABOUTBOX) return "&About quilmark...";
    return "";
}

/*
 * Holds the program's wording in Chinese and English and the control layouts of the main dialog
 * and its conversion pane. The Chinese layouts are the master copies: the English ones start as
 * copies of them and get new texts by control ID, so positions, styles and control order are
 * written once. A control added to a Chinese layout therefore turns up in the English one too,
 * with its Chinese text until the English table names it. Layouts are built on first use and then
 * shared by reference, while the message functions keep no state and format just the figures they
 * are given.
 */
#include "app/change_logo_resources.h"

#include <cstdio>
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

const char kTextSelectLogoEnglish[] = "Select the image you want to replace.";
// The line breaks after the second choice, as in the Chinese hint, but without its tabs and runs
// of spaces.
const char kTextOemHintEnglish[] =
    "Select a 640*480 16-colour BMP file; a 640*480 256-colour BMP file;\n"
    "a 640*480, 800*600 or 1024*768 JPEG file; or a 640*480 256-colour PCX file.";

// Chinese is the fallback for null, empty and unknown settings. The match is case-sensitive and
// needs "en" alone or followed by '_' or '-': "en_GB.UTF-8" gives English, while "EN", "eng" and
// "en.UTF-8" give Chinese.
UiLanguage LanguageFromSetting(const char* value) {
    if (value == nullptr) return UiLanguage::kChinese;
    const std::string_view v(value);
    if (v == "en" || v.starts_with("en_") || v.starts_with("en-")) return UiLanguage::kEnglish;
    return UiLanguage::kChinese;
}

// The label names the language the switch leads to, written in that language, so a user who can't
// read the current texts still finds it.
const char* LanguageSwitchLabel(UiLanguage current) {
    return current == UiLanguage::kChinese ? "English texts" : "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
}

std::string SpaceFreeText(UiLanguage language, std::uint32_t freeBytes) {
    const std::string n = std::to_string(freeBytes);
    if (language == UiLanguage::kEnglish) return "Free space in the ROM: " + n + " bytes";
    return "ROM剩余空间：" + n + " 字节";
}

// Both figures come from the caller; nothing here checks that they add up to the free space.
std::string SpaceFitsText(UiLanguage language, std::uint32_t storedBytes, std::uint32_t leftBytes) {
    const std::string stored = std::to_string(storedBytes), left = std::to_string(leftBytes);
    if (language == UiLanguage::kEnglish)
        return "New logo fits: " + stored + " bytes stored, " + left + " left";
    return "新图像放得下：占 " + stored + " 字节，还剩 " + left + " 字节";
}

// Gives the excess in decimal and in hexadecimal: 300 becomes "300 (12Ch)".
std::string SpaceTooLargeText(UiLanguage language, std::uint32_t excessBytes) {
    // A 32-bit value needs at most eight hex digits, so with the 'h' and the terminator ten of the
    // 16 characters are used.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%Xh", excessBytes);
    const std::string n = std::to_string(excessBytes) + " (" + hex + ")";
    if (language == UiLanguage::kEnglish) return "New logo does not fit: " + n + " bytes too many";
    return "新图像放不下：超出 " + n + " 字节";
}

// `message` is appended as it stands, so the caller has to pass it in the same language as the
// lead-in.
std::string SpaceRefusedText(UiLanguage language, const std::string& message) {
    if (language == UiLanguage::kEnglish) return "New logo refused: " + message;
    return "新图像不能放入：" + message;
}

namespace {

// `dialog` with the texts of the controls named in `texts` replaced.
platform::DialogTemplate WithTexts(platform::DialogTemplate dialog,
                                   std::span<const std::pair<int, const char*>> texts) {
    // A pair replaces the text of every control with its ID, and one whose ID isn't in the
    // template is passed over silently. Controls that share an ID such as -1 would all get the
    // same text; a second unnamed static would need its own ID to be translated separately.
    for (const auto& [id, text] : texts)
        for (platform::ControlTemplate& c : dialog.controls)
            if (c.id == id) c.text = text;
    return dialog;
}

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

// The same template with our English texts, each saying what the Chinese one says.
platform::DialogTemplate MakeEnglishTemplate() {
    // This has to be a copy: the Chinese template is shared and must keep its own texts.
    platform::DialogTemplate dialog = ChineseTemplate();
    // Controls missing here keep the text of the Chinese template. Those are the two path fields
    // and the hint, which are empty, and the "Static" and "St" placeholders; the caption is also
    // shared.
    const std::pair<int, const char*> texts[] = {
        {-1, "Read a ZOQBIOS 8.xx ROM file to change it"},
        {IDC_LOAD_ROM, "&Read ROM"},
        {IDC_OEM_RADIO, "OEM image   ID = 0x0E"},
        {IDC_SMALL_RADIO, "Small image   ID = 0x1A"},
        {IDC_SAVE_IMAGE, "Save image"},
        {IDC_BROWSE, "&Browse"},
        {IDC_REPLACE, "&Replace"},
        {IDC_SAVE_AS, "Save &as"},
        {IDC_CLOSE, "&Close"},
        {IDC_NO_CONVERT, "Don't make GRFX"},
    };
    return WithTexts(std::move(dialog), texts);
}

}  // namespace

// The English template is initialised before the language is tested, so the first call builds
// both, whichever is asked for. Later calls just pick one, and a change of language never alters a
// template already handed out.
const platform::DialogTemplate& ChangeLogoTemplate(UiLanguage language) {
    static const platform::DialogTemplate english = MakeEnglishTemplate();
    return language == UiLanguage::kEnglish ? english : ChineseTemplate();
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

platform::DialogTemplate MakeEnglishPane() {
    platform::DialogTemplate pane = ChinesePane();
    // The colour field isn't listed because it starts empty in both languages.
    const std::pair<int, const char*> texts[] = {
        {IDC_FIT_LABEL, "Fit:"},         {IDC_FIT_LETTERBOX, "letterbox"},
        {IDC_FIT_CROP, "crop"},          {IDC_FIT_STRETCH, "stretch"},
        {IDC_BACK_LABEL, "Background:"}, {IDC_BACK_BLACK, "black"},
        {IDC_BACK_WHITE, "white"},       {IDC_DITHER, "dither"},
        {IDC_BACK_COLOR_LABEL, "Any colour:"},
    };
    return WithTexts(std::move(pane), texts);
}

}  // namespace

// Works as ChangeLogoTemplate does: both panes are built at the first call and the references stay
// valid.
const platform::DialogTemplate& ConvertPaneTemplate(UiLanguage language) {
    static const platform::DialogTemplate english = MakeEnglishPane();
    return language == UiLanguage::kEnglish ? english : ChinesePane();
}

// The colour names are the same English words in both texts; only the sentence around them is
// translated.
const char* BackgroundColourError(UiLanguage language) {
    return language == UiLanguage::kEnglish
               ? "the background takes #RRGGBB, #RGB or black, white, grey, red, green, blue"
               : "背景颜色应为 #RRGGBB、#RGB 或 black、white、grey、red、green、blue";
}

// Joins a lead-in and `facts` with the colon of the language, full-width in Chinese: kInRom with
// "640*480" gives "In the ROM: 640*480".
std::string PreviewCaption(UiLanguage language, PreviewText what, const std::string& facts) {
    const bool english = language == UiLanguage::kEnglish;
    // Stays empty for a value no case handles, so the caption would then begin with the colon. A
    // new PreviewText needs its own case below.
    const char* text = "";
    switch (what) {
        case PreviewText::kInRom: text = english ? "In the ROM" : "ROM中的图像"; break;
        case PreviewText::kInNewRom: text = english ? "In the new ROM" : "新ROM中的图像"; break;
        case PreviewText::kNewAsStored:
            text = english ? "New logo as it will be stored" : "新图像（存入后）";
            break;
        case PreviewText::kNewConverted:
            text = english ? "New logo, converted" : "新图像（已转换）";
            break;
        case PreviewText::kCannotConvert:
            text = english ? "The picture cannot be converted" : "图片无法转换";
            break;
    }
    return std::string(text) + (english ? ": " : "：") + facts;
}

// Counts up to and including 65536 are given exactly; from 65537 on the text only says that there
// are more.
std::string ColourCountText(UiLanguage language, std::size_t colours) {
    const bool english = language == UiLanguage::kEnglish;
    if (colours > 65536) return english ? "more than 65536 colours" : "超过 65536 色";
    // Only English has a singular: 1 gives "1 colour", 0 gives "0 colours", and Chinese uses one
    // form for both.
    return std::to_string(colours) + (english ? colours == 1 ? " colour" : " colours" : " 色");
}

// An unknown ID gives an empty string, not null, so the result can be used as a C string without a
// test. The text doesn't follow the dialog's language.
const char* LoadResourceString(int id) {
    // The about item of the window's menu; the other strings of the program are in the code.
    if (id == IDS_ABOUTBOX) return "&About quilmark...";
    return "";
}

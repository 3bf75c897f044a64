// The resources of the desktop program as data: dialog template 102 (the main dialog) with its
// control IDs and texts, the texts the dialog puts into its controls, the icon and the about
// item. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog_template.h"

inline constexpr int IDD_CHANGELOGO_DIALOG = 102;
inline constexpr platform::IconId IDR_MAINFRAME = 128;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDM_ABOUTBOX = 0x10;

// Control IDs of template 102.
inline constexpr int IDC_CLOSE = platform::kIdCancel;  // 2
inline constexpr int IDC_LOAD_ROM = 3;
inline constexpr int IDC_BROWSE = 4;
inline constexpr int IDC_REPLACE = 5;
inline constexpr int IDC_SAVE_AS = 6;
inline constexpr int IDC_SAVE_IMAGE = 7;
inline constexpr int IDC_ROM_PATH = 1000;
inline constexpr int IDC_PICTURE_PATH = 1001;
inline constexpr int IDC_STATUS = 1003;
inline constexpr int IDC_HINT = 1008;
inline constexpr int IDC_OEM_RADIO = 1009;
inline constexpr int IDC_SMALL_RADIO = 1010;
inline constexpr int IDC_LOGO_MODULES = 1011;
inline constexpr int IDC_NO_CONVERT = 1014;

// Texts of static 1011 after a ROM was opened. Like every text the dialog shows, they pass
// through platform::Tr on their way to the window.
extern const char kTextSelectLogo[];
inline constexpr char kTextOnlyOemLogo[] = "You can replace only OEM logo.";
inline constexpr char kTextOnlySmallLogo[] = "You can replace only Small logo.";
inline constexpr char kTextNoLogoModules[] = "There are no logo modules in this ROM.";
// Hints of static 1008 for the chosen kind.
extern const char kTextOemHint[];
inline constexpr char kTextSmallHint[] = "Select 640*80, 16-color BMP file";
// Status line texts (static 1003).
inline constexpr char kTextNewLogoCreated[] = "New logo is created";
inline constexpr char kTextSuccess[] = "Success";
// The window title, before the program's version.
inline constexpr char kTitlePrefix[] = "QUILMARK v";

// Message texts of the dialog's commands.
inline constexpr char kMsgErrorOpeningRom[] = "Error opening ROM file";
inline constexpr char kMsgLoadRomFirst[] = "Please, load ROM file";
inline constexpr char kMsgSelectImage[] = "Please, select image file";
inline constexpr char kMsgOverwriteRom[] = "Do you want to overwrite existing ROM file?";
inline constexpr char kMsgCannotCreate[] = "Couldn't create the file!";
// Asked before a way out (Close, Escape, the window's close, another ROM) would drop a
// replaced logo that was not saved.
inline constexpr char kMsgUnsavedWork[] =
    "The ROM with the new logo has not been saved. Save it before going on?";

// The reason a ROM name that is no regular file is not opened (a pipe, a socket, a device).
inline constexpr char kMsgNotRegularFile[] = "not a regular file";

// Every text above that the dialog shows: in its controls, its status line and its boxes.
inline constexpr const char* kDialogMessages[] = {
    kTextSelectLogo,  kTextOnlyOemLogo,  kTextOnlySmallLogo, kTextNoLogoModules, kTextOemHint,
    kTextSmallHint,   kTextNewLogoCreated, kTextSuccess,     kMsgErrorOpeningRom, kMsgLoadRomFirst,
    kMsgSelectImage,  kMsgOverwriteRom,  kMsgCannotCreate,   kMsgUnsavedWork,    kMsgNotRegularFile,
};

// The space line below the preview (ours): the room the chosen logo has in the ROM and, for a
// new picture, whether it fits (its stored size and the room left), by how much it is too
// large, or what Replace would say against it.
// Every text here is in the language of the user interface (platform::Tr).
std::string SpaceFreeText(std::uint32_t freeBytes);
std::string SpaceFitsText(std::uint32_t storedBytes, std::uint32_t leftBytes);
std::string SpaceTooLargeText(std::uint32_t excessBytes);
std::string SpaceRefusedText(const std::string& message);

// The conversion controls in the preview pane (ours): how a picture the checks would refuse is
// made into one they take. Shown while a chosen picture is being converted.
inline constexpr int IDC_FIT_LABEL = 2000;
inline constexpr int IDC_FIT_LETTERBOX = 2001;
inline constexpr int IDC_FIT_CROP = 2002;
inline constexpr int IDC_FIT_STRETCH = 2003;
inline constexpr int IDC_BACK_LABEL = 2010;
inline constexpr int IDC_BACK_BLACK = 2011;
inline constexpr int IDC_BACK_WHITE = 2012;
inline constexpr int IDC_BACK_COLOR = 2013;  // any colour, as quilmark-cli convert --background takes it
inline constexpr int IDC_BACK_COLOR_LABEL = 2014;
inline constexpr int IDC_DITHER = 2021;
// Said when the background field holds no colour.
std::string BackgroundColourError();
// The pane's controls, with their texts as written (Chinese, as the dialog's own).
const platform::DialogTemplate& ConvertPaneTemplate();

// The preview's captions (ours): what the pane shows, before the picture's facts.
enum class PreviewText : std::uint8_t { kInRom, kInNewRom, kNewAsStored, kNewConverted, kCannotConvert };
// "<what>: <facts>".
std::string PreviewCaption(PreviewText what, const std::string& facts);
// "7 colours" (more than 65536 said so).
std::string ColourCountText(std::size_t colours);

// Dialog template 102, with the texts of the original resources.
const platform::DialogTemplate& ChangeLogoTemplate();
// `dialog` with every text translated (platform::Tr): what the window shows.
platform::DialogTemplate TranslatedTemplate(const platform::DialogTemplate& dialog);
// String resources by ID; empty for an ID the resources do not hold.
const char* LoadResourceString(int id);

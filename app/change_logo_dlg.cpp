#include "app/change_logo_dlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/change_logo_resources.h"
#include "app/logo_preview.h"
#include "common/version.h"
#include "logo/logo_check.h"
#include "logo/rom_info.h"
#include "platform/file_dialog.h"
#include "picture/convert.h"
#include "picture/picture_format.h"
#include "picture/resize.h"
#include "platform/headless_message_box.h"
#include "platform/message_box.h"
#include "platform/translate.h"
#include "rebuild/rebuild_space.h"
#include "romlib/rom_status_text.h"
#include "romlib/romlib.h"
#include "romlib/rom_temp_names.h"

namespace {

// File name capacities of the dialogs, in characters with the terminator.
constexpr std::size_t kRomNameCapacity = 2048;
constexpr std::size_t kPictureNameCapacity = 512;

// The box translates the text (platform::TrLines).
void Warn(const char* text) { platform::ShowMessage(text); }

// A file dialog with its filters' descriptions in the language of the user interface.
std::string ShowTranslatedFileDialog(platform::FileDialogRequest request) {
    for (platform::FileFilter& filter : request.filters)
        filter.description = platform::Tr(filter.description);
    return platform::ShowFileDialog(request);
}

// Index of the first character after the last slash, or 0 without one: 5 for "/tmp/A.ROM". A path
// ending in a slash gives its own length, an empty name.
std::size_t FileNameStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Creates `path` as a new file (failing when it exists) with write access, and closes it.
// Writes the working image to `path` through a temporary file (romlib); an existing file is
// replaced only with `replace` (else kFileExists, and it stays as it was).
RomStatus WriteWorkImage(const CCL* controller, const std::string& path, bool replace) {
    if (controller == nullptr || controller->RomBytes().empty()) return rom_status::kNoRom;
    std::span<const std::uint8_t> rom = controller->RomBytes();
    // A ROM opened from a file of two identical halves goes back the same way.
    std::vector<std::uint8_t> twice;
    if (controller->InputDoubled()) {
        twice.reserve(2 * rom.size());
        twice.insert(twice.end(), rom.begin(), rom.end());
        twice.insert(twice.end(), rom.begin(), rom.end());
        rom = twice;
    }
    return RomWriteFile(path.c_str(), rom.data(), static_cast<std::uint32_t>(rom.size()), replace);
}

}  // namespace

std::string WithExtension(const std::string& path, const std::string& extension) {
    const std::size_t nameStart = FileNameStart(path);
    // A leading dot names a hidden file; it is no extension.
    if (path.find('.', nameStart + 1) != std::string::npos && nameStart + 1 < path.size())
        return path;
    return path + extension;
}

std::string ProposedRomName(const std::string& romPath) {
    const std::size_t nameStart = FileNameStart(romPath);
    std::string stem = romPath.substr(nameStart);
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    if (stem.empty()) stem = "bios";
    return romPath.substr(0, nameStart) + stem + "_new.rom";
}

std::string SystemErrorText(int error) {
#if defined(__GLIBC__)
    // The C library's own text, never its translation: the window's language is ours to choose.
    if (const char* text = ::strerrordesc_np(error)) return text;
#endif
    return std::strerror(error);
}

std::string OpenFailureText(const std::string& path, RomStatus status) {
    std::string reason;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = SystemErrorText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        reason = SystemErrorText(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        reason = kMsgNotRegularFile;  // a pipe, socket or device: never opened to find out
    } else if (::access(path.c_str(), R_OK) != 0) {
        reason = SystemErrorText(errno);
    } else {
        char code[16];
        std::snprintf(code, sizeof code, "%Xh", static_cast<unsigned>(status));
        reason = platform::Tr(RomStatusText(status)) + platform::Tr(" (") + platform::Tr("status") +
                 " " + code + platform::Tr(")");
    }
    return platform::Tr(kMsgErrorOpeningRom) + "\n" + path + "\n" + platform::Tr(reason);
}

void CAboutDlg::DoModal(platform::DialogWindow& owner) {
    owner.ShowAbout(platform::TrArgs("About %1", platform::ApplicationName()), Text());
}

std::string CAboutDlg::Text() {
    return platform::ApplicationName() + " " + quilmark::kVersion + "\n" +
           platform::Tr(quilmark::kProgramSummary);
}

CChangeLogoDlg::CChangeLogoDlg()
    : platform::Dialog(ChangeLogoTemplate()), m_hIcon(IDR_MAINFRAME) {
}

// Removes the temporary converted file, which OnCancel leaves in place.
CChangeLogoDlg::~CChangeLogoDlg() { EndConversion(); }

void CChangeLogoDlg::ShowMembers() {
    SetControlText(IDC_ROM_PATH, m_strRomPath);
    SetControlText(IDC_PICTURE_PATH, m_strPicturePath);
    SetControlText(IDC_STATUS, m_strStatus);
    // The radio of the chosen kind checked, the other not; neither while no kind is chosen.
    if (Window() != nullptr) {
        Window()->SetButtonCheck(IDC_OEM_RADIO, m_nLogoKind == 0);
        Window()->SetButtonCheck(IDC_SMALL_RADIO, m_nLogoKind == 1);
    }
}

int CChangeLogoDlg::CheckedKind() const {
    if (IsButtonChecked(IDC_OEM_RADIO)) return 0;
    if (IsButtonChecked(IDC_SMALL_RADIO)) return 1;
    return -1;
}

bool CChangeLogoDlg::OnInitDialog() {
    const std::string title = std::string(kTitlePrefix) + quilmark::kVersion;
    // The template's texts in the language of the user interface, then the members in the
    // controls that show them.
    if (Window() != nullptr) Window()->RetextControls(TranslatedTemplate(Template()));
    platform::Dialog::OnInitDialog();
    ShowMembers();

    const std::string about = LoadResourceString(IDS_ABOUTBOX);
    if (!about.empty() && Window() != nullptr) {
        Window()->AppendSystemMenuSeparator();
        Window()->AppendSystemMenuItem(IDM_ABOUTBOX, platform::Tr(about));
    }
    SetIcon(m_hIcon, true);
    SetWindowTitle(title);

    m_bRomLoaded = 0;
    m_pController = std::make_unique<CCL>();
    m_strSaveRomPath.clear();

    EnableControl(IDC_SAVE_AS, false);
    EnableControl(IDC_BROWSE, false);
    EnableControl(IDC_REPLACE, false);
    EnableControl(IDC_SAVE_IMAGE, false);
    SetModulesText(ModulesText::kEmpty);
    ShowControl(IDC_OEM_RADIO, false);
    ShowControl(IDC_SMALL_RADIO, false);
    ShowControl(IDC_NO_CONVERT, false);
    if (Window() != nullptr) {
        Window()->AcceptFiles(true);
        Window()->AddPaneControls(ConvertPaneTemplate());
        // As quilmark-cli convert does unless told otherwise.
        CheckButton(IDC_FIT_LETTERBOX);
        CheckButton(IDC_BACK_BLACK);
        SetControlText(IDC_BACK_COLOR, "black");
        CheckButton(IDC_DITHER);
        RetextPane();
    }

    if (!m_strCmdLineRom.empty()) {
        m_strRomPath = m_strCmdLineRom;
        const bool opened = ShowOpenedRom(m_pController->OpenRom(m_strRomPath));
        if (opened) m_bRomLoaded = 1;
        UpdateAfterOpen();
        // A ROM named on the command line that cannot be opened says why, as Load ROM does.
        if (!opened) {
            Warn(OpenFailureText(m_strRomPath, m_pController->OpenStatus()).c_str());
        } else if (Window() != nullptr) {
            Window()->AddRecentFile(m_strRomPath);
        }
        if (opened) m_openedRom.assign(m_pController->RomBytes().begin(), m_pController->RomBytes().end());
    }
    UpdateDefaultButton();
    return true;
}

void CChangeLogoDlg::OnCommand(int id) {
    switch (id) {
        case IDC_LOAD_ROM: OnLoadRom(); break;
        case IDC_BROWSE: OnBrowse(); break;
        case IDC_REPLACE: OnReplace(); break;
        case IDC_SAVE_AS: OnSaveAs(); break;
        case IDC_OEM_RADIO:
        case IDC_SMALL_RADIO: OnLogoKind(); break;
        case IDC_SAVE_IMAGE: OnSaveImage(); break;
        case IDC_CLOSE: OnCancel(); break;
        case IDC_NO_CONVERT: OnNoConvert(); break;
        case IDC_BACK_BLACK:
        case IDC_BACK_WHITE:
            // The radios name their colour in the field; a colour typed there checks the one
            // it names, or neither.
            SetControlText(IDC_BACK_COLOR, id == IDC_BACK_BLACK ? "black" : "white");
            if (m_bConverting) ConvertChosenPicture();
            break;
        case IDC_BACK_COLOR: {
            const auto colour = picture::ParseColor(ControlText(IDC_BACK_COLOR));
            const bool black = colour && *colour == picture::Rgb{0, 0, 0};
            const bool white = colour && *colour == picture::Rgb{255, 255, 255};
            if (Window() != nullptr) {
                Window()->SetButtonCheck(IDC_BACK_BLACK, black);
                Window()->SetButtonCheck(IDC_BACK_WHITE, white);
            }
            if (m_bConverting) ConvertChosenPicture();
            break;
        }
        case IDC_FIT_LETTERBOX:
        case IDC_FIT_CROP:
        case IDC_FIT_STRETCH:
        case IDC_DITHER:
            if (m_bConverting) ConvertChosenPicture();
            break;
        default: break;
    }
    UpdateDefaultButton();
}

void CChangeLogoDlg::UpdateDefaultButton() {
    if (Window() == nullptr) return;
    int id = IDC_LOAD_ROM;
    if (m_bUnsaved && m_bCanSaveAs)
        id = IDC_SAVE_AS;
    else if (m_bKindChosen && !m_strPicturePath.empty() && !m_bSaved)
        id = IDC_REPLACE;
    else if (m_bKindChosen && !m_bSaved)
        id = IDC_BROWSE;
    Window()->SetDefaultButton(id);
}

void CChangeLogoDlg::OnOK() {
    // Return with no enabled default button does nothing; it never ends the dialog.
}

bool CChangeLogoDlg::MayDropWork() {
    if (!m_bUnsaved) return true;
    switch (platform::ShowMessage(kMsgUnsavedWork, platform::MessageButtons::kSaveDiscardCancel,
                                  platform::MessageIcon::kQuestion)) {
        case platform::MessageResult::kSave:
            OnSaveAs();
            return !m_bUnsaved;
        case platform::MessageResult::kDiscard:
            return true;
        default:
            return false;
    }
}

bool CChangeLogoDlg::PreTranslateMessage(const platform::WindowMessage&) {
    // Escape goes on to OnCancel, which asks before unsaved work is dropped.
    return false;
}

void CChangeLogoDlg::OnSysCommand(int commandId) {
    if ((commandId & 0xFFF0) == IDM_ABOUTBOX && Window() != nullptr) {
        CAboutDlg about;
        about.DoModal(*Window());
    }
    // Every other system command is the window's own (move, minimise, close).
}

void CChangeLogoDlg::OnPaint(platform::PaintContext& paint) {
    if (Window() == nullptr || !Window()->IsIconic()) return;  // default painting
    paint.EraseIconBackground();
    // Centres the icon, with an odd remainder rounded up: a client width of 48 and an icon of 32
    // give (48 - 32 + 1) / 2 = 8, a width of 49 gives 9.
    const int x = (paint.ClientWidth() - paint.IconWidth() + 1) / 2;
    const int y = (paint.ClientHeight() - paint.IconHeight() + 1) / 2;
    paint.DrawIcon(x, y, m_hIcon);
}

platform::IconId CChangeLogoDlg::OnQueryDragIcon() const { return m_hIcon; }

void CChangeLogoDlg::OnCancel() {
    if (!MayDropWork()) return;
    m_pController.reset();
    platform::Dialog::OnCancel();
}

void CChangeLogoDlg::SetModulesText(ModulesText text) {
    m_nModulesText = text;
    const char* value = "";
    switch (text) {
        case ModulesText::kEmpty: break;
        case ModulesText::kSelect: value = kTextSelectLogo; break;
        case ModulesText::kOnlyOem: value = kTextOnlyOemLogo; break;
        case ModulesText::kOnlySmall: value = kTextOnlySmallLogo; break;
        case ModulesText::kNoLogos: value = kTextNoLogoModules; break;
    }
    SetControlText(IDC_LOGO_MODULES, platform::Tr(value));
}

void CChangeLogoDlg::SetHint(int kind) {
    m_nHintKind = kind;
    const char* value = "";
    if (kind == 0) value = kTextOemHint;
    if (kind == 1) value = kTextSmallHint;
    SetControlText(IDC_HINT, platform::Tr(value));
}

void CChangeLogoDlg::SetStatus(const char* text) {
    m_strStatusSource = text;
    m_strStatus = platform::Tr(text);
}

void CChangeLogoDlg::OnLanguageChanged() {
    if (Window() == nullptr) return;
    // Every text again in the language now current; the states stay as they are.
    Window()->RetextControls(TranslatedTemplate(Template()));
    const std::string about = LoadResourceString(IDS_ABOUTBOX);
    if (!about.empty()) Window()->SetSystemMenuItemText(IDM_ABOUTBOX, platform::Tr(about));
    m_strStatus = platform::Tr(m_strStatusSource);
    SetControlText(IDC_STATUS, m_strStatus);
    SetModulesText(m_nModulesText);
    SetHint(m_nHintKind);
    RetextPane();
    // The preview's texts are made again in the new language.
    if (!m_bKindChosen) return;
    PreviewOpenedLogo();
    if (!m_bPreviewIsPicture)
        PreviewCurrentLogo(m_nPreviewWhere);
    else if (!m_strConvertedPath.empty())
        PreviewConvertedPicture();
    else if (!DecideConversion())
        PreviewChosenPicture();
}

void CChangeLogoDlg::RetextPane() {
    for (const platform::ControlTemplate& c : ConvertPaneTemplate().controls)
        if (c.id != -1 && c.kind != platform::ControlKind::kEdit)
            SetControlText(c.id, platform::Tr(c.text));
}

void CChangeLogoDlg::UpdateAfterOpen() {
    m_strSaveRomPath.clear();
    m_nLogoKind = -1;
    m_bKindChosen = false;
    SetHint(-1);
    ClearPreview();
    EnableControl(IDC_SAVE_AS, false);
    EnableControl(IDC_BROWSE, false);
    EnableControl(IDC_REPLACE, false);
    EnableControl(IDC_SAVE_IMAGE, false);
    m_bCanSaveAs = false;
    m_bUnsaved = false;
    m_bSaved = false;

    const bool oem = m_pController->HasOemLogo();
    const bool small = m_pController->HasSmallLogo();
    if (oem && small) {
        SetModulesText(ModulesText::kSelect);
        ShowControl(IDC_OEM_RADIO, true);
        ShowControl(IDC_SMALL_RADIO, true);
        ShowMembers();
    } else if (oem || small) {
        SetModulesText(oem ? ModulesText::kOnlyOem : ModulesText::kOnlySmall);
        ShowControl(IDC_OEM_RADIO, false);
        ShowControl(IDC_SMALL_RADIO, false);
        platform::ShowOutcome(m_pController->SelectLogo(oem ? LOGO_TYPE_OEM : LOGO_TYPE_SMALL));
        m_nLogoKind = oem ? 0 : 1;
        PrepareForPicture();
    } else {
        SetModulesText(ModulesText::kNoLogos);
        ShowControl(IDC_OEM_RADIO, false);
        ShowControl(IDC_SMALL_RADIO, false);
        ShowMembers();
    }
}

void CChangeLogoDlg::PrepareForPicture() {
    EndConversion();
    m_bRomLoaded = 1;
    m_strPicturePath.clear();
    SetStatus("");
    EnableControl(IDC_SAVE_AS, false);
    EnableControl(IDC_REPLACE, false);
    m_bCanSaveAs = false;
    m_bSaved = false;
    if (m_nLogoKind == 1) {
        SetHint(1);
        ShowControl(IDC_NO_CONVERT, false);
    } else if (m_nLogoKind == 0) {
        SetHint(0);
        ShowControl(IDC_NO_CONVERT, true);
    }
    m_bKindChosen = true;
    EnableControl(IDC_SAVE_IMAGE, true);
    EnableControl(IDC_BROWSE, true);
    ShowMembers();
    PreviewOpenedLogo();
    PreviewCurrentLogo(PreviewText::kInRom);
}

void CChangeLogoDlg::SelectOemLogo() {
    CheckButton(IDC_OEM_RADIO);
    m_nLogoKind = CheckedKind();
    platform::ShowOutcome(m_pController->SelectLogo(LOGO_TYPE_OEM));
}

void CChangeLogoDlg::OnLoadRom() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::kOpen;
    request.filters = {{"BIOS ROM Files (*.rom)", "*.rom"}, {"ALL Files(*.*)", "*.*"}};
    request.nameCapacity = kRomNameCapacity;
    request.purpose = "rom";
    if (!MayDropWork()) return;
    // Cancelled: everything stays as it was, the ROM loaded included.
    const std::string chosen = ShowTranslatedFileDialog(request);
    if (chosen.empty()) return;
    LoadChosenRom(chosen);
}

void CChangeLogoDlg::OnRecentFile(const std::string& path) {
    if (!MayDropWork()) return;
    LoadChosenRom(path);
    UpdateDefaultButton();
}

bool CChangeLogoDlg::ShowOpenedRom(const qm::Outcome& opened) {
    platform::ShowOutcome(opened);
    if (!opened.Ok()) return false;
    // A damaged ROM is loaded all the same; the box names what fails, and Replace asks first.
    if (m_pController->Damage().Damaged())
        Warn((kMsgRomDamagedAsk + m_pController->Damage().Names(*m_pController->WorkImage()) +
              ".").c_str());
    return true;
}

ReplaceRequest CChangeLogoDlg::Request() const {
    ReplaceRequest request;
    request.logoType = ChosenType();
    request.convert = m_bNoConvert != 1;
    return request;
}

void CChangeLogoDlg::LoadChosenRom(const std::string& path) {
    // A ROM that cannot be opened leaves the loaded one, and any work on it, as it was: the new
    // ROM is opened by a controller of its own, which takes over only once the file has parsed.
    auto controller = std::make_unique<CCL>();
    const qm::Outcome opened = controller->OpenRom(path);
    if (controller->OpenStatus() != rom_status::kOk) {
        Warn(OpenFailureText(path, controller->OpenStatus()).c_str());
        m_strRomPath = ControlText(IDC_ROM_PATH);
        return;
    }
    m_strRomPath = path;
    m_pController = std::move(controller);
    if (!ShowOpenedRom(opened)) {
        Warn(OpenFailureText(m_strRomPath, m_pController->OpenStatus()).c_str());
        m_openedRom.clear();
    } else if (Window() != nullptr) {
        m_openedRom.assign(m_pController->RomBytes().begin(), m_pController->RomBytes().end());
        Window()->AddRecentFile(m_strRomPath);
    }
    m_bRomLoaded = 1;
    UpdateAfterOpen();
    if (m_pController->HasOemLogo() && m_pController->HasSmallLogo()) {
        SelectOemLogo();
        PrepareForPicture();
    }
}

void CChangeLogoDlg::OnLogoKind() {
    if (m_bRomLoaded == 0) return;
    m_nLogoKind = CheckedKind();
    platform::ShowOutcome(m_pController->SelectLogo(m_nLogoKind == 0 ? LOGO_TYPE_OEM : LOGO_TYPE_SMALL));
    PrepareForPicture();
}

void CChangeLogoDlg::OnBrowse() {
    PrepareForPicture();
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::kOpen;
    // Ours first: any picture the conversion reads, so a folder of photos does not look empty.
    request.filters = {{"All pictures(*.png;*.jpg;*.jpeg;*.bmp;*.pcx;*.gif;*.webp;*.tif;*.tiff)",
                        "*.png;*.jpg;*.jpeg;*.bmp;*.pcx;*.gif;*.webp;*.tif;*.tiff"},
                       {"BMP Files(*.bmp)", "*.bmp"},
                       {"PCX Files(*.pcx)", "*.pcx"},
                       {"JPG Files(*.jpg)", "*.jpg"},
                       {"ALL Files(*.*)", "*.*"}};
    request.nameCapacity = kPictureNameCapacity;
    request.purpose = "picture";
    m_strPicturePath = ShowTranslatedFileDialog(request);
    TakeChosenPicture();
}

void CChangeLogoDlg::TakeChosenPicture() {
    if (!m_strPicturePath.empty()) EnableControl(IDC_REPLACE, true);
    ShowMembers();
    if (!DecideConversion()) PreviewChosenPicture();
}

namespace {

// True when Replace would take the picture at `path` as it is: its name ends in bmp, jpg or
// pcx, a BMP has 4 or 8 bits a pixel, and the checks pass without a box. The checks run with
// a box that shows nothing.
bool PassesAsItIs(const std::string& path, const ReplaceRequest& request) {
    std::string ending = path.size() > 3 ? path.substr(path.size() - 3) : path;
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::uint8_t> bytes;
    // One that cannot be read (or is larger than any logo) goes to the controller as it is,
    // which says what is wrong with it.
    if (!ReadPictureFile(path, bytes)) return true;
    LogoFormat format;
    if (ending == "jpg") {
        format = LOGO_JPEG;
    } else if (ending == "pcx") {
        format = LOGO_PCX;
    } else if (ending == "bmp") {
        if (bytes.size() < 30 || bytes[0] != 'B' || bytes[1] != 'M') return false;
        if (bytes[28] == 8 && bytes[29] == 0)
            format = LOGO_BMP;
        else if (bytes[28] == 4 && bytes[29] == 0)
            format = request.convert ? LOGO_GRFX : LOGO_BMP16;
        else
            return false;
    } else {
        return false;
    }
    CLogo probe;
    const qm::Outcome checked = probe.CheckPictureFile(std::move(bytes), format, request.logoType);
    return checked.Ok() && checked.messages.empty();
}

}  // namespace

void CChangeLogoDlg::RemoveConvertedFile() {
    if (!m_strConvertedPath.empty()) {
        RomWithoutInterruption([&] {
            std::error_code ec;
            std::filesystem::remove(m_strConvertedPath, ec);
            RomKeepOnSignal(m_strConvertedPath);
        });
        m_strConvertedPath.clear();
    }
}

// Clears m_bConverting so that pane commands stop converting, and hides the pane. The template is
// used here for its control ids, so its language does not matter.
void CChangeLogoDlg::EndConversion() {
    RemoveConvertedFile();
    m_bConverting = false;
    for (const platform::ControlTemplate& c : ConvertPaneTemplate().controls)
        if (c.id != -1) ShowControl(c.id, false);
}

bool CChangeLogoDlg::DecideConversion() {
    EndConversion();
    if (m_strPicturePath.empty() || PassesAsItIs(m_strPicturePath, Request())) return false;
    m_bConverting = true;
    ConvertChosenPicture();
    return true;
}

bool CChangeLogoDlg::ConvertChosenPicture() {
    std::vector<std::uint8_t> bytes;
    ReadPictureFile(m_strPicturePath, bytes);
    picture::ConvertOptions options;
    options.kind = m_nLogoKind == 1 ? picture::LogoKind::kSmall : picture::LogoKind::kOem;
    options.as = picture::Target::kGrfx;
    options.fit = IsButtonChecked(IDC_FIT_CROP)      ? picture::Fit::kCrop
                  : IsButtonChecked(IDC_FIT_STRETCH) ? picture::Fit::kStretch
                                                     : picture::Fit::kLetterbox;
    // The background field takes what quilmark-cli convert --background takes.
    const auto background = picture::ParseColor(ControlText(IDC_BACK_COLOR));
    if (background) options.background = *background;
    options.dither = IsButtonChecked(IDC_DITHER);
    picture::ConvertedPicture converted;
    std::string error;
    platform::PreviewPicture preview;
    if (!background) {
        // The controls stay, so that the colour can be put right; Replace meanwhile would take
        // the picture as it is.
        RemoveConvertedFile();
        for (const platform::ControlTemplate& c : ConvertPaneTemplate().controls)
            if (c.id != -1) ShowControl(c.id, true);
        m_bPreviewIsPicture = true;
        preview.caption = PreviewCaption(PreviewText::kCannotConvert,
                                         BackgroundColourError());
        ShowPreview(preview);
        return false;
    }
    if (bytes.empty() || !picture::ConvertPictureFile(bytes, options, converted, error)) {
        // Replace then takes the picture as it is, and the checks say what is wrong with it.
        EndConversion();
        m_bPreviewIsPicture = true;
        if (Window() != nullptr) {
            // The picture layer's reason, in the window's language as far as the translator
            // knows it (a decoder library's own words stay as they are).
            preview.caption = PreviewCaption(PreviewText::kCannotConvert, platform::TrLines(error));
            ShowPreview(preview);
        }
        return false;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        EndConversion();
        return false;
    }
    const std::string path =
        (folder / ("quilmark-" + std::to_string(::getpid()) + "-converted" + converted.extension))
            .string();
    // The picture is handed to the replace by name; an interrupting signal takes it away.
    RomRemoveOnSignal(path);
    if (RomWriteFile(path.c_str(), converted.bytes.data(),
                     static_cast<std::uint32_t>(converted.bytes.size())) != rom_status::kOk) {
        RomKeepOnSignal(path);
        EndConversion();
        return false;
    }
    m_strConvertedPath = path;
    for (const platform::ControlTemplate& c : ConvertPaneTemplate().controls)
        if (c.id != -1) ShowControl(c.id, true);
    PreviewConvertedPicture();
    return true;
}

void CChangeLogoDlg::PreviewConvertedPicture() {
    m_bPreviewIsPicture = true;
    if (Window() == nullptr) return;
    // The converted file as Replace will store it: the same pixels the logo read back from
    // the rebuilt ROM (and Save image) will have.
    platform::PreviewPicture preview;
    if (PreviewOfPicture(m_strConvertedPath, ChosenType(), m_nLogoKind == 1 || m_bNoConvert == 0,
                         preview))
        preview.caption = PreviewCaption(PreviewText::kNewConverted, preview.caption);
    ShowPreview(preview);
}

std::uint8_t CChangeLogoDlg::ChosenType() const {
    return m_nLogoKind == 1 ? LOGO_TYPE_SMALL : LOGO_TYPE_OEM;
}

void CChangeLogoDlg::ClearPreview() {
    m_bPreviewIsPicture = false;
    if (Window() == nullptr) return;
    Window()->SetPreview(platform::PreviewPicture{});
    Window()->SetRomPreview(platform::PreviewPicture{});
}

void CChangeLogoDlg::PreviewOpenedLogo() {
    if (Window() == nullptr) return;
    platform::PreviewPicture preview;
    std::vector<std::uint8_t> body(kLogoMaxBodySize);
    const std::uint32_t size =
        m_openedRom.empty() ? 0 : RomReadModule(m_openedRom, body, 0, ChosenType(), 0);
    if (size != 0 &&
        PreviewOfLogo(qm::ByteSpan(body.data(), size), ChosenType(), preview))
        preview.caption = PreviewCaption(PreviewText::kInRom, preview.caption);
    else
        preview = platform::PreviewPicture{};
    Window()->SetRomPreview(preview);
}

// Not a cheap call: SpaceLine may run a whole trial rebuild. Callers set m_bPreviewIsPicture
// first, because SpaceLine decides by it whether a picture is to be tried.
void CChangeLogoDlg::ShowPreview(platform::PreviewPicture preview) {
    if (Window() == nullptr) return;
    preview.note = SpaceLine();
    Window()->SetPreview(preview);
}

std::string CChangeLogoDlg::SpaceLine() {
    if (!m_bKindChosen || m_pController == nullptr || m_pController->WorkImage() == nullptr)
        return {};
    // The figures take trial rebuilds: they are found again only when the ROM, the logo kind
    // or the picture (its name, its bytes, the GRFX box) is another than last time.
    const std::uint8_t type = ChosenType();
    const std::span<const std::uint8_t> rom = m_pController->RomBytes();
    if (!std::equal(m_space.rom.begin(), m_space.rom.end(), rom.begin(), rom.end()) ||
        m_space.type != type) {
        m_space = SpaceFigures{};
        m_space.rom.assign(rom.begin(), rom.end());
        m_space.type = type;
        m_space.free = RebuildFreeBytes(*m_pController->WorkImage(), type);
    }
    std::string line;
    if (m_space.free) line = SpaceFreeText(*m_space.free);
    if (!m_bPreviewIsPicture || m_strPicturePath.empty()) return line;
    const std::string& path = m_strConvertedPath.empty() ? m_strPicturePath : m_strConvertedPath;
    std::vector<std::uint8_t> bytes;
    ReadPictureFile(path, bytes);
    if (!m_space.trial || m_space.picturePath != path || m_space.picture != bytes ||
        m_space.noConvert != m_bNoConvert) {
        // The figures of a damaged ROM are those of a replace that goes on (nothing is kept).
        ReplaceRequest request = Request();
        request.damage = DamageTreatment::kForce;
        m_space.trial = m_pController->TryReplace(request, path);
        m_space.picturePath = path;
        m_space.picture = std::move(bytes);
        m_space.noConvert = m_bNoConvert;
    }
    const ReplaceTrial& trial = *m_space.trial;
    std::string fit;
    if (trial.fits && trial.freeBytes)
        fit = SpaceFitsText(trial.storedSize, *trial.freeBytes);
    else if (trial.overflowBytes != 0)
        fit = SpaceTooLargeText(trial.overflowBytes);
    else if (!trial.refusal.empty())
        fit = SpaceRefusedText(trial.refusal);
    if (line.empty() || fit.empty()) return line + fit;
    return line + "\n" + fit;
}

void CChangeLogoDlg::PreviewCurrentLogo(PreviewText where) {
    if (Window() == nullptr) return;
    m_bPreviewIsPicture = false;
    m_nPreviewWhere = where;
    platform::PreviewPicture preview;
    // Read from the working copy of the ROM (the bytes as opened, or as last rebuilt) so the
    // preview never depends on what the controller has loaded.
    std::vector<std::uint8_t> body(kLogoMaxBodySize);
    const std::uint32_t size = RomReadModule(m_pController->RomBytes(), body, 0, ChosenType(), 0);
    if (size != 0 &&
        PreviewOfLogo(qm::ByteSpan(body.data(), size), ChosenType(), preview)) {
        preview.caption = PreviewCaption(where, preview.caption);
    } else {
        preview = platform::PreviewPicture{};
    }
    ShowPreview(preview);
}

void CChangeLogoDlg::PreviewChosenPicture() {
    if (Window() == nullptr || m_strPicturePath.empty()) return;
    m_bPreviewIsPicture = true;
    platform::PreviewPicture preview;
    // A 16-colour BMP becomes GRFX unless the box says no; for the small logo it always does.
    const bool toGrfx = m_nLogoKind == 1 || m_bNoConvert == 0;
    if (PreviewOfPicture(m_strPicturePath, ChosenType(), toGrfx, preview))
        preview.caption = PreviewCaption(PreviewText::kNewAsStored, preview.caption);
    else
        preview = platform::PreviewPicture{};
    ShowPreview(preview);
}

void CChangeLogoDlg::OnDropFiles(const std::vector<std::string>& paths) {
    if (paths.empty() || paths.front().empty()) return;
    const std::string& path = paths.front();
    // A picture is told by its first bytes; anything else is taken for a ROM (and a pipe or
    // device, not read here, is refused as one).
    std::uint8_t head[64] = {};
    const std::size_t got = RomReadFileHead(path.c_str(), head);
    const picture::Format format = picture::SniffFormat(qm::ByteSpan(head, got));
    if (format == picture::Format::kUnknown) {
        if (MayDropWork()) LoadChosenRom(path);
    } else if (m_bKindChosen) {
        // A picture counts only once a logo kind is chosen, as Browse is usable only then.
        PrepareForPicture();
        m_strPicturePath = path;
        TakeChosenPicture();
    }
    UpdateDefaultButton();
}

void CChangeLogoDlg::OnReplace() {
    if (m_strRomPath.empty()) {
        Warn(kMsgLoadRomFirst);
        return;
    }
    if (m_strPicturePath.empty()) {
        Warn(kMsgSelectImage);
        return;
    }
    if (m_bRomLoaded == 1) {
        const std::string& path = m_strConvertedPath.empty() ? m_strPicturePath : m_strConvertedPath;
        ReplaceRequest request = Request();
        if (m_pController->Damage().Damaged()) {
            // Going on keeps the damage in the new ROM; the default answer is Cancel.
            const std::string ask = kMsgRomDamagedAsk +
                                    m_pController->Damage().Names(*m_pController->WorkImage()) +
                                    kMsgRomDamagedAskTail;
            if (platform::ShowMessage(ask, platform::MessageButtons::kOkCancel,
                                      platform::MessageIcon::kWarning, true) !=
                platform::MessageResult::kOk)
                return;
            request.damage = DamageTreatment::kForce;
        }
        if (CclReplaceAndKeep(*m_pController, request, path)) {
            SetStatus(kTextNewLogoCreated);
            EnableControl(IDC_SAVE_AS, true);
            m_bCanSaveAs = true;
            m_bUnsaved = true;
            m_bSaved = false;
            ShowMembers();
            PreviewCurrentLogo(PreviewText::kInNewRom);
        }
        return;
    }
    SetStatus("");
    ShowMembers();
}

void CChangeLogoDlg::OnSaveAs() {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::kSave;
    request.filters = platform::ParseFilterString("BIOS ROM Files (*.rom)|*.rom||");
    request.nameCapacity = kRomNameCapacity;
    request.purpose = "save-rom";
    // NAME_new.rom beside the ROM that was opened; after a first Save As, that name again.
    request.initialPath =
        m_strSaveRomPath.empty() ? ProposedRomName(m_pController->RomFile()) : m_strSaveRomPath;
    m_strSaveRomPath = ShowTranslatedFileDialog(request);
    if (m_strSaveRomPath.empty()) return;
    m_strSaveRomPath = WithExtension(m_strSaveRomPath, ".rom");
    if (WriteRom(m_strSaveRomPath)) {
        SetStatus(kTextSuccess);
        m_bUnsaved = false;
        m_bSaved = true;
        ShowMembers();
    }
}

bool CChangeLogoDlg::WriteRom(const std::string& path) {
    // A new name gets the ROM whole or not at all, with no empty file made first: the
    // finished file takes the name only while no file has it (the kernel checks), so one that
    // exists is asked about instead.
    const RomStatus fresh = WriteWorkImage(m_pController.get(), path, false);
    if (fresh == rom_status::kOk) return true;
    std::error_code ec;
    if (fresh != rom_status::kFileExists &&
        !std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        Warn(kMsgCannotCreate);  // nothing there to overwrite: the folder refused the file
        return false;
    }
    switch (platform::ShowMessage(kMsgOverwriteRom, platform::MessageButtons::kYesNoCancel,
                                  platform::MessageIcon::kQuestion)) {
        case platform::MessageResult::kYes:
            // The new bytes go to a temporary file that then replaces the old one, so the
            // existing ROM is never left truncated.
            if (WriteWorkImage(m_pController.get(), path, true) == rom_status::kOk) return true;
            Warn(kMsgCannotCreate);
            return false;
        case platform::MessageResult::kNo:
            OnSaveAs();
            return false;
        default:
            return false;
    }
}

void CChangeLogoDlg::OnSaveImage() {
    // A logo that cannot be loaded has shown its message; there is nothing to save.
    if (!platform::ShowOutcome(
            m_pController->SelectLogo(m_nLogoKind == 0 ? LOGO_TYPE_OEM : LOGO_TYPE_SMALL)))
        return;
    const char* filter = "BMP Files (*.bmp)|*.bmp||";
    const char* extension = ".bmp";
    switch (m_pController->GetCurrentFormat()) {
        case LOGO_JPEG:
            filter = "JPG Files (*.jpg)|*.jpg||";
            extension = ".jpg";
            break;
        case LOGO_PCX:
            filter = "PCX Files (*.pcx)|*.pcx||";
            extension = ".pcx";
            break;
        default:
            break;
    }
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::kSave;
    request.filters = platform::ParseFilterString(filter);
    request.nameCapacity = kPictureNameCapacity;
    request.purpose = "save-image";
    m_strSaveLogoPath = ShowTranslatedFileDialog(request);
    if (m_strSaveLogoPath.empty()) return;
    m_strSaveLogoPath = WithExtension(m_strSaveLogoPath, extension);
    platform::ShowOutcome(m_pController->SaveLogo(m_strSaveLogoPath));
}

void CChangeLogoDlg::OnNoConvert() {
    m_bNoConvert = IsButtonChecked(IDC_NO_CONVERT) ? 1 : 0;
    // The chosen picture would now be stored otherwise.
    if (m_bPreviewIsPicture) {
        if (!DecideConversion()) PreviewChosenPicture();
    }
}

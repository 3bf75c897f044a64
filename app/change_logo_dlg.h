// CChangeLogoDlg, the main dialog (template 102), and CAboutDlg. The dialog owns the current
// controller and makes a new one for every ROM it loads; its commands set the controls by ID
// through the dialog framework layer, so they run the same with the headless window of the
// tests and with the Qt window of the desktop program.
#pragma once

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ccl.h"
#include "app/change_logo_resources.h"
#include "platform/dialog.h"

class CAboutDlg {
public:
    // Shows the about box over `owner`: the program's name, version and what it does.
    void DoModal(platform::DialogWindow& owner);
    static std::string Text();
};

class CChangeLogoDlg : public platform::Dialog {
public:
    CChangeLogoDlg();
    ~CChangeLogoDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id) override;
    bool PreTranslateMessage(const platform::WindowMessage& message) override;
    void OnSysCommand(int commandId) override;
    void OnPaint(platform::PaintContext& paint) override;
    platform::IconId OnQueryDragIcon() const override;
    void OnCancel() override;
    // A ROM file dropped on the dialog is loaded as Load ROM loads the chosen one; a picture
    // dropped while a logo kind is chosen is taken as Browse takes the chosen one.
    void OnDropFiles(const std::vector<std::string>& paths) override;
    // A ROM picked from the recent ROMs is loaded as Load ROM loads the chosen one.
    void OnRecentFile(const std::string& path) override;
    // Return presses the default button, which is never Close.
    void OnOK() override;
    // True while a replaced logo has not been written by Save As.
    bool Unsaved() const { return m_bUnsaved; }

    // The language of the user interface changed: every text is shown again in it; the states
    // stay as they are.
    void OnLanguageChanged() override;

    // The commands (message map targets).
    void OnLoadRom();
    void OnLogoKind();
    void OnBrowse();
    void OnReplace();
    void OnSaveAs();
    void OnSaveImage();
    void OnNoConvert();
    // Writes the working image's ROM bytes to `path`, asking before it replaces a file.
    bool WriteRom(const std::string& path);

    // Helpers after a ROM was opened and after a logo kind was chosen.
    void UpdateAfterOpen();
    void PrepareForPicture();
    void SelectOemLogo();

    // The members, as the tests read them.
    std::string m_strCmdLineRom;
    std::string m_strRomPath;
    std::string m_strPicturePath;
    std::string m_strStatus;
    platform::IconId m_hIcon;
    std::unique_ptr<CCL> m_pController;
    std::string m_strSaveRomPath;
    std::string m_strSaveLogoPath;
    int m_bRomLoaded = 0;
    // The logo kind of the radio buttons (-1 none, 0 full-screen, 1 small) and the GRFX check box.
    int m_nLogoKind = -1;
    int m_bNoConvert = 0;

private:
    // Shows the members in the controls that show them: the two paths, the status line and
    // the radio of the chosen kind.
    void ShowMembers();
    // The kind whose radio is checked (-1 none).
    int CheckedKind() const;
    // What static 1011 says, and which hint static 1008 shows (-1 none), so a change of
    // language can say the same again.
    enum class ModulesText : std::uint8_t { kEmpty, kSelect, kOnlyOem, kOnlySmall, kNoLogos };
    void SetModulesText(ModulesText text);
    void SetHint(int kind);
    // Load ROM after the name was chosen (steps 4 to 8); Browse after it was chosen. A ROM
    // that cannot be opened is reported and the loaded one stays as it was.
    void LoadChosenRom(const std::string& path);
    // Before unsaved work would be dropped: asks Save, Discard or Cancel. True when the caller
    // may go on (saved, discarded, or nothing to lose).
    bool MayDropWork();
    // Makes the next step's button the default one.
    void UpdateDefaultButton();
    void TakeChosenPicture();
    // The preview pane: the current logo of the chosen kind as the working ROM holds it, the
    // chosen picture as Replace would store it, or nothing.
    // A picture the checks would refuse as it is goes in converted (fit, background and
    // dithering from the pane's controls); one they take goes in as it is.
    // True when the pane now shows the conversion (or why it failed).
    bool DecideConversion();
    bool ConvertChosenPicture();
    void PreviewConvertedPicture();
    void EndConversion();
    void RemoveConvertedFile();
    void PreviewCurrentLogo(PreviewText where);
    // The ROM's side of the preview: the chosen kind's logo as the opened ROM holds it.
    void PreviewOpenedLogo();
    // Gives the pane's controls their texts in the language of the user interface.
    void RetextPane();
    void PreviewChosenPicture();
    void ClearPreview();
    // Shows `preview` in the pane with the space line below it.
    void ShowPreview(platform::PreviewPicture preview);
    // The space line: the room of the chosen logo in the working ROM and, while the pane shows
    // the chosen picture, what Replace would make of it (a trial replace, undone).
    std::string SpaceLine();
    std::uint8_t ChosenType() const;
    // Shows what the controller said on opening a ROM (a damaged ROM's warning too); false when
    // it could not be opened.
    bool ShowOpenedRom(const qm::Outcome& opened);
    // The replace the dialog's controls ask for.
    ReplaceRequest Request() const;

    // The status line's text as written; m_strStatus holds it translated.
    void SetStatus(const char* text);
    std::string m_strStatusSource;
    ModulesText m_nModulesText = ModulesText::kEmpty;
    int m_nHintKind = -1;
    bool m_bKindChosen = false;
    bool m_bUnsaved = false;    // a Replace succeeded and Save As has not written it since
    bool m_bCanSaveAs = false;  // Save As is enabled (a Replace since the last choice)
    bool m_bSaved = false;      // Save As wrote the ROM since the last Replace
    bool m_bPreviewIsPicture = false;  // the pane shows the chosen picture, not the ROM's logo
    PreviewText m_nPreviewWhere = PreviewText::kInRom;  // which logo of the ROM it shows
    // The space line's figures and what they were found for.
    struct SpaceFigures {
        std::vector<std::uint8_t> rom;
        std::uint8_t type = 0;
        std::optional<std::uint32_t> free;
        std::string picturePath;
        std::vector<std::uint8_t> picture;
        int noConvert = 0;
        std::optional<ReplaceTrial> trial;
    };
    SpaceFigures m_space;
    // The ROM's bytes as they were opened, for the ROM's side of the preview.
    std::vector<std::uint8_t> m_openedRom;
    bool m_bConverting = false;  // the chosen picture goes in converted (the controls shown)
    // The converted picture Replace puts in instead of the chosen one (a temporary file).
    std::string m_strConvertedPath;

public:
    const std::string& ConvertedPath() const { return m_strConvertedPath; }
};

// `path` as chosen, with `extension` (".rom") appended only when its file name has no
// extension at all (no dot after its first character). Linux paths are case-sensitive, so
// nothing is lower-cased: BIOS.ROM stays BIOS.ROM.
std::string WithExtension(const std::string& path, const std::string& extension);
// The name Save As proposes for the ROM at `romPath`: NAME_new.rom in the same folder.
std::string ProposedRomName(const std::string& romPath);
// The system's text for `error` (an errno), as the C library writes it untranslated.
std::string SystemErrorText(int error);
// The errors a ROM that cannot be opened is told by: those of stat(2) and access(2) on a name.
inline constexpr int kOpenErrors[] = {ENOENT, EACCES, EISDIR, ENOTDIR, ENAMETOOLONG, ELOOP,
                                      EOVERFLOW, EIO, ENOMEM, EFAULT, EINVAL, EROFS, ETXTBSY};
// The message of a ROM that cannot be opened: the fixed text, the file, and the reason (the
// system's for a file that cannot be read, else the library's status text).
std::string OpenFailureText(const std::string& path, RomStatus status);

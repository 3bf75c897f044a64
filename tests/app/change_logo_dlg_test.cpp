// The main dialog driven through the headless window: every command, and the controls' states
// after each (enabled buttons, shown controls, the texts of 1011, 1008, 1003 and both edits),
// with the file dialogs and message boxes answered by the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <functional>
#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>


#include "app/change_logo_app.h"
#include "app/change_logo_dlg.h"
#include "app/change_logo_resources.h"
#include "app/ccl.h"
#include "app/rom_confirm.h"
#include "logo/logo_check.h"
#include "logo/rom_info.h"
#include "romlib/rom_status_text.h"
#include "rebuild/rom_check.h"
#include "common/version.h"
#include "grfx/grfx.h"
#include "platform/file_dialog.h"
#include "platform/headless_dialog.h"
#include "platform/headless_message_box.h"
#include "platform/translate.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"
#include "tests/logo/picture_files.h"
#include "tests/picture/picture_peer.h"
#include "picture/encode.h"
#include "picture/picture_format.h"
#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"

namespace {

using platform::FileDialogKind;
using platform::MessageResult;
using qmtest::Bytes;

using logotest::Picture;

// The program's translations (translations/quilmark_LANG.ts), read here on their own, as the
// translator of the dialog's texts for the life of the scope.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& language) {
        const std::string path =
            std::string(QUILMARK_TEST_DATA) + "/../translations/quilmark_" + language + ".ts";
        const Bytes bytes = qmtest::ReadFileBytes(path);
        const std::string ts(bytes.begin(), bytes.end());
        const std::regex message(R"(<source>([\s\S]*?)</source>\s*<translation>([\s\S]*?)</translation>)");
        for (auto it = std::sregex_iterator(ts.begin(), ts.end(), message);
             it != std::sregex_iterator(); ++it)
            table_[Unescape((*it)[1])] = Unescape((*it)[2]);
        current_ = &table_;
        previous_ = platform::SetTranslator(Lookup);
    }
    ~ScopedLanguage() {
        platform::SetTranslator(previous_);
        current_ = nullptr;
    }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;
    const std::map<std::string, std::string>& Table() const { return table_; }

private:
    static std::string Unescape(std::string text) {
        const std::pair<const char*, const char*> entities[] = {
            {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
        for (const auto& [entity, character] : entities)
            for (std::size_t at = text.find(entity); at != std::string::npos;
                 at = text.find(entity, at + 1))
                text.replace(at, std::strlen(entity), character);
        return text;
    }
    static std::string Lookup(std::string_view text) {
        const auto it = current_->find(std::string(text));
        return it == current_->end() ? std::string(text) : it->second;
    }
    static inline const std::map<std::string, std::string>* current_ = nullptr;
    std::map<std::string, std::string> table_;
    platform::Translator previous_ = nullptr;
};

// A real GRFX body (the small logo as the firmware keeps it), made from a 2-colour 4-bit BMP.
Bytes GrfxBody() {
    // The offsets given below follow from this picture's layout: a 14-byte file header and a
    // 40-byte info header end at 54, and two 4-byte palette entries bring the pixels to 62. A
    // picture with another number of colours would need another pixelOffset.
    const Bytes bmp = Picture("bmp4_100x80_cu2.bmp");
    grfx::BmpSource source;
    source.file = bmp;
    source.paletteOffset = 54;
    source.pixelOffset = 62;
    source.width = 100;
    source.height = 80;
    source.colors = 2;
    Bytes body;
    grfx::BuildGrfxBody(source, {}, body);
    return body;
}

// A 1 MiB ROM with the logo modules asked for (stored bodies), a text module and the records.
Bytes LogoRom(std::optional<Bytes> oem, std::optional<Bytes> small,
              std::uint32_t romSize = 0x100000) {
    qmtest::RomBuilder b = qmtest::BasicRom(romSize, false);
    b.AddModule(qmtest::Module(rom_layout::kTypeText, qmtest::TextBytes("QUILMARK DIALOG TEST")));
    if (oem) b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, *oem));
    if (small) b.AddModule(qmtest::Module(rom_layout::kTypeSmallLogo, *small));
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    return qmtest::SealBootBlock(b.Build().bytes);
}


// What the window shows, for one comparison per state.
struct View {
    // Compared as a whole vector, so the order counts as well as the members.
    std::vector<int> buttons;  // enabled push buttons, template order
    std::string modules;       // 1011
    std::string hint;          // 1008
    std::string status;        // 1003
    std::string romPath;       // 1000
    std::string picturePath;   // 1001
    // Covers both radios with one flag; Shown() checks separately that the two are visible or
    // hidden together.
    bool radiosShown = false;
    bool checkBoxShown = false;
    // Read from the radios' checked state even while they are hidden, so a ROM with one logo can
    // give 0 or 1 with radiosShown false. -1 means neither is checked.
    int checkedRadio = -1;  // 0 OEM, 1 Small
};

// These four lists are the enabled buttons at the successive stages of the work: no logo kind
// chosen, a kind chosen, a picture chosen, and a replacement made. Each later list adds buttons to
// the one before.
const std::vector<int> kNoRomButtons = {IDC_LOAD_ROM, IDC_CLOSE};
const std::vector<int> kKindButtons = {IDC_LOAD_ROM, IDC_SAVE_IMAGE, IDC_BROWSE, IDC_CLOSE};
const std::vector<int> kPictureButtons = {IDC_LOAD_ROM, IDC_SAVE_IMAGE, IDC_BROWSE,
                                          IDC_REPLACE, IDC_CLOSE};
const std::vector<int> kReplacedButtons = {IDC_LOAD_ROM, IDC_SAVE_IMAGE, IDC_BROWSE,
                                           IDC_REPLACE, IDC_SAVE_AS, IDC_CLOSE};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Capitals in the folder: Save As must leave them alone.
        dir_ = temp_.File("ROMs");
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        CloseDiscarding();
        dlg_.reset();
    }

    // Closes the window, answering Discard when a replaced ROM is unsaved.
    void CloseDiscarding() {
        if (dlg_ != nullptr && dlg_->Unsaved() && !host_.Ended())
            box_.QueueAnswer(MessageResult::kDiscard);
        host_.Close();
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        return temp_.Write("ROMs/" + name, bytes);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    void Open(const std::string& cmdLineRom = {}) {
        // A new dialog object for each Open, so its members start fresh. The command-line ROM has
        // to be set before host_.Open, because the dialog reads it while it starts.
        dlg_ = std::make_unique<CChangeLogoDlg>();
        dlg_->m_strCmdLineRom = cmdLineRom;
        ASSERT_TRUE(host_.Open(*dlg_));
    }
    // Load ROM with `path` chosen in the open dialog.
    void Load(const std::string& path) {
        // The answer is queued first because the file dialog runs inside the click. An empty path
        // stands for Cancel. A failed ASSERT here leaves only this helper, not the test that
        // called it.
        files_.QueueAnswer(path);
        ASSERT_TRUE(host_.Click(IDC_LOAD_ROM));
    }
    void Browse(const std::string& path) {
        // Works like Load, with the picture dialog: queue the answer, then click. Browse has to be
        // enabled already, so a ROM with a chosen logo kind must come first.
        files_.QueueAnswer(path);
        ASSERT_TRUE(host_.Click(IDC_BROWSE));
    }
    // Loads a ROM with both logos, browses for a 16-colour 640x480 picture and replaces.
    std::string LoadBrowseReplace() {
        // After this the OEM logo is the one replaced, since loading a ROM with both logos selects
        // OEM. The checks further down are EXPECTs because ASSERT needs a function that returns
        // void, and this one returns the ROM's path.
        const std::string rom = Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody()));
        Load(rom);
        Browse(Write("new.bmp", Picture("bmp4_640x480.bmp")));
        EXPECT_TRUE(host_.Click(IDC_REPLACE));
        EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
        return rom;
    }

    View Shown() const {
        View v;
        v.buttons = host_.EnabledButtons();
        v.modules = host_.Text(IDC_LOGO_MODULES);
        v.hint = host_.Text(IDC_HINT);
        v.status = host_.Text(IDC_STATUS);
        v.romPath = host_.Text(IDC_ROM_PATH);
        v.picturePath = host_.Text(IDC_PICTURE_PATH);
        v.radiosShown = host_.Visible(IDC_OEM_RADIO);
        EXPECT_EQ(host_.Visible(IDC_OEM_RADIO), host_.Visible(IDC_SMALL_RADIO));
        v.checkBoxShown = host_.Visible(IDC_NO_CONVERT);
        v.checkedRadio = host_.Checked(IDC_OEM_RADIO) ? 0 : host_.Checked(IDC_SMALL_RADIO) ? 1 : -1;
        return v;
    }
    void ExpectView(const View& e, const char* what) const {
        SCOPED_TRACE(what);
        const View v = Shown();
        EXPECT_EQ(v.buttons, e.buttons);
        EXPECT_EQ(v.modules, e.modules);
        EXPECT_EQ(v.hint, e.hint);
        EXPECT_EQ(v.status, e.status);
        EXPECT_EQ(v.romPath, e.romPath);
        EXPECT_EQ(v.picturePath, e.picturePath);
        EXPECT_EQ(v.radiosShown, e.radiosShown);
        EXPECT_EQ(v.checkBoxShown, e.checkBoxShown);
        EXPECT_EQ(v.checkedRadio, e.checkedRadio);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& shown : box_.Shown()) texts.push_back(shown.request.text);
        return texts;
    }
    // The dialog's working image (null when no ROM is loaded) and its bytes.
    const RomImage* WorkImage() const {
        return dlg_ != nullptr && dlg_->m_pController != nullptr ? dlg_->m_pController->WorkImage()
                                                                  : nullptr;
    }
    Bytes RomNow() const {
        if (WorkImage() == nullptr) return {};
        const auto rom = dlg_->m_pController->RomBytes();
        return Bytes(rom.begin(), rom.end());
    }
    Bytes WorkBytes() const { return RomNow(); }

    logotest::TempDir temp_;
    std::filesystem::path dir_;
    platform::HeadlessDialogHost host_;
    platform::HeadlessMessageBox box_;
    platform::ScopedMessageBox boxScope_{box_};
    platform::HeadlessFileDialog files_;
    platform::ScopedFileDialog filesScope_{files_};
    std::unique_ptr<CChangeLogoDlg> dlg_;
};

TEST(DialogTemplate102, HoldsTheControlsWithTheirExactTexts) {
    const platform::DialogTemplate& t = ChangeLogoTemplate();
    EXPECT_EQ(t.id, 102);
    // The template's caption is not the title of the running window: the dialog test below expects
    // \"QUILMARK v3.08\" there. The two are pinned separately.
    EXPECT_EQ(t.caption, "Quilmark V3.00");
    EXPECT_EQ(t.rect.width, 355);
    EXPECT_EQ(t.rect.height, 154);
    // An ASSERT, because the loop below indexes the controls by position and would run past the
    // end of a shorter list.
    ASSERT_EQ(t.controls.size(), 15u);
    // The position in the template is part of the contract: EnabledButtons() reports the buttons
    // in this order, and the button lists above are written to match it. -1 is the label at the
    // top, which has no id of its own.
    const std::vector<int> order = {-1, 3, 1000, 1011, 1009, 1010, 7, 4, 1008, 1001, 5, 1003, 6, 2, 1014};
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(t.controls[i].id, order[i]);
    EXPECT_EQ(t.controls[0].text, "\xE8\xAF\xBB\xE5\x8F\x96ZOQBIOS 8.xx ROM\xE6\x96\x87\xE4\xBB\xB6\xE4\xBF\xAE\xE6\x94\xB9");
    EXPECT_EQ(t.Find(1009)->text, "OEM \xE5\x9B\xBE\xE5\x83\x8F   ID = 0x0E");
    EXPECT_EQ(t.Find(1010)->text, "Small \xE5\x9B\xBE\xE5\x83\x8F   ID = 0x1A");
    EXPECT_EQ(t.Find(1014)->text, "\xE4\xB8\x8D\xE8\xBD\xAC\xE6\x8D\xA2GRFX");
    EXPECT_EQ(t.Find(3)->text, "&\xE8\xAF\xBB\xE5\x8F\x96 ROM");
    EXPECT_EQ(t.Find(5)->rect.width, 53);
    EXPECT_EQ(t.Find(1003)->text, "St");
    EXPECT_EQ(t.RadioGroup(1009), (std::vector<int>{1009, 1010}));
    EXPECT_EQ(t.Find(2)->kind, platform::ControlKind::kDefPushButton);
    // Only the first radio of the group should take part in tabbing, so the second must not carry
    // the tab-stop style.
    EXPECT_EQ(t.Find(1010)->styles & platform::style::kTabStop, 0u);

    const std::string select = kTextSelectLogo;
    // The run of 24 blanks and the full stop are part of the text, so they are built by count
    // here, where a wrong number would be hard to see in a literal.
    EXPECT_EQ(select, "\xE9\x80\x89\xE6\x8B\xA9\xE4\xBD\xA0\xE8\xA6\x81\xE6\x9B\xBF\xE6\x8D\xA2"
                      "\xE7\x9A\x84\xE5\x9B\xBE\xE5\x83\x8F" + std::string(24, ' ') + ".");
    const std::string hint = kTextOemHint;
    // Some literals are split before a digit or a letter such as B, because a hex escape takes in
    // every hex digit that follows: \\xA9 directly before 640 would be read as one longer escape.
    // Blanks and tabs are again given by count.
    const std::string expected =
        "\xE9\x80\x89\xE6\x8B\xA9" "640*480 16\xE8\x89\xB2" "BMP\xE6\x96\x87\xE4\xBB\xB6" +
        std::string(10, ' ') + ";" + std::string(3, ' ') + "640*480 256\xE8\x89\xB2" +
        "BMP\xE6\x96\x87\xE4\xBB\xB6" + std::string(7, ' ') + ";\n" + std::string(10, '\t') +
        "640*480,800*600,1024*768 JPEG\xE6\x96\x87\xE4\xBB\xB6" + std::string(3, ' ') + ";" +
        std::string(2, ' ') + "\xE6\x88\x96" "640*480 \xEF\xBC\x8C" "256\xE8\x89\xB2" +
        "PCX\xE6\x96\x87\xE4\xBB\xB6" + std::string(7, ' ') + "\n";
    EXPECT_EQ(hint, expected);
}

TEST_F(DialogTest, StartsWithNoRomAndTheTitleIconAndAboutItem) {
    Open();
    ExpectView({kNoRomButtons, "", "", "", "", "", false, false, -1}, "no ROM");
    // The title carries the program's one version number.
    EXPECT_EQ(host_.Title(), std::string("QUILMARK v") + quilmark::kVersion);
    EXPECT_EQ(host_.LargeIcon(), IDR_MAINFRAME);
    EXPECT_FALSE(host_.SmallIcon().has_value());
    ASSERT_EQ(host_.SystemMenu().size(), 2u);
    EXPECT_EQ(host_.SystemMenu()[0].commandId, 0);
    EXPECT_EQ(host_.SystemMenu()[1].commandId, IDM_ABOUTBOX);
    EXPECT_EQ(dlg_->m_bRomLoaded, 0);
    EXPECT_EQ(dlg_->m_nLogoKind, -1);
    EXPECT_EQ(dlg_->m_bNoConvert, 0);

    host_.SystemCommand(IDM_ABOUTBOX);
    ASSERT_EQ(host_.AboutBoxes().size(), 1u);
    EXPECT_EQ(host_.AboutBoxes()[0].second,
              platform::ApplicationName() + " " + quilmark::kVersion + "\n" +
                  quilmark::kProgramSummary);
    host_.SystemCommand(0xF020);  // minimise: the window's own
    EXPECT_EQ(host_.AboutBoxes().size(), 1u);

    // Minimised, the icon is drawn in the middle of the client area.
    const platform::PaintRecord minimised = host_.Paint(true, 101, 51, 32);
    EXPECT_TRUE(minimised.erased);
    EXPECT_EQ(minimised.x, 35);
    EXPECT_EQ(minimised.y, 10);
    EXPECT_EQ(minimised.icon, IDR_MAINFRAME);
    EXPECT_FALSE(host_.Paint(false, 101, 51, 32).erased);
    EXPECT_EQ(dlg_->OnQueryDragIcon(), IDR_MAINFRAME);
}

TEST_F(DialogTest, LoadRomSetsTheControlsByTheLogosTheRomHolds) {
    const Bytes oem = Picture("bmp8_100x80.bmp");
    const std::string smallMissing = "Small Logo(1Ah) Module does not exist in this ROM.";
    const std::string oemMissing = "Quilmark(0Eh) Module does not exist in this ROM.";
    struct Case {
        const char* what;
        std::optional<Bytes> oem, small;
        bool missingFile;
        View view;
        std::vector<std::string> messages;
    };
    const std::string hintOem = kTextOemHint;
    const Case cases[] = {
        {"both", oem, GrfxBody(), false,
         {kKindButtons, kTextSelectLogo, hintOem, "", "", "", true, true, 0}, {}},
        {"OEM only", oem, std::nullopt, false,
         {kKindButtons, kTextOnlyOemLogo, hintOem, "", "", "", false, true, 0}, {smallMissing}},
        {"Small only", std::nullopt, GrfxBody(), false,
         {kKindButtons, kTextOnlySmallLogo, kTextSmallHint, "", "", "", false, false, 1},
         {oemMissing}},
        {"none", std::nullopt, std::nullopt, false,
         {kNoRomButtons, kTextNoLogoModules, "", "", "", "", false, false, -1},
         {oemMissing, smallMissing}},
    };
    for (const Case& c : cases) {
        Open();
        box_.Clear();
        const std::string rom = c.missingFile ? Path("missing.rom")
                                              : Write(std::string(c.what) + ".rom", LogoRom(c.oem, c.small));
        Load(rom);
        View view = c.view;
        view.romPath = rom;
        ExpectView(view, c.what);
        EXPECT_EQ(Messages(), c.messages) << c.what;
        EXPECT_EQ(dlg_->m_bRomLoaded, 1) << c.what;
        ASSERT_EQ(files_.Shown().size(), 1u);
        const platform::FileDialogRequest& request = files_.Shown()[0];
        EXPECT_EQ(request.kind, FileDialogKind::kOpen);
        EXPECT_EQ(request.nameCapacity, 2048u);
        EXPECT_EQ(request.filters, (std::vector<platform::FileFilter>{
                                       {"BIOS ROM Files (*.rom)", "*.rom"},
                                       {"ALL Files(*.*)", "*.*"}}));
        files_.Clear();
        host_.Close();
    }
}

TEST_F(DialogTest, NoLogoStateKeepsTheCheckBoxAndStatusAsTheyWere) {
    Open();
    LoadBrowseReplace();
    const std::string hint = kTextOemHint;
    box_.QueueAnswer(MessageResult::kDiscard);  // the replaced ROM was not saved
    Load(Write("none.rom", LogoRom(std::nullopt, std::nullopt)));
    ExpectView({kNoRomButtons, kTextNoLogoModules, "", kTextNewLogoCreated, Path("none.rom"),
                Path("new.bmp"), false, true, -1},
               "no logos after a replace");
}

TEST_F(DialogTest, ChoosingAKindBrowsingAndReplacing) {
    Open();
    const std::string rom = Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody()));
    Load(rom);
    const std::string hintOem = kTextOemHint;

    ASSERT_TRUE(host_.Click(IDC_SMALL_RADIO));
    ExpectView({kKindButtons, kTextSelectLogo, kTextSmallHint, "", rom, "", true, false, 1}, "Small");
    EXPECT_EQ(dlg_->m_nLogoKind, 1);

    Browse("");  // cancelled
    ExpectView({kKindButtons, kTextSelectLogo, kTextSmallHint, "", rom, "", true, false, 1}, "cancel");
    const platform::FileDialogRequest request = files_.Shown().back();
    EXPECT_EQ(request.nameCapacity, 512u);
    // "All pictures" (ours) first, so the dialog starts on it; then the three of the
    // template's command and "ALL Files(*.*)".
    ASSERT_EQ(request.filters.size(), 5u);
    EXPECT_EQ(request.filters[0].description.rfind("All pictures", 0), 0u);
    // Every format the picture layer reads (a GRFX file is no picture anyone keeps), by its
    // name's usual ending, in any case.
    for (int f = 1; f <= static_cast<int>(picture::Format::kTiff); ++f) {
        const auto format = static_cast<picture::Format>(f);
        if (format == picture::Format::kGrfx) continue;
        std::string name = "IMG_0001." + std::string(picture::FormatName(format));
        EXPECT_TRUE(platform::FilterMatches(request.filters[0].pattern, name)) << name;
    }
    EXPECT_TRUE(platform::FilterMatches(request.filters[0].pattern, "IMG_0001.JPG"));
    EXPECT_EQ(request.filters[1], (platform::FileFilter{"BMP Files(*.bmp)", "*.bmp"}));
    EXPECT_EQ(request.filters[2], (platform::FileFilter{"PCX Files(*.pcx)", "*.pcx"}));
    EXPECT_EQ(request.filters[3], (platform::FileFilter{"JPG Files(*.jpg)", "*.jpg"}));
    EXPECT_EQ(request.filters[4], (platform::FileFilter{"ALL Files(*.*)", "*.*"}));

    const std::string small = Write("small.bmp", Picture("bmp4_640x80.bmp"));
    Browse(small);
    ExpectView({kPictureButtons, kTextSelectLogo, kTextSmallHint, "", rom, small, true, false, 1},
               "chosen");

    ASSERT_TRUE(host_.Click(IDC_REPLACE));
    ExpectView({kReplacedButtons, kTextSelectLogo, kTextSmallHint, kTextNewLogoCreated, rom, small,
                true, false, 1},
               "replaced");
    EXPECT_TRUE(box_.Shown().empty());

    // A failed Replace changes nothing on screen; the controller said why. (A whole 24-bit
    // BMP would be converted; one cut short after its headers cannot be.)
    const Bytes deep = Picture("bmp24_100x80.bmp");
    Browse(Write("deep.bmp", Bytes(deep.begin(), deep.begin() + 60)));
    ASSERT_TRUE(host_.Click(IDC_REPLACE));
    ExpectView({kPictureButtons, kTextSelectLogo, kTextSmallHint, "", rom, Path("deep.bmp"), true,
                false, 1},
               "failed");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Not a valid BMP file"});

    // The radio that is already checked selects the same logo again and resets the picture.
    ASSERT_TRUE(host_.Click(IDC_SMALL_RADIO));
    ExpectView({kKindButtons, kTextSelectLogo, kTextSmallHint, "", rom, "", true, false, 1}, "again");

    ASSERT_TRUE(host_.Click(IDC_OEM_RADIO));
    ExpectView({kKindButtons, kTextSelectLogo, hintOem, "", rom, "", true, true, 0}, "OEM");
    ASSERT_TRUE(host_.Click(IDC_NO_CONVERT));
    EXPECT_EQ(dlg_->m_bNoConvert, 1);
    ASSERT_TRUE(host_.Click(IDC_SMALL_RADIO));
    EXPECT_TRUE(host_.Checked(IDC_NO_CONVERT));  // kept while hidden
    EXPECT_FALSE(host_.Click(IDC_NO_CONVERT));   // hidden: takes no click
    EXPECT_EQ(dlg_->m_bNoConvert, 1);
}

TEST_F(DialogTest, ReplaceWithoutRomOrPictureAndAfterACancelledLoad) {
    Open();
    // Buttons that need a ROM take no click before one is loaded.
    EXPECT_FALSE(host_.Click(IDC_REPLACE));
    EXPECT_FALSE(host_.Click(IDC_BROWSE));
    EXPECT_FALSE(host_.Click(IDC_OEM_RADIO));  // hidden
    dlg_->OnReplace();
    dlg_->OnLogoKind();  // m_bRomLoaded is 0: nothing
    EXPECT_EQ(Messages(), std::vector<std::string>{kMsgLoadRomFirst});
    box_.Clear();

    const std::string rom = Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody()));
    Load(rom);
    dlg_->OnReplace();
    EXPECT_EQ(Messages(), std::vector<std::string>{kMsgSelectImage});
    box_.Clear();

    Browse(Write("new.bmp", Picture("bmp4_640x480.bmp")));
    // A cancelled Load ROM changes nothing: the ROM and the picture chosen stay, and Replace
    // goes on with them.
    Load("");
    EXPECT_EQ(dlg_->m_strRomPath, rom);
    EXPECT_EQ(host_.Text(IDC_ROM_PATH), rom);
    EXPECT_TRUE(host_.Enabled(IDC_REPLACE));
    ASSERT_TRUE(host_.Click(IDC_REPLACE));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
}

TEST_F(DialogTest, SaveAsNamesTheFileByTheRules) {
    Open();
    LoadBrowseReplace();
    const Bytes written = WorkBytes();
    EXPECT_TRUE(RomCheckSums(written).Ok());
    struct Case {
        const char* chosen;
        const char* file;
    };
    // The name stays as chosen (Linux names are case-sensitive); ".rom" only goes on a name
    // without an extension.
    const Case cases[] = {
        {"NEW", "NEW.rom"},
        {"x.rom.bak", "x.rom.bak"},
        {"Mixed.ROM", "Mixed.ROM"},
        {"a.rom", "a.rom"},
        {".hidden", ".hidden.rom"},
    };
    bool first = true;
    for (const Case& c : cases) {
        files_.QueueAnswer(Path(c.chosen));
        dlg_->m_strStatus.clear();
        host_.SetControlText(IDC_STATUS, "");
        ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
        // The first proposes NAME_new.rom beside the ROM that was opened.
        if (first) {
            EXPECT_EQ(files_.Shown().back().initialPath, Path("both_new.rom"));
        }
        first = false;
        EXPECT_EQ(files_.Shown().back().purpose, "save-rom");
        EXPECT_EQ(host_.Text(IDC_STATUS), kTextSuccess) << c.chosen;
        EXPECT_EQ(dlg_->m_strSaveRomPath, Path(c.file));  // the folder keeps its capitals
        EXPECT_EQ(qmtest::ReadFileBytes(Path(c.file)), written) << c.chosen;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("new.rom")));
    EXPECT_FALSE(std::filesystem::exists(Path("mixed.rom")));
    const platform::FileDialogRequest& request = files_.Shown().back();
    EXPECT_EQ(request.kind, FileDialogKind::kSave);
    EXPECT_EQ(request.filters,
              (std::vector<platform::FileFilter>{{"BIOS ROM Files (*.rom)", "*.rom"}}));
    EXPECT_EQ(request.nameCapacity, 2048u);
    // A folder named like a ROM does not change the rule.
    std::filesystem::create_directories(dir_ / "x.rom");
    files_.QueueAnswer(Path("x.rom/Out"));
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    EXPECT_EQ(qmtest::ReadFileBytes(Path("x.rom/Out.rom")), written);
    EXPECT_TRUE(box_.Shown().empty());

    // After Replace and Save As, Browse disables Save As until the next Replace.
    Browse(Path("new.bmp"));
    EXPECT_FALSE(host_.Enabled(IDC_SAVE_AS));
}

TEST_F(DialogTest, SaveAsOntoAnExistingFileAsksYesNoCancel) {
    Open();
    LoadBrowseReplace();
    const Bytes written = WorkBytes();
    // Old contents with a size and a value unlike the ROM's, so that even a partial overwrite
    // would be noticed.
    const Bytes old(1000, 0x5A);

    // Cancel: nothing written, the status line as it was.
    const std::string target = Write("old.rom", old);
    // Both answers are queued before the click, because one command runs the file dialog and then
    // the question.
    files_.QueueAnswer(target);
    box_.QueueAnswer(MessageResult::kCancel);
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    EXPECT_EQ(qmtest::ReadFileBytes(target), old);
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
    ASSERT_EQ(box_.Shown().size(), 1u);
    EXPECT_EQ(box_.Shown()[0].request.text, kMsgOverwriteRom);
    EXPECT_EQ(box_.Shown()[0].request.buttons, platform::MessageButtons::kYesNoCancel);
    EXPECT_EQ(box_.Shown()[0].request.icon, platform::MessageIcon::kQuestion);

    // No: the save dialog again; its own run decides the status line.
    files_.QueueAnswer(target);
    // Used by the second save dialog. second.rom does not exist yet, so one message-box answer is
    // enough for the whole command.
    files_.QueueAnswer(Path("second"));
    box_.QueueAnswer(MessageResult::kNo);
    const std::size_t dialogsBefore = files_.Shown().size();
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    // Two more dialogs from a single click show that No goes back to choosing a name and does not
    // end the command.
    EXPECT_EQ(files_.Shown().size(), dialogsBefore + 2);
    EXPECT_EQ(qmtest::ReadFileBytes(target), old);
    EXPECT_EQ(qmtest::ReadFileBytes(Path("second.rom")), written);
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextSuccess);

    // Yes: replaced through a temporary file.
    host_.SetControlText(IDC_STATUS, "");
    // As above, the old success text is removed so that the check sees only the text this save
    // sets.
    dlg_->m_strStatus.clear();
    files_.QueueAnswer(target);
    box_.QueueAnswer(MessageResult::kYes);
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    EXPECT_EQ(qmtest::ReadFileBytes(target), written);
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextSuccess);
    // One question for each of the three saves: Cancel, No and Yes.
    EXPECT_EQ(box_.Shown().size(), 3u);
}

// An existing BIOS.ROM chosen in Save As: the overwrite question comes (the name is not turned
// into a new bios.rom beside it), and Yes replaces that very file.
TEST_F(DialogTest, SaveAsOverAnExistingBiosRomAsksAndKeepsTheName) {
    Open();
    LoadBrowseReplace();
    const Bytes written = WorkBytes();
    const std::string target = Write("BIOS.ROM", Bytes(64, 0x11));
    files_.QueueAnswer(target);
    box_.QueueAnswer(MessageResult::kYes);
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    EXPECT_EQ(Messages(), std::vector<std::string>{kMsgOverwriteRom});
    EXPECT_EQ(dlg_->m_strSaveRomPath, target);
    EXPECT_EQ(qmtest::ReadFileBytes(target), written);
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextSuccess);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BIOS.ROM", "both.rom", "new.bmp"}));
}

// A ROM file of two identical halves is opened as one image and saved the same way, both
// halves the new ROM.
TEST_F(DialogTest, SaveAsWritesADoubledRomDoubled) {
    Open();
    const Bytes single = LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody());
    Load(Write("double.rom", qmtest::Doubled(single)));
    ASSERT_TRUE(dlg_->m_pController->InputDoubled());
    Browse(Write("new.bmp", Picture("bmp4_640x480.bmp")));
    ASSERT_TRUE(host_.Click(IDC_REPLACE));
    ASSERT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
    const Bytes rebuilt = WorkBytes();
    ASSERT_EQ(rebuilt.size(), single.size());
    files_.QueueAnswer(Path("out.rom"));
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    EXPECT_EQ(qmtest::ReadFileBytes(Path("out.rom")), qmtest::Doubled(rebuilt));

    // A single ROM is saved single.
    Load(Write("single.rom", single));
    EXPECT_FALSE(dlg_->m_pController->InputDoubled());
}

TEST_F(DialogTest, AFailedWriteSaysSoAndLeavesTheExistingFileWhole) {
    Open();
    LoadBrowseReplace();
    // A folder where the file should go cannot be replaced: Yes, then the failure's message.
    std::filesystem::create_directories(dir_ / "taken.rom");
    files_.QueueAnswer(Path("taken.rom"));
    box_.QueueAnswer(MessageResult::kYes);
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    EXPECT_EQ(Messages(), (std::vector<std::string>{kMsgOverwriteRom, kMsgCannotCreate}));
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
    box_.Clear();

    // A folder that does not exist: the new file cannot be made, and there is nothing to ask
    // about overwriting.
    files_.QueueAnswer(Path("nowhere/x.rom"));
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    EXPECT_EQ(Messages(), (std::vector<std::string>{kMsgCannotCreate}));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
}

TEST_F(DialogTest, SaveImageOffersTheFilterOfTheLogosFormat) {
    Open();
    const Bytes jpeg = Picture("jpeg_640x480.jpg");
    Load(Write("jpeg.rom", LogoRom(jpeg, GrfxBody())));
    files_.Clear();

    files_.QueueAnswer(Path("LOGO"));
    ASSERT_TRUE(host_.Click(IDC_SAVE_IMAGE));
    ASSERT_EQ(files_.Shown().size(), 1u);
    EXPECT_EQ(files_.Shown()[0].filters,
              (std::vector<platform::FileFilter>{{"JPG Files (*.jpg)", "*.jpg"}}));
    EXPECT_EQ(files_.Shown()[0].nameCapacity, 512u);
    const Bytes saved = qmtest::ReadFileBytes(Path("LOGO.jpg"));
    ASSERT_GE(saved.size(), jpeg.size());
    EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), saved.begin()));

    ASSERT_TRUE(host_.Click(IDC_SMALL_RADIO));
    files_.QueueAnswer(Path("Small.BMP"));
    ASSERT_TRUE(host_.Click(IDC_SAVE_IMAGE));
    EXPECT_EQ(files_.Shown()[1].filters,
              (std::vector<platform::FileFilter>{{"BMP Files (*.bmp)", "*.bmp"}}));
    Bytes expected;
    ASSERT_TRUE(grfx::GrfxToBmp(GrfxBody(), expected));
    EXPECT_EQ(qmtest::ReadFileBytes(Path("Small.BMP")), expected);
    EXPECT_TRUE(box_.Shown().empty());
    // Nothing is pushed: the status line and buttons are as they were.
    EXPECT_EQ(host_.EnabledButtons(), kKindButtons);
}

TEST_F(DialogTest, SaveImageAfterReplaceWritesTheNewLogoAndEndsWhenTheLogoCannotLoad) {
    Open();
    LoadBrowseReplace();
    files_.QueueAnswer(Path("after.bmp"));
    ASSERT_TRUE(host_.Click(IDC_SAVE_IMAGE));
    const Bytes saved = qmtest::ReadFileBytes(Path("after.bmp"));
    const Bytes source = Picture("bmp4_640x480.bmp");
    ASSERT_GE(saved.size(), 30u);
    EXPECT_EQ(saved[28], 4);  // the GRFX logo back as a 16-colour BMP
    EXPECT_EQ(saved.size(), source.size());

    // A logo in no known format: the load's message, and no file dialog.
    box_.QueueAnswer(MessageResult::kDiscard);  // the replaced ROM was not saved
    Load(Write("bad.rom", LogoRom(qmtest::TextBytes("not a picture at all"), GrfxBody())));
    box_.Clear();
    files_.Clear();
    ASSERT_TRUE(host_.Click(IDC_SAVE_IMAGE));
    EXPECT_EQ(box_.Shown().size(), 1u);
    EXPECT_TRUE(files_.Shown().empty());
}

TEST_F(DialogTest, EscapeClosesAndClosingReleasesTheImage) {
    Open();
    Load(Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody())));
    ASSERT_NE(WorkImage(), nullptr);
    // Nothing unsaved: Escape closes without a question.
    host_.PressKey(platform::kKeyEscape);
    EXPECT_EQ(host_.Result(), platform::kIdCancel);
    EXPECT_TRUE(box_.Shown().empty());
    EXPECT_EQ(WorkImage(), nullptr);

    Open();
    ASSERT_TRUE(host_.Click(IDC_CLOSE));
    EXPECT_EQ(host_.Result(), platform::kIdCancel);
}

// After Replace and before Save As, each way out asks Save, Discard or Cancel: Cancel stays,
// Save runs Save As (and stays when that is cancelled), Discard closes.
TEST_F(DialogTest, EveryWayOutAsksBeforeUnsavedWorkIsLost) {
    const struct {
        const char* what;
        std::function<void(platform::HeadlessDialogHost&)> leave;
    } ways[] = {
        {"Close", [](platform::HeadlessDialogHost& h) { h.Click(IDC_CLOSE); }},
        {"Escape", [](platform::HeadlessDialogHost& h) { h.PressKey(platform::kKeyEscape); }},
        {"window close", [](platform::HeadlessDialogHost& h) { h.Close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Open();
        LoadBrowseReplace();
        box_.Clear();
        box_.QueueAnswer(MessageResult::kCancel);
        way.leave(host_);
        EXPECT_FALSE(host_.Ended());
        ASSERT_EQ(box_.Shown().size(), 1u);
        EXPECT_EQ(box_.Shown()[0].request.text, kMsgUnsavedWork);
        EXPECT_EQ(box_.Shown()[0].request.buttons, platform::MessageButtons::kSaveDiscardCancel);

        box_.QueueAnswer(MessageResult::kSave);  // Save As cancelled: still open
        way.leave(host_);
        EXPECT_FALSE(host_.Ended());

        const std::string out = Path(std::string("saved-") + way.what[0] + ".rom");
        const Bytes written = WorkBytes();
        files_.QueueAnswer(out);
        box_.QueueAnswer(MessageResult::kSave);  // saved, then closed
        way.leave(host_);
        EXPECT_TRUE(host_.Ended());
        EXPECT_EQ(qmtest::ReadFileBytes(out), written);

        Open();
        LoadBrowseReplace();
        box_.QueueAnswer(MessageResult::kDiscard);
        way.leave(host_);
        EXPECT_TRUE(host_.Ended());
        files_.Clear();
    }
}

// Return presses the default button, which is the next step and never Close: Load ROM at
// start, Replace once a picture is chosen, Save As after Replace.
TEST_F(DialogTest, ReturnInAFieldPressesTheNextStepAndNeverCloses) {
    Open();
    EXPECT_EQ(host_.DefaultButton(), IDC_LOAD_ROM);
    host_.PressKey(platform::kKeyReturn);  // the open dialog, cancelled
    EXPECT_FALSE(host_.Ended());
    EXPECT_EQ(files_.Shown().size(), 1u);
    const std::string rom = Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody()));
    Load(rom);
    EXPECT_EQ(host_.DefaultButton(), IDC_BROWSE);
    Browse(Write("new.bmp", Picture("bmp4_640x480.bmp")));
    EXPECT_EQ(host_.DefaultButton(), IDC_REPLACE);
    host_.PressKey(platform::kKeyReturn);
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
    EXPECT_EQ(host_.DefaultButton(), IDC_SAVE_AS);
    files_.QueueAnswer(Path("out.rom"));
    host_.PressKey(platform::kKeyReturn);
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextSuccess);
    EXPECT_FALSE(host_.Ended());
    EXPECT_NE(host_.DefaultButton(), IDC_CLOSE);
    EXPECT_TRUE(box_.Shown().empty());
}

// A ROM that cannot be opened leaves the loaded one and its unsaved work as they were, and the
// message names the file and the reason.
TEST_F(DialogTest, AFailedOpenKeepsTheLoadedRomAndSaysWhy) {
    Open();
    const std::string rom = LoadBrowseReplace();
    const Bytes work = WorkBytes();
    const View before = Shown();
    const std::string junk = Write("junk.rom", Bytes(4096, 0x00));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {Path("missing.rom"), "No such file or directory"},
        {junk, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        box_.Clear();
        box_.QueueAnswer(MessageResult::kDiscard);  // the unsaved question comes first
        Load(c.path);
        ASSERT_EQ(box_.Shown().size(), 2u);
        const std::string text = box_.Shown()[1].request.text;
        EXPECT_EQ(text.rfind(std::string(kMsgErrorOpeningRom) + "\n" + c.path + "\n", 0), 0u) << text;
        if (!c.reason.empty()) {
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
        EXPECT_NE(text.find(c.path + "\n"), std::string::npos);
        EXPECT_GT(text.size(), std::string(kMsgErrorOpeningRom).size() + c.path.size() + 3);
        ExpectView(before, "kept");
        EXPECT_EQ(dlg_->m_strRomPath, rom);
        EXPECT_EQ(WorkBytes(), work);
        EXPECT_TRUE(dlg_->Unsaved());
    }
    // The kept work is what Save As writes.
    files_.QueueAnswer(Path("kept.rom"));
    ASSERT_TRUE(host_.Click(IDC_SAVE_AS));
    EXPECT_EQ(qmtest::ReadFileBytes(Path("kept.rom")), work);
}

TEST_F(DialogTest, TheCommandLineNamesAtMostOneRom) {
    const std::string both = Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody()));
    const std::string spaced = Write("my rom.rom", LogoRom(std::nullopt, GrfxBody()));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string opened;  // the ROM path the dialog shows; empty for none
        int romLoaded;
    };
    const Case cases[] = {
        {"one word", {both}, both, 1},
        {"two words", {both, both}, "", 0},
        {"no word", {}, "", 0},
        {"blanks", {"   \t "}, "", 0},
        {"a quoted word", {"\"" + both + "\""}, "\"" + both + "\"", 0},
        {"a path with a blank", {spaced}, spaced, 1},
        {"too long", {both + std::string(256 - both.size(), '/')}, "", 0},
        {"255 bytes", {std::string(255 - both.size(), '/') + both}, std::string(255 - both.size(), '/') + both, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.Clear();
        bool ran = false;
        host_.SetModalScript([&](platform::HeadlessDialogHost& h) {
            ran = true;
            auto* dlg = static_cast<CChangeLogoDlg*>(h.Current());
            EXPECT_EQ(h.Text(IDC_ROM_PATH), c.opened);
            EXPECT_EQ(dlg->m_bRomLoaded, c.romLoaded);
            if (c.opened.empty()) {
                EXPECT_EQ(h.EnabledButtons(), kNoRomButtons);
                EXPECT_EQ(h.Text(IDC_LOGO_MODULES), "");
            } else if (c.romLoaded == 0) {
                // An open that fails shows the no-logo state and says which file and why.
                EXPECT_EQ(h.Text(IDC_LOGO_MODULES), kTextNoLogoModules);
                ASSERT_EQ(box_.Shown().size(), 1u);
                EXPECT_EQ(box_.Shown()[0].request.text,
                          std::string(kMsgErrorOpeningRom) + "\n" + c.opened + "\n" +
                              "No such file or directory");
            }
            h.Click(IDC_CLOSE);
        });
        CChangeLogoApp app;
        EXPECT_FALSE(app.InitInstance("/usr/bin/quilmark", c.args, host_));
        EXPECT_TRUE(ran);
        EXPECT_EQ(WorkImage(), nullptr);  // closed with the dialog
    }
    EXPECT_EQ(platform::ApplicationName(), "quilmark");
}

TEST_F(DialogTest, StartedWithBothLogosNothingIsPreselected) {
    // Differs from Load ROM, which selects OEM at once when both logos are present. Here the ROM
    // is loaded and the radios are shown, but Save Image and Browse wait until the user picks one.
    Open(Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody())));
    ExpectView({kNoRomButtons, kTextSelectLogo, "", "", Path("both.rom"), "", true, false, -1},
               "both from the command line");
    // With a single logo there is nothing to pick, so the kind is settled at the start and the
    // buttons for it are enabled.
    Open(Write("small.rom", LogoRom(std::nullopt, GrfxBody())));
    // The hidden radio of the one logo is checked as the members are shown.
    ExpectView({kKindButtons, kTextOnlySmallLogo, kTextSmallHint, "", Path("small.rom"), "", false,
                false, 1},
               "small only from the command line");
}

// ---- Beyond the original: English texts and dropped files ------------------------------------

// Both translations hold every text of the template and the pane; the English one is ASCII,
// and the Chinese labels carry their mnemonic in the usual form, "读取 ROM(&R)".
TEST(DialogTemplate102, BothTranslationsHoldEveryTextAndTheChineseMnemonicsComeLast) {
    for (const char* language : {"en", "zh_CN"}) {
        SCOPED_TRACE(language);
        ScopedLanguage scope(language);
        for (const platform::DialogTemplate* t : {&ChangeLogoTemplate(), &ConvertPaneTemplate()}) {
            for (const platform::ControlTemplate& c : t->controls) {
                if (c.text.empty() || c.text == "Static" || c.text == "St") continue;
                ASSERT_TRUE(scope.Table().count(c.text)) << c.text;
                const std::string shown = platform::Tr(c.text);
                if (std::string(language) == "en") {
                    for (const char ch : shown) EXPECT_GE(static_cast<signed char>(ch), 0) << shown;
                } else if (shown.find('&') != std::string::npos) {
                    EXPECT_TRUE(std::regex_search(shown, std::regex(R"(\(&[A-Z]\)$)"))) << shown;
                }
            }
        }
        for (const char* text : {kTextSelectLogo, kTextOemHint, kTextSmallHint, kTextOnlyOemLogo,
                                 kTextOnlySmallLogo, kTextNoLogoModules, kTextNewLogoCreated,
                                 kTextSuccess, kMsgErrorOpeningRom, kMsgOverwriteRom,
                                 kMsgUnsavedWork, kMsgLoadRomFirst, kMsgSelectImage})
            EXPECT_TRUE(scope.Table().count(text)) << text;
    }
    EXPECT_EQ(ScopedLanguage("zh_CN").Table().at("&读取 ROM"), "读取 ROM(&R)");
}

// A message made of a fixed text and facts is translated piece by piece: a text with
// figures by its format (hexadecimal ones and whole numbers, in either order), a "head: facts"
// line by its longest known head and its facts as far as they are known (a list, a remark in
// brackets), each line of several; what the translator does not know stays as written.
TEST(Translations, MessagesWithFactsAreTranslatedByTheirFixedParts) {
    ScopedLanguage chinese("zh_CN");
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Error !! ROM space isn't enough .It exceeded 1A2Bh Bytes.", "错误！！ROM 空间不足，超出了 1A2Bh 字节。"},
        {"Warning: This ROM is damaged: BOOT.\nA new logo can be put in, but the damage stays in "
         "the new ROM. Go on?",
         "警告：此 ROM 已损坏：BOOT.\n仍可放入新图像，但损坏会留在新 ROM 中。要继续吗？"},
        {"Error opening ROM file\n/tmp/x.rom", "打开 ROM 文件出错\n/tmp/x.rom"},
        {"Not a text of ours: 12h", "Not a text of ours: 12h"},
        {"Warning: This ROM is damaged: module 3 (type 1Ah), the boot block.",
         "警告：此 ROM 已损坏：模块 3（类型 1Ah）、引导块。"},
        {"unsupported BMP: compression 3 (only none, RLE8, RLE4 and bit masks are read)",
         "不支持的 BMP：压缩方式 3（只读取无压缩、RLE8、RLE4 和位掩码）"},
        {"unsupported PCX: 2 bits in 3 planes", "不支持的 PCX：每平面 2 位，共 3 个平面"},
        {"damaged PNG: CRC error", "PNG 已损坏：CRC error"},
        {"Error !! The rebuilt ROM fails its own check and is not kept: module 0Eh at table index "
         "4 is not one of the modules before.",
         "错误！！重建的 ROM 没有通过自检，不予保留：表索引 4 处的模块 0Eh 不是原有的模块之一。"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::TrLines(c.text), c.shown);
}

// Every text the dialog can show, taken from the tables of the layers that say them (the
// dialog's own, the controller's, the picture rules', the logo module's, the status table and
// the system's reasons), with facts filled in as the code fills them: in the Chinese window no
// English word is left untranslated, and in the English window no Chinese one. Each fixed text
// has an entry in both translations.
namespace {

// `format` with its figures filled in as the code's snprintf does.
std::string WithFigures(std::string format) {
    const std::pair<const char*, const char*> figures[] = {
        {"%02X", "1A"}, {"%X", "2B4C"}, {"%u", "3"}};
    for (const auto& [mark, figure] : figures)
        for (std::size_t at = format.find(mark); at != std::string::npos; at = format.find(mark))
            format.replace(at, std::strlen(mark), figure);
    return format;
}

// The English words of `text` a Chinese window may not show: letters that are not the names
// the Chinese texts keep (ROM, BMP, GRFX, Small Logo, Quilmark, KiB, the program's name) or the
// colour names the background field takes as they are, figures stripped first.
std::vector<std::string> EnglishWords(const std::string& text) {
    static const std::regex figures(R"((\b[0-9A-F]+h\b)|(\d+x\d+))");
    static const std::regex word(R"([A-Za-z]+)");
    static const std::set<std::string> kept = {"Small", "Logo", "Quilmark", "KiB", "MiB", "quilmark",
                                              "black", "white", "grey", "red", "green", "blue"};
    const std::string bare = std::regex_replace(text, figures, " ");
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(bare.begin(), bare.end(), word); it != std::sregex_iterator(); ++it) {
        const std::string w = it->str();
        const bool upper = std::none_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        if (!upper && !kept.count(w)) words.push_back(w);
    }
    return words;
}

// True when `text` holds a Chinese character or fullwidth punctuation (U+3000 to U+9FFF,
// U+FF00 to U+FFEF).
bool HasChinese(const std::string& text) {
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        if ((b0 >= 0xE3 && b0 <= 0xE9) || (b0 == 0xEF && (b1 == 0xBC || b1 == 0xBD || b1 == 0xBE || b1 == 0xBF)))
            return true;
    }
    return false;
}

struct ShownText {
    std::string text;
    bool fixed;  // a text of its own, with an entry in each translation
};

std::vector<ShownText> EveryShownText(const std::string& file) {
    std::vector<ShownText> texts;
    auto fixed = [&texts](const char* text) { texts.push_back({text, true}); };
    auto withFacts = [&texts](std::string text) { texts.push_back({std::move(text), false}); };
    for (const char* text : kDialogMessages) fixed(text);
    for (const char* text : kLogoCheckMessages) fixed(text);
    for (const char* text : kRomInfoMessages) fixed(text);
    for (const char* text : kCclMessages) {
        if (std::strchr(text, '%') != nullptr) withFacts(WithFigures(text));
        else if (text != std::string_view(kMsgRomDamagedAskTail) && text[std::strlen(text) - 1] != ' ') fixed(text);
    }
    for (const RomStatusEntry& entry : RomStatusTable()) {
        fixed(entry.text);
        withFacts(OpenFailureText(file, entry.status));
        withFacts(std::string(kMsgRebuiltRomRefused) + kMsgRebuiltNoParse + ": " + entry.text +
                  WithFigures(" (status %Xh)."));
        if (const char* access = ModuleAccessText(entry.status)) fixed(access);
    }
    fixed(RomStatusText(0xFFFFFFF0).c_str());
    for (const int error : kOpenErrors) texts.push_back({SystemErrorText(error), true});
    withFacts(OpenFailureText(file + ".missing", 1));
    for (const std::uint8_t type : {LOGO_TYPE_OEM, LOGO_TYPE_SMALL}) texts.push_back({ModuleMissingText(type), true});

    RomImageHandle image = RomCreate();
    RomDamage damage;
    damage.sumFailures = {"x"};
    const std::string none = damage.Names(*image);
    damage.modules = {3, 7};
    damage.slotSum = damage.bootSum = true;
    for (const std::string& names : {none, damage.Names(*image)}) {
        withFacts(kMsgRomDamaged + names + ".");
        withFacts(kMsgRomDamagedAsk + names + ".");
        withFacts(kMsgRomDamagedAsk + names + kMsgRomDamagedAskTail);
    }
    for (const char* problem : kRomConfirmMessages)
        withFacts(kMsgRebuiltRomRefused + WithFigures(problem) + ".");
    withFacts(std::string(kMsgRebuiltRomRefused) + kMsgRebuiltNoImage + ".");

    // The space line and the preview's captions (translated where they are made).
    withFacts(SpaceFreeText(4096));
    withFacts(SpaceFitsText(1000, 3096));
    withFacts(SpaceTooLargeText(300));
    for (const char* text : kLogoCheckMessages) withFacts(SpaceRefusedText(text));
    withFacts(SpaceRefusedText(WithFigures(kMsgRomSpaceFormat)));
    for (const PreviewText what : {PreviewText::kInRom, PreviewText::kInNewRom, PreviewText::kNewAsStored,
                                   PreviewText::kNewConverted, PreviewText::kCannotConvert})
        for (const std::size_t colours : {std::size_t{1}, std::size_t{16}, std::size_t{70000}})
            withFacts(PreviewCaption(what, "640x480 GRFX, " + ColourCountText(colours)));
    withFacts(BackgroundColourError());
    withFacts(CAboutDlg::Text());
    return texts;
}

}  // namespace

TEST(Translations, EveryTextTheDialogCanShowIsInTheWindowsLanguage) {
    const std::string file = std::string(QUILMARK_TEST_DATA) + "/../translations/quilmark_en.ts";
    const std::vector<ShownText> texts = EveryShownText(file);
    ASSERT_GT(texts.size(), 150u);
    for (const char* language : {"en", "zh_CN"}) {
        SCOPED_TRACE(language);
        ScopedLanguage scope(language);
        const bool chinese = std::string(language) != "en";
        for (const ShownText& t : EveryShownText(file)) {
            if (t.fixed) {
                EXPECT_TRUE(scope.Table().count(t.text)) << "no entry: " << t.text;
            }
            std::string shown = platform::TrLines(t.text);
            for (std::size_t at = shown.find(file); at != std::string::npos; at = shown.find(file))
                shown.erase(at, file.size() + (shown.compare(at + file.size(), 8, ".missing") == 0 ? 8 : 0));
            if (chinese) {
                const std::vector<std::string> words = EnglishWords(shown);
                EXPECT_TRUE(words.empty()) << shown << "\n  left in English: " << testing::PrintToString(words);
            } else {
                EXPECT_FALSE(HasChinese(shown)) << shown;
            }
        }
    }
}

// A change of language shows every text again in the new one, and keeps the states.
TEST_F(DialogTest, ALanguageChangeRetextsEverythingAndKeepsTheState) {
    Open();
    LoadBrowseReplace();
    const View before = Shown();
    {
        ScopedLanguage english("en");
        dlg_->OnLanguageChanged();
        View shown = before;
        shown.modules = platform::Tr(kTextSelectLogo);
        shown.hint = platform::Tr(kTextOemHint);
        ExpectView(shown, "English");
        EXPECT_EQ(host_.Text(IDC_LOAD_ROM), "&Read ROM");
        EXPECT_EQ(host_.UnnamedTexts(),
                  std::vector<std::string>{"Read a ZOQBIOS 8.xx ROM file to change it"});
        // Commands say their texts in the language shown.
        ASSERT_TRUE(host_.Click(IDC_SMALL_RADIO));
        EXPECT_EQ(host_.Text(IDC_HINT), kTextSmallHint);
    }
    {
        ScopedLanguage chinese("zh_CN");
        dlg_->OnLanguageChanged();
        EXPECT_EQ(host_.Text(IDC_LOAD_ROM), "读取 ROM(&R)");
        EXPECT_EQ(host_.SystemMenu().back().text, "关于 quilmark(&A)...");
        EXPECT_EQ(host_.Text(IDC_HINT), "选择640*80 16色BMP文件");
        EXPECT_EQ(host_.Text(IDC_LOGO_MODULES), kTextSelectLogo);
        Browse(Path("new.bmp"));
        ASSERT_TRUE(host_.Click(IDC_REPLACE));
        EXPECT_EQ(host_.Text(IDC_STATUS), "新图像已生成");
    }
    dlg_->OnLanguageChanged();  // as written again
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
    EXPECT_EQ(host_.Text(IDC_LOAD_ROM), ChangeLogoTemplate().Find(IDC_LOAD_ROM)->text);
}

TEST_F(DialogTest, ADroppedRomLoadsAsLoadRomDoesAndADroppedPictureAsBrowse) {
    Open();
    EXPECT_TRUE(host_.AcceptsFiles());
    const std::string picture = Write("new.bmp", Picture("bmp4_640x480.bmp"));
    // Before a kind is chosen a picture is not taken.
    ASSERT_TRUE(host_.DropFiles({picture}));
    ExpectView({kNoRomButtons, "", "", "", "", "", false, false, -1}, "picture first");

    const std::string rom = Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody()));
    ASSERT_TRUE(host_.DropFiles({rom, picture}));  // the first file counts
    const std::string hintOem = kTextOemHint;
    ExpectView({kKindButtons, kTextSelectLogo, hintOem, "", rom, "", true, true, 0}, "ROM dropped");
    EXPECT_TRUE(files_.Shown().empty());

    ASSERT_TRUE(host_.DropFiles({picture}));
    ExpectView({kPictureButtons, kTextSelectLogo, hintOem, "", rom, picture, true, true, 0},
               "picture dropped");
    ASSERT_TRUE(host_.Click(IDC_REPLACE));
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);

    // A ROM without logos: no kind, so a picture is not taken.
    box_.QueueAnswer(MessageResult::kDiscard);  // the replaced ROM was not saved
    ASSERT_TRUE(host_.DropFiles({Write("none.rom", LogoRom(std::nullopt, std::nullopt))}));
    box_.Clear();
    ASSERT_TRUE(host_.DropFiles({picture}));
    EXPECT_EQ(host_.EnabledButtons(), kNoRomButtons);
    // A file that cannot be read is a ROM that cannot be opened.
    ASSERT_TRUE(host_.DropFiles({Path("missing.rom")}));
    EXPECT_EQ(Messages(), std::vector<std::string>{OpenFailureText(Path("missing.rom"), 0)});
    // A pipe with no writer is refused at once, never opened to wait for one.
    box_.Clear();
    ASSERT_EQ(::mkfifo(Path("pipe.bmp").c_str(), 0600), 0);
    ASSERT_TRUE(host_.DropFiles({Path("pipe.bmp")}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("pipe.bmp\nnot a regular file"), std::string::npos) << Messages()[0];
}

// ---- The preview --------------------------------------------------------------------------

// RGBA of an uncompressed bottom-up 4- or 8-bit BMP, read here on its own (not by the picture
// layer): the colour table behind the info header, one index a pixel.
Bytes IndexedBmpRgba(const Bytes& bmp, std::uint8_t mask = 0xFF) {
    // Assembles four bytes, lowest first, as BMP headers store their numbers. The index is not
    // checked here, so the file must hold at least a full header.
    auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 |
                                          bmp[at + 3] << 24);
    };
    // Offset 10 gives the start of the pixels, 14 the size of the info header, 18 the width and 22
    // the height. The height is read as unsigned, which suits bottom-up files; a top-down BMP
    // stores it negative.
    const std::uint32_t pixels = le32(10), header = le32(14), width = le32(18), height = le32(22);
    const unsigned bits = bmp[28];
    // Rows are padded to whole 4-byte units. For 100 pixels of 4 bits: (400 + 31) / 32 = 13 units,
    // so 52 bytes a row although the pixels take 50.
    const std::size_t stride = ((width * bits + 31) / 32) * 4;
    Bytes out;
    for (std::uint32_t y = 0; y < height; ++y) {
        // The last row of the picture comes first in the file, so y = 0 reads the row furthest in.
        const std::size_t row = pixels + (height - 1 - y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t byte = bmp.at(row + x * bits / 8);
            // With 4 bits, two pixels share a byte and the left one is in the high half. For x = 3
            // the byte is 3 * 4 / 8 = 1, and the odd x takes its low half.
            const unsigned index = bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 15);
            // The colour table starts after both headers, at 14 + 40 = 54 for the usual info
            // header, with 4 bytes an entry.
            const std::size_t entry = 14 + header + 4 * index;
            // Entries are stored blue, green, red, so red is read from + 2. A mask of 0xFC drops
            // the two low bits, as GRFX keeps six a colour: 255 becomes 252.
            out.push_back(static_cast<std::uint8_t>(bmp.at(entry + 2) & mask));
            out.push_back(static_cast<std::uint8_t>(bmp.at(entry + 1) & mask));
            out.push_back(static_cast<std::uint8_t>(bmp.at(entry) & mask));
            out.push_back(255);
        }
    }
    return out;
}

TEST_F(DialogTest, ThePreviewShowsTheLogoOfTheChosenKindAndTheNewPictureAsStored) {
    Open();
    EXPECT_EQ(host_.Preview().width, 0u);  // nothing to show
    const Bytes oem = Picture("bmp8_100x80.bmp");
    Load(Write("both.rom", LogoRom(oem, GrfxBody())));
    // The OEM logo, a 256-colour BMP, as stored, on the 640*480 screen.
    const platform::PreviewPicture& shown = host_.Preview();
    ASSERT_EQ(shown.width, 100u);
    EXPECT_EQ(shown.height, 80u);
    EXPECT_EQ(shown.screenWidth, 640u);
    EXPECT_EQ(shown.screenHeight, 480u);
    EXPECT_EQ(shown.rgba, IndexedBmpRgba(oem));
    EXPECT_NE(shown.caption.find("BMP, 100*80"), std::string::npos) << shown.caption;

    // The small logo, GRFX: its pixels are the source picture's with six bits a colour.
    ASSERT_TRUE(host_.Click(IDC_SMALL_RADIO));
    EXPECT_EQ(host_.Preview().screenHeight, 80u);
    EXPECT_EQ(host_.Preview().rgba, IndexedBmpRgba(Picture("bmp4_100x80_cu2.bmp"), 0xFC));
    EXPECT_EQ(host_.Preview().caption, "In the ROM: GRFX, 100*80, 2 colours");
    {
        ScopedLanguage chinese("zh_CN");
        dlg_->OnLanguageChanged();
        EXPECT_EQ(host_.Preview().caption, "ROM中的图像：GRFX, 100*80, 2 色");
    }
    dlg_->OnLanguageChanged();

    // A new 16-colour picture as Replace will store it, then the logo read back after Replace.
    const Bytes small = Picture("bmp4_640x80.bmp");
    Browse(Write("small.bmp", small));
    const Bytes asStored = IndexedBmpRgba(small, 0xFC);
    EXPECT_EQ(host_.Preview().rgba, asStored);
    EXPECT_NE(host_.Preview().caption.find("GRFX, 640*80"), std::string::npos);
    ASSERT_TRUE(host_.Click(IDC_REPLACE));
    EXPECT_EQ(host_.Preview().rgba, asStored);
    EXPECT_EQ(host_.Preview().caption.rfind("In the new ROM: GRFX, 640*80", 0), 0u);

    // Browse cancelled shows the ROM's logo again; no logos, nothing.
    Browse("");
    EXPECT_EQ(host_.Preview().rgba, asStored);
    box_.QueueAnswer(MessageResult::kDiscard);  // the replaced ROM was not saved
    Load(Write("none.rom", LogoRom(std::nullopt, std::nullopt)));
    EXPECT_EQ(host_.Preview().width, 0u);
}

TEST_F(DialogTest, ThePreviewOfAJpegLogoMatchesAnIndependentDecoder) {
    // Pillow does the second decoding, so this check needs it on the machine.
    QM_REQUIRE_PEER(picturetest::HavePil(), "python3-pil");
    picture::RgbaImage expected;
    ASSERT_TRUE(picturetest::PeerDecode(picturetest::Peer::kPil,
                                        logotest::PicturePath("jpeg_640x480.jpg"), expected));
    Open();
    Load(Write("jpeg.rom", LogoRom(Picture("jpeg_640x480.jpg"), GrfxBody())));
    const platform::PreviewPicture& shown = host_.Preview();
    picture::RgbaImage preview;
    // The preview is packed into the image type the comparison takes; size and pixels are copied
    // unchanged.
    preview.width = shown.width;
    preview.height = shown.height;
    preview.pixels = shown.rgba;
    // Both decoders use the system's JPEG library; one step allows another inverse transform.
    EXPECT_LE(picturetest::MaxDifference(preview, expected), 1);
    EXPECT_NE(shown.caption.find("JPEG, 640*480"), std::string::npos);
}

// A PNG of `width` x `height`: a colour ramp, far more than 16 colours.
Bytes RampPng(std::uint32_t width, std::uint32_t height) {
    picture::RgbaImage image;
    image.width = width;
    image.height = height;
    // Red grows to the right, green downwards and blue along the diagonal, with full alpha.
    // Integer division keeps red below 255: at width 320 the last column gives 319 * 255 / 320 =
    // 254.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (const std::uint32_t v : {x * 255 / width, y * 255 / height, (x + y) % 256, 255u})
                image.pixels.push_back(static_cast<std::uint8_t>(v));
    Bytes png;
    std::string error;
    EXPECT_TRUE(picture::EncodePng(image, png, error)) << error;
    return png;
}

std::size_t Colours(const std::vector<std::uint8_t>& rgba) {
    // Counts distinct colours by packing red, green and blue into one number. Alpha is left out,
    // so pixels that differ only in alpha count as one.
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        colours.insert(std::uint32_t{rgba[i]} << 16 | std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    return colours.size();
}

TEST_F(DialogTest, APictureTheChecksWouldRefuseIsConvertedAndPreviewed) {
    Open();
    Load(Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody())));
    // One the checks take goes in as it is: no conversion, no conversion controls.
    Browse(Write("ok.bmp", Picture("bmp4_640x480.bmp")));
    // The converted path is how a test tells the two ways apart: empty when the chosen file itself
    // will be used, set when a temporary picture takes its place.
    EXPECT_TRUE(dlg_->ConvertedPath().empty());
    EXPECT_FALSE(host_.Visible(IDC_FIT_LETTERBOX));

    // A PNG is converted to a 16-colour 640*480 picture, shown before Replace.
    const std::string png = Write("wide.png", RampPng(320, 120));
    Browse(png);
    // The picture path shows the PNG the user chose, not the temporary file made from it.
    ExpectView({kPictureButtons, kTextSelectLogo, kTextOemHint, "", Path("both.rom"), png, true,
                true, 0},
               "PNG chosen");
    ASSERT_FALSE(dlg_->ConvertedPath().empty());
    EXPECT_TRUE(host_.Visible(IDC_FIT_LETTERBOX) && host_.Visible(IDC_DITHER));
    // The starting choices: the whole picture kept in proportion, with black bars.
    EXPECT_TRUE(host_.Checked(IDC_FIT_LETTERBOX) && host_.Checked(IDC_BACK_BLACK));
    // A copy, since the clicks below change the host's preview.
    const platform::PreviewPicture letterbox = host_.Preview();
    ASSERT_EQ(letterbox.width, 640u);
    ASSERT_EQ(letterbox.height, 480u);
    // At most 16, as the target is a 4-bit picture. More than 2 shows that the ramp is really in
    // it and not just the bars and one flat colour.
    EXPECT_LE(Colours(letterbox.rgba), 16u);
    EXPECT_GT(Colours(letterbox.rgba), 2u);
    // Letterboxed 8:3 into 4:3: the top rows are the background.
    EXPECT_EQ(Colours(Bytes(letterbox.rgba.begin(), letterbox.rgba.begin() + 640 * 4 * 10)), 1u);
    EXPECT_EQ(letterbox.rgba[0], 0);

    ASSERT_TRUE(host_.Click(IDC_BACK_WHITE));
    EXPECT_EQ(host_.Preview().rgba[0], 252);  // white at the six bits GRFX keeps
    ASSERT_TRUE(host_.Click(IDC_FIT_STRETCH));
    // Stretched, the picture fills the whole height, so the same 10 rows now hold part of the
    // ramp.
    EXPECT_GT(Colours(Bytes(host_.Preview().rgba.begin(), host_.Preview().rgba.begin() + 640 * 4 * 10)), 1u);

    // Replace puts the converted picture in; the logo read back is the preview, pixel for pixel.
    const std::vector<std::uint8_t> before = host_.Preview().rgba;
    // Kept here because the dialog forgets the path when the conversion ends, and the file's
    // removal is checked after that.
    const std::string converted = dlg_->ConvertedPath();
    ASSERT_TRUE(host_.Click(IDC_REPLACE));
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
    EXPECT_TRUE(box_.Shown().empty());
    EXPECT_EQ(host_.Preview().rgba, before);
    // A new choice ends the conversion and removes its file.
    ASSERT_TRUE(host_.Click(IDC_OEM_RADIO));
    EXPECT_TRUE(dlg_->ConvertedPath().empty());
    EXPECT_FALSE(std::filesystem::exists(converted));
    EXPECT_FALSE(host_.Visible(IDC_FIT_LETTERBOX));
}

// The pane's controls speak the dialog's language; the background takes any colour the way
// quilmark-cli convert --background does, and a word it does not take leaves the controls to
// put it right.
TEST_F(DialogTest, TheConversionControlsSpeakTheLanguageAndTakeAnyBackground) {
    Open();
    Load(Write("both.rom", LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody())));
    Browse(Write("wide.png", RampPng(320, 120)));
    ASSERT_FALSE(dlg_->ConvertedPath().empty());
    EXPECT_EQ(host_.Text(IDC_FIT_LABEL), "缩放：");
    EXPECT_EQ(host_.Text(IDC_BACK_LABEL), "背景：");
    EXPECT_EQ(host_.Text(IDC_BACK_COLOR), "black");
    EXPECT_EQ(host_.Preview().caption.rfind("New logo, converted: GRFX, 640*480, ", 0), 0u)
        << host_.Preview().caption;
    {
        ScopedLanguage english("en");
        dlg_->OnLanguageChanged();
        EXPECT_EQ(host_.Text(IDC_FIT_LABEL), "Fit:");
        EXPECT_EQ(host_.Text(IDC_BACK_COLOR_LABEL), "Any colour:");
    }
    {
        ScopedLanguage chinese("zh_CN");
        dlg_->OnLanguageChanged();
        EXPECT_EQ(host_.Preview().caption.rfind("新图像（已转换）：GRFX, 640*480, ", 0), 0u);
    }
    dlg_->OnLanguageChanged();

    // Letterboxed, the top left pixel is the background at the six bits GRFX keeps.
    const struct {
        const char* typed;
        std::vector<std::uint8_t> pixel;
        int checked;  // the radio it checks, 0 none
    } colours[] = {{"white", {252, 252, 252}, IDC_BACK_WHITE},
                   {"#FF0000", {252, 0, 0}, 0},
                   {"#00f", {0, 0, 252}, 0}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(host_.EnterText(IDC_BACK_COLOR, c.typed));
        ASSERT_EQ(host_.Preview().width, 640u);
        EXPECT_EQ(Bytes(host_.Preview().rgba.begin(), host_.Preview().rgba.begin() + 3), c.pixel);
        EXPECT_EQ(host_.Checked(IDC_BACK_WHITE), c.checked == IDC_BACK_WHITE);
        EXPECT_EQ(host_.Checked(IDC_BACK_BLACK), c.checked == IDC_BACK_BLACK);
    }
    // A word the parser does not take: no conversion, the controls stay; a radio mends it.
    ASSERT_TRUE(host_.EnterText(IDC_BACK_COLOR, "purple"));
    EXPECT_TRUE(dlg_->ConvertedPath().empty());
    EXPECT_EQ(host_.Preview().width, 0u);
    EXPECT_NE(host_.Preview().caption.find(BackgroundColourError()),
              std::string::npos) << host_.Preview().caption;
    EXPECT_TRUE(host_.Visible(IDC_BACK_COLOR) && host_.Visible(IDC_FIT_LETTERBOX));
    ASSERT_TRUE(host_.Click(IDC_BACK_WHITE));
    EXPECT_EQ(host_.Text(IDC_BACK_COLOR), "white");
    ASSERT_FALSE(dlg_->ConvertedPath().empty());
    EXPECT_EQ(host_.Preview().rgba[0], 252);
    EXPECT_TRUE(box_.Shown().empty());
    // The template's own edits stay read-only.
    EXPECT_FALSE(host_.EnterText(IDC_PICTURE_PATH, "x.bmp"));
}

// What quilmark-cli prints (its standard output and error) for `arguments`.
std::string CliOutput(const std::string& arguments, const std::string& folder) {
    // Both output streams go to this file, which each call overwrites. The paths are put in single
    // quotes for the shell, so blanks are fine but a path must not hold a single quote itself.
    const std::string out = folder + "/cli.txt";
    const std::string command = std::string(QUILMARK_BINARY_DIR) + "/cli/quilmark-cli " +
                                arguments + " >'" + out + "' 2>&1";
    // Only a failure to run a command at all gives a negative value. The tool's own exit code is
    // not judged, since the trial with a picture that is too large is meant to report an error.
    EXPECT_GE(std::system(command.c_str()), 0) << command;
    const Bytes bytes = qmtest::ReadFileBytes(out);
    return std::string(bytes.begin(), bytes.end());
}

// The first number `pattern`'s group 1 finds in `text`, or -1.
long long Number(const std::string& text, const std::string& pattern, int base = 10) {
    std::smatch m;
    // The -1 lets callers catch a missing figure with ASSERT_GT(..., 0) and print the whole
    // output.
    if (!std::regex_search(text, m, std::regex(pattern))) return -1;
    // Reads group 1 in the given base; the excess size is printed in hexadecimal and needs 16.
    return std::stoll(m[1].str(), nullptr, base);
}

// The space line below the preview gives the figures of quilmark-cli info and replace
// --dry-run: the free space, then for a new picture whether it fits and the room it leaves,
// or by how much it is too large. The trial behind it changes neither the ROM nor a control.
TEST_F(DialogTest, TheSpaceLineTellsTheRoomAndWhetherTheNewLogoFits) {
    struct Case {
        const char* name;
        std::uint32_t romSize;
        const char* picture;
        bool fits;
    };
    const Case cases[] = {{"fits", 0x100000, "bmp4_640x480.bmp", true},
                          {"too large", 0x20000, "bmp8_640x480.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CloseDiscarding();
        dlg_.reset();
        Open();
        box_.Clear();
        const std::string rom = Write(std::string(c.name) + ".rom",
                                      LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody(), c.romSize));
        Load(rom);
        const std::string info = CliOutput("info '" + rom + "'", dir_.string());
        const long long free = Number(info, R"(free space +([0-9]+) bytes)");
        ASSERT_GT(free, 0) << info;
        EXPECT_EQ(host_.Preview().note, SpaceFreeText(
                                                      static_cast<std::uint32_t>(free)));

        const Bytes before = RomNow();
        const std::string picture = Write(std::string(c.name) + ".bmp", Picture(c.picture));
        Browse(picture);
        const std::string dryRun = CliOutput(
            "replace '" + rom + "' '" + picture + "' --kind oem --dry-run --yes --ignore-checksums", dir_.string());
        std::string expected = SpaceFreeText( static_cast<std::uint32_t>(free)) + "\n";
        if (c.fits) {
            const long long stored = Number(dryRun, R"((?:-> |stored )([0-9]+) bytes;)");
            const long long left = Number(dryRun, R"(; ([0-9]+) bytes free)");
            ASSERT_GT(stored, 0) << dryRun;
            ASSERT_GT(left, 0) << dryRun;
            expected += SpaceFitsText(static_cast<std::uint32_t>(stored),
                                      static_cast<std::uint32_t>(left));
        } else {
            const long long excess = Number(dryRun, R"(It exceeded ([0-9A-F]+)h Bytes)", 16);
            ASSERT_GT(excess, 0) << dryRun;
            expected += SpaceTooLargeText(static_cast<std::uint32_t>(excess));
        }
        EXPECT_EQ(host_.Preview().note, expected);
        // Nothing shown, nothing changed: the states are those of a picture chosen.
        EXPECT_TRUE(box_.Shown().empty()) << Messages().front();
        EXPECT_EQ(RomNow(), before);
        EXPECT_EQ(WorkBytes(), before);
        ExpectView({kPictureButtons, kTextSelectLogo, kTextOemHint, "", rom, picture, true, true, 0},
                   "picture chosen");

        // In Chinese the same figures.
        {
            ScopedLanguage chinese("zh_CN");
            dlg_->OnLanguageChanged();
            EXPECT_NE(host_.Preview().note.find(c.fits ? "新图像放得下：" : "新图像放不下："),
                      std::string::npos) << host_.Preview().note;
        }
        dlg_->OnLanguageChanged();

        // Replace does what the line said; after it the line gives the new ROM's room.
        ASSERT_TRUE(host_.Click(IDC_REPLACE));
        if (c.fits) {
            EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
            EXPECT_EQ(host_.Preview().note,
                      SpaceFreeText(
                                    static_cast<std::uint32_t>(Number(dryRun, R"(; ([0-9]+) bytes free)"))));
        } else {
            ASSERT_EQ(box_.Shown().size(), 1u);
            EXPECT_EQ(Number(box_.Shown()[0].request.text, R"(It exceeded ([0-9A-F]+)h Bytes)", 16),
                      Number(dryRun, R"(It exceeded ([0-9A-F]+)h Bytes)", 16));
            EXPECT_EQ(RomNow(), before);
            box_.Clear();
        }
    }
}

}  // namespace

// A damaged ROM is loaded, with a box that names what fails; Replace then asks first, Cancel
// being the default, and the new ROM keeps the damage.
TEST_F(DialogTest, ADamagedRomLoadsWithAWarningAndReplaceAsksWithCancelFirst) {
    Open();
    Bytes bad = LogoRom(Picture("bmp8_100x80.bmp"), GrfxBody());
    bad[bad.size() - 0x100] ^= 0x01;  // inside the boot block
    const std::string rom = Write("damaged.rom", bad);
    Load(rom);
    EXPECT_EQ(dlg_->m_bRomLoaded, 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kMsgRomDamagedAsk) + "the boot block."});
    Browse(Write("new.bmp", Picture("bmp4_640x480.bmp")));
    const std::string ask =
        std::string(kMsgRomDamagedAsk) + "the boot block" + kMsgRomDamagedAskTail;

    box_.Clear();
    ASSERT_TRUE(host_.Click(IDC_REPLACE));  // answered by the default: Cancel
    ASSERT_EQ(box_.Shown().size(), 1u);
    EXPECT_EQ(box_.Shown()[0].request.text, ask);
    EXPECT_EQ(box_.Shown()[0].request.buttons, platform::MessageButtons::kOkCancel);
    EXPECT_TRUE(box_.Shown()[0].request.cancelIsDefault);
    EXPECT_EQ(box_.Shown()[0].answer, platform::MessageResult::kCancel);
    EXPECT_NE(host_.Text(IDC_STATUS), kTextNewLogoCreated);
    EXPECT_EQ(WorkBytes(), bad);

    box_.Clear();
    box_.QueueAnswer(platform::MessageResult::kOk);
    ASSERT_TRUE(host_.Click(IDC_REPLACE));
    EXPECT_EQ(Messages(), std::vector<std::string>{ask});
    EXPECT_EQ(host_.Text(IDC_STATUS), kTextNewLogoCreated);
    EXPECT_NE(WorkBytes(), bad);
    const RomCheckReport report = RomCheckSums(WorkBytes());
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0], "boot block (10000h bytes): checksum does not hold");
}

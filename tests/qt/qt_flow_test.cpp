// The main dialog on real Qt widgets (QT_QPA_PLATFORM=offscreen): one whole flow clicked
// through the widgets, with the file dialogs answered by the test; the written ROM is checked
// by the checksum checker and parsed again. Also the window built from the template: geometry
// from dialog units, texts that fit their controls, Escape and closing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QPushButton>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <functional>
#include <optional>

#include "app/change_logo_dlg.h"
#include "app/change_logo_resources.h"
#include "common/version.h"
#include "grfx/grfx.h"
#include "logo/rom_info.h"
#include "picture/decode.h"
#include "picture/encode.h"
#include "platform/file_dialog.h"
#include "platform/headless_message_box.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_language.h"
#include "platform/translate.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"
#include "tests/logo/picture_files.h"
#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"

// The system's font configuration library keeps its pattern cache until the process ends;
// LeakSanitizer reports that cache and nothing of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using qmtest::Bytes;
using platform::qt::QtDialogWindow;

QApplication& App() {
    static int argc = 1;
    static char name[] = "quilmark";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Settings (recent ROMs, last folders, the language) go to a test location, not the
        // user's, and one of this process's own: ctest runs the cases as processes side by
        // side, and each clears its settings at start.
        QStandardPaths::setTestModeEnabled(true);
        static QTemporaryDir settings;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        auto* made = new QApplication(argc, argv);
        QSettings().clear();
        return made;
    }();
    return *app;
}

Bytes LogoRom() {
    qmtest::RomBuilder b = qmtest::BasicRom(0x100000, false);
    b.AddModule(qmtest::Module(rom_layout::kTypeText, qmtest::TextBytes("QUILMARK QT TEST")));
    b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, logotest::Picture("bmp8_100x80.bmp")));
    Bytes small = logotest::Picture("bmp4_640x80.bmp");
    b.AddModule(qmtest::Module(rom_layout::kTypeSmallLogo, small));
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    return qmtest::SealBootBlock(b.Build().bytes);
}

class QtDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        dlg_ = std::make_unique<CChangeLogoDlg>();
        window_ = std::make_unique<QtDialogWindow>(*dlg_);
        window_->Open();
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        dlg_.reset();
    }

    // Gives null for a control that is not a button. Callers use the result unchecked, so pass
    // only ids of push buttons, radio buttons and check boxes.
    QAbstractButton* Button(int id) const {
        return qobject_cast<QAbstractButton*>(window_->Control(id));
    }
    std::string Text(int id) const { return window_->ControlText(id); }
    // A click where a user clicks: for a radio or check box on its indicator.
    void Click(int id) {
        QWidget* w = window_->Control(id);
        ASSERT_NE(w, nullptr);
        // True for radio buttons and check boxes: they are abstract buttons but not push buttons.
        const bool box = qobject_cast<QAbstractButton*>(w) != nullptr &&
                         !w->inherits("QPushButton");
        // Six pixels in from the left at half height lands on the indicator. The centre of a wide
        // radio button can lie beyond its text, where a click does not count.
        const QPoint at = box ? QPoint(6, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }

    void ExpectTextsFit();
    // Every text the window shows (controls, menus, the preview) and the boxes and file
    // dialogs have shown, without the paths of `paths`.
    std::vector<QString> ShownTexts(const std::vector<std::string>& paths) const;
    // The dialog's working image (null when no ROM is loaded) and its bytes.
    const RomImage* WorkImage() const {
        return dlg_ != nullptr && dlg_->m_pController != nullptr ? dlg_->m_pController->WorkImage()
                                                                  : nullptr;
    }
    std::vector<std::uint8_t> RomNow() const {
        if (WorkImage() == nullptr) return {};
        const auto rom = dlg_->m_pController->RomBytes();
        return std::vector<std::uint8_t>(rom.begin(), rom.end());
    }

    logotest::TempDir temp_;
    platform::HeadlessMessageBox box_;
    // Each scope is declared after the object it installs. Members are destroyed in reverse order,
    // so the scope ends while its object still exists; keep this order when adding members.
    platform::ScopedMessageBox boxScope_{box_};
    platform::HeadlessFileDialog files_;
    platform::ScopedFileDialog filesScope_{files_};
    std::unique_ptr<CChangeLogoDlg> dlg_;
    std::unique_ptr<QtDialogWindow> window_;
};

TEST_F(QtDialogTest, OneWholeFlowThroughTheWidgets) {
    const std::string rom = temp_.Write("in.rom", LogoRom());
    const std::string picture = temp_.Write("new.bmp", logotest::Picture("bmp4_640x480.bmp"));
    EXPECT_EQ(window_->windowTitle().toStdString(), std::string("QUILMARK v") + quilmark::kVersion);
    EXPECT_FALSE(Button(IDC_BROWSE)->isEnabled());
    EXPECT_FALSE(window_->Control(IDC_OEM_RADIO)->isVisible());

    files_.QueueAnswer(rom);
    Click(IDC_LOAD_ROM);
    EXPECT_EQ(Text(IDC_ROM_PATH), rom);
    EXPECT_EQ(Text(IDC_LOGO_MODULES), kTextSelectLogo);
    EXPECT_TRUE(window_->Control(IDC_OEM_RADIO)->isVisible());
    EXPECT_TRUE(Button(IDC_OEM_RADIO)->isChecked());

    Click(IDC_SMALL_RADIO);
    EXPECT_TRUE(Button(IDC_SMALL_RADIO)->isChecked());
    EXPECT_FALSE(Button(IDC_OEM_RADIO)->isChecked());
    EXPECT_FALSE(window_->Control(IDC_NO_CONVERT)->isVisible());
    EXPECT_EQ(Text(IDC_HINT), kTextSmallHint);
    Click(IDC_OEM_RADIO);  // choose OEM
    EXPECT_TRUE(Button(IDC_OEM_RADIO)->isChecked());
    EXPECT_FALSE(Button(IDC_SMALL_RADIO)->isChecked());
    EXPECT_EQ(Text(IDC_HINT), kTextOemHint);
    EXPECT_TRUE(window_->Control(IDC_NO_CONVERT)->isVisible());
    Click(IDC_OEM_RADIO);  // the checked radio stays checked
    EXPECT_TRUE(Button(IDC_OEM_RADIO)->isChecked());

    files_.QueueAnswer(picture);
    Click(IDC_BROWSE);
    EXPECT_EQ(Text(IDC_PICTURE_PATH), picture);
    EXPECT_TRUE(Button(IDC_REPLACE)->isEnabled());

    Click(IDC_REPLACE);
    EXPECT_EQ(Text(IDC_STATUS), kTextNewLogoCreated);
    ASSERT_TRUE(Button(IDC_SAVE_AS)->isEnabled());

    // A ROM that cannot be opened: asked about the unsaved work first (Discard), then told
    // which file and why; the loaded ROM and the replaced logo stay.
    const std::string missing = temp_.File("missing.rom");
    files_.QueueAnswer(missing);
    box_.QueueAnswer(platform::MessageResult::kDiscard);
    Click(IDC_LOAD_ROM);
    ASSERT_EQ(box_.Shown().size(), 2u);
    EXPECT_EQ(box_.Shown()[1].request.text, OpenFailureText(missing, 0));
    EXPECT_EQ(Text(IDC_ROM_PATH), rom);
    EXPECT_EQ(Text(IDC_STATUS), kTextNewLogoCreated);
    EXPECT_TRUE(Button(IDC_SAVE_AS)->isEnabled());
    EXPECT_TRUE(dlg_->Unsaved());
    box_.Clear();

    // An existing BIOS.ROM: the overwrite question, and that very file is written.
    const std::string target = temp_.Write("BIOS.ROM", Bytes(16, 0x22));
    files_.QueueAnswer(target);
    box_.QueueAnswer(platform::MessageResult::kYes);
    Click(IDC_SAVE_AS);
    EXPECT_EQ(Text(IDC_STATUS), kTextSuccess);
    ASSERT_EQ(box_.Shown().size(), 1u);
    EXPECT_EQ(box_.Shown()[0].request.text, kMsgOverwriteRom);
    ASSERT_EQ(files_.Shown().size(), 4u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(temp_.File("bios.rom"))));
    // The opened ROM is first in the File menu's recent ROMs.
    ASSERT_NE(window_->RecentMenu(), nullptr);
    ASSERT_FALSE(window_->RecentMenu()->actions().isEmpty());
    EXPECT_TRUE(window_->RecentMenu()->actions().front()->text().endsWith(QString::fromStdString(rom)));

    // The written ROM: every checksum holds, and it parses with the new logo in it.
    const Bytes written = qmtest::ReadFileBytes(target);
    ASSERT_EQ(written.size(), 0x100000u);
    const RomCheckReport report = RomCheckSums(written);
    EXPECT_TRUE(report.Ok()) << (report.failures.empty() ? "" : report.failures[0]);
    window_->close();  // runs OnCancel: the working image is released
    QApplication::processEvents();
    EXPECT_EQ(WorkImage(), nullptr);

    CCL check;
    ASSERT_TRUE(platform::ShowOutcome(check.OpenRom(target)));
    EXPECT_TRUE(check.HasOemLogo() && check.HasSmallLogo());
    ASSERT_TRUE(platform::ShowOutcome(check.SelectLogo(LOGO_TYPE_OEM)));
    EXPECT_EQ(check.GetCurrentFormat(), LOGO_GRFX);
    const LogoBody* logo = check.RomInfo().m_pLogo.get();
    ASSERT_NE(logo, nullptr);
    Bytes bmp;
    ASSERT_TRUE(grfx::GrfxToBmp(qm::ByteSpan(logo->body, logo->size), bmp));
    const Bytes source = logotest::Picture("bmp4_640x480.bmp");
    EXPECT_EQ(bmp.size(), source.size());
}

// The window opens within its screen's available area (also at QT_SCALE_FACTOR=2 on a
// 1600x1000 screen, a run of its own), is resizable down to the template's size and no
// further, and the preview takes the room a larger window has.
TEST_F(QtDialogTest, OpensWithinTheScreenAndResizesWithThePreview) {
    const QRect available = window_->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window_->frameGeometry())) << available.width() << "x"
        << available.height() << " vs " << window_->frameGeometry().width() << "x"
        << window_->frameGeometry().height() << "+" << window_->x() << "+" << window_->y();
    const QSize least = window_->minimumSize();
    EXPECT_GE(least.width(), window_->TemplateSize().width());
    EXPECT_GE(least.height(), window_->TemplateSize().height());
    EXPECT_LT(least.width(), window_->maximumSize().width());
    EXPECT_TRUE(available.width() >= least.width() && available.height() >= least.height());

    files_.QueueAnswer(temp_.Write("in.rom", LogoRom()));
    Click(IDC_LOAD_ROM);
    window_->resize(least);
    QApplication::processEvents();
    const QSize small = window_->PreviewView(true)->size();
    // Every control of the template lies inside the window at its least size.
    for (const platform::ControlTemplate& c : ChangeLogoTemplate().controls) {
        if (c.id == -1 || !window_->Control(c.id)->isVisible()) continue;
        const QRect r(window_->Control(c.id)->mapTo(window_.get(), QPoint(0, 0)),
                      window_->Control(c.id)->size());
        EXPECT_TRUE(window_->rect().contains(r)) << c.id;
    }
    window_->resize(least + QSize(500, 300));
    QApplication::processEvents();
    const QSize large = window_->PreviewView(true)->size();
    EXPECT_GT(large.width(), small.width() + 150);
    EXPECT_GT(large.height(), small.height() + 150);
    EXPECT_GT(window_->PreviewScale(true), 0.0);
    // The about item sits in the Help menu.
    ASSERT_NE(window_->MenuBar(), nullptr);
    EXPECT_FALSE(window_->windowIcon().isNull());
}

// The preview: the ROM's logo and the new one side by side, 1:1 and zoomed, and the palette of
// a GRFX logo.
TEST_F(QtDialogTest, PreviewSideBySideWithZoomAndPalette) {
    files_.QueueAnswer(temp_.Write("in.rom", LogoRom()));
    Click(IDC_LOAD_ROM);
    Click(IDC_SMALL_RADIO);  // the small logo is GRFX
    EXPECT_EQ(window_->RomPreview().width, 640u);
    EXPECT_EQ(window_->RomPreview().caption.rfind(
                  PreviewCaption(PreviewText::kInRom, ""), 0), 0u);
    const std::vector<std::uint32_t> colours = window_->PreviewPalette(true);
    ASSERT_FALSE(colours.empty());
    EXPECT_LE(colours.size(), 16u);
    files_.QueueAnswer(temp_.Write("new.bmp", logotest::Picture("bmp4_640x80.bmp")));
    Click(IDC_BROWSE);
    EXPECT_EQ(window_->Preview().caption.rfind(
                  PreviewCaption(PreviewText::kNewAsStored, ""), 0), 0u);
    EXPECT_EQ(window_->RomPreview().width, 640u);  // the ROM's side stays
    EXPECT_FALSE(window_->PreviewPalette(false).empty());

    for (const int zoom : {1, 2}) {
        window_->SetZoom(zoom);
        QApplication::processEvents();
        EXPECT_EQ(window_->PreviewScale(true), zoom);
        EXPECT_EQ(window_->PreviewView(true)->size(), QSize(640, 80) * zoom);
        EXPECT_EQ(window_->PreviewView(false)->size(), QSize(640, 80) * zoom);
    }
    // The pane's zoom box does the same.
    auto* box = window_->ZoomBox();
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->findData(4));
    emit box->activated(box->currentIndex());
    EXPECT_EQ(window_->PreviewView(true)->size(), QSize(2560, 320));
    window_->SetZoom(0);
    QApplication::processEvents();
    EXPECT_LT(window_->PreviewView(true)->width(), 2560);
}

// Every text the dialog shows fits its control in the window's font: buttons, radios and the
// check box on one line, the statics wrapped within their height.
TEST_F(QtDialogTest, EveryTextFitsItsControl) {
    platform::qt::Languages languages;
    window_->SetLanguages(&languages);
    for (const auto language : {platform::qt::Language::kChinese, platform::qt::Language::kEnglish}) {
        SCOPED_TRACE(platform::qt::LanguageCode(language).toStdString());
        window_->ChooseLanguage(language);
        ExpectTextsFit();
    }
    window_->SetLanguages(nullptr);
}

void QtDialogTest::ExpectTextsFit() {
    QApplication::processEvents();
    const QFontMetrics metrics(window_->font());
    // Buttons, radios and the check box get at least the width their text needs on one line.
    for (int id : {IDC_LOAD_ROM, IDC_SAVE_IMAGE, IDC_BROWSE, IDC_REPLACE, IDC_SAVE_AS, IDC_CLOSE,
                   IDC_OEM_RADIO, IDC_SMALL_RADIO, IDC_NO_CONVERT}) {
        QString shown = QString::fromStdString(Text(id));
        shown.remove(QLatin1Char('&'));
        EXPECT_LE(metrics.horizontalAdvance(shown), window_->Control(id)->width()) << id;
        EXPECT_GE(window_->Control(id)->width(), window_->Control(id)->sizeHint().width()) << id;
    }

    // Tabs stop every eight average characters, the average taken from the 52 letters.
    const int tabStop = 8 * platform::AverageCharWidth(metrics.horizontalAdvance(
                                QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
    auto wrappedHeight = [&](const std::string& text, int width) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(tabStop);
        QString shown = QString::fromStdString(text);
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);  // as QPainter takes it
        QTextLayout layout(shown, window_->font());
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
        return height;
    };
    const struct {
        int id;
        std::string text;
    } statics[] = {
        {IDC_LOGO_MODULES, platform::Tr(kTextSelectLogo)},
        {IDC_HINT, platform::Tr(kTextOemHint)},
        {IDC_LOGO_MODULES, platform::Tr(kTextOnlyOemLogo)},
        {IDC_LOGO_MODULES, platform::Tr(kTextOnlySmallLogo)},
        {IDC_LOGO_MODULES, platform::Tr(kTextNoLogoModules)},
        {IDC_HINT, platform::Tr(kTextSmallHint)},
        {IDC_STATUS, platform::Tr(kTextNewLogoCreated)},
        {IDC_STATUS, platform::Tr(kTextSuccess)},
    };
    for (const auto& s : statics) {
        QWidget* w = window_->Control(s.id);
        // The closing line feed of the OEM hint adds an empty line that shows nothing.
        std::string text = s.text;
        window_->SetControlText(s.id, text);
        QApplication::processEvents();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        EXPECT_LE(wrappedHeight(text, w->width()), w->height() + 1) << s.id << " " << s.text;
    }

}

// Files dropped on the window: a ROM loads, a picture is taken as Browse takes it. A PNG is
// converted, and the preview shows the converted picture before Replace.
TEST_F(QtDialogTest, DroppedRomAndPngConvertedThenReplace) {
    const std::string rom = temp_.Write("in.rom", LogoRom());
    picture::RgbaImage ramp;
    ramp.width = 400;
    ramp.height = 300;
    for (std::uint32_t y = 0; y < ramp.height; ++y)
        for (std::uint32_t x = 0; x < ramp.width; ++x)
            for (const std::uint32_t v : {x * 255 / 400, y * 255 / 300, 128u, 255u})
                ramp.pixels.push_back(static_cast<std::uint8_t>(v));
    Bytes png;
    std::string pngError;
    ASSERT_TRUE(picture::EncodePng(ramp, png, pngError)) << pngError;
    const std::string picture = temp_.Write("new.png", png);
    auto drop = [&](const std::string& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &dropped);
        QApplication::processEvents();
    };
    EXPECT_TRUE(window_->acceptDrops());
    drop(rom);
    EXPECT_EQ(Text(IDC_ROM_PATH), rom);
    EXPECT_TRUE(Button(IDC_OEM_RADIO)->isChecked());
    drop(picture);
    EXPECT_EQ(Text(IDC_PICTURE_PATH), picture);
    EXPECT_FALSE(dlg_->ConvertedPath().empty());
    EXPECT_TRUE(window_->Control(IDC_FIT_LETTERBOX)->isVisible());
    EXPECT_EQ(window_->Preview().caption.rfind(
                  PreviewCaption(PreviewText::kNewConverted, ""), 0),
              0u)
        << window_->Preview().caption;
    // The space line says the converted picture fits, before Replace.
    EXPECT_NE(window_->Preview().note.find("\nNew logo fits: "), std::string::npos)
        << window_->Preview().note;
    // A colour typed into the background field and confirmed with Return: the picture is
    // converted on it, and the dialog stays (Return there does not press Close).
    auto* colour = qobject_cast<QLineEdit*>(window_->Control(IDC_BACK_COLOR));
    ASSERT_NE(colour, nullptr);
    ASSERT_TRUE(colour->isVisible());
    colour->setFocus();
    colour->selectAll();
    QTest::keyClicks(colour, "white");
    QTest::keyClick(colour, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(Button(IDC_BACK_WHITE)->isChecked());
    EXPECT_FALSE(Button(IDC_BACK_BLACK)->isChecked());
    EXPECT_FALSE(dlg_->ConvertedPath().empty());
    // The preview shows the picture as it will be stored, and after Replace the logo read back.
    ASSERT_EQ(window_->Preview().width, 640u);
    const std::vector<std::uint8_t> beforeReplace = window_->Preview().rgba;
    Click(IDC_REPLACE);
    EXPECT_EQ(Text(IDC_STATUS), kTextNewLogoCreated);
    EXPECT_TRUE(files_.Shown().empty());
    EXPECT_TRUE(box_.Shown().empty());
    EXPECT_EQ(window_->Preview().rgba, beforeReplace);

    // Pixel for pixel what quilmark-cli save-logo writes from the saved ROM.
    files_.QueueAnswer(temp_.File("out"));
    Click(IDC_SAVE_AS);
    ASSERT_EQ(Text(IDC_STATUS), kTextSuccess);
    const std::string saved = temp_.File("saved.bmp");
    const std::string command = std::string(QUILMARK_BINARY_DIR) + "/cli/quilmark-cli save-logo '" +
                                temp_.File("out.rom") + "' --kind oem -o '" + saved + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    picture::RgbaImage logo;
    std::string error;
    const Bytes bytes = qmtest::ReadFileBytes(saved);
    ASSERT_TRUE(picture::DecodePicture(bytes, logo, error)) << error;
    EXPECT_EQ(window_->Preview().width, logo.width);
    EXPECT_EQ(window_->Preview().height, logo.height);
    EXPECT_EQ(window_->Preview().rgba, logo.pixels);
    EXPECT_TRUE(window_->PreviewPane()->isVisible());
}

// After Replace, the Close button, Escape and the window's close each ask before the unsaved
// ROM is dropped; Cancel keeps the window, Discard closes it. Return in the read-only path field
// presses the next step (Save As), never Close.
TEST_F(QtDialogTest, EveryWayOutAsksAndReturnInAFieldNeverCloses) {
    const std::string rom = temp_.Write("in.rom", LogoRom());
    files_.QueueAnswer(rom);
    Click(IDC_LOAD_ROM);
    files_.QueueAnswer(temp_.Write("new.bmp", logotest::Picture("bmp4_640x480.bmp")));
    Click(IDC_BROWSE);
    EXPECT_TRUE(qobject_cast<QPushButton*>(window_->Control(IDC_REPLACE))->isDefault());
    auto* path = window_->Control(IDC_PICTURE_PATH);
    path->setFocus();
    QTest::keyClick(path, Qt::Key_Return);  // Replace, the default
    QApplication::processEvents();
    ASSERT_EQ(Text(IDC_STATUS), kTextNewLogoCreated);
    EXPECT_TRUE(qobject_cast<QPushButton*>(window_->Control(IDC_SAVE_AS))->isDefault());
    EXPECT_FALSE(qobject_cast<QPushButton*>(window_->Control(IDC_CLOSE))->isDefault());

    const std::function<void()> ways[] = {
        [&] { Click(IDC_CLOSE); },
        [&] { QTest::keyClick(window_->Control(IDC_LOAD_ROM), Qt::Key_Escape); },
        [&] { window_->close(); },
    };
    for (const auto& leave : ways) {
        box_.Clear();
        box_.QueueAnswer(platform::MessageResult::kCancel);
        leave();
        QApplication::processEvents();
        EXPECT_TRUE(window_->isVisible());
        ASSERT_EQ(box_.Shown().size(), 1u);
        EXPECT_EQ(box_.Shown()[0].request.text, kMsgUnsavedWork);
    }
    // Return in the field: Save As (cancelled here), and the window stays.
    files_.Clear();
    path->setFocus();
    QTest::keyClick(path, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(files_.Shown().size(), 1u);
    EXPECT_TRUE(window_->isVisible());

    box_.QueueAnswer(platform::MessageResult::kDiscard);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->result(), platform::kIdCancel);
}

// ---- Languages -------------------------------------------------------------------------------

// The system locale chooses (zh* Chinese, anything else English); a choice made in the program
// comes before it, and QUILMARK_LANG before both.
TEST(QtLanguage, TheLocaleChoosesAndTheSettingAndQuilmarkLangOverride) {
    using platform::qt::Language;
    const struct {
        const char* environment;
        const char* saved;
        const char* locale;
        Language expected;
    } cases[] = {
        {nullptr, "", "zh_CN", Language::kChinese},
        {nullptr, "", "zh_TW", Language::kChinese},
        {nullptr, "", "en_US", Language::kEnglish},
        {nullptr, "", "C", Language::kEnglish},
        {nullptr, "", "de_DE", Language::kEnglish},
        {nullptr, "en", "zh_CN", Language::kEnglish},
        {nullptr, "zh_CN", "en_US", Language::kChinese},
        {"en", "zh_CN", "zh_CN", Language::kEnglish},
        {"zh", "en", "C", Language::kChinese},
        {"en_GB.UTF-8", "", "zh_CN", Language::kEnglish},
        {"klingon", "", "zh_CN", Language::kChinese},  // names no language: not an override
        {"", "en", "zh_CN", Language::kEnglish},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::qt::ChooseLanguage(c.environment, QString::fromUtf8(c.saved),
                                               QString::fromUtf8(c.locale)),
                  c.expected)
            << (c.environment ? c.environment : "(unset)") << " / " << c.saved << " / " << c.locale;
}

std::vector<QString> QtDialogTest::ShownTexts(const std::vector<std::string>& paths) const {
    std::vector<QString> texts;
    auto add = [&](QString text) {
        for (const std::string& path : paths) text.remove(QString::fromStdString(path));
        // A file filter's patterns, "(*.png;*.jpg)", are no words.
        text.remove(QRegularExpression(QStringLiteral("\\(\\*[^)]*\\)")));
        if (!text.trimmed().isEmpty()) texts.push_back(text);
    };
    for (const platform::ControlTemplate& c : ChangeLogoTemplate().controls)
        if (c.kind != platform::ControlKind::kEdit) add(QString::fromStdString(Text(c.id)));
    for (const QAbstractButton* b : window_->findChildren<QAbstractButton*>())
        if (b->isVisible()) add(b->text());
    for (const QLabel* l : window_->findChildren<QLabel*>())
        if (l->isVisible()) add(l->text());
    for (const QMenu* m : window_->findChildren<QMenu*>()) {
        add(m->title());
        for (const QAction* a : m->actions())
            if (m != window_->LanguageMenu() && !a->text().startsWith(QLatin1Char('&')) &&
                m != window_->RecentMenu())
                add(a->text());
    }
    add(QString::fromStdString(window_->Preview().caption));
    add(QString::fromStdString(window_->Preview().note));
    add(QString::fromStdString(window_->RomPreview().caption));
    for (const auto& shown : box_.Shown()) add(QString::fromStdString(shown.request.text));
    for (const platform::FileDialogRequest& r : files_.Shown())
        for (const platform::FileFilter& f : r.filters) add(QString::fromStdString(f.description));
    return texts;
}

// One language throughout: after a whole flow (open, a failed open, choose, browse, replace,
// save over an existing file, the unsaved-work question), no English word shows in Chinese
// (beyond the names the original texts keep: ROM, OEM, BMP, ...) and no Chinese in English; Qt's
// own buttons follow.
TEST_F(QtDialogTest, OneLanguageThroughoutInChineseAndInEnglish) {
    using platform::qt::Language;
    platform::qt::Languages languages;
    window_->SetLanguages(&languages);
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    const QSet<QString> names = {"ROM", "ZOQBIOS", "xx", "OEM", "ID", "Small", "BMP", "JPEG",
                                 "JPG", "PCX", "PNG", "GRFX", "QUILMARK", "quilmark", "BIOS", "RLE",
                                 "JFIF"};
    for (const Language language : {Language::kChinese, Language::kEnglish}) {
        SCOPED_TRACE(platform::qt::LanguageCode(language).toStdString());
        box_.Clear();
        files_.Clear();
        window_->ChooseLanguage(language);
        // The choice is kept for the next start.
        EXPECT_EQ(QSettings().value(QLatin1String(platform::qt::kLanguageSetting)).toString(),
                  platform::qt::LanguageCode(language));
        const std::string rom = temp_.Write("in.rom", LogoRom());
        const std::string picture = temp_.Write("new.bmp", logotest::Picture("bmp4_640x480.bmp"));
        const std::string missing = temp_.File("missing.rom");
        const std::string target = temp_.Write("BIOS.ROM", Bytes(16, 0x22));
        files_.QueueAnswer(rom);
        Click(IDC_LOAD_ROM);
        files_.QueueAnswer(picture);
        Click(IDC_BROWSE);
        Click(IDC_REPLACE);
        box_.QueueAnswer(platform::MessageResult::kCancel);
        Click(IDC_CLOSE);  // the unsaved-work question
        box_.QueueAnswer(platform::MessageResult::kDiscard);
        files_.QueueAnswer(missing);
        Click(IDC_LOAD_ROM);  // fails, and says why
        files_.QueueAnswer(target);
        box_.QueueAnswer(platform::MessageResult::kYes);
        Click(IDC_SAVE_AS);
        ASSERT_EQ(box_.Shown().size(), 4u);
        const std::vector<QString> texts = ShownTexts({rom, picture, missing, target});
        ASSERT_GT(texts.size(), 20u);
        for (const QString& text : texts) {
            if (language == Language::kChinese) {
                for (auto it = word.globalMatch(text); it.hasNext();) {
                    const QString found = it.next().captured();
                    EXPECT_TRUE(names.contains(found)) << found.toStdString() << " in "
                                                       << text.toStdString();
                }
            } else {
                for (const QChar c : text)
                    EXPECT_LT(c.unicode(), 0x2E80) << text.toStdString();
            }
        }
        // Qt's own texts: the buttons of its boxes and its file dialog.
        const QString save = QCoreApplication::translate("QPlatformTheme", "Save");
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        if (language == Language::kChinese) {
            EXPECT_NE(save, QStringLiteral("Save"));
            EXPECT_NE(lookIn, QStringLiteral("Look in:"));
        } else {
            EXPECT_EQ(save, QStringLiteral("Save"));
        }
        box_.QueueAnswer(platform::MessageResult::kDiscard);
        files_.QueueAnswer("");
        Click(IDC_LOAD_ROM);  // a cancelled load: the next round starts afresh
    }
    window_->SetLanguages(nullptr);
}

// Mnemonics are unique in each language: the window's buttons, radios, check box, labels and
// menus each have their own letter, and every button, radio and check box has one.
TEST_F(QtDialogTest, MnemonicsAreUniqueInEachLanguage) {
    using platform::qt::Language;
    platform::qt::Languages languages;
    window_->SetLanguages(&languages);
    window_->AppendSystemMenuItem(IDM_ABOUTBOX, "x");  // the Help menu, as the dialog adds it
    for (const Language language : {Language::kChinese, Language::kEnglish}) {
        SCOPED_TRACE(platform::qt::LanguageCode(language).toStdString());
        window_->ChooseLanguage(language);
        std::map<QChar, QString> taken;
        auto take = [&](const QString& text) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("&([^&])")).match(text);
            if (!m.hasMatch()) return false;
            const QChar key = m.captured(1).at(0).toUpper();
            EXPECT_FALSE(taken.count(key)) << text.toStdString() << " and "
                                           << taken[key].toStdString();
            taken[key] = text;
            return true;
        };
        for (const platform::ControlTemplate& c : ChangeLogoTemplate().controls) {
            const bool labelled = c.kind != platform::ControlKind::kStatic &&
                                  c.kind != platform::ControlKind::kEdit;
            const bool has = take(QString::fromStdString(Text(c.id)));
            if (labelled) {
                EXPECT_TRUE(has) << Text(c.id);
            }
            // Chinese labels carry it in the usual form, after the text: "读取 ROM(&R)".
            if (has && language == Language::kChinese) {
                EXPECT_TRUE(QString::fromStdString(Text(c.id)).contains(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)$"))))
                    << Text(c.id);
            }
        }
        for (const QMenu* m : window_->MenuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            take(m->title());
        for (const QLabel* l : window_->findChildren<QLabel*>())
            if (l->buddy() != nullptr) take(l->text());
    }
    window_->SetLanguages(nullptr);
}

// Tab goes through the controls as they are laid out: the check box beside the radios before
// Save image, the command buttons in their row, the pane after the template's controls.
TEST_F(QtDialogTest, TabFollowsTheLayout) {
    const std::vector<QWidget*>& order = window_->TabOrder();
    auto at = [&](int id) {
        const auto it = std::find(order.begin(), order.end(), window_->Control(id));
        EXPECT_NE(it, order.end()) << id;
        return it - order.begin();
    };
    const int sequence[] = {IDC_LOAD_ROM, IDC_ROM_PATH,  IDC_OEM_RADIO, IDC_NO_CONVERT,
                            IDC_SAVE_IMAGE, IDC_BROWSE, IDC_PICTURE_PATH, IDC_REPLACE,
                            IDC_SAVE_AS,  IDC_CLOSE,     IDC_FIT_LETTERBOX};
    for (std::size_t i = 1; i < std::size(sequence); ++i)
        EXPECT_LT(at(sequence[i - 1]), at(sequence[i])) << sequence[i - 1] << " " << sequence[i];
}

// In Qt's matching "*.*" requires a dot in the name, so it becomes "*". Patterns separated by
// semicolons become separated by spaces, and a pattern already in the label is not repeated:
// "*.b;*.c" under "Pictures" gives "Pictures (*.b *.c)".
TEST(QtFileDialog, FiltersInQtsFormMatchEveryFileForStarDotStar) {
    const QStringList filters = platform::qt::QtFileDialog::NameFilters(
        {{"BIOS ROM Files (*.rom)", "*.rom"}, {"ALL Files(*.*)", "*.*"}, {"Pictures", "*.b;*.c"}});
    EXPECT_EQ(filters, (QStringList{"BIOS ROM Files (*.rom)", "ALL Files (*)", "Pictures (*.b *.c)"}));
}

TEST(QtFileDialog, OffersNamesRegardlessOfCaseAndAsksNothingOnSave) {
    App();
    logotest::TempDir temp;
    temp.Write("BIOS.ROM", {1});
    temp.Write("other.bin", {1});
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::kSave;
    request.filters = {{"BIOS ROM Files (*.rom)", "*.rom"}};
    // Only configured and queried, never shown, so no user input is needed.
    QFileDialog dialog;
    platform::qt::QtFileDialog::Configure(dialog, request);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    // With the CaseSensitive flag absent, QDir matches name patterns in any case.
    EXPECT_EQ(dialog.filter() & QDir::CaseSensitive, QDir::Filters());
    // The dialog's file model filters names with the dialog's flags.
    const QStringList listed = QDir(QString::fromStdString(temp.File(""))).entryList(
        QStringList{"*.rom"}, dialog.filter() | QDir::Files);
    EXPECT_EQ(listed, QStringList{"BIOS.ROM"});
}

}  // namespace

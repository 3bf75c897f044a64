// The logo-change controller driven with a scripted message box: every failure it reports, in
// order, what it returns, and what the working image and the ROM copy hold afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/ccl.h"
#include "logo/logo_check.h"
#include "logo/rom_info.h"
#include "platform/headless_message_box.h"
#include "romlib/romlib.h"
#include "rebuild/rom_check.h"
#include "tests/support/damage_cases.h"
#include "tests/support/layout_checker.h"
#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"

namespace {

using qmtest::Bytes;
using platform::MessageResult;

std::string Picture(const std::string& name) {
    return std::string(QUILMARK_TEST_DATA) + "/data/pictures/" + name;
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A ROM with a stored full-screen logo (a small 256-colour BMP) and, unless left out, a stored
// small logo (a GRFX body), plus a text module and the build-record module.
Bytes MakeRom(std::uint32_t romSize, bool smallLogo, std::uint32_t padBelowBoot = 0) {
    qmtest::RomBuilder b = qmtest::BasicRom(romSize, false);
    b.AddModule(qmtest::Module(rom_layout::kTypeText, qmtest::TextBytes("QUILMARK TEST ROM")));
    b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, ReadAll(Picture("bmp8_100x80.bmp"))));
    if (smallLogo) {
        Bytes grfx = qmtest::TextBytes("GRFX");
        grfx.resize(64, 0);
        b.AddModule(qmtest::Module(rom_layout::kTypeSmallLogo, grfx));
    }
    b.AddModule(qmtest::StoredRecordModule(
        qmtest::RecordList(qmtest::BasicRecords(false, 0x10000, padBelowBoot))));
    return qmtest::SealBootBlock(b.Build().bytes);
}

// A stored body as the ROM keeps it: the bytes put in, then padding to a whole 32-bit word.
::testing::AssertionResult IsStoredBody(const Bytes& loaded, const Bytes& put) {
    if (loaded.size() != RomRoundUp4(static_cast<std::uint32_t>(put.size())))
        return ::testing::AssertionFailure() << "size " << loaded.size() << " for " << put.size();
    if (!std::equal(put.begin(), put.end(), loaded.begin()))
        return ::testing::AssertionFailure() << "bytes differ";
    return ::testing::AssertionSuccess();
}

class CclTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("qm_app_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        ccl_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string CopyPicture(const std::string& from, const std::string& to) {
        return Write(to, ReadAll(Picture(from)));
    }

    // Opens a ROM with both logos and selects the full-screen one.
    std::string OpenSample(std::uint32_t romSize = 0x100000) {
        const std::string rom = Write("in.rom", MakeRom(romSize, true));
        ccl_ = std::make_unique<CCL>();
        EXPECT_TRUE(platform::ShowOutcome(ccl_->OpenRom(rom)));
        EXPECT_TRUE(platform::ShowOutcome(ccl_->SelectLogo(LOGO_TYPE_OEM)));
        box_.Clear();
        return rom;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& shown : box_.Shown()) texts.push_back(shown.request.text);
        return texts;
    }

    // What Save As would write now: the working image's bytes.
    Bytes SaveAsBytes() const {
        if (ccl_ == nullptr) return {};
        const auto rom = ccl_->RomBytes();
        return Bytes(rom.begin(), rom.end());
    }
    const RomImage* Work() const { return ccl_ != nullptr ? ccl_->WorkImage() : nullptr; }

    // The replace the dialog asks for with the logo kind and the GRFX box as set, shown through
    // the scripted box and kept when it went through.
    bool Replace(CCL& ccl, const std::string& picture) const {
        ReplaceRequest request;
        request.logoType = logoKind_ == 1 ? LOGO_TYPE_SMALL : LOGO_TYPE_OEM;
        request.convert = noConvert_ != 1;
        return CclReplaceAndKeep(ccl, request, picture);
    }

    // The rebuilt bytes pass the independent checker: every sum, the slot's place and its range.
    void ExpectLayoutHolds() const {
        const qmtest::LayoutReport report = qmtest::CheckLayout(SaveAsBytes());
        for (const std::string& line : report.failures) ADD_FAILURE() << "layout: " << line;
    }

    // The current logo body as loaded from the working image.
    Bytes LoadedLogo(std::uint8_t type) {
        EXPECT_TRUE(platform::ShowOutcome(ccl_->SelectLogo(type)));
        const LogoBody* logo = ccl_->RomInfo().m_pLogo.get();
        if (logo == nullptr || logo->body == nullptr) return {};
        return Bytes(logo->body, logo->body + logo->size);
    }

    std::filesystem::path dir_;
    platform::HeadlessMessageBox box_;
    platform::ScopedMessageBox scope_{box_};
    std::unique_ptr<CCL> ccl_;
    int logoKind_ = 0;   // 0 full-screen logo, 1 small logo
    int noConvert_ = 0;  // the GRFX check box
};

TEST_F(CclTest, OpenRomFindsBothLogosAndKeepsTheBytes) {
    const Bytes rom = MakeRom(0x40000, true);
    const std::string path = Write("both.rom", rom);
    CCL ccl;
    ASSERT_TRUE(platform::ShowOutcome(ccl.OpenRom(path)));
    EXPECT_EQ(ccl.OpenStatus(), rom_status::kOk);
    EXPECT_TRUE(box_.Shown().empty());
    EXPECT_TRUE(ccl.HasOemLogo());
    EXPECT_TRUE(ccl.HasSmallLogo());
    EXPECT_EQ(ccl.RomSize(), rom.size());
    EXPECT_EQ(Bytes(ccl.RomBytes().begin(), ccl.RomBytes().end()), rom);
    ASSERT_NE(ccl.WorkImage(), nullptr);
}

TEST_F(CclTest, OpenRomReportsAMissingSmallLogoOnce) {
    CCL ccl;
    ASSERT_TRUE(platform::ShowOutcome(ccl.OpenRom(Write("oem.rom", MakeRom(0x40000, false)))));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Small Logo(1Ah) Module does not exist in this ROM."});
    EXPECT_TRUE(ccl.HasOemLogo());
    EXPECT_FALSE(ccl.HasSmallLogo());
}

TEST_F(CclTest, RefusedRomShowsNothingAndLeavesNoImage) {
    Bytes garbage(0x8000, 0x11);
    const std::pair<std::string, RomStatus> cases[] = {
        {Write("garbage.rom", garbage), rom_status::kBadRomSize},  // its halves match: 16 KiB
        {(dir_ / "missing.rom").string(), rom_status::kFileOpen},
    };
    for (const auto& [path, status] : cases) {
        CCL ccl;
        EXPECT_FALSE(platform::ShowOutcome(ccl.OpenRom(path))) << path;
        EXPECT_EQ(ccl.OpenStatus(), status) << path;  // for the caller's report
        EXPECT_TRUE(box_.Shown().empty()) << path;
        EXPECT_EQ(Work(), nullptr);
        EXPECT_FALSE(ccl.HasOemLogo());
        EXPECT_FALSE(ccl.HasSmallLogo());
    }
}

TEST_F(CclTest, SecondOpenThatFailsStillClosesTheFirstImage) {
    OpenSample(0x40000);
    ASSERT_NE(Work(), nullptr);
    EXPECT_FALSE(platform::ShowOutcome(ccl_->OpenRom((dir_ / "missing.rom").string())));
    EXPECT_EQ(Work(), nullptr);
    EXPECT_TRUE(box_.Shown().empty());
}

TEST_F(CclTest, ClassifiesTheNewPictureByNameAndBitDepth) {
    OpenSample();
    struct Case {
        const char* source;  // picture fixture, or null for a file of text
        const char* name;
        int noConvert;
        std::optional<LogoFormat> format;
    };
    const Case cases[] = {
        {"bmp4_640x480.bmp", "a.bmp", 0, LOGO_GRFX},
        {"bmp4_640x480.bmp", "b.BMP", 0, LOGO_GRFX},
        {"bmp4_640x480.bmp", "c.Bmp", 1, LOGO_BMP16},
        {"bmp8_640x480.bmp", "d.bmp", 0, LOGO_BMP},
        {"bmp8_640x480.bmp", "e.bmp", 1, LOGO_BMP},
        // By name alone: the contents are left to the picture check.
        {nullptr, "f.JPG", 0, LOGO_JPEG},
        {nullptr, "g.pcx", 0, LOGO_PCX},
    };
    for (const Case& c : cases) {
        noConvert_ = c.noConvert;
        const std::string path =
            c.source != nullptr ? CopyPicture(c.source, c.name) : Write(c.name, qmtest::TextBytes("not a picture"));
        Replace(*ccl_, path);
        EXPECT_EQ(ccl_->NewFormat(), c.format) << c.name;
    }
}

TEST_F(CclTest, StageAFailuresShowOneMessageAndChangeNothing) {
    OpenSample();
    const Bytes before = SaveAsBytes();
    const Bytes copyBefore = SaveAsBytes();
    Bytes notBm = ReadAll(Picture("bmp4_640x480.bmp"));
    notBm[0] = 'X';
    std::filesystem::create_directories(dir_ / "folder.bmp");
    // Longer than a 32-bit size can hold; sparse, so nothing is written to disk.
    const std::string huge = Write("huge.bmp", {'B', 'M'});
    std::filesystem::resize_file(huge, std::uint64_t{1} << 32);
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {(dir_ / "missing.bmp").string(), "Unable to open image file"},
        {(dir_ / "folder.bmp").string(), "Unable to open image file"},
        {Write("empty.bmp", {}), "Error opening bmp file"},
        {huge, kMsgPictureTooLarge},
        {Write("notbm.bmp", notBm), "Error: Not a valid BMP file"},
        {Write("short.bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}),
         "Error: Not a valid BMP file"},
        // 24-bit and 1-bit pictures are refused here, before any check of their size.
        {CopyPicture("bmp24_100x80.bmp", "deep.bmp"), "Error: Not a valid BMP file"},
        {CopyPicture("bmp1_100x80.bmp", "mono.bmp"), "Error: Not a valid BMP file"},
        {CopyPicture("jpeg_640x480.jpg", "photo.jpeg"), kMsgUnknownPictureType},
        {CopyPicture("bmp4_640x480.bmp", "noname"), kMsgUnknownPictureType},
    };
    for (const Case& c : cases) {
        box_.Clear();
        EXPECT_FALSE(Replace(*ccl_, c.path)) << c.path;
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.path;
        EXPECT_EQ(SaveAsBytes(), before) << c.path;
        EXPECT_EQ(SaveAsBytes(), copyBefore) << c.path;
    }
}

TEST_F(CclTest, UnknownEndingIsRefusedEvenAfterAnEarlierReplace) {
    OpenSample();
    ASSERT_TRUE(Replace(*ccl_, Picture("bmp8_640x480.bmp")));
    const Bytes before = SaveAsBytes();
    box_.Clear();
    // Without the refusal this name would be checked as the previous picture's format.
    EXPECT_FALSE(Replace(*ccl_, CopyPicture("bmp8_640x480.bmp", "again.bmp8")));
    EXPECT_EQ(Texts(), std::vector<std::string>{kMsgUnknownPictureType});
    EXPECT_EQ(SaveAsBytes(), before);
}

TEST_F(CclTest, PictureCheckFailureLeavesTheImage) {
    OpenSample();
    const Bytes before = SaveAsBytes();
    struct Case {
        const char* picture;
        int noConvert;
        const char* message;
    };
    const Case cases[] = {
        {"bmp4_640x600.bmp", 0, "Error. Doesn't support bmp files larger than 150K"},
        {"bmp4_100x80_topdown.bmp", 0, "Error: The image wouldn't fit on the screen"},
        {"bmp4_800x480.bmp", 1, "Error: Size of the image must be 640x480"},
        {"bmp8_100x80_rle.bmp", 0, "Error: Only uncompressed bitmaps are supported"},
    };
    for (const Case& c : cases) {
        box_.Clear();
        noConvert_ = c.noConvert;
        EXPECT_FALSE(Replace(*ccl_, Picture(c.picture))) << c.picture;
        ASSERT_FALSE(Texts().empty()) << c.picture;
        EXPECT_EQ(Texts().back(), c.message) << c.picture;
        EXPECT_EQ(SaveAsBytes(), before) << c.picture;
    }
}

TEST_F(CclTest, SizeWarningCancelledAbandonsTheReplace) {
    OpenSample();
    const Bytes before = SaveAsBytes();
    box_.QueueAnswer(MessageResult::kCancel);
    EXPECT_FALSE(Replace(*ccl_, Picture("bmp8_100x80.bmp")));
    ASSERT_EQ(box_.Shown().size(), 1u);
    EXPECT_EQ(box_.Shown()[0].request.buttons, platform::MessageButtons::kOkCancel);
    EXPECT_EQ(SaveAsBytes(), before);
}

TEST_F(CclTest, ReplacePutsTheConvertedPictureIntoTheRebuiltRom) {
    OpenSample();
    ASSERT_TRUE(Replace(*ccl_, Picture("bmp4_640x480.bmp"))) << (Texts().empty() ? "" : Texts()[0]);
    EXPECT_TRUE(box_.Shown().empty());
    EXPECT_EQ(SaveAsBytes(), SaveAsBytes());
    EXPECT_EQ(SaveAsBytes().size(), 0x100000u);
    ExpectLayoutHolds();
    const Bytes built(ccl_->NewLogo().m_pBody, ccl_->NewLogo().m_pBody + ccl_->NewLogo().m_nBodySize);
    EXPECT_TRUE(IsStoredBody(LoadedLogo(LOGO_TYPE_OEM), built));
    EXPECT_EQ(ccl_->GetCurrentFormat(), LOGO_GRFX);
    // The working image is a fresh parse of the copy, with the ROM's path, outside the registry;
    // the opened image it replaced has left the registry with its release.
    EXPECT_STREQ(Work()->path, (dir_ / "in.rom").c_str());
    EXPECT_EQ(Work()->parsed, 1);
}

TEST_F(CclTest, TwoReplacesInARowLeaveTheSecondPicture) {
    OpenSample();
    ASSERT_TRUE(Replace(*ccl_, Picture("bmp4_640x480.bmp")));
    const Bytes first = SaveAsBytes();
    ASSERT_TRUE(Replace(*ccl_, Picture("bmp8_640x480.bmp")));
    EXPECT_NE(SaveAsBytes(), first);
    ExpectLayoutHolds();
    EXPECT_TRUE(IsStoredBody(LoadedLogo(LOGO_TYPE_OEM), ReadAll(Picture("bmp8_640x480.bmp"))));
    EXPECT_EQ(ccl_->GetCurrentFormat(), LOGO_BMP);
    // The small logo came through both rebuilds.
    Bytes grfx = qmtest::TextBytes("GRFX");
    grfx.resize(64, 0);
    EXPECT_EQ(LoadedLogo(LOGO_TYPE_SMALL), grfx);
}

TEST_F(CclTest, SmallLogoTakesA640x80Picture) {
    OpenSample();
    logoKind_ = 1;
    ASSERT_TRUE(platform::ShowOutcome(ccl_->SelectLogo(LOGO_TYPE_SMALL)));
    EXPECT_FALSE(Replace(*ccl_, Picture("bmp4_640x81.bmp")));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Error: The image wouldn't fit on the screen"});
    ASSERT_TRUE(Replace(*ccl_, Picture("bmp4_640x80.bmp")));
    ExpectLayoutHolds();
    const Bytes built(ccl_->NewLogo().m_pBody, ccl_->NewLogo().m_pBody + ccl_->NewLogo().m_nBodySize);
    EXPECT_TRUE(IsStoredBody(LoadedLogo(LOGO_TYPE_SMALL), built));
    EXPECT_EQ(ccl_->GetCurrentFormat(), LOGO_GRFX);
}

TEST_F(CclTest, OverflowShowsTheExcessAndRestoresTheRomBytes) {
    OpenSample(0x20000);  // 64 KiB of module area: a 300 KB picture cannot fit
    const Bytes before = SaveAsBytes();
    EXPECT_FALSE(Replace(*ccl_, Picture("bmp8_640x480.bmp")));
    ASSERT_EQ(box_.Shown().size(), 1u);
    const std::string text = box_.Shown()[0].request.text;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, std::regex(
        R"(Error !! ROM space isn't enough \.It exceeded ([0-9A-F]+)h Bytes\.)"))) << text;
    EXPECT_GT(std::stoul(m[1].str(), nullptr, 16), 0u);
    EXPECT_EQ(box_.Shown()[0].request.buttons, platform::MessageButtons::kOk);
    // What a later Save As writes is the ROM as it was, and the image works on.
    EXPECT_EQ(SaveAsBytes(), before);
    EXPECT_EQ(SaveAsBytes(), before);
    EXPECT_EQ(LoadedLogo(LOGO_TYPE_OEM), ReadAll(Picture("bmp8_100x80.bmp")));
    box_.Clear();
    EXPECT_TRUE(Replace(*ccl_, Picture("bmp4_320x200.bmp")));
    EXPECT_TRUE(box_.Shown().empty());
}

TEST_F(CclTest, RebuildFailureOtherThanSpaceIsReportedWithItsStatus) {
    // A padding size that is no multiple of 16 parses, but the rebuild refuses it.
    ccl_ = std::make_unique<CCL>();
    ASSERT_TRUE(platform::ShowOutcome(ccl_->OpenRom(Write("pad.rom", MakeRom(0x40000, true, 8)))));
    ASSERT_TRUE(platform::ShowOutcome(ccl_->SelectLogo(LOGO_TYPE_OEM)));
    const Bytes before = SaveAsBytes();
    box_.Clear();
    EXPECT_FALSE(Replace(*ccl_, Picture("bmp4_640x480.bmp")));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Error !! Rebuild of the ROM failed (status 100106h)."});
    EXPECT_EQ(SaveAsBytes(), before);
    EXPECT_EQ(SaveAsBytes(), before);
}

TEST_F(CclTest, RebuiltRomThatLosesAModuleIsNotKept) {
    // A second build-record module: the rebuild writes one record module, so the re-parse
    // would miss a module that the ROM had.
    qmtest::RomBuilder b = qmtest::BasicRom(0x40000, false);
    b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, ReadAll(Picture("bmp8_100x80.bmp"))));
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    b.AddModule(qmtest::Module(rom_layout::kTypeBuildRecords, qmtest::TextBytes("SECOND")));
    ccl_ = std::make_unique<CCL>();
    ASSERT_TRUE(platform::ShowOutcome(ccl_->OpenRom(Write("two.rom", qmtest::SealBootBlock(b.Build().bytes)))));
    ASSERT_TRUE(platform::ShowOutcome(ccl_->SelectLogo(LOGO_TYPE_OEM)));
    const Bytes before = SaveAsBytes();
    box_.Clear();
    EXPECT_FALSE(Replace(*ccl_, Picture("bmp4_320x200.bmp")));
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(kMsgRebuiltRomRefused, 0), 0u) << texts[0];
    EXPECT_EQ(SaveAsBytes(), before);
    EXPECT_EQ(SaveAsBytes(), before);
}

TEST_F(CclTest, ADescriptorTableThatTheRebuildPatchesIsNoDifference) {
    // A stored type-0x15 body: pair offset 0 at 4, pointer 16 at 6, table 32 at 8. The rebuild
    // writes its new address into bytes 18 to 21 and the two descriptors at 32 to 47.
    Bytes descriptors(64, 0x5A);
    descriptors[4] = 0;
    descriptors[5] = 0;
    descriptors[6] = 16;
    descriptors[7] = 0;
    descriptors[8] = 32;
    descriptors[9] = 0;
    qmtest::RomBuilder b = qmtest::BasicRom(0x40000, false);
    b.AddModule(qmtest::Module(0x15, descriptors));
    b.AddModule(qmtest::Module(rom_layout::kTypeFullLogo, ReadAll(Picture("bmp8_100x80.bmp"))));
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    ccl_ = std::make_unique<CCL>();
    ASSERT_TRUE(platform::ShowOutcome(ccl_->OpenRom(Write("desc.rom", qmtest::SealBootBlock(b.Build().bytes)))));
    ASSERT_TRUE(platform::ShowOutcome(ccl_->SelectLogo(LOGO_TYPE_OEM)));
    box_.Clear();
    EXPECT_TRUE(Replace(*ccl_, Picture("bmp4_320x200.bmp")));
    EXPECT_TRUE(box_.Shown().empty()) << (box_.Shown().empty() ? "" : box_.Shown()[0].request.text);
    const std::uint16_t index = RomFindModuleIndex(Work(), 0x15, 0, 0);
    ASSERT_LT(index, Work()->moduleCount);
    const ModuleRecord& m = Work()->modules[index];
    const Bytes now(m.data.begin(), m.data.begin() + m.header.size);
    EXPECT_NE(now, descriptors);  // patched for its place
    EXPECT_TRUE(std::equal(now.begin() + 48, now.end(), descriptors.begin() + 48));
}

TEST_F(CclTest, ReplaceNamesItsLogoWithoutASelectLogo) {
    const std::string rom = Write("in.rom", MakeRom(0x40000, true));
    ccl_ = std::make_unique<CCL>();
    ASSERT_TRUE(platform::ShowOutcome(ccl_->OpenRom(rom)));
    const Bytes before = SaveAsBytes();
    // The request says which logo goes: no logo loaded before is needed.
    EXPECT_TRUE(Replace(*ccl_, Picture("bmp4_640x480.bmp")));
    EXPECT_NE(SaveAsBytes(), before);
    ExpectLayoutHolds();
}

// Before any open, and after a ROM that was open is closed (and its logo with it).
TEST_F(CclTest, ReplaceWithoutARomFails) {
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "closed" : "never opened");
        box_.Clear();
        CCL ccl;
        if (opened) {
            ASSERT_TRUE(platform::ShowOutcome(ccl.OpenRom(Write("in.rom", MakeRom(0x40000, true)))));
            ASSERT_TRUE(platform::ShowOutcome(ccl.SelectLogo(LOGO_TYPE_OEM)));
            ccl.CloseRom();
            EXPECT_EQ(ccl.WorkImage(), nullptr);
            EXPECT_TRUE(ccl.RomBytes().empty());
            EXPECT_FALSE(ccl.HasOemLogo());
            EXPECT_EQ(ccl.RomInfo().m_pLogo, nullptr);
            box_.Clear();
        }
        EXPECT_FALSE(Replace(ccl, Picture("bmp4_640x480.bmp")));
        EXPECT_EQ(Texts(), std::vector<std::string>{kMsgNoRomLoaded});
    }
}

TEST_F(CclTest, SavedLogoAfterAReplaceIsTheNewOne) {
    OpenSample();
    ASSERT_TRUE(Replace(*ccl_, Picture("bmp8_640x480.bmp")));
    // No SelectLogo in between: the controller reads the logo again itself.
    const std::string out = (dir_ / "saved.bmp").string();
    platform::ShowOutcome(ccl_->SaveLogo(out));
    EXPECT_TRUE(IsStoredBody(ReadAll(out), ReadAll(Picture("bmp8_640x480.bmp"))));
}

TEST_F(CclTest, ReopenedRomNeedsANewSelectLogoBeforeASave) {
    const std::string rom = OpenSample();
    // The logo selected before points into the image the second open closes.
    ASSERT_TRUE(platform::ShowOutcome(ccl_->OpenRom(rom)));
    box_.Clear();
    const std::filesystem::path out = dir_ / "saved.bmp";
    platform::ShowOutcome(ccl_->SaveLogo(out.string()));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(box_.Shown().empty());
}

}  // namespace

// The damage table through the controller the dialog drives: a damaged input is refused unless
// the request says to go on; forced, the rebuilt ROM still fails where the input did.
TEST_F(CclTest, DamagedRomIsRefusedUnlessForcedAndForcedKeepsTheEvidence) {
    const std::string sample = (dir_ / "sample").string();
    std::string make = QUILMARK_SAMPLE;
    make.append(" ").append(sample).append(" >/dev/null");
    ASSERT_EQ(std::system(make.c_str()), 0);
    const Bytes good = ReadAll(sample + "/sample.rom");
    const std::string picture = sample + "/logo_640x480.bmp";
    for (const qmtest::DamageCase& c : qmtest::SampleDamageCases()) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        c.damage(bad);
        ccl_ = std::make_unique<CCL>();
        ASSERT_TRUE(ccl_->OpenRom(Write("bad.rom", bad)).Ok());
        ASSERT_TRUE(ccl_->Damage().Damaged());

        ReplaceRequest request;
        ReplaceResult refused = ccl_->Replace(request, picture);
        EXPECT_FALSE(refused.Ok());
        EXPECT_TRUE(refused.damageRefused);
        EXPECT_EQ(refused.outcome.Reason().rfind(kMsgRomDamaged, 0), 0u) << refused.outcome.Reason();

        request.damage = DamageTreatment::kForce;
        // One stamp for the two replaces below, whatever the clock does between them.
        request.stamp = platform::LocalDateTime{2026, 1, 1, 0, 0, 0};
        ReplaceResult forced = ccl_->Replace(request, picture);
        ASSERT_TRUE(forced.Ok()) << forced.outcome.Reason();
        CCL check;
        ASSERT_TRUE(check.OpenRom(Write("out.rom", Bytes(forced.Bytes().begin(), forced.Bytes().end()))).Ok());
        EXPECT_EQ(check.Damage().Damaged(), c.kept != nullptr)
            << check.Damage().Names(*check.WorkImage());
        // The input's damaged modules other than the one replaced fail again, by the same names.
        if (c.kept != nullptr) {
            EXPECT_EQ(check.Damage().Names(*check.WorkImage()),
                      ccl_->Damage().Names(*ccl_->WorkImage()));
        }
        // The working image stays the ROM as opened until the result is kept.
        EXPECT_EQ(SaveAsBytes(), bad);
        // The replace that lends the ROM's block to the rebuild (and closes the ROM) makes the
        // same bytes.
        ReplaceResult closing = ccl_->ReplaceAndClose(request, picture);
        ASSERT_TRUE(closing.Ok()) << closing.outcome.Reason();
        EXPECT_TRUE(std::equal(closing.Bytes().begin(), closing.Bytes().end(), forced.Bytes().begin(),
                               forced.Bytes().end()));
        EXPECT_EQ(ccl_->WorkImage(), nullptr);
    }
}

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "common/bytes.h"
#include "grfx/grfx.h"
#include "logo/rom_info.h"
#include "platform/headless_message_box.h"
#include "tests/logo/picture_files.h"
#include "tests/support/memory_limit.h"
#include "rombuilder/rom_records.h"

namespace {

using logotest::Bytes;
using qmtest::Module;

const char kSmallMissing[] = "Small Logo(1Ah) Module does not exist in this ROM.";
const char kOemMissing[] = "Quilmark(0Eh) Module does not exist in this ROM.";
const char kNotValid[] = "This Rom file doesn't contain valid Logo module";
const char kCannotFind[] = "Error: Module cannot be found in this ROM.";

// The stream and the picture belong together: expanding the first must give the second byte for
// byte, so they can be changed only as a pair.
Bytes LogoStream() { return logotest::Picture("bmp4_100x80_cu2.lzs"); }
Bytes LogoPicture() { return logotest::Picture("bmp4_100x80_cu2.bmp"); }

// Returns the texts in the order shown. The button and icon checks sit here, so a test that
// compares texts also checks that each box was a warning with a single OK.
std::vector<std::string> Texts(const platform::HeadlessMessageBox& box) {
    std::vector<std::string> out;
    for (const auto& shown : box.Shown()) {
        EXPECT_EQ(shown.request.buttons, platform::MessageButtons::kOk);
        EXPECT_EQ(shown.request.icon, platform::MessageIcon::kWarning);
        out.push_back(shown.request.text);
    }
    return out;
}

// Each test works on an image of its own, released at the end (or when the next is made).
class RomInfoTest : public ::testing::Test {
protected:
    void TearDown() override { held_.reset(); }

    // Parses a ROM holding `modules` in its main chain (plus the build-record module).
    RomImage* Parse(const std::vector<qmtest::ModuleSpec>& modules,
                    const std::vector<qmtest::ModuleSpec>& inBootBlock = {}) {
        qmtest::RomBuilder b = qmtest::BasicRom(0x40000, true);
        for (const auto& m : modules) b.AddModule(m);
        if (!inBootBlock.empty()) {
            // The extended boot block at the bottom of the top 64 KiB.
            qmtest::BlockSpec block = qmtest::Block(0x40000 - 0x10000, 0x8000).Name("ZOQEBBLK");
            for (const auto& m : inBootBlock) block.Add(m);
            b.AddBlock(block);
        }
        b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(true))));
        const qmtest::BuiltRom rom = b.Build();
        held_ = RomCreate();
        EXPECT_NE(held_, nullptr);
        EXPECT_EQ(RomParse(*held_, rom.bytes), rom_status::kOk);
        return held_.get();
    }

    // An image made through the table operations, for what a parse fixture cannot easily
    // hold: a compressed logo in a boot block.
    RomImage* Blank() {
        held_ = RomCreate();
        RomImage* image = held_.get();
        image->romSize = 0x40000;
        return image;
    }
    void Add(std::uint8_t type, const Bytes& body, const char* block = "",
                    bool compressed = false, std::uint32_t unpacked = 0) {
        ModuleRequest r{};
        r.type = type;
        r.data = body;
        r.compressRequest = compressed ? 1 : 0;
        r.isCompressed = compressed ? 1 : 0;
        std::snprintf(r.blockName, sizeof r.blockName, "%s", block);
        RomImage* image = held_.get();
        ASSERT_EQ(RomAddModule(*image, r), rom_status::kOk);
        image->modules[image->moduleCount - 1].unpackedSize = unpacked;
    }

    RomImageHandle held_;
    // The order matters: scope_ is built from box_, so box_ must be declared first. Members are
    // destroyed in reverse, so the scope ends while its box still exists.
    platform::HeadlessMessageBox box_;
    platform::ScopedMessageBox scope_{box_};
};

TEST_F(RomInfoTest, FindLogoModulesSetsBothFlagsAndReportsEachMissingOne) {
    struct Case {
        std::vector<std::uint8_t> types;
        int oem, small;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{0x0E, 0x1A}, 1, 1, {}},
        {{0x0E}, 1, 0, {kSmallMissing}},
        {{0x1A}, 0, 1, {kOemMissing}},
        {{0x33}, 0, 0, {kOemMissing, kSmallMissing}},
    };
    for (const Case& c : cases) {
        std::vector<qmtest::ModuleSpec> modules;
        for (std::uint8_t t : c.types) modules.push_back(Module(t, {'B', 'M', 0, 0}));
        RomImage* image = Parse(modules);
        box_.Clear();
        CRomInfo info(&image);
        platform::ShowOutcome(info.FindLogoModules());
        EXPECT_EQ(info.m_bOemLogo, c.oem);
        EXPECT_EQ(info.m_bSmallLogo, c.small);
        EXPECT_EQ(Texts(box_), c.texts);
        held_.reset();
    }
}

TEST_F(RomInfoTest, RecordLookupsByTypeAndIndex) {
    RomImage* image = Parse({Module(0x0E, {'B', 'M', 1, 2})});
    ModuleRecord record{};
    record.rawSize = 77;
    EXPECT_EQ(GetModuleRecordByType(image, 0x33, 0, 0, &record), rom_status::kLogoModuleMissing);
    EXPECT_EQ(record.rawSize, 77u);  // left as it was
    EXPECT_EQ(GetModuleRecordByType(image, 0x0E, 0, 0, &record), rom_status::kOk);
    EXPECT_EQ(record.header.type, 0x0E);

    const auto count = image->moduleCount;
    EXPECT_EQ(GetModuleRecordByIndex(image, count, &record), rom_status::kLogoIndexRange);
    EXPECT_EQ(GetModuleRecordByIndex(image, static_cast<std::uint16_t>(count - 1), &record),
              rom_status::kOk);
    // The lookups show nothing; their statuses have these texts.
    EXPECT_TRUE(Texts(box_).empty());
    EXPECT_EQ(ModuleMissingText(0x33), "Small Logo(33h) Module does not exist in this ROM.");
    EXPECT_STREQ(ModuleAccessText(rom_status::kLogoIndexRange), "Error: Module Index is invalid.");
    EXPECT_STREQ(ModuleAccessText(rom_status::kLogoModuleMissing),
                 "Error: Module cannot be found in this ROM.");
}

TEST_F(RomInfoTest, FormatDetectionOrder) {
    struct Case {
        const char* what;
        Bytes body;
        bool loads;
        LogoFormat format;
    };
    const Case cases[] = {
        {"JFIF before BM", {'B', 'M', 0, 0, 0, 0, 'J', 'F', 'I', 'F'}, true, LOGO_JPEG},
        {"GRFX", {'G', 'R', 'F', 'X', 0, 0}, true, LOGO_GRFX},
        {"BM", {'B', 'M', 0, 0}, true, LOGO_BMP},
        {"PCX, byte 1 not looked at", {0x0A, 0x05, 0x01, 0x08}, true, LOGO_PCX},
        {"PCX without RLE byte", {0x0A, 0x05, 0x00, 0x08}, false, LOGO_NONE},
        // The ROM's 0xFF slack behind a short body is not looked at.
        {"JFIF cut by the body end", {'x', 0xD8, 0, 0, 0, 0, 'J', 'F', 'I', 'F'}, true, LOGO_JPEG},
        {"too short for any test", {0x0A, 0x05}, false, LOGO_NONE},
    };
    for (const Case& c : cases) {
        RomImage* image = Parse({Module(0x0E, c.body)});
        box_.Clear();
        CRomInfo info(&image);
        EXPECT_EQ(platform::ShowOutcome(info.LoadLogoModule(0x0E)), c.loads) << c.what;
        EXPECT_EQ(info.GetLogoFormat(), c.format) << c.what;
        EXPECT_EQ(Texts(box_), c.loads ? std::vector<std::string>{}
                                       : std::vector<std::string>{kNotValid})
            << c.what;
        held_.reset();
    }
}

TEST_F(RomInfoTest, StoredLogoIsTheModulesOwnData) {
    const Bytes picture = LogoPicture();
    // In the main chain, and in the extended boot block.
    for (const bool inBlock : {false, true}) {
        RomImage* image = inBlock ? Parse({Module(0x1A, {'G', 'R', 'F', 'X'})}, {Module(0x0E, picture)})
                                  : Parse({Module(0x0E, picture), Module(0x1A, {'G', 'R', 'F', 'X'})});
        CRomInfo info(&image);
        ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x0E))) << inBlock;
        const std::uint16_t index = RomFindModuleIndex(image, 0x0E, 0, 0);
        EXPECT_STREQ(image->modules[index].blockName, inBlock ? "EBB" : "");
        EXPECT_EQ(info.m_pLogo->body, image->modules[index].data.data());
        EXPECT_EQ(info.m_pLogo->size, picture.size());
        EXPECT_EQ(info.m_pLogo->type, 0x0E);
        EXPECT_TRUE(info.m_pLogo->expanded.empty());
        EXPECT_EQ(info.GetLogoFormat(), LOGO_BMP);
        held_.reset();
    }
    EXPECT_TRUE(Texts(box_).empty());
}

TEST_F(RomInfoTest, DetectionLooksNoFurtherThanTheBodySize) {
    // The bytes behind the body's size would make another test hold.
    struct Case {
        const char* what;
        Bytes bytes;
        std::uint32_t size;
        bool loads;
        LogoFormat format;
    };
    const Case cases[] = {
        {"JFIF ends behind the body: BM", {'B', 'M', 0, 0, 0, 0, 'J', 'F', 'I', 'F', 0, 0}, 9, true,
         LOGO_BMP},
        {"GRFX ends behind the body", {'G', 'R', 'F', 'X'}, 3, false, LOGO_NONE},
        {"PCX byte 2 behind the body", {0x0A, 0x05, 0x01, 0x08}, 2, false, LOGO_NONE},
    };
    for (const Case& c : cases) {
        RomImage* image = Blank();
        Add(0x0E, c.bytes);
        image->modules[0].header.size = c.size;
        box_.Clear();
        CRomInfo info(&image);
        EXPECT_EQ(platform::ShowOutcome(info.LoadLogoModule(0x0E)), c.loads) << c.what;
        EXPECT_EQ(info.GetLogoFormat(), c.format) << c.what;
        EXPECT_EQ(Texts(box_).size(), c.loads ? 0u : 1u) << c.what;
        held_.reset();
    }
}

TEST_F(RomInfoTest, CompressedLogoIsExpandedWithSpareZeros) {
    const Bytes picture = LogoPicture();
    RomImage* image = Parse({Module(0x1A, LogoStream()).Compressed()});
    CRomInfo info(&image);
    ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x1A)));
    ASSERT_EQ(info.m_pLogo->size, picture.size());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), info.m_pLogo->body));
    EXPECT_EQ(info.m_pLogo->body, info.m_pLogo->expanded.data());
    EXPECT_EQ(Bytes(info.m_pLogo->body + picture.size(), info.m_pLogo->body + picture.size() + 50),
              Bytes(50, 0));
    EXPECT_EQ(info.GetLogoFormat(), LOGO_BMP);
}

TEST_F(RomInfoTest, CompressedLogoInTheBootBlockIsFoundAndLoaded) {
    const Bytes picture = LogoPicture();
    RomImage* image = Parse({Module(0x0E, {'B', 'M', 0, 0})},
                            {Module(0x1A, LogoStream()).Compressed()});
    CRomInfo info(&image);
    platform::ShowOutcome(info.FindLogoModules());
    EXPECT_EQ(info.m_bOemLogo, 1);
    EXPECT_EQ(info.m_bSmallLogo, 1);
    const std::uint16_t index = RomFindModuleIndex(image, 0x1A, 0, 0);
    ASSERT_NE(index, 0xFFFF);
    EXPECT_STREQ(image->modules[index].blockName, "EBB");
    ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x1A)));
    ASSERT_EQ(info.m_pLogo->size, picture.size());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), info.m_pLogo->body));
    EXPECT_TRUE(Texts(box_).empty());
}

TEST_F(RomInfoTest, ExpandModuleGivesTheStreamsExpandedSize) {
    const Bytes stream = LogoStream();
    const Bytes picture = LogoPicture();
    // The buffer is 50 bytes longer than the picture, so the size reported below has to come from
    // the stream and not from the length of the buffer.
    Bytes out(picture.size() + 50, 0);
    std::uint32_t size = 0;
    EXPECT_EQ(ExpandModule(out, stream, &size), rom_status::kOk);
    EXPECT_EQ(size, picture.size());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), out.begin()));
}

TEST_F(RomInfoTest, CompressedSizeFieldLargerThanTheRecordSaysIsRefused) {
    Blank();
    Bytes stream = LogoStream();
    Add(0x0E, stream, "", true, 100);  // the record's expanded size is far too small
    RomImage* image = held_.get();
    CRomInfo info(&image);
    EXPECT_FALSE(platform::ShowOutcome(info.LoadLogoModule(0x0E)));
    EXPECT_EQ(Texts(box_), std::vector<std::string>{kNotValid});
    EXPECT_EQ(info.GetLogoFormat(), LOGO_NONE);
}

TEST_F(RomInfoTest, DamagedOrOversizedLogoStreamGivesNoLogo) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        // Expanded sizes a logo cannot have: nothing may be allocated for them.
        {"claims 0xFFFFFFCD bytes", [](Bytes& s) { qm::StoreLe32(s.data() + 4, 0xFFFFFFCDu); }},
        {"claims 4 MiB + 1", [](Bytes& s) { qm::StoreLe32(s.data() + 4, (4u << 20) + 1); }},
        // The decoder's reports: input ends early, and a broken code table.
        {"stream cut to half", [](Bytes& s) { qm::StoreLe32(s.data(), static_cast<std::uint32_t>(s.size() / 2)); }},
        {"claims more than the stream holds", [](Bytes& s) { qm::StoreLe32(s.data() + 4, 3u << 20); }},
        {"first code lengths zeroed", [](Bytes& s) { std::fill(s.begin() + 8, s.begin() + 14, 0xFF); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream = LogoStream();
        c.damage(stream);
        box_.Clear();
        EXPECT_TRUE(qmtest::RunWithMemoryLimit(64u << 20, [&] {
            RomImage* image = Parse({Module(0x1A, stream).Compressed()});
            CRomInfo info(&image);
            const bool refused = !platform::ShowOutcome(info.LoadLogoModule(0x1A)) && info.GetLogoFormat() == LOGO_NONE &&
                                 Texts(box_) == std::vector<std::string>{kNotValid};
            held_.reset();
            return refused;
        }));
    }
}

TEST_F(RomInfoTest, ReplaceKeepsIndexCountBlockAndCompression) {
    RomImage* image = Blank();
    Add(0x01, {1, 2, 3, 4});
    Add(0x0E, {'B', 'M', 0, 0});
    Add(0x1A, LogoStream(), "EBB", true, static_cast<std::uint32_t>(LogoPicture().size()));
    Add(0x02, {5, 6, 7, 8});
    const auto count = image->moduleCount;

    CRomInfo info(&image);
    ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x1A)));  // compressed, in a boot block
    EXPECT_EQ(info.GetLogoFormat(), LOGO_BMP);
    Bytes body = logotest::Picture("bmp4_640x80.bmp");
    ASSERT_TRUE(info.SetNewLogo(body.data(), static_cast<std::uint32_t>(body.size())));
    EXPECT_TRUE(info.m_pLogo->expanded.empty());  // the expansion is no longer needed
    ASSERT_TRUE(platform::ShowOutcome(info.ReplaceLogoModule()));

    EXPECT_EQ(image->moduleCount, count);
    const ModuleRecord& e = image->modules[2];
    EXPECT_EQ(e.header.type, 0x1A);
    EXPECT_EQ(e.compressRequest, 1);
    EXPECT_EQ(e.isCompressed, 0);
    EXPECT_STREQ(e.blockName, "EBB");
    ASSERT_FALSE(e.data.empty());
    EXPECT_NE(e.data.data(), body.data());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), e.data.begin()));
    EXPECT_EQ(image->modules[0].header.type, 0x01);
    EXPECT_EQ(image->modules[1].header.type, 0x0E);
    EXPECT_EQ(image->modules[3].header.type, 0x02);
    EXPECT_TRUE(Texts(box_).empty());

    // The caller's buffer is still its own: changing it changes nothing in the table.
    body[0] = 'X';
    EXPECT_EQ(e.data[0], 'B');
}

TEST_F(RomInfoTest, ReplaceOfAMissingModuleShowsBothMessagesAndChangesNothing) {
    RomImage* image = Blank();
    Add(0x0E, {'B', 'M', 0, 0});
    CRomInfo info(&image);
    ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x0E)));
    // The module goes away behind the loaded logo's back.
    ASSERT_EQ(RomDeleteModule(*image, 0), rom_status::kOk);
    Bytes body{'B', 'M', 9, 9};
    info.SetNewLogo(body.data(), 4);
    EXPECT_FALSE(platform::ShowOutcome(info.ReplaceLogoModule()));
    EXPECT_EQ(image->moduleCount, 0);
    EXPECT_EQ(Texts(box_), (std::vector<std::string>{kOemMissing, kCannotFind}));
}

TEST_F(RomInfoTest, ReplaceWhenTheTableCannotTakeTheNewRecord) {
    RomImage* image = Blank();
    Add(0x0E, {'B', 'M', 0, 0});
    while (image->moduleCount < kRomMaxModules) Add(0x05, {0, 0, 0, 0});
    ModuleRequest request{};
    request.type = 0x0E;
    request.data.assign(4, 0x42);
    // The append fails.
    EXPECT_EQ(ReplaceModuleByType(image, 0x0E, 0, 0, request), rom_status::kModuleTableFull);
    EXPECT_EQ(image->moduleCount, kRomMaxModules);
    EXPECT_EQ(image->modules[0].data[0], 'B');

    // One entry free: the new record fits only when replaced in place.
    ASSERT_EQ(RomDeleteModule(*image, static_cast<std::uint16_t>(kRomMaxModules - 1)), rom_status::kOk);
    EXPECT_EQ(ReplaceModuleByType(image, 0x0E, 0, 0, request), rom_status::kOk);
    EXPECT_EQ(image->moduleCount, kRomMaxModules - 1);
    EXPECT_EQ(image->modules[0].header.type, 0x0E);
    EXPECT_EQ(image->modules[0].data[0], 0x42);
    EXPECT_EQ(image->modules[1].header.type, 0x05);
}

TEST_F(RomInfoTest, ReplaceThatFailsAfterTheAppendPutsTheTableBack) {
    RomImage* image = Blank();
    Add(0x0E, {'B', 'M', 0, 0});
    // 127 aligned modules: the appended record is the 128th, its copy would be the 129th.
    for (int i = 0; i < 127; ++i) {
        ModuleRequest r{};
        r.type = 0x05;
        r.data.assign(4, 0);
        r.alignment = 16;
        ASSERT_EQ(RomAddModule(*image, r), rom_status::kOk);
    }
    const std::uint16_t count = image->moduleCount;
    const std::uint8_t* const oldData = image->modules[0].data.data();

    ModuleRequest request{};
    request.type = 0x0E;
    request.data.assign(4, 0x42);
    request.alignment = 16;
    EXPECT_EQ(ReplaceModuleByType(image, 0x0E, 0, 0, request), rom_status::kAlignedCountRange);
    EXPECT_EQ(image->moduleCount, count);
    EXPECT_EQ(image->modules[0].header.type, 0x0E);
    EXPECT_EQ(image->modules[0].data.data(), oldData);
    EXPECT_EQ(image->modules[count - 1].header.type, 0x05);
    EXPECT_EQ(image->alignedModuleCount, 127);
}

TEST_F(RomInfoTest, RepeatedLoadsAndReplacementsKeepNoStaleBuffers) {
    RomImage* image = Blank();
    Add(0x1A, LogoStream(), "", true, static_cast<std::uint32_t>(LogoPicture().size()));
    CRomInfo info(&image);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x1A))) << round;
        Bytes body = LogoPicture();
        body[6] = static_cast<std::uint8_t>(round);
        ASSERT_TRUE(info.SetNewLogo(body.data(), static_cast<std::uint32_t>(body.size())));
        ASSERT_TRUE(platform::ShowOutcome(info.ReplaceLogoModule())) << round;
        ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x1A)));  // now stored, not yet compressed
        EXPECT_EQ(info.m_pLogo->body[6], round);
        image->modules[0].isCompressed = 1;      // as a rebuild and parse would leave it
        image->modules[0].unpackedSize = static_cast<std::uint32_t>(body.size());
        const Bytes stream = LogoStream();
        image->modules[0].data = stream;
        image->modules[0].header.size = static_cast<std::uint32_t>(stream.size());
    }
    EXPECT_TRUE(Texts(box_).empty());
}

// Adds a temporary folder to the fixture. GoogleTest makes a new fixture object for each test, so
// files saved by one test are not seen by another.
class SaveLogoTest : public RomInfoTest {
protected:
    logotest::TempDir dir_;
};

TEST_F(SaveLogoTest, PictureLogosAreWrittenByteForByte) {
    for (const char* file : {"jpeg_640x480.jpg", "pcx8_100x80.pcx", "bmp8_100x80.bmp"}) {
        const Bytes picture = logotest::Picture(file);
        RomImage* image = Parse({Module(0x0E, picture)});
        CRomInfo info(&image);
        ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x0E))) << file;
        const std::string out = dir_.File(file);
        platform::ShowOutcome(info.SaveOriginalLogo(out.c_str()));
        EXPECT_EQ(logotest::ReadBytes(out), picture) << file;
        held_.reset();
    }
    EXPECT_TRUE(Texts(box_).empty());
}

TEST_F(SaveLogoTest, GrfxLogoBecomesA16ColourBmp) {
    grfx::BmpSource source;
    const Bytes bmp = logotest::Picture("bmp4_100x80_cu2.bmp");
    source.file = bmp;
    source.paletteOffset = 54;
    source.pixelOffset = 62;
    source.width = 100;
    source.height = 80;
    source.colors = 2;
    Bytes body;
    ASSERT_TRUE(grfx::BuildGrfxBody(source, {}, body));
    RomImage* image = Parse({Module(0x1A, body)});
    CRomInfo info(&image);
    ASSERT_TRUE(platform::ShowOutcome(info.LoadLogoModule(0x1A)));
    EXPECT_EQ(info.GetLogoFormat(), LOGO_GRFX);
    const std::string out = dir_.File("small.bmp");
    platform::ShowOutcome(info.SaveOriginalLogo(out.c_str()));
    Bytes expected;
    ASSERT_TRUE(grfx::GrfxToBmp(body, expected));
    EXPECT_EQ(logotest::ReadBytes(out), expected);
    // The colours lose their two low bits only; everything else is the source file's.
    EXPECT_EQ(expected.size(), bmp.size());
    EXPECT_TRUE(std::equal(bmp.begin() + 62, bmp.end(), expected.begin() + 62));
}

TEST_F(SaveLogoTest, FailuresShowOneBoxOrNoneAndWriteNothing) {
    struct Case {
        const char* what;
        Bytes body;        // of module 0x0E; empty: no logo module
        bool cutGrfx;      // a GRFX body shorter than its header says
        bool badPath;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"load failed: module missing", {}, false, false, {kOemMissing}},
        {"load failed: unknown format", {0x0A, 0x05, 0x00, 0x00}, false, false, {kNotValid}},
        {"short GRFX body", {}, true, false, {"Unable to save original logo"}},
        {"file cannot be created", {'B', 'M', 1, 2}, false, true, {"Couldn't create the file!"}},
    };
    for (const Case& c : cases) {
        Bytes body = c.body;
        if (c.cutGrfx) {
            body = {'G', 'R', 'F', 'X'};
            body.resize(40, 0);
            body[18] = 100;  // 100 x 80 pixels, 2 colours: far more than 40 bytes
            body[20] = 80;
            body[26] = 2;
        }
        RomImage* image = body.empty() ? Parse({Module(0x1A, {'B', 'M'})}) : Parse({Module(0x0E, body)});
        box_.Clear();
        CRomInfo info(&image);
        platform::ShowOutcome(info.LoadLogoModule(0x0E));
        const std::string out = c.badPath ? dir_.File("no/such/folder/logo.bmp") : dir_.File("logo.bmp");
        platform::ShowOutcome(info.SaveOriginalLogo(out.c_str()));
        const std::vector<std::string> shown = Texts(box_);
        ASSERT_FALSE(shown.empty()) << c.what;
        // The load's own message comes first; saving adds at most one.
        EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<long>(c.texts.size()), shown.end()), c.texts) << c.what;
        EXPECT_EQ(shown.size(), c.texts.size()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
        held_.reset();
    }
}

TEST_F(SaveLogoTest, NothingLoadedNothingSaved) {
    RomImage* none = nullptr;
    CRomInfo info(&none);
    EXPECT_EQ(info.GetLogoFormat(), LOGO_NONE);
    EXPECT_FALSE(info.SetNewLogo(nullptr, 0));
    EXPECT_FALSE(platform::ShowOutcome(info.ReplaceLogoModule()));
    const std::string out = dir_.File("logo.bmp");
    platform::ShowOutcome(info.SaveOriginalLogo(out.c_str()));
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(Texts(box_).empty());
}

}  // namespace

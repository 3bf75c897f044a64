// Build-record handlers: layout checks on hand-made records, the tag-0x20 extended form, and
// the values the handlers copy into the image.
#include <gtest/gtest.h>

#include <cstring>

#include "romlib/build_records.h"
#include "romlib/romlib.h"
#include "tests/support/image_fixture.h"
#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"
#include "tests/support/rom_shapes.h"

namespace {

using namespace qmtest;

class Records : public qmtest::ImageTest {};

TEST_F(Records, LayoutCheckRefusesWrongSizeTooManyAndTruncatedEntries) {
    // Two 6-byte entries. The calls below vary one thing at a time: entry size, entry limit, then
    // length. A true result means refused.
    const Bytes ok = RecordList({ListedModulesRecord({{0, 0, 1}, {1, 0, 2}})});
    EXPECT_FALSE(RomCheckRecordLayout(ok, 6, 128));
    EXPECT_TRUE(RomCheckRecordLayout(ok, 5, 128));
    EXPECT_TRUE(RomCheckRecordLayout(ok, 6, 1));
    // Two entries announced, the bytes end inside the second.
    EXPECT_TRUE(RomCheckRecordLayout({ok.data(), ok.size() - 1}, 6, 128));
    // Four bytes cannot hold the 5-byte record head, which ends with the entry count.
    EXPECT_TRUE(RomCheckRecordLayout({ok.data(), 4}, 6, 128));
}

TEST_F(Records, TopItemsExtendedFormDependsOnVersionText) {
    struct Case {
        const char* version;
        RomStatus status;
    };
    const Case cases[] = {{"1.01", rom_status::RecordLayout(0x20)},
                          {"3.50", rom_status::kOk},
                          {"4.00", rom_status::RecordLayout(0x20)},
                          {"3.34", rom_status::RecordLayout(0x20)},
                          {"3.35", rom_status::kOk},
                          {"abcd", rom_status::RecordLayout(0x20)}};
    const Bytes record = RecordList({ExtendedTopItemsRecord(0x10, 0x20, 0x8000, 0x400, 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::memcpy(image->versionText, c.version, 4);
        image->ncbAreaState = 0;
        EXPECT_EQ(RomOnTopItemsRecord(*image, record), c.status);
        if (c.status == rom_status::kOk) {
            EXPECT_EQ(image->savedItemOffset, 0x10u);
            EXPECT_EQ(image->bootChecksumOffset, 0x20u);
            EXPECT_EQ(image->ncbAreaOffset, 0x8000u);
            EXPECT_EQ(image->ncbAreaSize, 0x400u);
            EXPECT_EQ(image->ncbAreaState, 1);
        }
    }
    // Without bit 0 of the flags the NCB pair is not taken.
    std::memcpy(image->versionText, "3.50", 4);
    image->ncbAreaState = 0;
    EXPECT_EQ(RomOnTopItemsRecord(*image, RecordList({ExtendedTopItemsRecord(1, 2, 3, 4, 0)})),
              rom_status::kOk);
    EXPECT_EQ(image->ncbAreaState, 0);
}

TEST_F(Records, VersionRecordAfterTopItemsDoesNotChangeHowItWasRead) {
    // Parse order is stored order: the tag-0x20 record is read while the text is still 1.01.
    std::vector<RecordSpec> records = {LayoutRecord(0, 0),
                                       ExtendedTopItemsRecord(0xFFE0, 0xFFF0, 0x8000, 0x100, 1),
                                       VersionRecord("3.50"), BootRegionRecord(0x10000, 0)};
    EXPECT_EQ(RomParse(*image, OneModuleRom(records)), rom_status::RecordLayout(0x20));

    std::swap(records[1], records[2]);
    Renew();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(RomParse(*image, OneModuleRom(records)), rom_status::kOk);
    EXPECT_EQ(image->ncbAreaOffset, 0x8000u);
    EXPECT_EQ(image->ncbAreaSize, 0x100u);
    EXPECT_EQ(image->ncbAreaState, 1);
}

TEST_F(Records, LayoutRecordInfersFlatLinksBelowOneMegabyte) {
    struct Case {
        std::uint8_t mode, linkFlags;
        std::uint32_t firstLink;
        std::uint8_t flat, flatBelow1M;
    };
    const Case cases[] = {{0, 0, 0x1234, 0, 0},     {0, 1, 0xE0000008, 1, 0},
                          {1, 0, 0x1234, 1, 1},     {1, 0, 0xE0000008, 0, 0}};
    image->romSize = 0x40000;
    for (const Case& c : cases) {
        image->flatLinks = 0;
        image->flatBelow1M = 0;
        std::memcpy(image->signatureSlot + 28, &c.firstLink, 4);
        ASSERT_EQ(RomOnLayoutRecord(*image, RecordList({LayoutRecord(c.mode, c.linkFlags)})), rom_status::kOk);
        EXPECT_EQ(image->layoutMode, c.mode);
        EXPECT_EQ(image->flatLinks, c.flat) << int(c.mode) << " " << c.firstLink;
        EXPECT_EQ(image->flatBelow1M, c.flatBelow1M);
    }
}

TEST_F(Records, NcbAreaRecordSetsStateOnlyForANonEmptyPair) {
    ASSERT_EQ(RomOnNcbAreaRecord(*image, RecordList({NcbAreaRecord(0, 0)})), rom_status::kOk);
    EXPECT_EQ(image->ncbAreaState, 0);
    ASSERT_EQ(RomOnNcbAreaRecord(*image, RecordList({NcbAreaRecord(0x100, 0)})), rom_status::kOk);
    EXPECT_EQ(image->ncbAreaState, 1);
    EXPECT_EQ(image->ncbAreaOffset, 0x100u);
}

}  // namespace

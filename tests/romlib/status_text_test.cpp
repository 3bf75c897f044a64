// The one table of status texts: every code has its own text.
#include <gtest/gtest.h>

#include <set>

#include "romlib/rom_status_text.h"

namespace {

TEST(StatusText, EveryCodeHasItsOwnText) {
    std::vector<RomStatus> codes = {
        rom_status::kOk, rom_status::kNoMemory, rom_status::kFileOpen, rom_status::kFileShortWrite,
        rom_status::kFileExists,
        rom_status::kFileRead, rom_status::kBadRomSize, rom_status::kNoCurrentImage,
        rom_status::kNotParsed, rom_status::kNoSignature, rom_status::kNoRecordModule,
        rom_status::kPathTooLong, rom_status::kOutsideRom, rom_status::kChainCycle,
        rom_status::kListedModuleMissing, rom_status::kRomTooLarge, rom_status::kSignatureInBody,
        rom_status::kNoBootBlockCopy, rom_status::kBootBlockSizeAlign,
        rom_status::kPadBelowBootAlign, rom_status::kNoRom, rom_status::kRomFull,
        rom_status::kNcbAreaOutside, rom_status::kEbbTooSmall, rom_status::kBootBlockCopyTooLarge,
        rom_status::kModuleTableFull, rom_status::kAliasRunOutside, rom_status::kRequestNoBody,
        rom_status::kAddressBelowBias, rom_status::kAlignedCountRange,
        rom_status::kFixedModuleConflict, rom_status::kModuleTableEmpty,
        rom_status::kModuleIndexRange, rom_status::kInsertNonFinalPart, rom_status::kPartRunBroken,
        rom_status::kAreaListFull, rom_status::kFreeRegionsFull, rom_status::kRegionInverted,
        rom_status::kBlockListFull, rom_status::kBlockTooManyModules, rom_status::kBlockEmptyName,
        rom_status::kBlockOverflow, rom_status::kBlockListEmpty, rom_status::kBlockIndexRange,
        rom_status::kBlockHeaderCount, rom_status::kBlockNameTooLong, rom_status::kUnknownRecordTag,
        rom_status::kNoBuildRecords, rom_status::kLogoModuleMissing, rom_status::kLogoIndexRange};
    for (const std::uint8_t tag :
         std::initializer_list<std::uint8_t>{0x10, 0x20, 0x21, 0x2F, 0x30, 0x40, 0x41, 0x50, 0x60})
        codes.push_back(rom_status::RecordLayout(tag));
    std::set<std::string> texts;
    for (const RomStatus code : codes) {
        SCOPED_TRACE(code);
        const std::string text = RomStatusText(code);
        EXPECT_NE(text, "unknown status");
        EXPECT_TRUE(texts.insert(text).second) << text;
    }
    EXPECT_EQ(RomStatusTable().size(), codes.size());
    EXPECT_EQ(RomStatusText(0x12345678), "unknown status");
}

}  // namespace

#include "romlib/rom_status_text.h"

namespace {

using namespace rom_status;

constexpr RomStatusEntry kTexts[] = {
    {kOk, "success"},
    {kNoMemory, "out of memory"},
    {kFileOpen, "cannot open the file, or it is empty"},
    {kFileShortWrite, "fewer bytes written than asked"},
    {kFileExists, "the file exists"},
    {kFileRead, "cannot read the file"},
    {kBadRomSize, "size is not a multiple of 32 KiB"},
    {kNoCurrentImage, "no current image"},
    {kNotParsed, "the image was not parsed"},
    {kNoSignature, "no ZOQBIOSC signature"},
    {kNoRecordModule, "build-record module unreadable"},
    {kPathTooLong, "path longer than 512 characters"},
    {kOutsideRom, "a reference leads outside the ROM"},
    {kChainCycle, "the module chain loops"},
    {kListedModuleMissing, "a listed module is not on the chain"},
    {kRomTooLarge, "the file is larger than 16 MiB, the largest ROM image supported"},
    {kSignatureInBody, "the signature lies inside a module body"},
    {kNoBootBlockCopy, "no copy of the boot block"},
    {kBootBlockSizeAlign, "boot block size is not a multiple of 16"},
    {kPadBelowBootAlign, "padding below the boot region is not a multiple of 16"},
    {kNoRom, "the image holds no ROM"},
    {kRomFull, "ROM space is not enough"},
    {kNcbAreaOutside, "the NCB area lies outside the boot block"},
    {kEbbTooSmall, "the extended boot block is smaller than its header"},
    {kBootBlockCopyTooLarge, "the boot block copy is larger than the boot block"},
    {kModuleTableFull, "the module table is full"},
    {kAliasRunOutside, "a run of alias headers leaves the ROM"},
    {kRequestNoBody, "a new module names no file and carries no data"},
    {kAddressBelowBias, "an address lies below the start of the ROM"},
    {kAlignedCountRange, "too many aligned modules"},
    {kFixedModuleConflict, "a fixed module also has a block, an alias mark or an alignment"},
    {kModuleTableEmpty, "the module table is empty"},
    {kModuleIndexRange, "module index out of range"},
    {kInsertNonFinalPart, "insert of a non-final part"},
    {kPartRunBroken, "a multi-part module is broken"},
    {kAreaListFull, "the area list is full"},
    {kFreeRegionsFull, "too many fixed items for the free-region list"},
    {kRegionInverted, "fixed items overlap or reach into the boot region"},
    {kBlockListFull, "the boot-block list is full"},
    {kBlockTooManyModules, "more than 16 modules in a boot block"},
    {kBlockEmptyName, "a boot block without a name"},
    {kBlockOverflow, "the modules of a boot block do not fit it"},
    {kBlockListEmpty, "the boot-block list is empty"},
    {kBlockIndexRange, "boot-block index out of range"},
    {kBlockHeaderCount, "the headers of a boot block do not match its module count"},
    {kBlockNameTooLong, "a boot-block name longer than 64 characters"},
    {kUnknownRecordTag, "a build record with an unknown tag"},
    {RecordLayout(0x10), "the layout build record is malformed"},
    {RecordLayout(0x20), "the top-items build record is malformed"},
    {RecordLayout(0x21), "the NCB area build record is malformed"},
    {RecordLayout(0x2F), "the build-stamp record is malformed"},
    {RecordLayout(0x30), "the boot-block build record is malformed"},
    {RecordLayout(0x40), "the listed-modules build record is malformed"},
    {RecordLayout(0x41), "the block-alignment build record is malformed"},
    {RecordLayout(0x50), "the block-list build record is malformed"},
    {RecordLayout(0x60), "the version build record is malformed"},
    {kNoBuildRecords, "no build-record module"},
    {kLogoModuleMissing, "the logo module is not in the ROM"},
    {kLogoIndexRange, "logo module index out of range"},
};

}  // namespace

// The span points at constant storage that lasts as long as the program, so callers may keep it
// and must not free it.
std::span<const RomStatusEntry> RomStatusTable() { return kTexts; }

std::string RomStatusText(RomStatus status) {
    // The array size follows from its initializer, so a new row is searched without a count to
    // update here.
    for (const RomStatusEntry& entry : kTexts)
        if (entry.status == status) return entry.text;
    // A code without a row is not an error for the caller: it gets this text, never an empty
    // string.
    return "unknown status";
}

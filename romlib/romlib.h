// The ROM image library: plain functions over RomImage. Each operation on an image takes the
// image it works on; there is no process-wide image. An image belongs to its RomImageHandle.
// The library shows no messages; it returns RomStatus codes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "romlib/rom_image.h"
#include "romlib/rom_layout.h"

// ---- Memory and file helpers ----------------------------------------------------------------
std::uint32_t RomFileSize(const char* path);  // 0 when missing, not a file, or 4 GiB or more
// Length of a regular file without opening it for reading; nothing when there is no such file.
std::optional<std::uint64_t> RomFileLength(const char* path);
// How reading a whole file ended; each way is told apart, since callers report each in its own
// words.
enum class RomFileRead : std::uint8_t {
    kOk,
    kOpenFailed,  // missing, not a regular file, or not readable
    kEmpty,       // length 0
    kTooLarge,    // longer than the limit the caller gave; nothing read
    kReadFailed,  // the read gave fewer bytes than the length
};
// Reads the file into `out` (resized to its length; previous contents dropped). Files longer
// than `maxSize` are not read.
RomFileRead RomReadWholeFile(const char* path, std::vector<std::uint8_t>& out,
                             std::uint64_t maxSize = std::numeric_limits<std::uint32_t>::max());
// A zero-filled block of whole pages straight from the system, for large buffers: pages cost
// nothing until touched, or (`populate`) are all made present in one call, and the program never
// zero-fills them itself. Freed with the object.
class RomPageBlock {
public:
    RomPageBlock() = default;
    ~RomPageBlock();
    RomPageBlock(RomPageBlock&& other) noexcept;
    RomPageBlock& operator=(RomPageBlock&& other) noexcept;
    RomPageBlock(const RomPageBlock&) = delete;
    RomPageBlock& operator=(const RomPageBlock&) = delete;

    // `size` zero bytes in place of the block held; false (and an empty block) when the
    // system gives none.
    bool Allocate(std::size_t size, bool populate);
    void Reset();
    std::span<std::uint8_t> Bytes() { return {data_, size_}; }
    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};
// The same reader into a page block (the read makes its pages present; nothing is zero-filled
// first): for large files read whole, such as a codec's input.
RomFileRead RomReadWholeFile(const char* path, RomPageBlock& out,
                             std::uint64_t maxSize = std::numeric_limits<std::uint32_t>::max());
// Reads the first bytes of a regular file into `out` (as many as it has, up to out.size());
// 0 for a file that is empty, missing or not a regular file. Never waits on a pipe or device.
std::size_t RomReadFileHead(const char* path, std::span<std::uint8_t> out);
// The name a write to `path` ends at: `path` itself, or where its chain of links leads (the last
// name need not exist yet). Nothing for a chain of links that loops or cannot be read.
std::optional<std::string> RomWritePath(const char* path);
// Writes through a temporary file in the same folder (unnamed where the file system allows, so
// an interrupted write leaves nothing), then gives it the name `path` (of the file a link leads
// to, when `path` is a link, dangling or not). An existing file is replaced only with `replace`;
// without it kFileExists, and the existing file stays as it was.
RomStatus RomWriteFile(const char* path, const std::uint8_t* data, std::uint32_t size,
                       bool replace = true);
// Takes the next bytes of a file being written; false when they did not reach it.
using RomPieceWriter = std::function<bool(std::span<const std::uint8_t>)>;
// The same for a file of `size` bytes that `produce` hands, in order and in pieces of any size,
// to the writer it gets, so the bytes never need to be held whole. Nothing replaces `path`
// unless `produce` returns true and exactly `size` bytes reached the file; a writer given
// bytes past `size` refuses them.
RomStatus RomWriteFileInPieces(const char* path, std::uint32_t size,
                               const std::function<bool(const RomPieceWriter&)>& produce,
                               bool replace = true);
// Packs decimal digits two to a byte into out (out must hold (text.size() + 1) / 2 bytes).
void RomPackBcd(std::string_view text, std::span<std::uint8_t> out);

// ---- Life cycle of an image -------------------------------------------------------------------
// RomRelease(image) releases an image and everything it owns (null: nothing); a RomImageHandle
// (rom_image.h) owns one and releases it when it goes.
// A new, empty image (not parsed); null when out of memory.
RomImageHandle RomCreate();
// Opens and parses the ROM file at `path` into a new image in *out. A failure gives its status;
// *out then holds the image as far as the parse filled it (null when none was made).
RomStatus RomOpen(const char* path, RomImageHandle* out);
// A deep copy of `image` in *out (its ROM bytes, record area, boot block copy, module bodies and
// area bytes are copies of its own). kNoMemory, and *out null, when the copy runs out of memory.
RomStatus RomCopyImage(const RomImage& image, RomImageHandle* out);
// The same copy without the ROM bytes: the copy's romData is empty and its signature null. A
// rebuild writes the new ROM from the tables, bodies and boot block copy, and reads the old bytes
// only for a boot block sum kept as stored (kKeepBootSum). `image`'s bytes are set aside while the
// rest is copied, and are back in place, at the same address, when this returns.
RomStatus RomCopyImageWithoutBytes(RomImage& image, RomImageHandle* out);

// ---- ROM layout over a caller's buffer ------------------------------------------------------
// Pointers returned point into `rom`. Every read is bounded by rom.size().
const std::uint8_t* RomFindSignature(std::span<const std::uint8_t> rom);
// The caller guarantees the 4 link bytes (18 bytes after the signature, or at `link`) exist.
std::uint32_t RomFirstModuleOffset(const std::uint8_t* signature, std::uint32_t bias,
                                   std::uint8_t flat);
std::uint32_t RomNextModuleOffset(const std::uint8_t* link, std::uint32_t bias,
                                  std::uint8_t flat);
// Mode 0: instance-th module of type key; mode 1: chain position key. Returns its link field.
const std::uint8_t* RomFindModule(std::span<const std::uint8_t> rom, std::uint8_t mode,
                                  std::uint8_t key, std::uint8_t instance);
// Writes the (joined, expanded) body into out; returns the bytes written, 0 on failure.
std::uint32_t RomReadModule(std::span<const std::uint8_t> rom, std::span<std::uint8_t> out,
                            std::uint8_t mode, std::uint8_t key, std::uint8_t instance);
// How a walk of the main chain ended.
enum class RomChainEnd : std::uint8_t {
    kEnd,          // a link of 0xFFFFFFFF
    kNoSignature,  // no signature slot in the buffer
    kOutside,      // a link names a header that is not wholly inside the buffer
    kLoop,         // a link leads back to a header already visited
    kStopped,      // the visitor asked to stop
    kNoMemory,
};
// Follows one chain of module headers through a buffer, checking each link before it is used:
// the header it names must lie wholly inside the buffer (inside the block, for a block's chain)
// and must not have been reached before. Every walk of a chain goes through it: this is the one
// loop guard.
class RomChainWalk {
public:
    // The main chain, from the 4 link bytes at file offset firstLink, links in the given form.
    RomChainWalk(std::span<const std::uint8_t> rom, std::uint64_t firstLink, std::uint32_t bias,
                 bool flat);
    // The chain inside the block of blockSize bytes at blockStart: links are offsets from the
    // block start, the first one in the block header's first-module field.
    static RomChainWalk InBlock(std::span<const std::uint8_t> rom, std::uint32_t blockStart,
                                std::uint32_t blockSize);
    // File offset of the next header's link field; nothing once the walk has ended.
    std::optional<std::uint32_t> Next();
    // Why the walk ended (kEnd while it has not).
    RomChainEnd End() const { return end_; }
    // Counts a header (by its link field) as reached, so a link back to it ends the walk.
    void MarkVisited(std::uint32_t linkOffset);

private:
    // One bit per byte of the region, in pages that are made (zeroed) when a header in them is
    // first reached: a walk visits a few headers, and a bitmap of the whole ROM would be zeroed
    // for each walk.
    static constexpr std::uint64_t kPageBytes = 4096;
    using Page = std::array<std::uint64_t, kPageBytes / 64>;
    bool Ready();
    // Whether the header is reached for the first time; nothing when no page could be made.
    std::optional<bool> Mark(std::uint64_t linkOffset);

    std::span<const std::uint8_t> rom_;
    std::uint64_t regionStart_ = 0;  // the block, or the whole buffer
    std::uint64_t regionSize_ = 0;
    bool block_ = false;
    std::uint32_t bias_ = 0;
    bool flat_ = false;
    std::uint64_t link_ = 0;  // file offset of the link bytes to follow next
    std::vector<std::unique_ptr<Page>> visited_;  // one page per kPageBytes of the region
    bool done_ = false;
    RomChainEnd end_ = RomChainEnd::kEnd;
};

// Steps through a list of build records by their next offsets: the one reader of record lists.
class RomRecordReader {
public:
    explicit RomRecordReader(std::span<const std::uint8_t> list) : list_(list) {}
    // Past the last record: the offset reached lies at or beyond the list's end.
    bool AtEnd() const { return at_ >= list_.size(); }
    // The 5-byte frame of the record here lies inside the list.
    bool HasFrame() const;
    // The record here, from its first byte to the end of the list.
    std::span<const std::uint8_t> Record() const { return list_.subspan(at_); }
    std::size_t Offset() const { return at_; }
    // Moves to the record the next offset names; false (and no move) when that offset does not
    // lie beyond this record's start, or the record has no next offset.
    bool Next();

private:
    std::span<const std::uint8_t> list_;
    std::size_t at_ = 0;
};

// Visits the main chain as RomFindModule walks it (link form from the slot flag, bias from the
// buffer size); visit gets each header's link field offset and returns false to stop.
RomChainEnd RomWalkChain(std::span<const std::uint8_t> rom,
                         const std::function<bool(std::uint32_t linkOffset)>& visit);
// The header's 16-bit size field: the size when it is at most 0x10000 (its low 16 bits, so
// 0x10000 gives 0), else 0xFFFF.
std::uint16_t RomSize16(std::uint32_t size);
// File offset of the place `offset` bytes into the top 64 KiB of a ROM of romSize bytes, when the
// `count` bytes from there lie inside the ROM.
std::optional<std::uint32_t> RomTopOffset(std::uint32_t romSize, std::uint32_t offset,
                                          std::uint32_t count);
// Offset of the 20-byte header whose link field lies at linkOffset, when the whole header lies
// inside a buffer of `size` bytes: the one way from a link to its header.
std::optional<std::uint32_t> RomHeaderFromLink(std::uint64_t size, std::uint64_t linkOffset);
std::uint32_t RomRoundUp4(std::uint32_t n);
std::uint32_t RomRoundUp16(std::uint32_t n);
// Value that makes the 16-bit word sum (even offsets below data.size()) zero. Only data is read:
// a trailing partial word counts its missing bytes as zero in both checksums.
std::uint16_t RomChecksum16(std::span<const std::uint8_t> data);
// Value that makes the 32-bit word sum (offsets 0, 4, 8 ... below data.size()) zero.
std::uint32_t RomChecksum32(std::span<const std::uint8_t> data);
// First build record with `tag` in the image's recordArea; the span runs from the record's start
// to the end of recordArea. Empty when none.
std::span<const std::uint8_t> RomFindBuildRecord(const RomImage& image, std::uint8_t tag);

// The body of module `m` as it is meant to be read: a compressed one expanded. Nothing, with the
// reason in *problem, when the stream claims more than any module can expand to (nothing is
// allocated then) or the record holds no body. A body whose stream the decoder saw damage in is
// given with the decoder's words in *damage.
std::optional<std::vector<std::uint8_t>> RomModuleBody(const ModuleRecord& m, std::string* problem,
                                                       std::string* damage);
// Why module `m` cannot be read as it should be (its stream does not decode), or nothing when
// it reads cleanly.
std::optional<std::string> RomModuleDamage(const ModuleRecord& m);

// ---- Parse ----------------------------------------------------------------------------------
// Parses `data` into `image` (a new one from RomCreate, or one whose parse is to be repeated).
RomStatus RomParse(RomImage& image, std::span<const std::uint8_t> data);
// The same, taking `bytes` as the image's ROM bytes (the same block, so pointers into it stay
// good) instead of copying them; a file of two identical halves is parsed from a copy of its
// first half, and `bytes` is then left as it was.
RomStatus RomParse(RomImage& image, std::vector<std::uint8_t>&& bytes);
// Fills `record` (zeroed, header and romOffset set) from the header whose link field lies at
// file offset linkOffset in the image's romData.
RomStatus RomRecordFromHeader(const RomImage& image, ModuleRecord* record, std::uint32_t linkOffset);

// ---- Module table editing -------------------------------------------------------------------
struct ModuleRequest {
    std::uint8_t type;
    char sourcePath[kRomPathChars + 1];
    std::vector<std::uint8_t> data;  // the body; the table takes it over
    std::uint16_t idA;
    std::uint16_t idB;
    std::uint8_t compressRequest;
    std::uint16_t defaultIdA;
    std::uint16_t defaultIdB;
    std::uint16_t aliasTargetIdA;
    std::uint16_t aliasTargetIdB;
    std::uint8_t aliasMark;
    std::uint32_t rawSize;
    std::uint8_t placementGroup;
    std::uint8_t alignment;
    std::uint8_t isCompressed;
    char blockName[kRomBlockNameChars + 1];
    std::uint32_t fixedAddress;
};

struct BlockRequest {
    char name[kRomBlockNameChars + 1];
    std::uint32_t address;
    std::uint32_t size;
    std::uint8_t fillValue;
};

std::uint16_t RomFindModuleIndex(const RomImage* image, std::uint8_t type, std::uint16_t keyB,
                                 std::uint16_t keyA);
RomStatus RomAddModule(RomImage& image, ModuleRequest request);
RomStatus RomAddBootBlock(RomImage& image, const BlockRequest& request);
RomStatus RomInsertModule(RomImage& image, std::uint16_t index, ModuleRecord record);
RomStatus RomDeleteModule(RomImage& image, std::uint16_t index);
RomStatus RomReplaceModule(RomImage& image, std::uint16_t index, const ModuleRecord& record);
RomStatus RomInsertBootBlock(RomImage& image, std::uint8_t index, const BootBlockRecord& record);
RomStatus RomDeleteBootBlock(RomImage& image, std::uint8_t index);
std::uint8_t RomUpdateLayoutFlag(RomImage& image);
void RomComputeSpaces(RomImage& image);
void RomComputeSpace(RomImage& image, std::uint16_t index);
void RomCountAliases(RomImage& image);
void RomCountBlockModules(RomImage& image);

// qm-rom-chain ROM: prints the main module chain of a ROM file, one line per header.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <vector>

#include "common/bytes.h"
#include "romlib/romlib.h"

namespace {

// Returns string literals, so the caller frees nothing. The "?" is reached only by a value outside
// the listed cases and keeps the result printable with %s.
const char* EndText(RomChainEnd end) {
    switch (end) {
        case RomChainEnd::kEnd: return "end of chain";
        case RomChainEnd::kNoSignature: return "no signature slot found";
        case RomChainEnd::kOutside: return "chain broken: a link points outside the ROM";
        case RomChainEnd::kLoop: return "chain broken: a link leads back to an earlier module";
        case RomChainEnd::kStopped: return "stopped";
        case RomChainEnd::kNoMemory: return "out of memory";
    }
    return "?";
}

int Run(int argc, char** argv) {
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc != 2 || help) {
        std::fprintf(help ? stdout : stderr,
                     "Usage: qm-rom-chain ROM\n"
                     "Prints the main module chain of a ROM file, one line per module header:\n"
                     "position, file offset, type, flags, ids and size.\n");
        return help ? 0 : 2;
    }
    std::vector<std::uint8_t> bytes;
    if (RomReadWholeFile(argv[1], bytes) != RomFileRead::kOk) {
        std::fprintf(stderr, "qm-rom-chain: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::uint8_t* const data = bytes.data();
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const std::span<const std::uint8_t> rom(data, size);
    const std::uint8_t* signature = RomFindSignature(rom);
    if (signature == nullptr) {
        std::fprintf(stderr, "qm-rom-chain: %s: no signature slot found\n", argv[1]);
        return 1;
    }
    const auto slot = static_cast<std::uint32_t>(signature - data) - rom_layout::kSlotSignature;
    const bool flat = (data[slot + rom_layout::kSlotFlags] & rom_layout::kSlotFlagFlatLinks) != 0;
    std::printf("ROM %s: %u bytes, signature slot at 0x%06X, %s links\n", argv[1], size, slot,
                flat ? "flat" : "segmented");
    std::printf("%4s  %-8s  %-4s  %-5s  %-6s  %-6s  %s\n", "pos", "offset", "type", "flags",
                "idA", "idB", "size");

    unsigned position = 0;
    const RomChainEnd end = RomWalkChain(rom, [&](std::uint32_t link) {
        const std::uint8_t* header = data + link - rom_layout::kHeaderLink;
        std::printf("%4u  0x%06X  0x%02X  0x%02X   0x%04X  0x%04X  %u\n", position,
                    link - rom_layout::kHeaderLink, header[rom_layout::kHeaderType],
                    header[rom_layout::kHeaderFlags],
                    qm::LoadLe16(header + rom_layout::kHeaderIdA),
                    qm::LoadLe16(header + rom_layout::kHeaderIdB),
                    qm::LoadLe32(header + rom_layout::kHeaderSizeField));
        ++position;
        return true;
    });
    std::printf("%u headers, %s\n", position, EndText(end));
    return end == RomChainEnd::kEnd ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever is thrown ends the program with one line and status 1, never an abort.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "qm-rom-chain: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qm-rom-chain: unexpected error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "qm-rom-chain: unexpected error\n");
    }
    return 1;
}

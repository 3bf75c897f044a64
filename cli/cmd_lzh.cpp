// quilmark-cli lzh compress|decompress IN [OUT | -o FILE]
#include <sched.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_files.h"
#include "cli/cli_parse.h"
#include "common/bytes.h"
#include "lzh/lzh.h"
#include "lzh/lzh_format.h"
#include "romlib/rom_image.h"
#include "romlib/romlib.h"

namespace cli {
namespace {


struct LzhOptions {
    std::string mode;
    std::string in;
    std::string outWord;  // OUT as a word
    std::string out;      // -o FILE
    bool force = false;
    unsigned threads = 0;  // 0: the CPUs this process may run on
};

unsigned UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

int RunLzh(const LzhOptions& options) {
    if (!options.outWord.empty() && !options.out.empty())
        return Usage("lzh takes OUT or -o FILE, not both", "lzh");
    const std::string& out = options.out.empty() ? options.outWord : options.out;
    if (out.empty()) return Usage("lzh needs an output: OUT or -o FILE", "lzh");
    if (!OutputAllowed(out, options.force)) return kExitFailed;

    // Input and output in page blocks: several megabytes that are never zero-filled by the
    // program, and of the output only the pages the stream reaches are ever touched.
    RomPageBlock inputBlock;
    std::string error;
    // Standard input takes what compress can write for the largest module (its output room).
    constexpr std::uint64_t kLargestStream = kRomMaxExpandedSize + kRomMaxExpandedSize / 8 + 1024;
    const auto file = Input(options.in, options.mode == "compress" ? kRomMaxExpandedSize : kLargestStream);
    if (!file) return kExitFailed;
    const std::string& in = options.in;
    // A stream is a module's body: more than a module can hold is not compressed, so that what
    // compress writes, decompress (and a ROM) takes.
    const bool compress = options.mode == "compress";
    if (compress && RomFileLength(file->c_str()).value_or(0) > kRomMaxExpandedSize) {
        Error(in + ": larger than " + std::to_string(kRomMaxExpandedSize >> 20) +
              " MiB, the most a module holds; not compressed");
        return kExitFailed;
    }
    if (!ReadFileBytes(*file, &inputBlock, &error)) {
        Error(error);
        return kExitFailed;
    }
    const std::span<const std::uint8_t> input = inputBlock.Bytes();
    RomPageBlock outputBlock;
    std::span<const std::uint8_t> output;
    if (compress) {
        // Always a complete stream, also for an empty or a one-byte input and for bytes that
        // do not compress: the codec's own output, even when it is larger than the input.
        std::size_t room = input.size() + input.size() / 8 + 1024;
        std::uint32_t total = 0;
        const unsigned threads = options.threads != 0 ? options.threads : UsableCpus();
        for (;;) {
            if (!outputBlock.Allocate(room, false)) break;
            total = lzh::LzhCompressComplete(outputBlock.Bytes(), input, threads);
            if (total != 0 || room >= std::numeric_limits<std::uint32_t>::max() / 2) break;
            room *= 2;
        }
        if (total == 0) {
            Error(in + ": too large to compress");
            return kExitFailed;
        }
        output = outputBlock.Bytes().first(total);
        if (total > input.size())
            Warning(in + ": the stream (" + std::to_string(total) +
                    " bytes) is larger than the input (" + std::to_string(input.size()) + " bytes)");
    } else {
        const auto total = qm::ReadLe32(input, 0);
        const auto expanded = qm::ReadLe32(input, 4);
        if (!total || !expanded || input.size() < lzh::kOverhead || *total < lzh::kOverhead) {
            Error(in + ": not an LZH stream (no 9-byte frame)");
            return kExitFailed;
        }
        if (*total > input.size()) {
            Error(in + ": truncated LZH stream (the header says " + std::to_string(*total) +
                  " bytes, the file has " + std::to_string(input.size()) + ")");
            return kExitFailed;
        }
        // The codec's streams are module bodies: one that says it expands to more than any
        // module can is refused before anything is allocated.
        if (*expanded > kRomMaxExpandedSize) {
            Error(in + ": expanded size " + std::to_string(*expanded) + " is not plausible (more than the " +
                  std::to_string(kRomMaxExpandedSize >> 20) + " MiB any module can expand to)");
            return kExitFailed;
        }
        // Expanded in pieces that go into the output file as they come: the output is never
        // held whole, and each piece is still in the cache when it is written. A damaged
        // stream leaves no file behind.
        const qm::ByteSpan stream(input.data(), *total);
        lzh::DecodeReport report;
        const bool written = WriteOutputInPieces(out, *expanded, options.force,
                                                 [&](const RomPieceWriter& write) {
                                                     lzh::LzhDecompressInPieces(stream, report, write);
                                                     return !report.Damaged();
                                                 });
        if (report.Damaged()) {
            Error(in + ": damaged LZH stream (" + std::string(lzh::LzhDamageText(report)) +
                  "); nothing written");
            return kExitFailed;
        }
        if (!written) return kExitFailed;
        Detail(options.mode + ": " + std::to_string(input.size()) + " bytes in, " +
               std::to_string(*expanded) + " bytes out");
        return kExitOk;
    }
    if (!WriteOutput(out, output, options.force)) return kExitFailed;
    Detail(options.mode + ": " + std::to_string(input.size()) + " bytes in, " +
           std::to_string(output.size()) + " bytes out");
    return kExitOk;
}

}  // namespace

Command AddLzhCommand(CLI::App& parent) {
    auto options = std::make_shared<LzhOptions>();
    CLI::App* app = parent.add_subcommand("lzh", "the LZH codec on its own");
    SetSynopsis(app, "compress|decompress IN [OUT | -o FILE] [--threads N] [--force]");
    app->footer(
        "compress turns a raw file into an LZH stream (8-byte header, -lh5- bit stream, one zero\n"
        "byte); decompress turns a stream back into the raw bytes. compress shares a large input's\n"
        "match finding among threads; the stream is the same for every thread count.");
    app->add_option("MODE", options->mode, "compress or decompress")
        ->required()
        ->option_text("compress|decompress")
        ->check(OneOf({"compress", "decompress"}));
    app->add_option("IN", options->in, "file to read")->required()->check(NonEmpty());
    app->add_option("OUT", options->outWord, "file to write")->check(NonEmpty());
    AddOutputOption(app, &options->out, "file to write (instead of OUT)");
    app->add_option("--threads", options->threads,
                    "threads compress may use (default: the CPUs this process may run on)")
        ->option_text("N")
        ->check(CLI::Range(1u, 256u));
    AddForceOption(app, &options->force);
    return {app, [options] { return RunLzh(*options); }};
}

}  // namespace cli

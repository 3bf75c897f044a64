// quilmark-cli lzh compress|decompress IN [OUT | -o FILE]
#include <limits>
#include <memory>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_files.h"
#include "cli/cli_parse.h"
#include "common/bytes.h"
#include "lzh/lzh.h"
#include "lzh/lzh_format.h"

namespace cli {
namespace {

// Streams that say they expand to more than this are refused before anything is allocated.
constexpr std::uint32_t kMaxExpandedSize = 256u << 20;

struct LzhOptions {
    std::string mode;
    std::string in;
    std::string outWord;  // OUT as a word
    std::string out;      // -o FILE
    bool force = false;
};

int RunLzh(const LzhOptions& options) {
    if (!options.outWord.empty() && !options.out.empty())
        return Usage("lzh takes OUT or -o FILE, not both", "lzh");
    const std::string& out = options.out.empty() ? options.outWord : options.out;
    if (out.empty()) return Usage("lzh needs an output: OUT or -o FILE", "lzh");
    if (!OutputAllowed(out, options.force)) return kExitFailed;

    std::vector<std::uint8_t> input;
    std::string error;
    if (!ReadFileBytes(options.in, &input, &error)) {
        Error(error);
        return kExitFailed;
    }
    const std::string& in = options.in;
    std::vector<std::uint8_t> output;
    if (options.mode == "compress") {
        if (input.size() > std::numeric_limits<std::uint32_t>::max() - lzh::kOverhead - 1) {
            Error(in + ": too large to compress");
            return kExitFailed;
        }
        output.assign(input.size() + lzh::kOverhead, 0);
        const std::uint32_t total = lzh::LzhCompress(output, input);
        if (total > input.size() + lzh::kHeaderSize || total > output.size()) {
            // The encoder gave up: the stream would not be smaller than the input.
            Error(in + ": does not compress (the stream would be larger than the input); "
                       "nothing written");
            return kExitFailed;
        }
        output.resize(total);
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
        if (*expanded > kMaxExpandedSize) {
            Error(in + ": expanded size " + std::to_string(*expanded) + " is not plausible");
            return kExitFailed;
        }
        output.assign(*expanded, 0);
        lzh::LzhDecompress(output, qm::ByteSpan(input.data(), *total));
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
    SetSynopsis(app, "compress|decompress IN [OUT | -o FILE] [--force]");
    app->footer(
        "compress turns a raw file into an LZH stream (8-byte header, -lh5- bit stream, one zero\n"
        "byte); decompress turns a stream back into the raw bytes.");
    app->add_option("MODE", options->mode, "compress or decompress")
        ->required()
        ->option_text("compress|decompress")
        ->check(CLI::IsMember({"compress", "decompress"}));
    app->add_option("IN", options->in, "file to read")->required()->check(NonEmpty());
    app->add_option("OUT", options->outWord, "file to write")->check(NonEmpty());
    AddOutputOption(app, &options->out, "file to write (instead of OUT)");
    AddForceOption(app, &options->force);
    return {app, [options] { return RunLzh(*options); }};
}

}  // namespace cli

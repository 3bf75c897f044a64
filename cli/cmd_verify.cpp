// quilmark-cli verify ROM...
#include <cstdio>
#include <memory>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_parse.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"

namespace cli {
namespace {

struct VerifyOptions {
    std::vector<std::string> roms;
};

int VerifyOne(const std::string& rom) {
    if (!OpenImage(rom)) return kExitFailed;
    const RomImage& image = *RomGetCurrent();
    const RomCheckReport report = RomCheckSums(std::span(image.romData, image.romSize));
    RomClose();
    for (const std::string& failure : report.failures) std::printf("FAIL %s\n", failure.c_str());
    const std::size_t failed = report.failures.size();
    if (failed == 0)
        std::printf("verify: all %u checksums hold\n", report.sumsChecked);
    else
        std::printf("verify: %zu of %u checksums fail\n", failed, report.sumsChecked);
    return report.Ok() ? kExitOk : kExitFailed;
}

int RunVerify(const VerifyOptions& options) {
    int result = kExitOk;
    for (const std::string& rom : options.roms)
        if (VerifyOne(rom) != kExitOk) result = kExitFailed;
    return result;
}

}  // namespace

Command AddVerifyCommand(CLI::App& parent) {
    auto options = std::make_shared<VerifyOptions>();
    CLI::App* app = parent.add_subcommand("verify", "check every checksum each ROM carries");
    SetSynopsis(app, "ROM...");
    app->footer(
        "Parses each ROM and checks every checksum it carries (module headers, non-final parts,\n"
        "boot block, signature slot, block headers and blocks). Prints one line per failure and\n"
        "a summary; exit status 0 when all hold in every ROM.");
    app->add_option("ROM", options->roms, "ROM image file")->required()->check(NonEmpty());
    return {app, [options] { return RunVerify(*options); }};
}

}  // namespace cli

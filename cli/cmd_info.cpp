// quilmark-cli info ROM... [--json]
#include <cstdio>
#include <memory>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_info.h"
#include "cli/cli_json.h"
#include "cli/cli_parse.h"
#include "romlib/romlib.h"

namespace cli {
namespace {

// Prints what each given ROM contains, as text or as JSON. RunInfo opens the ROMs one at a time,
// gathers facts from the current image, formats them and closes the image before going on. Text
// and a single JSON object are printed at once, while several JSON objects are collected and
// printed as one array at the end.
struct InfoOptions {
    std::vector<std::string> roms;
    bool json = false;
};

int RunInfo(const InfoOptions& options) {
    int result = kExitOk;
    const bool several = options.roms.size() > 1;
    JsonRecords records(kInfoSchema, options.roms.size());
    for (std::size_t i = 0; i < options.roms.size(); ++i) {
        const std::string& rom = options.roms[i];
        std::string error;
        const auto file = Input(rom, kRomMaxFileSize, &error);
        const RomImageHandle opened = file ? OpenImage(*file, rom, &error) : nullptr;
        if (!opened) {
            result = kExitFailed;
            if (options.json) records.AddFailure(rom, error);
            continue;
        }
        const RomImage& image = *opened;
        const RomFacts facts = GatherFacts(*opened, true);
        if (options.json) {
            records.Add(rom, InfoJson(image, facts));
        } else {
            std::string text;
            if (several) text = (i != 0 ? "\n" : "") + std::string("==> ") + rom + " <==\n";
            text += InfoText(image, facts);
            std::fputs(text.c_str(), stdout);
        }
    }
    if (options.json) records.Print();
    return result;
}

}  // namespace

Command AddInfoCommand(CLI::App& parent) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* app = parent.add_subcommand(
        "info", "list the module table, boot blocks, areas and logos of each ROM");
    SetSynopsis(app, "ROM... [--json]");
    app->footer(
        "Opens and parses each ROM and lists its module table, boot blocks, fixed data areas\n"
        "and which logos it holds (a missing logo is listed, not an error).");
    app->add_option("ROM", options->roms, "ROM image file")->required()->check(NonEmpty());
    app->add_flag("--json", options->json, "print one JSON record instead of the table (an array of them, one per ROM in\n"
                  "order, for several ROMs)");
    return {app, [options] { return RunInfo(*options); }};
}

}  // namespace cli

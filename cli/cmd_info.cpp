// quilmark-cli info ROM... [--json]
#include <cstdio>
#include <memory>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_info.h"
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
    // With --json and several ROMs, one array of their objects.
    std::string array;
    for (std::size_t i = 0; i < options.roms.size(); ++i) {
        const std::string& rom = options.roms[i];
        const auto file = Input(rom);
        if (!file || !OpenImage(*file)) {
            // One unreadable ROM does not stop the others, but the exit code stays failed even if
            // later ones succeed.
            result = kExitFailed;
            continue;
        }
        const RomImage& image = *RomGetCurrent();
        const RomFacts facts = GatherFacts(true);
        std::string text;
        if (options.json) {
            text = InfoJson(image, facts);
            if (several) {
                text.pop_back();  // the line's end
                // The separator depends on the array being empty, not on i, so a failed first ROM
                // leaves no stray comma. Two good ROMs give [ first , second and the closing
                // bracket comes after the loop.
                array += (array.empty() ? "[" : ",") + text;
                text.clear();
            }
        } else {
            if (several) text = (i != 0 ? "\n" : "") + std::string("==> ") + rom + " <==\n";
            text += InfoText(image, facts);
        }
        std::fputs(text.c_str(), stdout);
        RomClose();
    }
    // When no ROM could be opened this prints an empty array, so the output is still valid JSON.
    if (options.json && several) std::fputs((array.empty() ? "[]\n" : array + "]\n").c_str(), stdout);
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
    app->add_flag("--json", options->json, "print one JSON object instead of the table (an array of them for several ROMs)");
    return {app, [options] { return RunInfo(*options); }};
}

}  // namespace cli

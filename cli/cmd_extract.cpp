// quilmark-cli extract ROM --index N -o FILE
#include <algorithm>
#include <memory>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_parse.h"
#include "common/bytes.h"
#include "lzh/lzh.h"
#include "romlib/romlib.h"

namespace cli {
namespace {


struct ExtractOptions {
    std::string rom;
    std::string index;
    std::string out;
    bool force = false;
    bool forceDamaged = false;
};

int RunExtract(const ExtractOptions& options) {
    if (options.index.empty() || options.out.empty())
        return Usage("extract needs --index N and -o FILE", "extract");
    const auto index = ParseIndex(options.index);
    if (!index)
        return Usage("--index takes a module table index, not '" + options.index + "'", "extract");
    if (!OutputAllowed(options.out, options.force)) return kExitFailed;
    const auto file = Input(options.rom);
    RomImageHandle opened = file ? OpenImage(*file, options.rom) : nullptr;
    if (!opened) return kExitFailed;

    const RomImage& image = *opened;
    const std::size_t count = std::min<std::size_t>(image.moduleCount, kRomMaxModules);
    const std::string name = "module " + std::to_string(*index);
    int result = kExitFailed;
    std::vector<std::uint8_t> body;
    WarnIfModuleDamaged(options.rom, image, *index);
    if (*index >= count) {
        Fail(options.rom, name + " is out of range (the ROM has " + std::to_string(count) +
                              " modules, 0 to " + std::to_string(count == 0 ? 0 : count - 1) +
                              "; 'quilmark-cli info' lists them)");
    } else if (const ModuleRecord& m = image.modules[*index]; m.isAlias || m.data.empty()) {
        Fail(options.rom, name + " is an alias header and has no body (extract the module it "
                                 "stands for; 'quilmark-cli info' lists them)");
    } else if (m.header.size > m.data.size()) {
        Fail(options.rom, name + ": size field larger than its body buffer (" +
                              std::to_string(m.header.size) + " bytes claimed, " +
                              std::to_string(m.data.size()) + " held)");
    } else {
        std::string problem;
        std::string damage;
        auto read = RomModuleBody(m, &problem, &damage);
        if (!read) {
            Fail(options.rom, name + ": " + problem + "; nothing written");
        } else {
            if (m.partState == 1)
                Warning(name + " is a non-final part of a split module; its piece is written as stored");
            if (!damage.empty() && !options.forceDamaged) {
                // What a damaged stream expands to is not the module: nothing of it is written
                // unless asked for.
                Error(name + ": the stream is damaged (" + damage +
                      "); nothing written (--force-damaged writes what it expands to)");
            } else {
                if (!damage.empty())
                    Warning(name + ": the stream is damaged (" + damage +
                            "); the bytes written may be wrong (--force-damaged)");
                body = std::move(*read);
                result = kExitOk;
            }
        }
    }
    opened.reset();
    if (result != kExitOk) return result;
    if (!WriteOutput(options.out, body, options.force)) return kExitFailed;
    Detail("wrote " + name + " (" + std::to_string(body.size()) + " bytes) to " + options.out);
    return kExitOk;
}

}  // namespace

Command AddExtractCommand(CLI::App& parent) {
    auto options = std::make_shared<ExtractOptions>();
    CLI::App* app = parent.add_subcommand("extract", "write one module's body to a file");
    SetSynopsis(app, "ROM --index N -o FILE [--force] [--force-damaged]");
    app->footer(
        "Writes the body of module N (its index in the module table that 'info' lists) to FILE,\n"
        "expanded when the module is stored compressed. -o - writes to standard output. A module\n"
        "whose stream is damaged is not written unless --force-damaged is given.");
    app->add_option("ROM", options->rom, "ROM image file")->required()->check(NonEmpty());
    app->add_option("--index", options->index, "module table index")
        ->option_text("N")
        ->check(NonEmpty());
    AddOutputOption(app, &options->out, "file to write (- for standard output)");
    AddForceOption(app, &options->force);
    app->add_flag("--force-damaged", options->forceDamaged,
                  "write a damaged stream's expansion all the same (with a warning)");
    return {app, [options] { return RunExtract(*options); }};
}

}  // namespace cli

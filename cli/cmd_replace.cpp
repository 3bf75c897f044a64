// quilmark-cli replace ROM PICTURE --kind oem|small -o FILE
#include <filesystem>
#include <memory>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_parse.h"
#include "cli/cli_picture.h"
#include "logo/logo_globals.h"
#include "logo/rom_info.h"
#include "platform/clock.h"

namespace cli {
namespace {

struct ReplaceOptions {
    std::string rom;
    std::string picture;
    std::string kind;
    std::string out;
    std::string stampTime;
    bool noConvert = false;
    bool yes = false;
    bool force = false;
    bool convert = false;
    ConvertWords convertWords;
};

// Removes the converted picture's temporary file when the command ends.
struct RemoveAtEnd {
    std::string path;
    ~RemoveAtEnd() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
};

int RunReplace(const ReplaceOptions& options) {
    if (options.kind.empty() || options.out.empty())
        return Usage("replace needs --kind oem|small and -o FILE", "replace");
    const std::uint8_t type = *KindType(options.kind);
    if (!options.stampTime.empty()) {
        const auto time = ParseStampTime(options.stampTime);
        if (!time)
            return Usage("--stamp-time takes \"YYYY-MM-DD HH:MM:SS\", not '" + options.stampTime +
                             "'",
                         "replace");
        platform::SetFixedClock(*time);
    }
    picture::ConvertOptions convert;
    if (!options.convert && options.convertWords.Given())
        return Usage("--as, --fit, --background and --no-dither go with --convert", "replace");
    if (options.convert) {
        if (const auto error = ParseConvertWords(options.convertWords, type, convert))
            return Usage(*error, "replace");
    }
    if (!OutputAllowed(options.out, options.force)) return kExitFailed;
    g_bNoConvert = options.noConvert ? 1 : 0;
    // With --convert the controller is given the converted picture, in a temporary file named
    // for its type.
    RemoveAtEnd converted;
    if (options.convert) {
        picture::ConvertedPicture picture;
        std::string error;
        if (!ConvertPictureAt(options.picture, convert, picture, error) ||
            (converted.path = WriteTemporaryPicture(picture, error)).empty()) {
            Error(error + "; nothing written");
            return kExitFailed;
        }
        Detail("converted " + options.picture + " to " + converted.path);
    }

    return WithController(options.yes, [&](CCL& controller,
                                           const platform::TerminalMessageBox& box) {
        if (!OpenForController(controller, options.rom, type)) {
            // As in the dialog, a logo module whose body could not be read is still replaced;
            // only a missing one (or a failed open) ends the command.
            const bool present =
                type == LOGO_TYPE_OEM ? controller.HasOemLogo() : controller.HasSmallLogo();
            if (!present) return kExitFailed;
        }
        const int shownBefore = box.ShownCount();
        if (!controller.ReplaceLogo(options.convert ? converted.path : options.picture)) {
            if (!options.convert && PictureRefused(controller, options.picture, type, options.yes) &&
                ConvertWouldTake(options.picture))
                Error(ConvertHint(options.picture));
            // A JPEG without a frame header is refused without a box; say so rather than fail
            // in silence.
            if (box.ShownCount() == shownBefore)
                Error(options.picture +
                      (controller.NewFormat() == LOGO_JPEG
                           ? ": no JPEG frame header (the picture's size) before its image data"
                           : ": the picture was refused") +
                      "; nothing written");
            return kExitFailed;
        }
        if (g_pWorkImage == nullptr || g_pWorkImage->romData == nullptr) return kExitFailed;
        const std::span<const std::uint8_t> rom(g_pWorkImage->romData, g_pWorkImage->romSize);
        if (!WriteOutput(options.out, rom, options.force)) return kExitFailed;
        Say("New logo is created: " + options.out + " (" + std::to_string(rom.size()) +
            " bytes)");
        return kExitOk;
    });
}

}  // namespace

Command AddReplaceCommand(CLI::App& parent) {
    auto options = std::make_shared<ReplaceOptions>();
    CLI::App* app = parent.add_subcommand("replace", "put a new logo in and write the rebuilt ROM");
    SetSynopsis(app,
                "ROM PICTURE --kind oem|small -o FILE [--no-convert] [--yes] [--force]\n"
                "       [--stamp-time \"YYYY-MM-DD HH:MM:SS\"] [--convert [--as grfx|bmp256|jpeg]\n"
                "       [--fit letterbox|crop|stretch] [--background COLOR] [--no-dither]]");
    app->footer(
        "Checks PICTURE, puts it in place of the chosen logo, rebuilds the ROM and writes it to\n"
        "FILE (the same size as ROM). PICTURE is a .bmp, .jpg or .pcx file; the small logo takes\n"
        "a 16-colour BMP of at most 640x80. With --convert, PICTURE may be any PNG, JPEG, BMP or\n"
        "PCX: it is converted first, as 'convert' does.");
    app->add_option("ROM", options->rom, "ROM image file")->required()->check(NonEmpty());
    app->add_option("PICTURE", options->picture, "the new logo")->required()->check(NonEmpty());
    AddKindOption(app, &options->kind);
    AddOutputOption(app, &options->out, "ROM file to write");
    app->add_flag("--no-convert", options->noConvert,
                  "keep a 16-colour BMP for the full-screen logo a BMP (no GRFX)");
    app->add_flag("--yes", options->yes,
                  "answer OK to size warnings; without it they are asked on a terminal and\n"
                  "answered Cancel when input is not a terminal");
    AddForceOption(app, &options->force);
    app->add_option("--stamp-time", options->stampTime,
                    "build date and time to stamp into the ROM instead of the clock")
        ->option_text("\"YYYY-MM-DD HH:MM:SS\"")
        ->check(NonEmpty());
    app->add_flag("--convert", options->convert,
                  "convert PICTURE first (any PNG, JPEG, BMP or PCX), with the options below");
    AddConvertOptions(app, &options->convertWords);
    return {app, [options] { return RunReplace(*options); }};
}

}  // namespace cli

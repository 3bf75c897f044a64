// quilmark-cli replace ROM PICTURE --kind oem|small -o FILE
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_parse.h"
#include "cli/cli_picture.h"
#include "cli/cli_picture_type.h"
#include "logo/logo_globals.h"
#include "logo/rom_info.h"
#include "platform/clock.h"
#include "rebuild/rebuild_space.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"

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
    bool ignoreChecksums = false;
    bool keepStamp = false;
    bool dryRun = false;
};

// Removes the converted picture's temporary file when the command ends.
struct RemoveAtEnd {
    std::string path;
    ~RemoveAtEnd() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
};

// Refuses an input whose checksums fail, so that a damaged download is never sealed with fresh
// checksums; --ignore-checksums goes on with a warning.
bool InputChecksumsHold(const ReplaceOptions& options) {
    const RomCheckReport report = RomCheckSums(g_pRomCopy);
    if (report.Ok()) {
        Detail(options.rom + ": all " + std::to_string(report.sumsChecked) + " checksums hold");
        return true;
    }
    if (options.ignoreChecksums) {
        Warning(options.rom + ": " + std::to_string(report.failures.size()) + " of " +
                std::to_string(report.sumsChecked) +
                " checksums fail; going on (--ignore-checksums)");
        return true;
    }
    for (const std::string& failure : report.failures) Error(options.rom + ": " + failure);
    Error(options.rom + ": " + std::to_string(report.failures.size()) + " of " +
          std::to_string(report.sumsChecked) +
          " checksums fail: the ROM looks damaged; nothing written (--ignore-checksums goes on)");
    return false;
}

// "GRFX, compressed 153718 -> 864 bytes" for the logo module of `type` in the working image.
std::string StoredForm(std::uint8_t type, std::optional<std::uint8_t> format) {
    const char* name = LogoFormatName(format);
    std::string text = name != nullptr ? name : "unknown format";
    const std::uint16_t index = RomFindModuleIndex(g_pWorkImage, type, 0, 0);
    if (index >= std::min<std::uint16_t>(g_pWorkImage->moduleCount, kRomMaxModules)) return text;
    const ModuleRecord& m = g_pWorkImage->modules[index];
    if (m.isCompressed)
        return text + ", compressed " + std::to_string(m.unpackedSize) + " -> " +
               std::to_string(m.header.size) + " bytes";
    return text + ", stored " + std::to_string(m.header.size) + " bytes";
}

std::string StampText(const platform::LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

int RunReplace(const ReplaceOptions& options) {
    if (options.kind.empty() || (options.out.empty() && !options.dryRun))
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
    if (!options.dryRun && !OutputAllowed(options.out, options.force)) return kExitFailed;
    g_bNoConvert = options.noConvert ? 1 : 0;
    // With --convert the controller is given the converted picture, in a temporary file named
    // for its type.
    const auto romFile = Input(options.rom);
    if (!romFile) return kExitFailed;
    const auto pictureFile = Input(options.picture, kMaxPictureFileSize);
    if (!pictureFile) return kExitFailed;
    RemoveAtEnd converted;
    if (options.convert) {
        picture::ConvertedPicture picture;
        std::string error;
        if (!ConvertPictureAt(*pictureFile, convert, picture, error) ||
            (converted.path = WriteTemporaryPicture(picture, error)).empty()) {
            Error(error + "; nothing written");
            return kExitFailed;
        }
        Detail("converted " + options.picture + " to " + converted.path);
    }

    // Without --convert the picture's type comes from its content.
    const auto picture = options.convert ? std::optional<std::string>(converted.path)
                                         : PictureForController(*pictureFile);
    if (!picture) return kExitFailed;
    return WithController(options.yes, [&](CCL& controller,
                                           const platform::TerminalMessageBox& box) {
        if (!OpenForController(controller, *romFile, type)) {
            // As in the dialog, a logo module whose body could not be read is still replaced;
            // only a missing one (or a failed open) ends the command.
            const bool present =
                type == LOGO_TYPE_OEM ? controller.HasOemLogo() : controller.HasSmallLogo();
            if (!present) return kExitFailed;
        }
        Detail("opened " + options.rom + " (" + std::to_string(controller.RomSize()) + " bytes)");
        if (!InputChecksumsHold(options)) return kExitFailed;
        // A file of two identical halves was read as its first half; it is written back the
        // same way, both halves the new image, so a flasher for that chip gets what it expects.
        std::error_code ec;
        const auto fileSize = std::filesystem::file_size(*romFile, ec);
        const bool doubled = !ec && controller.RomSize() != 0 && fileSize == 2ull * controller.RomSize();
        if (options.keepStamp) {
            const auto stamp = g_pWorkImage != nullptr ? RebuildReadStamp(*g_pWorkImage) : std::nullopt;
            if (!stamp) {
                Error(options.rom + ": no readable build stamp to keep; nothing written");
                return kExitFailed;
            }
            platform::SetFixedClock(stamp->time);
            Detail("keeping the build stamp " + StampText(stamp->time));
        }
        const int shownBefore = box.ShownCount();
        if (!controller.ReplaceLogo(*picture)) {
            if (!options.convert && PictureRefused(controller, *pictureFile, type, options.yes) &&
                ConvertWouldTake(*pictureFile))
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
        // The ROM as it was is not needed any more; its megabyte serves the free-space trials.
        CclReleaseRomCopy();
        // The rebuilt bytes are written from the working image; only a doubled ROM needs a
        // buffer of its own.
        std::span<const std::uint8_t> rom(g_pWorkImage->romData, g_pWorkImage->romSize);
        std::vector<std::uint8_t> twice;
        Detail("rebuilt the ROM and parsed it again; its checksums hold");
        if (doubled) {
            twice.reserve(2 * rom.size());
            twice.insert(twice.end(), rom.begin(), rom.end());
            twice.insert(twice.end(), rom.begin(), rom.end());
            rom = twice;
        }

        // What was made, in one line: where, the new logo's stored form, the space left and
        // the stamp.
        std::string line =
            !options.dryRun ? "New logo is created: " + options.out + " ("
            : options.out.empty() ? std::string("Dry run, nothing written: the ROM would get ")
                                  : "Dry run, nothing written: " + options.out + " would get ";
        line += std::to_string(rom.size()) + " bytes";
        if (doubled) line += ", two identical halves as the input";
        line += options.dryRun ? "; " : "); ";
        line += std::string(type == LOGO_TYPE_OEM ? "full-screen" : "small") + " logo " +
                StoredForm(type, controller.NewFormat());
        if (const auto free = RebuildFreeBytes(*g_pWorkImage, type))
            line += "; " + std::to_string(*free) + " bytes free";
        if (const auto stamp = RebuildReadStamp(*g_pWorkImage))
            line += "; stamp " + StampText(stamp->time);
        if (!options.dryRun && !WriteOutput(options.out, rom, options.force)) return kExitFailed;
        if (!options.dryRun) Detail("wrote " + options.out + " through a temporary file");
        Say(line);
        return kExitOk;
    });
}

}  // namespace

Command AddReplaceCommand(CLI::App& parent) {
    auto options = std::make_shared<ReplaceOptions>();
    CLI::App* app = parent.add_subcommand("replace", "put a new logo in and write the rebuilt ROM");
    SetSynopsis(app,
                "ROM PICTURE --kind oem|small -o FILE [--no-convert] [--yes] [--force]\n"
                "       [--stamp-time \"YYYY-MM-DD HH:MM:SS\" | --keep-stamp] [--ignore-checksums]\n"
                "       [--dry-run] [--convert [--as grfx|bmp256|jpeg]\n"
                "       [--fit letterbox|crop|stretch] [--background COLOR] [--no-dither]]");
    app->footer(
        "Checks PICTURE, puts it in place of the chosen logo, rebuilds the ROM and writes it to\n"
        "FILE (the same size as ROM, doubled when ROM is two identical halves). A ROM whose\n"
        "checksums fail is refused unless --ignore-checksums. The picture's type is read from\n"
        "its content; a name that says otherwise is refused.\n"
        "\n"
        "Picture rules (a warning is asked OK/Cancel; --yes answers OK):\n"
        "  logo         picture                 stored as     warned          refused\n"
        "  oem          16-colour BMP           GRFX (BMP     --no-convert:   over 640x480, odd\n"
        "                                       with          neither 640     width, >16 colours,\n"
        "                                       --no-convert) wide nor 480    file over 150K\n"
        "                                                     high\n"
        "  oem          256-colour BMP          BMP           not 640x480     other depths,\n"
        "                                                                     compressed\n"
        "  oem          JPEG                    JPEG          not 640x480,    no frame header,\n"
        "                                                     800x600 or      no JFIF or end\n"
        "                                                     1024x768        marker\n"
        "  oem          256-colour PCX          PCX           not 640x480     not 8 bits, not\n"
        "                                                                     run-length coded\n"
        "  small        16-colour BMP,          GRFX                          anything else\n"
        "               at most 640x80\n"
        "Every kind: the stored logo must fit the ROM's free space ('info' shows how large it\n"
        "may be). With --convert, PICTURE may be any PNG, JPEG, BMP or PCX: it is converted\n"
        "first, as 'convert' does.");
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
    CLI::Option* stampTime =
        app->add_option("--stamp-time", options->stampTime,
                        "build date and time to stamp into the ROM instead of the clock")
            ->option_text("\"YYYY-MM-DD HH:MM:SS\"")
            ->check(NonEmpty());
    app->add_flag("--keep-stamp", options->keepStamp,
                  "stamp the date and time the input ROM already carries (only the logo changes)")
        ->excludes(stampTime);
    app->add_flag("--ignore-checksums", options->ignoreChecksums,
                  "go on when the input ROM's checksums fail (it looks damaged)");
    app->add_flag("--dry-run", options->dryRun,
                  "do everything in memory, write nothing, and say what would be written");
    app->add_flag("--convert", options->convert,
                  "convert PICTURE first (any PNG, JPEG, BMP or PCX), with the options below");
    AddConvertOptions(app, &options->convertWords);
    return {app, [options] { return RunReplace(*options); }};
}

}  // namespace cli

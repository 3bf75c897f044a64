// quilmark-cli replace ROM... PICTURE --kind oem|small -o FILE | --output-dir FOLDER
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_json.h"
#include "cli/cli_parse.h"
#include "cli/cli_picture.h"
#include "cli/cli_picture_type.h"
#include "cli/cli_sha256.h"
#include "logo/rom_info.h"
#include "platform/clock.h"
#include "rebuild/rebuild_space.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"

namespace cli {
namespace {

struct ReplaceOptions {
    std::vector<std::string> words;  // ROM... PICTURE
    std::string kind;
    std::string out;
    std::string outDir;
    bool json = false;
    std::string stampTime;
    // Not the opposite of convert below: this one is handed to the controller through
    // g_bNoConvert, while convert runs the picture converter before the controller sees the
    // picture.
    bool noConvert = false;
    bool yes = false;
    bool force = false;
    bool convert = false;
    // Accepted only together with convert; RunReplace refuses them otherwise.
    ConvertWords convertWords;
    bool ignoreChecksums = false;
    bool keepStamp = false;
    bool dryRun = false;
};

// Removes the converted picture's temporary file when the command ends.
struct RemoveAtEnd {
    // Empty until a temporary file exists, and then nothing is removed. A copy of this object
    // would delete the file when the copy ends, so keep a single one.
    std::string path;
    ~RemoveAtEnd() {
        // The error_code overload keeps a failed removal from throwing, which inside a destructor
        // would end the program.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
};

// Refuses an input the controller found damaged (checksums that fail, module streams that do not
// decode), so that a damaged download is never sealed with fresh checksums; --ignore-checksums
// goes on with a warning, and the controller keeps the damage in the new ROM.
bool InputSound(const ReplaceOptions& options, const std::string& rom, const RomDamage& damage) {
    const std::string sums = std::to_string(damage.sumFailures.size()) + " of " +
                             std::to_string(damage.sumsChecked) + " checksums fail";
    const std::string streams = std::to_string(damage.streamFailures.size()) + " module stream" +
                                (damage.streamFailures.size() == 1 ? " does" : "s do") +
                                " not decode";
    if (!damage.Damaged()) {
        Detail(rom + ": all " + std::to_string(damage.sumsChecked) + " checksums hold");
        return true;
    }
    if (options.ignoreChecksums) {
        if (!damage.sumFailures.empty()) Warning(rom + ": " + sums + "; going on (--ignore-checksums)");
        if (!damage.streamFailures.empty())
            Warning(rom + ": " + streams + "; going on (--ignore-checksums)");
        return true;
    }
    for (const std::string& failure : damage.sumFailures) Fail(rom, failure);
    for (const std::string& failure : damage.streamFailures) Fail(rom, failure);
    if (!damage.sumFailures.empty())
        Fail(rom, "the ROM looks damaged: nothing written (" + sums + "; --ignore-checksums goes on)");
    if (!damage.streamFailures.empty())
        Fail(rom, "the ROM looks damaged: nothing written (" + streams +
                      "; --ignore-checksums goes on)");
    return false;
}

// "GRFX, compressed 153718 -> 864 bytes" for the logo module of `type` in `image`.
std::string StoredForm(const RomImage& image, std::uint8_t type, std::optional<std::uint8_t> format) {
    const char* name = LogoFormatName(format);
    std::string text = name != nullptr ? name : "unknown format";
    const std::uint16_t index = RomFindModuleIndex(&image, type, 0, 0);
    if (index >= std::min<std::uint16_t>(image.moduleCount, kRomMaxModules)) return text;
    const ModuleRecord& m = image.modules[index];
    if (m.isCompressed)
        return text + ", compressed " + std::to_string(m.unpackedSize) + " -> " +
               std::to_string(m.header.size) + " bytes";
    return text + ", stored " + std::to_string(m.header.size) + " bytes";
}

std::string StampText(const platform::LocalDateTime& t) {
    // Four-digit years give 19 characters, as in 2024-01-05 09:07:03, and snprintf cuts anything
    // longer to the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

// The picture as the controller is to get it, made once for every ROM of the command.
struct PreparedPicture {
    std::string name;  // as the user gave it
    std::string file;  // the file read ("-": a copy of standard input)
    std::string path;  // the path handed to the controller
};

// Puts the picture into `rom` and writes the result to `out` (none with --dry-run and no -o).
// One record in `records` with --json.
// `checked`: the output was checked already.
int ReplaceOne(const ReplaceOptions& options, std::uint8_t type, const std::string& rom,
               const std::string& out, bool checked, const PreparedPicture& picture,
               JsonRecords& records) {
    const auto failed = [&] {
        if (options.json) records.AddFailure(rom, LastFailure());
        return kExitFailed;
    };
    if (!checked && !out.empty() && !OutputAllowed(out, options.force)) return failed();
    const auto romFile = Input(rom);
    if (!romFile) return failed();
    const int result = WithController(options.yes, [&](CCL& controller, CliMessageBox& box) {
        box.SetFile(rom);
        if (!OpenForController(controller, *romFile, rom, type)) {
            // As in the dialog, a logo module whose body could not be read is still replaced;
            // only a missing one (or a failed open) ends the command.
            const bool present =
                type == LOGO_TYPE_OEM ? controller.HasOemLogo() : controller.HasSmallLogo();
            if (!present) return kExitFailed;
        }
        Detail("opened " + rom + " (" + std::to_string(controller.RomSize()) + " bytes)");
        if (!InputSound(options, rom, controller.Damage())) return kExitFailed;
        ReplaceRequest request;
        request.logoType = type;
        request.convert = !options.noConvert;
        request.damage =
            options.ignoreChecksums ? DamageTreatment::kForce : DamageTreatment::kRefuse;
        if (!options.stampTime.empty()) request.stamp = ParseStampTime(options.stampTime);
        // A file of two identical halves was read as its first half; it is written back the
        // same way.
        const bool doubled = controller.InputDoubled();
        if (options.keepStamp) {
            const auto stamp = controller.WorkImage() != nullptr
                                   ? RebuildReadStamp(*controller.WorkImage())
                                   : std::nullopt;
            if (!stamp) {
                Fail(rom, "no readable build stamp to keep; nothing written (--stamp-time sets one)");
                return kExitFailed;
            }
            request.stamp = stamp->time;
            Detail("keeping the build stamp " + StampText(stamp->time));
        }
        box.SetFile(picture.name);
        box.SetPicture(picture.file, type);
        // The ROM as opened is not used after the replace: its block serves the rebuilt ROM.
        ReplaceResult replaced = controller.ReplaceAndClose(request, picture.path);
        // Its messages as lines, a warning asked (or answered as --yes and the terminal say).
        if (!platform::ShowOutcome(replaced.outcome)) {
            // A JPEG without a frame header is refused without a message; say so rather than
            // fail in silence.
            if (replaced.outcome.messages.empty())
                Fail(picture.name,
                     replaced.newFormat == LOGO_JPEG
                         ? "no JPEG frame header (the picture's size) before its image data; "
                           "nothing written (--convert makes a JPEG that has one)"
                         : "the picture was refused; nothing written");
            return kExitFailed;
        }
        box.SetFile(rom);
        if (replaced.Bytes().empty()) return kExitFailed;
        const RomImage& rebuilt = *replaced.image;
        // The rebuilt bytes are written from the rebuilt image; only a doubled ROM needs a
        // buffer of its own.
        std::span<const std::uint8_t> bytes = replaced.Bytes();
        std::vector<std::uint8_t> twice;
        Detail("rebuilt the ROM and parsed it again; its checksums hold");
        if (doubled) {
            twice.reserve(2 * bytes.size());
            twice.insert(twice.end(), bytes.begin(), bytes.end());
            twice.insert(twice.end(), bytes.begin(), bytes.end());
            bytes = twice;
        }
        const std::string sha256 = Sha256Hex(bytes);
        const auto stamp = RebuildReadStamp(rebuilt);
        const std::size_t size = bytes.size();
        if (!options.dryRun && !WriteOutput(out, bytes, options.force)) return kExitFailed;
        if (!options.dryRun) Detail("wrote " + out + " through a temporary file");
        // The free-space figure comes last: once written, the rebuilt bytes are not wanted any
        // more, and their block serves its trial rebuilds.
        bytes = {};
        const auto free = RebuildFreeBytesSpendingBytes(*replaced.image, type);

        // What was made, in one line: where, the new logo's stored form, the space left, the
        // stamp and the digest of the bytes written.
        std::string line =
            !options.dryRun ? "New logo is created: " + out + " ("
            : out.empty()   ? std::string("Dry run, nothing written: the ROM would get ")
                            : "Dry run, nothing written: " + out + " would get ";
        line += std::to_string(size) + " bytes";
        if (doubled) line += ", two identical halves as the input";
        line += options.dryRun ? "; " : "); ";
        line += std::string(type == LOGO_TYPE_OEM ? "full-screen" : "small") + " logo " +
                StoredForm(rebuilt, type, replaced.newFormat);
        if (free) line += "; " + std::to_string(*free) + " bytes free";
        if (stamp) line += "; stamp " + StampText(stamp->time);
        line += "; sha256 " + sha256;
        if (!options.json) {
            Say(line);
            return kExitOk;
        }
        nlohmann::ordered_json record;
        record["output"] = out.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(out);
        record["dry_run"] = options.dryRun;
        record["size"] = size;
        record["doubled"] = doubled;
        record["sha256"] = sha256;
        record["kind"] = type == LOGO_TYPE_OEM ? "oem" : "small";
        const char* format = LogoFormatName(replaced.newFormat);
        record["format"] = format != nullptr ? nlohmann::ordered_json(format) : nlohmann::ordered_json(nullptr);
        const std::uint16_t index = RomFindModuleIndex(&rebuilt, type, 0, 0);
        if (index < std::min<std::uint16_t>(rebuilt.moduleCount, kRomMaxModules)) {
            const ModuleRecord& m = rebuilt.modules[index];
            record["stored_size"] = m.header.size;
            record["unpacked_size"] = m.isCompressed ? m.unpackedSize : m.header.size;
            record["compressed"] = m.isCompressed != 0;
        }
        record["free_bytes"] = free ? nlohmann::ordered_json(*free) : nlohmann::ordered_json(nullptr);
        record["stamp"] = stamp ? nlohmann::ordered_json(StampText(stamp->time)) : nlohmann::ordered_json(nullptr);
        records.Add(rom, record);
        return kExitOk;
    });
    if (result != kExitOk && options.json) records.AddFailure(rom, LastFailure());
    return result;
}

int RunReplace(const ReplaceOptions& options) {
    if (options.words.size() < 2) return Usage("replace needs a ROM and a PICTURE", "replace");
    const std::vector<std::string> roms(options.words.begin(), options.words.end() - 1);
    const std::string& pictureName = options.words.back();
    if (options.kind.empty() || (options.out.empty() && options.outDir.empty() && !options.dryRun))
        return Usage("replace needs --kind oem|small and -o FILE (--output-dir FOLDER for several ROMs)",
                     "replace");
    if (!options.out.empty() && !options.outDir.empty())
        return Usage("-o FILE and --output-dir FOLDER do not go together", "replace");
    if (roms.size() > 1 && !options.out.empty())
        return Usage("-o FILE takes one ROM; give --output-dir FOLDER to write " +
                         std::to_string(roms.size()) + " ROMs, each under its own name",
                     "replace");
    if (std::count(options.words.begin(), options.words.end(), "-") > 1)
        return Usage("standard input (-) can be only one of the inputs", "replace");
    // Each ROM's output: -o FILE, or its own name in --output-dir.
    std::vector<std::string> outs;
    for (const std::string& rom : roms) {
        if (options.outDir.empty()) {
            outs.push_back(options.out);
            continue;
        }
        if (IsStdStream(rom))
            return Usage("standard input has no name to write under in --output-dir; give -o FILE",
                         "replace");
        const std::string out =
            (std::filesystem::path(options.outDir) / std::filesystem::path(rom).filename()).string();
        if (std::find(outs.begin(), outs.end(), out) != outs.end())
            return Usage("two ROMs would be written to " + out + "; give each a name of its own",
                         "replace");
        outs.push_back(out);
    }
    const std::uint8_t type = *KindType(options.kind);
    if (!options.stampTime.empty()) {
        const auto time = ParseStampTime(options.stampTime);
        if (!time)
            return Usage("--stamp-time takes \"YYYY-MM-DD HH:MM:SS\", not '" + options.stampTime +
                             "'",
                         "replace");
    }
    if (options.convert && options.noConvert)
        return Usage("--convert and --keep-bmp do not go together: --keep-bmp keeps a 16-colour "
                     "BMP as it is, --convert makes a new picture",
                     "replace");
    picture::ConvertOptions convert;
    if (!options.convert && options.convertWords.Given())
        return Usage("--as, --fit, --background, --size, --content and --no-dither go with --convert", "replace");
    if (options.convert) {
        if (const auto error = ParseConvertWords(options.convertWords, type, convert))
            return Usage(*error, "replace");
    }

    JsonRecords records(kReplaceSchema, roms.size());
    const auto pictureFailed = [&] {
        if (options.json) {
            for (const std::string& rom : roms) records.AddFailure(rom, LastFailure());
            records.Print();
        }
        return kExitFailed;
    };
    // With one ROM its output is checked before the picture is read or converted.
    if (roms.size() == 1 && !outs[0].empty() && !OutputAllowed(outs[0], options.force)) {
        if (options.json) {
            records.AddFailure(roms[0], LastFailure());
            records.Print();
        }
        return kExitFailed;
    }
    PreparedPicture picture;
    picture.name = pictureName;
    const auto pictureFile = Input(pictureName, kMaxPictureFileSize);
    if (!pictureFile) return pictureFailed();
    picture.file = *pictureFile;
    // With --convert the controller is given the converted picture, in a temporary file named
    // for its type.
    RemoveAtEnd converted;
    if (options.convert) {
        picture::ConvertedPicture made;
        std::string error;
        if (!ConvertPictureAt(*pictureFile, convert, made, error) ||
            (converted.path = WriteTemporaryPicture(made, error)).empty()) {
            Error(error + "; nothing written");
            return pictureFailed();
        }
        Detail("converted " + pictureName + " to " + converted.path);
        picture.path = converted.path;
    } else {
        // Without --convert the picture's type comes from its content.
        const auto path = PictureForController(*pictureFile, pictureName);
        if (!path) return pictureFailed();
        picture.path = *path;
    }
    int result = kExitOk;
    for (std::size_t i = 0; i < roms.size(); ++i) {
        // With one ROM the output was checked above.
        if (ReplaceOne(options, type, roms[i], outs[i], roms.size() == 1, picture, records) !=
            kExitOk)
            result = kExitFailed;
    }
    if (options.json) records.Print();
    return result;
}

}  // namespace

Command AddReplaceCommand(CLI::App& parent) {
    auto options = std::make_shared<ReplaceOptions>();
    CLI::App* app = parent.add_subcommand("replace", "put a new logo in and write the rebuilt ROM");
    SetSynopsis(app,
                "ROM... PICTURE --kind oem|small (-o FILE | --output-dir FOLDER) [--json]\n"
                "       [--keep-bmp] [--yes] [--force]\n"
                "       [--stamp-time \"YYYY-MM-DD HH:MM:SS\" | --keep-stamp] [--ignore-checksums]\n"
                "       [--dry-run] [--convert [--as grfx|bmp256|jpeg]\n"
                "       [--fit letterbox|crop|stretch] [--background COLOR] [--no-dither]]");
    app->footer(
        "Checks PICTURE, puts it in place of the chosen logo, rebuilds the ROM and writes it to\n"
        "FILE (the same size as ROM, doubled when ROM is two identical halves). A damaged ROM\n"
        "(checksums that fail, module streams that do not decode) is refused unless\n"
        "--ignore-checksums; then the damaged modules keep what they stored, and 'verify'\n"
        "still fails the new ROM. The picture's type is read from its content; a name that\n"
        "says otherwise is refused.\n"
        "\n"
        "Picture rules (a warning is asked OK/Cancel; --yes answers OK):\n"
        "  logo         picture                 stored as     warned          refused\n"
        "  oem          16-colour BMP           GRFX (BMP     --keep-bmp:     over 640x480, odd\n"
        "                                       with          neither 640     width, >16 colours,\n"
        "                                       --keep-bmp)   wide nor 480    file over 150K\n"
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
        "may be). With --convert, PICTURE may be any PNG, JPEG, BMP, PCX, GIF, WebP or TIFF:\n"
        "it is converted first, as 'convert' does.");
    app->add_option("ROM", options->words,
                    "ROM image files, then the new logo (PICTURE); several ROMs need\n"
                    "--output-dir")
        ->required()
        ->check(NonEmpty());
    AddKindOption(app, &options->kind);
    AddOutputOption(app, &options->out, "ROM file to write (- for standard output)");
    app->add_option("--output-dir", options->outDir,
                    "folder to write each ROM into, under its own name (one picture into\n"
                    "several ROMs)")
        ->option_text("FOLDER")
        ->check(NonEmpty());
    app->add_flag("--json", options->json,
                  "print one JSON record per ROM (the output, its size and SHA-256, the logo's\n"
                  "stored form, the space left, the stamp) instead of the line");
    app->add_flag("--keep-bmp", options->noConvert,
                  "keep a 16-colour BMP for the full-screen logo a BMP (no GRFX)");
    // The older name of --keep-bmp, kept for scripts that use it.
    app->add_flag("--no-convert", options->noConvert)->group("");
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
                  "go on when the input ROM looks damaged (its checksums fail or a module\n"
                  "stream does not decode); the damage stays in the new ROM");
    app->add_flag("--dry-run", options->dryRun,
                  "do everything in memory, write nothing, and say what would be written");
    app->add_flag("--convert", options->convert,
                  "convert PICTURE first (any PNG, JPEG, BMP, PCX, GIF, WebP or TIFF), with the\n"
                  "options below");
    AddConvertOptions(app, &options->convertWords);
    return {app, [options] { return RunReplace(*options); }};
}

}  // namespace cli

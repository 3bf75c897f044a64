// quilmark-cli convert PICTURE --kind oem|small -o FILE
#include <memory>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_parse.h"
#include "cli/cli_picture.h"

namespace cli {
namespace {

// Turns one picture file into another that the replace command accepts. AddConvertCommand
// registers the options, which the parser stores in a shared struct, and returns the handler that
// passes them to RunConvert. RunConvert tests the words first, then whether the output may be
// written, and only then converts in memory. The bytes go out in a single WriteOutput call, so a
// failed conversion leaves no output.
struct ConvertCommandOptions {
    std::string picture;
    std::string kind;
    std::string out;
    ConvertWords words;
    bool force = false;
};

int RunConvert(const ConvertCommandOptions& options) {
    if (options.kind.empty() || options.out.empty())
        return Usage("convert needs --kind oem|small and -o FILE", "convert");
    picture::ConvertOptions convert;
    if (const auto error = ParseConvertWords(options.words, *KindType(options.kind), convert))
        return Usage(*error, "convert");
    if (const auto error = OutputNameProblem(options.out, convert)) return Usage(*error, "convert");
    if (!OutputAllowed(options.out, options.force)) return kExitFailed;
    const auto picture = Input(options.picture, kMaxPictureFileSize);
    if (!picture) return kExitFailed;
    picture::ConvertedPicture converted;
    std::string error;
    if (!ConvertPictureAt(*picture, convert, converted, error)) {
        Error(error + "; nothing written");
        return kExitFailed;
    }
    if (!WriteOutput(options.out, converted.bytes, options.force)) return kExitFailed;
    const std::string summary = "Converted picture: " + options.out + " (" +
                                std::to_string(converted.preview.width) + "x" +
                                std::to_string(converted.preview.height) + ", " +
                                std::to_string(converted.bytes.size()) + " bytes)";
    // Written to standard output, the picture is the output; the summary goes to -v only.
    if (IsStdStream(options.out))
        Detail(summary);
    else
        Say(summary);
    return kExitOk;
}

}  // namespace

Command AddConvertCommand(CLI::App& parent) {
    auto options = std::make_shared<ConvertCommandOptions>();
    CLI::App* app = parent.add_subcommand("convert", "turn any picture into one that replace takes");
    SetSynopsis(app,
                "PICTURE --kind oem|small -o FILE [--as grfx|bmp256|jpeg]\n"
                "       [--fit letterbox|crop|stretch] [--background COLOR] [--no-dither] [--force]");
    app->footer(
        "Turns any picture (PNG, JPEG, BMP of any depth, PCX, GIF, WebP, TIFF) into the picture\n"
        "that 'replace' puts in for that logo: resized to 640x480 (oem) or 640x80 (small), its palette found at\n"
        "the 6 bits per intensity the firmware keeps. FILE ends in .bmp, or .jpg for --as jpeg.");
    app->add_option("PICTURE", options->picture, "the picture to convert")->required()->check(NonEmpty());
    AddKindOption(app, &options->kind);
    AddOutputOption(app, &options->out, "picture file to write");
    AddConvertOptions(app, &options->words);
    AddForceOption(app, &options->force);
    return {app, [options] { return RunConvert(*options); }};
}

}  // namespace cli

// quilmark-cli save-logo ROM --kind oem|small -o FILE
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_files.h"
#include "cli/cli_parse.h"
#include "cli/cli_picture.h"
#include "cli/cli_picture_type.h"
#include "grfx/grfx.h"
#include "logo/rom_info.h"
#include "romlib/romlib.h"

namespace cli {
namespace {

// Saves the logo a ROM currently holds for one kind as a picture. The parser fills a shared
// SaveLogoOptions, and the closure handed back with the command passes it to RunSaveLogo, which
// settles whether the output may be written before it reads the ROM. The controller then loads the
// logo, and the output name decides the way out: PNG conversion, or the stored bytes with a GRFX
// body turned into a BMP first. Both ways end in WriteOutput.
struct SaveLogoOptions {
    std::string rom;
    std::string kind;
    std::string out;
    bool force = false;
};

int RunSaveLogo(const SaveLogoOptions& options) {
    if (options.kind.empty() || options.out.empty())
        return Usage("save-logo needs --kind oem|small and -o FILE", "save-logo");
    const std::uint8_t type = *KindType(options.kind);
    // Checked before the ROM is read, so a refused output costs no parsing or decoding.
    if (!OutputAllowed(options.out, options.force)) return kExitFailed;

    const auto file = Input(options.rom);
    if (!file) return kExitFailed;
    return WithController(false, [&](CCL& controller, CliMessageBox& box) {
        box.SetFile(options.rom);
        const bool selected = OpenForController(controller, *file, options.rom, type);
        // This comes before the test of selected, so a damaged module is still reported when it is
        // the reason the logo could not be opened.
        if (const RomImage* image = controller.WorkImage())
            WarnIfModuleDamaged(options.rom, *image, RomFindModuleIndex(image, type, 0, 0));
        if (!selected) return kExitFailed;
        if (WantsPng(options.out)) {
            // Whatever the logo's format in the ROM (GRFX, BMP, PCX, JPEG), decoded and written
            // as a PNG.
            const LogoBody* logo = controller.RomInfo().m_pLogo.get();
            std::vector<std::uint8_t> png;
            std::string error;
            if (logo == nullptr || logo->body == nullptr) {
                Error(options.out + ": no logo was loaded; nothing written");
                return kExitFailed;
            }
            if (!LogoToPng(std::span<const std::uint8_t>(logo->body, logo->size), png, error)) {
                Fail(options.rom, "the logo cannot be read as a picture (" + error +
                                      "; a name without .png saves it as stored); nothing written");
                return kExitFailed;
            }
            return WriteOutput(options.out, png, options.force) ? kExitOk : kExitFailed;
        }
        // The check needs the format of the loaded logo, so it can only run after
        // OpenForController has succeeded. Names that ask for PNG have already returned above.
        if (const auto problem = SaveNameProblem(options.out, controller.GetCurrentFormat())) {
            Error(*problem);
            return kExitFailed;
        }
        // The picture is made in memory and written as any output is: nothing of it goes to a
        // temporary folder, and a file appears whole or not at all.
        const LogoBody* logo = controller.RomInfo().m_pLogo.get();
        std::vector<std::uint8_t> bmp;
        std::span<const std::uint8_t> bytes;
        // An empty span means there is nothing to write. A missing logo leaves it empty here and a
        // failed conversion empties it below, so one test covers both.
        if (logo != nullptr && logo->body != nullptr) bytes = {logo->body, logo->size};
        if (logo != nullptr && logo->body != nullptr && logo->format != LOGO_BMP &&
            logo->format != LOGO_JPEG && logo->format != LOGO_PCX) {
            // A GRFX body goes out as the 16-colour BMP it was made from.
            bool built = false;
            try {
                built = grfx::GrfxToBmp(bytes, bmp);
            } catch (const std::bad_alloc&) {
                // Running out of memory is treated like a body that GrfxToBmp rejects, and ends in
                // the same message and exit code.
                built = false;
            }
            // Taken only after the conversion, because filling bmp can move its storage. The
            // vector is declared outside this block so that the view stays valid until
            // WriteOutput.
            bytes = bmp;
            if (!built) bytes = {};
        }
        if (bytes.empty()) {
            Error(options.out + ": no picture was written");
            return kExitFailed;
        }
        return WriteOutput(options.out, bytes, options.force) ? kExitOk : kExitFailed;
    });
}

}  // namespace

Command AddSaveLogoCommand(CLI::App& parent) {
    // Shared because the parser writes into these fields after this function has returned. The
    // closure's copy of the pointer keeps them alive until the command runs.
    auto options = std::make_shared<SaveLogoOptions>();
    CLI::App* app = parent.add_subcommand("save-logo", "write the current logo as a picture file");
    SetSynopsis(app, "ROM --kind oem|small -o FILE [--force]");
    app->footer(
        "Writes the ROM's current logo of that kind as a picture file: a BMP, JPEG or PCX logo\n"
        "as it is stored, a GRFX logo as a 16-colour BMP. A FILE ending in .png gets the logo as\n"
        "a PNG, whatever its format in the ROM.");
    app->add_option("ROM", options->rom, "ROM image file")->required()->check(NonEmpty());
    AddKindOption(app, &options->kind);
    AddOutputOption(app, &options->out, "picture file to write (- for standard output)");
    AddForceOption(app, &options->force);
    return {app, [options] { return RunSaveLogo(*options); }};
}

}  // namespace cli

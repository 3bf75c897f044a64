#include "cli/cli_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/ccl.h"
#include "cli/cli_args.h"
#include "cli/cli_files.h"
#include "cli/cli_info.h"
#include "common/bytes.h"
#include "logo/logo_globals.h"
#include "logo/rom_info.h"
#include "lzh/lzh.h"
#include "lzh/lzh_format.h"
#include "platform/clock.h"
#include "platform/headless_message_box.h"
#include "platform/terminal_message_box.h"
#include "rebuild/rom_check.h"
#include "romlib/romlib.h"

namespace cli {
namespace {

// Bodies larger than this are refused before anything is allocated: a damaged header must not
// make the program ask for gigabytes.
constexpr std::uint32_t kMaxExpandedSize = 256u << 20;

constexpr char kProgramHelp[] =
    "Usage: quilmark-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Replaces the boot logo inside ZOQBIOS 8 ROM images, and looks inside them.\n"
    "\n"
    "Commands:\n"
    "  info ROM [--json]                   module table, boot blocks, areas and logos\n"
    "  extract ROM --index N -o OUT        module N's body, expanded when compressed\n"
    "  save-logo ROM --kind oem|small -o OUT\n"
    "                                      the current logo as a picture file\n"
    "  replace ROM --kind oem|small PICTURE -o OUT [--no-convert] [--yes] [--force]\n"
    "          [--stamp-time \"YYYY-MM-DD HH:MM:SS\"]\n"
    "                                      put a new logo in and write the rebuilt ROM\n"
    "  verify ROM                          check every checksum the ROM carries\n"
    "  lzh compress IN OUT                 a raw file to an LZH stream\n"
    "  lzh decompress IN OUT               an LZH stream back to the raw file\n"
    "\n"
    "Commands that write take --force to replace an existing output file; outputs are\n"
    "written through a temporary file, so a failure never leaves a partial file.\n"
    "Run 'quilmark-cli COMMAND --help' for one command.\n"
    "\n"
    "Exit status: 0 success, 1 the operation failed, 2 usage error.\n";

constexpr char kInfoHelp[] =
    "Usage: quilmark-cli info ROM [--json]\n"
    "\n"
    "Opens and parses ROM and lists its module table, boot blocks, fixed data areas and\n"
    "which logos it holds (a missing logo is listed, not an error).\n"
    "\n"
    "  --json   print one JSON object instead of the table\n";

constexpr char kExtractHelp[] =
    "Usage: quilmark-cli extract ROM --index N -o OUT [--force]\n"
    "\n"
    "Writes the body of module N (its index in the module table that 'info' lists) to OUT,\n"
    "expanded when the module is stored compressed.\n"
    "\n"
    "  --index N        module table index\n"
    "  -o, --output OUT file to write\n"
    "  --force          replace OUT when it exists\n";

constexpr char kSaveLogoHelp[] =
    "Usage: quilmark-cli save-logo ROM --kind oem|small -o OUT [--force]\n"
    "\n"
    "Writes the ROM's current logo of that kind as a picture file: a BMP, JPEG or PCX logo\n"
    "as it is stored, a GRFX logo as a 16-colour BMP. OUT is used as given.\n"
    "\n"
    "  --kind oem|small the full-screen logo (module 0Eh) or the small logo (module 1Ah)\n"
    "  -o, --output OUT file to write\n"
    "  --force          replace OUT when it exists\n";

constexpr char kReplaceHelp[] =
    "Usage: quilmark-cli replace ROM --kind oem|small PICTURE -o OUT [--no-convert]\n"
    "                            [--yes] [--force] [--stamp-time \"YYYY-MM-DD HH:MM:SS\"]\n"
    "\n"
    "Checks PICTURE, puts it in place of the chosen logo, rebuilds the ROM and writes it to\n"
    "OUT (the same size as ROM). PICTURE is a .bmp, .jpg or .pcx file; the small logo takes a\n"
    "16-colour BMP of at most 640x80.\n"
    "\n"
    "  --kind oem|small the full-screen logo (module 0Eh) or the small logo (module 1Ah)\n"
    "  -o, --output OUT file to write\n"
    "  --no-convert     keep a 16-colour BMP for the full-screen logo a BMP (no GRFX)\n"
    "  --yes            answer OK to size warnings; without it they are asked on a\n"
    "                   terminal and answered Cancel when input is not a terminal\n"
    "  --force          replace OUT when it exists\n"
    "  --stamp-time T   build date and time to stamp into the ROM instead of the clock\n";

constexpr char kVerifyHelp[] =
    "Usage: quilmark-cli verify ROM\n"
    "\n"
    "Parses ROM and checks every checksum it carries (module headers, non-final parts, boot\n"
    "block, signature slot, block headers and blocks). Prints one line per failure and a\n"
    "summary; exit status 0 when all hold.\n";

constexpr char kLzhHelp[] =
    "Usage: quilmark-cli lzh compress IN OUT [--force]\n"
    "       quilmark-cli lzh decompress IN OUT [--force]\n"
    "\n"
    "The LZH codec on its own: compress turns a raw file into an LZH stream (8-byte header,\n"
    "-lh5- bit stream, one zero byte); decompress turns a stream back into the raw bytes.\n"
    "\n"
    "  --force          replace OUT when it exists\n";

void Error(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str()); }

int Usage(const std::string& text, std::string_view command) {
    Error(text);
    std::fprintf(stderr, "Try '%s %.*s--help'.\n", kProgram, static_cast<int>(command.size()),
                 command.data());
    return kExitUsage;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", value);
    return text;
}

// Short words for the statuses an open most often meets.
std::string StatusText(RomStatus status) {
    std::string_view what;
    switch (status) {
        case rom_status::kNoMemory: what = "out of memory"; break;
        case rom_status::kFileOpen: what = "cannot open the file, or it is empty"; break;
        case rom_status::kFileRead: what = "cannot read the file"; break;
        case rom_status::kBadRomSize: what = "size is not a multiple of 32 KiB"; break;
        case rom_status::kNoSignature: what = "no ZOQBIOSC signature"; break;
        case rom_status::kNoRecordModule: what = "build-record module unreadable"; break;
        case rom_status::kNoBuildRecords: what = "no build-record module"; break;
        case rom_status::kPathTooLong: what = "path longer than 512 characters"; break;
        case rom_status::kOutsideRom: what = "a reference leads outside the ROM"; break;
        case rom_status::kChainCycle: what = "the module chain loops"; break;
        default: break;
    }
    std::string text = "status " + Hex(status);
    if (!what.empty()) text += ": " + std::string(what);
    return text;
}

struct Command {
    std::string_view name;
    const char* help;
    std::vector<OptionSpec> options;
    std::size_t positionals;
    const char* positionalsText;  // for the usage error
    int (*run)(const ParsedArgs&);
};

// Fails early, before any work, when the output exists and may not be replaced, or when its
// folder is missing or cannot take a new file.
bool OutputAllowed(const std::string& path, bool force) {
    if (!force && PathExists(path)) {
        Error(path + ": file exists (use --force to replace it)");
        return false;
    }
    if (path.empty()) {
        Error("the output file name is empty");
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        Error(path + ": is a folder");
        return false;
    }
    const auto existing = std::filesystem::status(path, ec);
    if (std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing)) {
        // A device or pipe cannot be replaced whole; renaming over it would put a plain file in
        // its place.
        Error(path + ": not a regular file (a device, pipe or socket); nothing written");
        return false;
    }
    if (const auto problem = FolderProblem(WriteTarget(path))) {
        Error(path + ": " + *problem);
        return false;
    }
    return true;
}

bool WriteOutput(const std::string& path, qm::ByteSpan bytes, bool force) {
    std::string error;
    if (WriteOutputFile(path, bytes, force, &error)) return true;
    Error(error);
    return false;
}

// The logo kind word of --kind as a module type.
std::optional<std::uint8_t> KindType(const std::string& kind) {
    if (kind == "oem") return LOGO_TYPE_OEM;
    if (kind == "small") return LOGO_TYPE_SMALL;
    return std::nullopt;
}

// Why `path` did not open: "PATH (status ...: words)".
std::string OpenFailure(const std::string& path, RomStatus status) {
    return path + " (" + StatusText(status) + ")";
}

// Opens `path` as the library's current image; reports and closes on failure.
bool OpenImage(const std::string& path) {
    const RomStatus status = RomOpen(path.c_str());
    if (status == rom_status::kOk) return true;
    if (RomGetCurrent() != nullptr) RomClose();
    Error("Error opening ROM file: " + OpenFailure(path, status));
    return false;
}

// Which logos the current image holds and in which format, without showing any box.
LogoSummary SummarizeLogos() {
    platform::HeadlessMessageBox quiet;
    platform::ScopedMessageBox scope(quiet);
    CRomInfo info;
    info.FindLogoModules();
    LogoSummary summary;
    auto load = [&](std::uint8_t type, LogoState& state) {
        state.present = true;
        if (info.LoadLogoModule(type) && info.GetLogoFormat() != LOGO_NONE)
            state.format = info.GetLogoFormat();
    };
    if (info.m_bOemLogo == 1) load(LOGO_TYPE_OEM, summary.oem);
    if (info.m_bSmallLogo == 1) load(LOGO_TYPE_SMALL, summary.small);
    return summary;
}

int RunInfo(const ParsedArgs& args) {
    if (!OpenImage(args.positionals[0])) return kExitFailed;
    const RomImage& image = *RomGetCurrent();
    const LogoSummary logos = SummarizeLogos();
    const std::string text = args.Has("--json") ? InfoJson(image, logos) : InfoText(image, logos);
    std::fputs(text.c_str(), stdout);
    RomClose();
    return kExitOk;
}

int RunExtract(const ParsedArgs& args) {
    const std::string* indexText = args.Value("--index");
    const std::string* out = args.Value("--output");
    if (indexText == nullptr || out == nullptr)
        return Usage("extract needs --index N and -o OUT", "extract ");
    const auto index = ParseIndex(*indexText);
    if (!index) return Usage("--index takes a module table index, not '" + *indexText + "'",
                             "extract ");
    const bool force = args.Has("--force");
    if (!OutputAllowed(*out, force)) return kExitFailed;
    if (!OpenImage(args.positionals[0])) return kExitFailed;

    const RomImage& image = *RomGetCurrent();
    const std::size_t count = std::min<std::size_t>(image.moduleCount, kRomMaxModules);
    int result = kExitFailed;
    std::vector<std::uint8_t> body;
    if (*index >= count) {
        Error("module index " + std::to_string(*index) + " is out of range (the ROM has " +
              std::to_string(count) + " modules)");
    } else if (const ModuleRecord& m = image.modules[*index]; m.isAlias || m.data == nullptr) {
        Error("module " + std::to_string(*index) + " is an alias header and has no body");
    } else if (m.header.size > m.dataCapacity) {
        Error("module " + std::to_string(*index) + ": size field larger than its body buffer");
    } else if (m.isCompressed && m.partState != 1) {
        if (m.unpackedSize > kMaxExpandedSize) {
            Error("module " + std::to_string(*index) + ": expanded size " +
                  std::to_string(m.unpackedSize) + " is not plausible");
        } else {
            body.assign(m.unpackedSize, 0);
            const std::uint32_t produced =
                lzh::LzhDecompress(body, qm::ByteSpan(m.data, std::min(m.header.size, m.dataCapacity)));
            if (produced != m.unpackedSize)
                Error("module " + std::to_string(*index) + ": stream expands to " +
                      std::to_string(produced) + " bytes, the module says " +
                      std::to_string(m.unpackedSize));
            else
                result = kExitOk;
        }
    } else {
        if (m.partState == 1)
            Error("note: module " + std::to_string(*index) +
                  " is a non-final part of a split module; its piece is written as stored");
        body.assign(m.data, m.data + m.header.size);
        result = kExitOk;
    }
    RomClose();
    if (result != kExitOk) return result;
    return WriteOutput(*out, body, force) ? kExitOk : kExitFailed;
}

// Runs `work` with the terminal message box current and releases the controller's image after.
template <typename Work>
int WithController(bool assumeYes, Work work) {
    platform::SetApplicationName(kProgram);
    platform::TerminalMessageBox box = platform::TerminalMessageBox::ForProcess(kProgram, assumeYes);
    platform::ScopedMessageBox scope(box);
    int result;
    {
        CCL controller;
        result = work(controller, box);
    }
    CclReleaseWorkImage();
    return result;
}

bool OpenForController(CCL& controller, const std::string& rom, std::uint8_t type) {
    g_nLogoKind = type == LOGO_TYPE_OEM ? 0 : 1;
    if (!controller.OpenRom(rom)) {
        platform::ShowMessage("Error opening ROM file");
        // The box names neither the file nor the reason; the dialog's user has just picked it.
        if (controller.OpenStatus() != rom_status::kOk)
            Error(OpenFailure(rom, controller.OpenStatus()));
        return false;
    }
    return controller.SelectLogo(type);
}

int RunSaveLogo(const ParsedArgs& args) {
    const std::string* kind = args.Value("--kind");
    const std::string* out = args.Value("--output");
    if (kind == nullptr || out == nullptr)
        return Usage("save-logo needs --kind oem|small and -o OUT", "save-logo ");
    const auto type = KindType(*kind);
    if (!type) return Usage("--kind takes oem or small, not '" + *kind + "'", "save-logo ");
    const bool force = args.Has("--force");
    if (!OutputAllowed(*out, force)) return kExitFailed;

    return WithController(false, [&](CCL& controller, const platform::TerminalMessageBox&) {
        if (!OpenForController(controller, args.positionals[0], *type)) return kExitFailed;
        // The logo layer writes the picture; it goes to a temporary name first so that the
        // output appears whole or not at all, and never over a file without --force.
        const std::string target = force ? WriteTarget(*out) : *out;
        const std::string temp = TemporaryPathBeside(target);
        controller.SaveLogo(temp);
        if (!PathExists(temp)) {
            Error(*out + ": no picture was written");
            return kExitFailed;
        }
        std::string error;
        if (!PublishFile(temp, target, force, &error)) {
            Error(error);
            return kExitFailed;
        }
        return kExitOk;
    });
}

int RunReplace(const ParsedArgs& args) {
    const std::string* kind = args.Value("--kind");
    const std::string* out = args.Value("--output");
    if (kind == nullptr || out == nullptr)
        return Usage("replace needs --kind oem|small and -o OUT", "replace ");
    const auto type = KindType(*kind);
    if (!type) return Usage("--kind takes oem or small, not '" + *kind + "'", "replace ");
    if (const std::string* stamp = args.Value("--stamp-time")) {
        const auto time = ParseStampTime(*stamp);
        if (!time)
            return Usage("--stamp-time takes \"YYYY-MM-DD HH:MM:SS\", not '" + *stamp + "'",
                         "replace ");
        platform::SetFixedClock(*time);
    }
    const bool force = args.Has("--force");
    if (!OutputAllowed(*out, force)) return kExitFailed;
    g_bNoConvert = args.Has("--no-convert") ? 1 : 0;

    return WithController(args.Has("--yes"), [&](CCL& controller,
                                                 const platform::TerminalMessageBox& box) {
        if (!OpenForController(controller, args.positionals[0], *type)) {
            // As in the dialog, a logo module whose body could not be read is still replaced;
            // only a missing one (or a failed open) ends the command.
            const bool present =
                *type == LOGO_TYPE_OEM ? controller.HasOemLogo() : controller.HasSmallLogo();
            if (!present) return kExitFailed;
        }
        const std::string& picture = args.positionals[1];
        const int shownBefore = box.ShownCount();
        if (!controller.ReplaceLogo(picture)) {
            // A JPEG without a frame header is refused without a box; say so rather than fail
            // in silence.
            if (box.ShownCount() == shownBefore)
                Error(picture + (controller.NewFormat() == LOGO_JPEG
                                     ? ": no JPEG frame header (the picture's size) before its "
                                       "image data"
                                     : ": the picture was refused") +
                      "; nothing written");
            return kExitFailed;
        }
        if (g_pWorkImage == nullptr || g_pWorkImage->romData == nullptr) return kExitFailed;
        const qm::ByteSpan rom(g_pWorkImage->romData, g_pWorkImage->romSize);
        if (!WriteOutput(*out, rom, force)) return kExitFailed;
        std::printf("New logo is created: %s (%u bytes)\n", out->c_str(), g_pWorkImage->romSize);
        return kExitOk;
    });
}

int RunVerify(const ParsedArgs& args) {
    if (!OpenImage(args.positionals[0])) return kExitFailed;
    const RomImage& image = *RomGetCurrent();
    const RomCheckReport report = RomCheckSums(qm::ByteSpan(image.romData, image.romSize));
    RomClose();
    for (const std::string& failure : report.failures) std::printf("FAIL %s\n", failure.c_str());
    const std::size_t failed = report.failures.size();
    if (failed == 0)
        std::printf("verify: all %u checksums hold\n", report.sumsChecked);
    else
        std::printf("verify: %zu of %u checksums fail\n", failed, report.sumsChecked);
    return report.Ok() ? kExitOk : kExitFailed;
}

int RunLzh(const ParsedArgs& args) {
    if (args.positionals.size() != 3)
        return Usage("lzh takes compress or decompress, then IN and OUT", "lzh ");
    const std::string& mode = args.positionals[0];
    const std::string& in = args.positionals[1];
    const std::string& out = args.positionals[2];
    if (mode != "compress" && mode != "decompress")
        return Usage("lzh takes compress or decompress, not '" + mode + "'", "lzh ");
    const bool force = args.Has("--force");
    if (!OutputAllowed(out, force)) return kExitFailed;

    std::vector<std::uint8_t> input;
    std::string error;
    if (!ReadFileBytes(in, &input, &error)) {
        Error(error);
        return kExitFailed;
    }
    std::vector<std::uint8_t> output;
    if (mode == "compress") {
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
    return WriteOutput(out, output, force) ? kExitOk : kExitFailed;
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"info", kInfoHelp, {{"--json", "", false}}, 1, "ROM", RunInfo},
        {"extract",
         kExtractHelp,
         {{"--index", "", true}, {"--output", "-o", true}, {"--force", "", false}},
         1,
         "ROM",
         RunExtract},
        {"save-logo",
         kSaveLogoHelp,
         {{"--kind", "", true}, {"--output", "-o", true}, {"--force", "", false}},
         1,
         "ROM",
         RunSaveLogo},
        {"replace",
         kReplaceHelp,
         {{"--kind", "", true},
          {"--output", "-o", true},
          {"--no-convert", "", false},
          {"--yes", "", false},
          {"--force", "", false},
          {"--stamp-time", "", true}},
         2,
         "ROM and PICTURE",
         RunReplace},
        {"verify", kVerifyHelp, {}, 1, "ROM", RunVerify},
        {"lzh", kLzhHelp, {{"--force", "", false}}, 3, "compress or decompress, IN and OUT", RunLzh},
    };
    return commands;
}

}  // namespace

int RunCli(std::span<const std::string> args) {
    if (args.empty()) {
        std::fputs(kProgramHelp, stderr);
        return kExitUsage;
    }
    const std::string& word = args[0];
    if (word == "--help" || word == "-h" || word == "help") {
        std::fputs(kProgramHelp, stdout);
        return kExitOk;
    }
    const auto& commands = Commands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const Command& c) { return c.name == word; });
    if (command == commands.end()) return Usage("unknown command '" + word + "'", "");

    ParsedArgs parsed;
    const std::string prefix = std::string(command->name) + " ";
    if (const auto error = ParseArgs(args.subspan(1), command->options, &parsed)) {
        if (!parsed.help) return Usage(*error, prefix);
    }
    if (parsed.help) {
        std::fputs(command->help, stdout);
        return kExitOk;
    }
    if (parsed.positionals.size() != command->positionals) {
        return Usage(std::string(command->name) + " takes " + command->positionalsText + " (" +
                         std::to_string(parsed.positionals.size()) + " words given)",
                     prefix);
    }
    return command->run(parsed);
}

}  // namespace cli

#include "cli/cli_common.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "cli/cli_files.h"
#include "common/bytes.h"
#include "logo/rom_info.h"
#include "lzh/lzh.h"
#include "rebuild/rom_check.h"
#include "romlib/rom_layout.h"
#include "romlib/rom_status_text.h"
#include "romlib/romlib.h"

namespace cli {
namespace {

Verbosity g_verbosity = Verbosity::kNormal;
// Set once a file has gone to standard output: from then on it holds that file's bytes alone.
bool g_stdoutCarriesFile = false;
// The text of the last failure reported.
std::string g_lastFailure;

// ", No such file or directory": why the system does not let `path` be read, or nothing when it
// does (a pipe or device is not opened to find out).
std::string OsReason(const std::string& path) { return OpenProblem(path); }

}  // namespace

void SetVerbosity(Verbosity verbosity) { g_verbosity = verbosity; }
Verbosity CurrentVerbosity() { return g_verbosity; }

void Error(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    g_lastFailure = text;
}

void NoteFailure(const std::string& text) { g_lastFailure = text; }
const std::string& LastFailure() { return g_lastFailure; }

void Fail(const std::string& file, const std::string& text, std::string* message) {
    Error(file + ": " + text);
    g_lastFailure = text;
    if (message != nullptr) *message = text;
}

void Warning(const std::string& text) {
    if (g_verbosity != Verbosity::kQuiet)
        std::fprintf(stderr, "%s: warning: %s\n", kProgram, text.c_str());
}

void Say(const std::string& text) {
    if (g_verbosity == Verbosity::kQuiet) return;
    // WriteOutput sets the flag before it writes, so this also holds for lines printed after a
    // write that failed partway.
    if (g_stdoutCarriesFile)
        std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    else
        std::printf("%s\n", text.c_str());
}

void Detail(const std::string& text) {
    if (g_verbosity == Verbosity::kVerbose)
        std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
}

int Usage(const std::string& text, std::string_view command) {
    Error(text);
    // A string_view need not end in a zero byte, so its length is passed as the precision, which
    // printf requires to be an int.
    std::fprintf(stderr, "Try '%s %.*s%s--help'.\n", kProgram, static_cast<int>(command.size()),
                 command.data(), command.empty() ? "" : " ");
    return kExitUsage;
}

std::string Hex(std::uint32_t value) {
    // The longest result is eight digits, the letter h and the closing zero, ten bytes in all.
    // Zero gives "0h".
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", value);
    return text;
}

std::optional<std::uint8_t> KindType(const std::string& kind) {
    // The match is exact and case-sensitive; any other word gives no type.
    if (kind == "oem" || kind == "full-screen") return LOGO_TYPE_OEM;
    if (kind == "small") return LOGO_TYPE_SMALL;
    return std::nullopt;
}

bool OutputAllowed(const std::string& path, bool force) {
    if (IsStdStream(path)) {
        // As gzip does: a file's bytes are not sent to a terminal unless asked.
        if (!force && ::isatty(STDOUT_FILENO) == 1) {
            Fail(path, "standard output is a terminal; nothing written (redirect it to a file or "
                       "a pipe, or --force writes it anyway)");
            return false;
        }
        return true;
    }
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

bool WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes, bool force) {
    std::string error;
    const bool toStdout = IsStdStream(path);
    if (toStdout) g_stdoutCarriesFile = true;
    const bool written = toStdout ? WriteStandardOutput(bytes, &error)
                                  : WriteOutputFile(path, bytes, force, &error);
    if (!written) Error(error);
    return written;
}

std::optional<std::string> Input(const std::string& path, std::uint64_t limit,
                                 std::string* message) {
    std::string error;
    auto file = InputFile(path, limit, &error);
    if (!file) {
        Error(error);
        if (message != nullptr) *message = error;
    }
    return file;
}

bool WriteOutputInPieces(const std::string& path, std::uint32_t size, bool force,
                         const std::function<bool(const RomPieceWriter&)>& produce) {
    std::string error;
    bool refused = false;
    // Both branches below return one bool for a refusal and for a failed write alike, so this
    // wrapper keeps what `produce` itself answered.
    const auto produced = [&](const RomPieceWriter& write) {
        refused = !produce(write);
        return !refused;
    };
    bool written = false;
    if (IsStdStream(path)) {
        // Nothing reaches standard output unless every piece came.
        std::vector<std::uint8_t> bytes;
        bytes.reserve(size);
        written = produced([&](std::span<const std::uint8_t> piece) {
            // The buffer never exceeds `size`, so the subtraction cannot wrap. With size 100 and
            // 90 bytes held, a piece of 20 is refused because 20 > 10.
            if (piece.size() > size - bytes.size()) return false;
            bytes.insert(bytes.end(), piece.begin(), piece.end());
            return true;
        }) && bytes.size() == size && WriteStandardOutput(bytes, &error);
    } else {
        written = WriteOutputFileInPieces(path, size, force, produced, &error);
    }
    if (!written && !refused) Error(error);
    return written;
}

std::string OpenFailureText(RomStatus status, const std::string& file) {
    std::string facts = RomStatusText(status);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (const std::string os = OsReason(file); !os.empty())
        facts += "; " + os.substr(os.starts_with(", ") ? 2 : 0);
    else if (!ec)
        facts += "; the file has " + std::to_string(size) + " bytes";
    return "Error opening ROM file (" + facts + ")";
}

RomImageHandle OpenImage(const std::string& file, const std::string& name, std::string* message) {
    RomImageHandle image;
    const RomStatus status = RomOpen(file.c_str(), &image);
    if (status == rom_status::kOk) return image;
    Fail(name, OpenFailureText(status, file), message);
    return nullptr;
}

RomFacts GatherFacts(RomImage& parsed, bool withSpace) {
    RomFacts facts;
    RomImage* image = &parsed;
    if (image->romData.empty()) return facts;
    {
        CRomInfo info(&image);
        info.FindLogoModules();
        auto load = [&](std::uint8_t type, LogoState& state) {
            state.present = true;
            if (info.LoadLogoModule(type).Ok() && info.GetLogoFormat() != LOGO_NONE) {
                state.format = info.GetLogoFormat();
                if (info.m_pLogo && info.m_pLogo->body != nullptr)
                    state.picture = ReadPictureFacts(
                        std::span<const std::uint8_t>(info.m_pLogo->body, info.m_pLogo->size),
                        *state.format);
            }
            const std::uint16_t index = RomFindModuleIndex(image, type, 0, 0);
            if (index < std::min<std::uint16_t>(image->moduleCount, kRomMaxModules)) {
                state.storedSize = image->modules[index].header.size;
                state.compressed = image->modules[index].isCompressed != 0;
            }
        };
        if (info.m_bOemLogo == 1) load(LOGO_TYPE_OEM, facts.logos.oem);
        if (info.m_bSmallLogo == 1) load(LOGO_TYPE_SMALL, facts.logos.small);
    }
    const std::span<const std::uint8_t> rom(image->romData.data(), image->romSize);
    facts.stamp = RebuildReadStamp(*image);
    const RomCheckReport report = RomCheckSums(rom);
    facts.sumsChecked = report.sumsChecked;
    facts.sumFailures = report.failures;
    if (withSpace) {
        for (auto [type, state] : {std::pair{LOGO_TYPE_OEM, &facts.logos.oem},
                                   std::pair{LOGO_TYPE_SMALL, &facts.logos.small}}) {
            if (!state->present) continue;
            state->largestStored = RebuildLargestBody(rom, type);
            // The free space is what the logo could still grow by: the first logo's answer.
            if (state->largestStored && !facts.freeBytes && *state->largestStored >= state->storedSize)
                facts.freeBytes = *state->largestStored - state->storedSize;
        }
    }
    return facts;
}

void WarnIfModuleDamaged(const std::string& rom, const RomImage& image, std::size_t index) {
    if (image.romData.empty() || index >= std::min<std::size_t>(image.moduleCount, kRomMaxModules))
        return;
    const std::uint32_t link = image.modules[index].romOffset;
    if (link < rom_layout::kHeaderLink) return;
    const RomCheckReport report = RomCheckSums(std::span(image.romData.data(), image.romSize));
    for (const RomCheckItem& item : report.items) {
        if (!item.held && item.header == link - rom_layout::kHeaderLink) {
            Warning(rom + ": module " + std::to_string(index) + ": " + item.problem +
                    "; the ROM may be damaged");
            return;
        }
    }
}

bool OpenForController(CCL& controller, const std::string& rom, const std::string& name,
                       std::uint8_t type) {
    const qm::Outcome opened = controller.OpenRom(rom);
    platform::ShowOutcome(opened);
    if (!opened.Ok()) {
        // The dialog's box names neither the file nor the reason (its user has just picked the
        // file); here the line says both.
        Fail(name, controller.OpenStatus() != rom_status::kOk
                       ? OpenFailureText(controller.OpenStatus(), rom)
                       : std::string("Error opening ROM file"));
        return false;
    }
    return platform::ShowOutcome(controller.SelectLogo(type));
}

}  // namespace cli

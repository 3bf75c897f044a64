// What every command of quilmark-cli shares: the lines it prints (with -q and -v), the checks of
// an output path, opening a ROM, and running the controller with the terminal message box.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ccl.h"
#include "cli/cli_info.h"
#include "cli/cli_message.h"
#include "platform/headless_message_box.h"
#include "romlib/rom_image.h"
#include "romlib/romlib.h"  // RomPieceWriter


namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the operation failed; its messages are on stderr
inline constexpr int kExitUsage = 2;   // the command line is wrong

inline constexpr char kProgram[] = "quilmark-cli";

// How much the program says: -q only errors, -v what each step did.
enum class Verbosity { kQuiet, kNormal, kVerbose };
void SetVerbosity(Verbosity verbosity);
Verbosity CurrentVerbosity();

// "quilmark-cli: TEXT" on stderr, always.
void Error(const std::string& text);
// The one style of a failure, "quilmark-cli: FILE: TEXT" on stderr (TEXT ends with its facts
// and the option that helps in brackets). TEXT goes to `message` too when it is given (the
// "error" of a JSON record).
void Fail(const std::string& file, const std::string& text, std::string* message = nullptr);
// The text of the last failure reported (by Error, Fail or a box), for a JSON record's "error".
void NoteFailure(const std::string& text);
const std::string& LastFailure();
// "quilmark-cli: warning: TEXT" on stderr, unless -q.
void Warning(const std::string& text);
// A line on stdout, unless -q (the result of a command that writes a file). Once a file has been
// written to standard output the line goes to stderr, so the file's bytes stay as they are.
void Say(const std::string& text);
// "quilmark-cli: TEXT" on stderr, only with -v (what a step did).
void Detail(const std::string& text);

// A usage error: the text, then how to get help for `command` (empty: the program). Returns
// kExitUsage.
int Usage(const std::string& text, std::string_view command);

// "1A2Bh": upper-case hexadecimal without leading zeros and the letter h.
std::string Hex(std::uint32_t value);

// --kind: "oem" (also "full-screen") or "small" as the logo's module type.
std::optional<std::uint8_t> KindType(const std::string& kind);
// The words --kind takes, for the option's check.
inline constexpr const char* kKindWords[] = {"oem", "full-screen", "small"};

// "-" as a file name: standard input or standard output.
inline bool IsStdStream(const std::string& path) { return path == "-"; }

// Fails early, before any work, when the output exists and may not be replaced, or when its
// folder is missing or cannot take a new file. "-" (standard output) is allowed unless it is a
// terminal (binary data would garble it), and then with `force`.
bool OutputAllowed(const std::string& path, bool force);
// Writes `bytes` to `path` atomically ("-": standard output); reports a failure.
bool WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes, bool force);
// The same for `size` bytes that `produce` hands in pieces to the writer it gets: a file takes
// each piece as it comes (standard output gets them all once `produce` is done). When
// `produce` returns false nothing is written and nothing reported.
bool WriteOutputInPieces(const std::string& path, std::uint32_t size, bool force,
                         const std::function<bool(const RomPieceWriter&)>& produce);

// The file to read for an input name; "-" is standard input, of which at most `limit` bytes
// are taken (a ROM's or a module's largest size unless told). Reports a failure (into
// `message` too when given).
std::optional<std::string> Input(const std::string& path, std::uint64_t limit = kRomMaxFileSize,
                                 std::string* message = nullptr);

// Opens and parses `file` (the input named `name`); null after a failure, which is reported (into
// `message` too when given).
RomImageHandle OpenImage(const std::string& file, const std::string& name,
                         std::string* message = nullptr);
// Why a ROM did not open, in words with its facts: "Error opening ROM file (size is not a
// multiple of 32 KiB; the file has 1000 bytes)".
std::string OpenFailureText(RomStatus status, const std::string& file);
// What info reports about `image` beside its tables: which logos it holds and what they are, its
// stamp and checksum state, and (with `withSpace`, which runs trial rebuilds) the free space as
// the rebuild sees it. Shows no box; `image` stays as it is.
RomFacts GatherFacts(RomImage& image, bool withSpace);

// Runs `work(controller, box)` with the program's message box current and releases the
// controller's image after.
template <typename Work>
int WithController(bool assumeYes, const Work& work) {
    platform::SetApplicationName(kProgram);
    CliMessageBox box(assumeYes);
    platform::ScopedMessageBox scope(box);
    int result;
    {
        CCL controller;
        result = work(controller, box);
    }
    return result;
}

// One warning line when a checksum that covers module `index` of `image` fails (the module's
// own sum, or a block's sum over it).
void WarnIfModuleDamaged(const std::string& rom, const RomImage& image, std::size_t index);

// Opens `rom` (the input named `name`) with the controller and selects the logo of module type
// `type`; reports a failed open with the file and the reason.
bool OpenForController(CCL& controller, const std::string& rom, const std::string& name,
                       std::uint8_t type);

}  // namespace cli

// quilmark-cli verify ROM... [--json] [-v]
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/cli_commands.h"
#include "cli/cli_common.h"
#include "cli/cli_json.h"
#include "cli/cli_parse.h"
#include "rebuild/rom_check.h"
#include "romlib/rom_layout.h"
#include "romlib/romlib.h"

namespace cli {
namespace {

// Checks the checksums of each ROM named and also whether its module streams decode, since a
// module can pass the first test and fail the second. RunVerify calls VerifyOne for each ROM in
// turn, and that opens the image, gathers both kinds of failure and reports them as text or as a
// JSON record. ModuleAt and Place tie a checksum item back to its number in the module table. Text
// appears as each ROM is done, while JSON records collect in one JsonRecords object that is
// printed at the end.
struct VerifyOptions {
    std::vector<std::string> roms;
    bool json = false;
};

// The index in the module table (as info numbers it) of the module whose header lies at
// `header`.
std::optional<std::size_t> ModuleAt(const RomImage& image, std::uint32_t header) {
    // The count is capped before it is used as an index. VerifyOne's stream loop has the same cap,
    // so both number modules alike.
    const std::size_t count = std::min<std::size_t>(image.moduleCount, kRomMaxModules);
    // A table entry's romOffset lies kHeaderLink bytes past the start of the header, so that
    // distance is added before comparing. A header at DFC6Ch matches the entry whose romOffset is
    // DFC6Ch + kHeaderLink.
    for (std::size_t i = 0; i < count; ++i)
        if (image.modules[i].romOffset == header + rom_layout::kHeaderLink) return i;
    return std::nullopt;
}

// "module 3 (main chain entry 2 (type 0Eh, header at DFC6Ch))": the table index first, as info
// lists it.
std::string Place(const RomImage& image, const RomCheckItem& item) {
    // An item without a header belongs to no module, so its place stands alone. The same happens
    // below when the header is not in the table.
    if (!item.header) return item.place;
    const auto index = ModuleAt(image, *item.header);
    return index ? "module " + std::to_string(*index) + ", " + item.place : item.place;
}

// A null json selects text output. The result covers this ROM only; RunVerify combines the
// results.
int VerifyOne(const std::string& rom, bool several, JsonRecords* json) {
    std::string error;
    // Input and OpenImage share one error string, and OpenImage is skipped when there is no file,
    // so the string holds the message of the step that failed.
    const auto file = Input(rom, kRomMaxFileSize, &error);
    const RomImageHandle opened = file ? OpenImage(*file, rom, &error) : nullptr;
    if (!opened) {
        if (json != nullptr) json->AddFailure(rom, error);
        return kExitFailed;
    }
    const RomImage& image = *opened;
    // The span stops at romSize, so anything romData holds beyond the image stays out of the sums.
    const RomCheckReport report = RomCheckSums(std::span(image.romData.data(), image.romSize));
    // Counts checksum failures only; damaged streams are kept apart. A ROM with sound checksums
    // and one bad stream therefore gives failed 0 but ok false.
    const std::size_t failed = report.failures.size();
    // A stream that does not decode fails too, even where its checksums hold: the firmware
    // could not expand that module.
    struct Stream {
        std::size_t index;
        std::uint8_t type;
        std::string problem;
    };
    std::vector<Stream> streams;
    for (std::size_t i = 0; i < std::min<std::size_t>(image.moduleCount, kRomMaxModules); ++i)
        if (const auto why = RomModuleDamage(image.modules[i]))
            streams.push_back({i, image.modules[i].header.type, *why});
    const bool ok = report.Ok() && streams.empty();
    if (json != nullptr) {
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (const RomCheckItem& item : report.items) {
            // Items that hold are listed as well. The fields that may be missing are added below
            // as explicit nulls, so every entry has the same keys.
            nlohmann::ordered_json entry = {{"place", item.place}, {"held", item.held}};
            const auto index = item.header ? ModuleAt(image, *item.header) : std::nullopt;
            entry["module"] = index ? nlohmann::ordered_json(*index) : nullptr;
            entry["header_offset"] = item.header ? nlohmann::ordered_json(*item.header) : nullptr;
            // Both arms are spelled as JSON values because a conditional needs a common type, and
            // a bare nullptr and a string have none.
            entry["problem"] = item.held ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(item.problem);
            items.push_back(std::move(entry));
        }
        nlohmann::ordered_json damaged = nlohmann::ordered_json::array();
        for (const Stream& stream : streams)
            damaged.push_back(
                {{"module", stream.index}, {"type", stream.type}, {"problem", stream.problem}});
        json->Add(rom, {{"ok", ok},
                        {"checked", report.sumsChecked},
                        {"failed", failed},
                        {"items", std::move(items)},
                        {"damaged_streams", std::move(damaged)}});
    } else {
        // Failures print at any verbosity, while items that hold print only under -v.
        for (const RomCheckItem& item : report.items) {
            if (!item.held) {
                const std::string place = Place(image, item);
                // The separator is dropped along with an empty problem, so the line does not end
                // in a stray colon.
                std::printf("FAIL %s%s%s\n", place.c_str(), item.problem.empty() ? "" : ": ",
                            item.problem.c_str());
            } else if (CurrentVerbosity() == Verbosity::kVerbose) {
                std::printf("ok   %s\n", Place(image, item).c_str());
            }
        }
        // The type is printed as two hex digits, so type 14 shows as 0Eh, the form used in item
        // places.
        for (const Stream& stream : streams)
            std::printf("FAIL module %zu (type %02Xh): its stream does not decode: %s\n",
                        stream.index, unsigned{stream.type}, stream.problem.c_str());
        // Quiet mode drops this summary only when no checksum failed. Damaged streams do not bring
        // it back, as they have their own lines.
        if (CurrentVerbosity() != Verbosity::kQuiet || failed != 0) {
            const std::string who = several ? rom + ": " : std::string();
            if (failed == 0)
                std::printf("verify: %sall %u checksums hold\n", who.c_str(), report.sumsChecked);
            else
                std::printf("verify: %s%zu of %u checksums fail\n", who.c_str(), failed,
                            report.sumsChecked);
        }
        // A separate summary, since the one above speaks of checksums only. The two can differ:
        // all checksums hold, yet 1 module stream does not decode.
        if (!streams.empty())
            std::printf("verify: %s%zu module stream%s not decode\n",
                        several ? (rom + ": ").c_str() : "", streams.size(),
                        streams.size() == 1 ? " does" : "s do");
    }
    // A failure is an error of the command: on standard error too, in one line.
    if (failed != 0)
        Fail(rom, std::to_string(failed) + " of " + std::to_string(report.sumsChecked) +
                      " checksums fail (first: " + report.failures.front() +
                      "; replace refuses this ROM unless --ignore-checksums)");
    // Independent of the checksum error above, so a ROM with both faults gets two lines on
    // standard error. The test also guarantees that streams.front() exists.
    if (!streams.empty())
        Fail(rom, std::to_string(streams.size()) + " module stream" +
                      (streams.size() == 1 ? " does" : "s do") + " not decode (first: module " +
                      std::to_string(streams.front().index) + ": " + streams.front().problem +
                      "; replace refuses this ROM unless --ignore-checksums)");
    return ok ? kExitOk : kExitFailed;
}

// A failing ROM does not stop the run: the rest are still checked, and one failure is enough to
// make the exit status kExitFailed.
int RunVerify(const VerifyOptions& options) {
    int result = kExitOk;
    // Built in text mode too, but then VerifyOne gets a null pointer and nothing is added or
    // printed.
    JsonRecords records(kVerifySchema, options.roms.size());
    for (const std::string& rom : options.roms)
        if (VerifyOne(rom, options.roms.size() > 1, options.json ? &records : nullptr) != kExitOk)
            result = kExitFailed;
    // Printed once, after the last ROM, because several records form a single array.
    if (options.json) records.Print();
    return result;
}

}  // namespace

Command AddVerifyCommand(CLI::App& parent) {
    // The option bindings below refer to these fields and are filled at parse time, so the closure
    // shares ownership to keep them alive until RunVerify reads them.
    auto options = std::make_shared<VerifyOptions>();
    CLI::App* app = parent.add_subcommand("verify", "check every checksum each ROM carries");
    SetSynopsis(app, "ROM... [--json] [-v]");
    app->footer(
        "Parses each ROM and checks every checksum it carries (module headers, non-final parts,\n"
        "boot block, signature slot, block headers and blocks). Prints one line per failure and\n"
        "a summary; -v lists every checksum checked with its place. A module whose stream does\n"
        "not decode fails too, even when its checksums hold. Modules are numbered as 'info'\n"
        "numbers them. Exit status 0 when all hold in every ROM.\n"
        "With --json: one record per ROM (an array, in input order, for several) with\n"
        "\"schema\", \"file\", \"ok\", \"checked\", \"failed\" and \"items\" (each with \"place\",\n"
        "\"held\", \"module\", \"header_offset\", \"problem\") and \"damaged_streams\" (each with\n"
        "\"module\", \"type\", \"problem\"); a ROM that cannot be read is a\n"
        "record with \"schema\", \"file\" and \"error\". See JSON FIELDS in quilmark-cli(1).");
    app->add_option("ROM", options->roms, "ROM image file")->required()->check(NonEmpty());
    app->add_flag("--json", options->json, "print the result as JSON");
    return {app, [options] { return RunVerify(*options); }};
}

}  // namespace cli

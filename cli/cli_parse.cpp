/*
 * Keeps one usage line per command in a map keyed by the address of its CLI11 App, and declares
 * shared options that write into variables the caller owns.
 */
#include "cli/cli_parse.h"

#include <map>

#include "cli/cli_common.h"

namespace cli {
namespace {

// Built on first use, so it exists whenever a synopsis is set or looked up.
std::map<const CLI::App*, std::string>& Synopses() {
    static std::map<const CLI::App*, std::string> synopses;
    return synopses;
}

}  // namespace

void SetSynopsis(const CLI::App* app, std::string synopsis) {
    Synopses()[app] = std::move(synopsis);
}

// The pointer leads into the map, whose entries do not move when others are added.
const std::string* Synopsis(const CLI::App* app) {
    const auto it = Synopses().find(app);
    return it == Synopses().end() ? nullptr : &it->second;
}

CLI::Validator NonEmpty() {
    return CLI::Validator(
        [](std::string& value) {
            // CLI11 takes an empty result as success and other text as the error.
            return value.empty() ? std::string("needs a value, not an empty word") : std::string();
        },
        "", "not empty");
}

CLI::Option* AddOutputOption(CLI::App* app, std::string* out, const std::string& what) {
    return app->add_option("-o,--output", *out, what)->option_text("FILE")->check(NonEmpty());
}

CLI::Option* AddForceOption(CLI::App* app, bool* force) {
    return app->add_flag("--force", *force, "replace the output file when it exists");
}

CLI::Option* AddKindOption(CLI::App* app, std::string* kind) {
    return app
        ->add_option("--kind", *kind,
                     "oem: the full-screen logo (module 0Eh; 'full-screen' means the same);\n"
                     "small: the small logo (module 1Ah)")
        ->option_text("oem|small")
        ->check(CLI::IsMember({kKindWords[0], kKindWords[1], kKindWords[2]}));
}

}  // namespace cli

#include "cli/cli_parse.h"

#include <algorithm>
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

std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::optional<std::string> Nearest(std::string_view word, std::span<const std::string> choices) {
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& choice : choices) {
        std::size_t distance = EditDistance(word, choice);
        // An abbreviation: "--kin" for "--kind", "comp" for "compress".
        const std::size_t lead = word.starts_with("--") ? 4 : 2;
        if (word.size() >= lead && choice.starts_with(word)) distance = 1;
        if (!best || distance < bestDistance) {
            best = choice;
            bestDistance = distance;
        }
    }
    if (best && bestDistance <= std::max<std::size_t>(2, word.size() / 3)) return best;
    return std::nullopt;
}

CLI::Validator OneOf(std::vector<std::string> words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return CLI::Validator(
        [words, list](std::string& value) {
            if (std::find(words.begin(), words.end(), value) != words.end()) return std::string();
            std::string text = "takes " + list + ", not '" + value + "'";
            if (const auto nearest = Nearest(value, words)) text += " (did you mean '" + *nearest + "'?)";
            return text;
        },
        "", "one of " + list);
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
        ->check(OneOf({kKindWords[0], kKindWords[1], kKindWords[2]}));
}

}  // namespace cli

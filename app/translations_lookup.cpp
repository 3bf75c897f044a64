#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/translations_table.h"

namespace {

// The table sorted by source, for a binary search.
std::vector<TranslationEntry> Sorted(bool chinese) {
    const std::span<const TranslationEntry> table = TranslationTable(chinese);
    std::vector<TranslationEntry> sorted(table.begin(), table.end());
    std::sort(sorted.begin(), sorted.end(), [](const TranslationEntry& a, const TranslationEntry& b) {
        return std::string_view(a.source) < std::string_view(b.source);
    });
    return sorted;
}

std::string Look(const std::vector<TranslationEntry>& sorted, std::string_view text) {
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), text,
                                     [](const TranslationEntry& e, std::string_view t) {
                                         return std::string_view(e.source) < t;
                                     });
    if (it != sorted.end() && std::string_view(it->source) == text) return it->translation;
    return std::string(text);
}

}  // namespace

std::string TranslateToChinese(std::string_view text) {
    static const std::vector<TranslationEntry> sorted = Sorted(true);
    return Look(sorted, text);
}

std::string TranslateToEnglish(std::string_view text) {
    static const std::vector<TranslationEntry> sorted = Sorted(false);
    return Look(sorted, text);
}

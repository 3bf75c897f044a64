#include "platform/translate.h"

#include <utility>

namespace platform {
namespace {

Translator g_translator = nullptr;

// The translation of `text` when the translator has one.
bool Known(std::string_view text, std::string& out) {
    if (g_translator == nullptr || text.empty()) return false;
    out = g_translator(text);
    return out != text;
}

std::string TrLine(std::string_view line) {
    std::string out;
    if (Known(line, out)) return out;
    const std::size_t colon = line.find(": ");
    if (colon != std::string_view::npos && Known(line.substr(0, colon), out))
        return out + Tr(": ") + std::string(line.substr(colon + 2));
    return std::string(line);
}

}  // namespace

Translator SetTranslator(Translator translator) {
    const Translator previous = g_translator;
    g_translator = translator;
    return previous;
}

std::string Tr(std::string_view text) {
    if (g_translator == nullptr) return std::string(text);
    return g_translator(text);
}

std::string TrLines(std::string_view text) {
    std::string out;
    if (Known(text, out)) return out;
    std::string result;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        result += TrLine(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        result += '\n';
        start = end + 1;
    }
    return result;
}

std::string TrArgs(std::string_view format, std::string_view a, std::string_view b) {
    std::string text = Tr(format);
    for (const auto& [mark, value] : {std::pair<std::string_view, std::string_view>{"%1", a},
                                      std::pair<std::string_view, std::string_view>{"%2", b}}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), value);
    }
    return text;
}

}  // namespace platform

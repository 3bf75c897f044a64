#include "platform/translate.h"

#include <utility>
#include <vector>

namespace platform {
namespace {

Translator g_translator = nullptr;

// The translation of `text` when the translator has one.
bool Known(std::string_view text, std::string& out) {
    if (g_translator == nullptr || text.empty()) return false;
    out = g_translator(text);
    return out != text;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// A text with hexadecimal figures ("1A2Bh") known as its format ("%Xh"): the format's
// translation with the figures put back in their order.
bool KnownWithFigures(std::string_view line, std::string& out) {
    std::string format;
    std::vector<std::string> figures;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t end = i;
        while (end < line.size() && IsHexDigit(line[end])) ++end;
        const bool figure = end > i && end < line.size() && line[end] == 'h' &&
                            (i == 0 || !IsHexDigit(line[i - 1]));
        if (figure) {
            figures.emplace_back(line.substr(i, end - i));
            format += "%X";
            i = end;
        } else {
            format += line[i++];
        }
    }
    if (figures.empty() || !Known(format, out)) return false;
    std::size_t at = 0;
    for (const std::string& figure : figures) {
        at = out.find("%X", at);
        if (at == std::string::npos) break;
        out.replace(at, 2, figure);
        at += figure.size();
    }
    return true;
}

std::string TrLine(std::string_view line) {
    std::string out;
    if (Known(line, out) || KnownWithFigures(line, out)) return out;
    // A fixed text before facts: the longest head the translator knows.
    for (std::size_t colon = line.rfind(": "); colon != std::string_view::npos && colon > 0;
         colon = line.rfind(": ", colon - 1)) {
        if (Known(line.substr(0, colon), out))
            return out + Tr(": ") + std::string(line.substr(colon + 2));
    }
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

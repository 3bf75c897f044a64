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
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A text with figures known as its format: hexadecimal figures ("1A2Bh") as "%Xh" and, when
// `decimal`, whole numbers standing alone ("3", not the 640 of "640x480") as "%N". The
// format's translation with the figures put back in their order.
bool KnownWithFigures(std::string_view line, bool decimal, std::string& out) {
    std::string format;
    std::vector<std::string> hex;
    std::vector<std::string> numbers;
    for (std::size_t i = 0; i < line.size();) {
        const bool start = i == 0 || !IsAlnum(line[i - 1]);
        std::size_t end = i;
        while (end < line.size() && IsHexDigit(line[end])) ++end;
        if (end > i && end < line.size() && line[end] == 'h' &&
            (i == 0 || !IsHexDigit(line[i - 1]))) {
            hex.emplace_back(line.substr(i, end - i));
            format += "%X";
            i = end;
            continue;
        }
        end = i;
        while (end < line.size() && IsDigit(line[end])) ++end;
        if (decimal && start && end > i && (end == line.size() || !IsAlnum(line[end]))) {
            numbers.emplace_back(line.substr(i, end - i));
            format += "%N";
            i = end;
            continue;
        }
        format += line[i++];
    }
    if ((hex.empty() && numbers.empty()) || !Known(format, out)) return false;
    // Each kind in its order: a translation may put a number before a hexadecimal figure.
    for (const auto& [mark, figures] : {std::pair<std::string_view, const std::vector<std::string>*>{"%X", &hex},
                                        std::pair<std::string_view, const std::vector<std::string>*>{"%N", &numbers}}) {
        std::size_t at = 0;
        for (const std::string& figure : *figures) {
            at = out.find(mark, at);
            if (at == std::string::npos) break;
            out.replace(at, mark.size(), figure);
            at += figure.size();
        }
    }
    return true;
}

bool KnownPart(std::string_view part, std::string& out);

// The facts after a known head: a known text, a known head with facts of its own, a list of
// those ("a, b"), each perhaps with a full stop at the end. Facts the translator knows nothing
// of (a file's name, a figure) stay as they are.
std::string TrFacts(std::string_view facts) {
    std::string_view body = facts;
    const bool stop = body.size() > 1 && body.back() == '.';
    if (stop) body.remove_suffix(1);
    const std::string end = stop ? Tr(".") : std::string();
    std::string out;
    if (KnownPart(body, out)) return out + end;
    if (body.find(", ") == std::string_view::npos) return std::string(facts);
    std::string list;
    bool known = false;
    for (std::size_t start = 0;;) {
        const std::size_t comma = body.find(", ", start);
        const std::string_view item = body.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (start != 0) list += Tr(", ");
        if (KnownPart(item, out)) {
            list += out;
            known = true;
        } else {
            list += item;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 2;
    }
    return known ? list + end : std::string(facts);
}

// A part of a line the translator knows: the whole, its format with figures, a known head
// before facts ("head: facts"), or a known text followed by a known remark ("text (remark)").
bool KnownPart(std::string_view part, std::string& out) {
    if (Known(part, out) || KnownWithFigures(part, false, out) || KnownWithFigures(part, true, out))
        return true;
    // A fixed text before facts: the longest head the translator knows.
    for (std::size_t colon = part.rfind(": "); colon != std::string_view::npos && colon > 0;
         colon = part.rfind(": ", colon - 1)) {
        std::string head;
        if (Known(part.substr(0, colon), head) || KnownWithFigures(part.substr(0, colon), true, head)) {
            out = head + Tr(": ") + TrFacts(part.substr(colon + 2));
            return true;
        }
    }
    const std::size_t open = part.rfind(" (");
    if (part.size() > 2 && part.back() == ')' && open != std::string_view::npos && open > 0) {
        std::string text;
        std::string remark;
        const std::string_view inner = part.substr(open + 2, part.size() - open - 3);
        const bool knownText = KnownPart(part.substr(0, open), text);
        const bool knownRemark = KnownPart(inner, remark);
        if (knownText || knownRemark) {
            out = (knownText ? text : std::string(part.substr(0, open))) + Tr(" (") +
                  (knownRemark ? remark : std::string(inner)) + Tr(")");
            return true;
        }
    }
    return false;
}

std::string TrLine(std::string_view line) {
    std::string out;
    if (KnownPart(line, out)) return out;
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

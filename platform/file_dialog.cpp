/*
 * Parses file filters, matches names against them and passes dialog requests to the current
 * implementation. ShowFileDialog asks CurrentFileDialog for a path and turns one that is too long
 * into an empty answer. `g_current` is a plain pointer that does not own its dialog; while it is
 * null, the built-in dialog cancels each request.
 */
#include "platform/file_dialog.h"

#include <cctype>

#include "platform/dialog_template.h"

namespace platform {
namespace {

class CancellingFileDialog : public FileDialog {
public:
    std::string Choose(const FileDialogRequest&) override { return {}; }
};

CancellingFileDialog g_defaultDialog;
FileDialog* g_current = nullptr;

// std::tolower is only defined for unsigned char values and EOF, so a negative char must be cast
// first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Wildcard match of one pattern, letters regardless of case. Iterative with one back-track
// point, so it takes time linear in pattern × name at worst and no recursion.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Tries the star as an empty run first and remembers where it stood.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // After a mismatch the last star takes one more character and matching resumes behind
            // it. With *.rom and a.b.rom, the star first takes a, fails at r against b, then grows
            // until it holds a.b.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::vector<FileFilter> ParseFilterString(std::string_view barForm) {
    std::vector<FileFilter> filters;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < barForm.size()) {
        const std::size_t bar = barForm.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? barForm.size() : bar;
        if (end == start) break;  // "||": the end of the list
        parts.push_back(barForm.substr(start, end - start));
        start = end + 1;
    }
    // Pairs each description with its pattern; a last description without a pattern is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back(FileFilter{std::string(parts[i]), std::string(parts[i + 1])});
    return filters;
}

bool FilterMatches(std::string_view patterns, std::string_view fileName) {
    std::size_t start = 0;
    while (start <= patterns.size()) {
        const std::size_t semi = patterns.find(';', start);
        const std::size_t end = semi == std::string_view::npos ? patterns.size() : semi;
        std::string_view one = patterns.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
        // "*.*" means every file, also one without a dot, as on Windows.
        if (one == "*.*" || (!one.empty() && WildcardMatch(one, fileName))) return true;
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return false;
}

FileDialog& CurrentFileDialog() {
    return g_current != nullptr ? *g_current : static_cast<FileDialog&>(g_defaultDialog);
}

FileDialog* SetFileDialog(FileDialog* dialog) {
    FileDialog* previous = g_current;
    g_current = dialog;
    return previous;
}

std::string ShowFileDialog(const FileDialogRequest& request) {
    std::string path = CurrentFileDialog().Choose(request);
    // Zero is tested first because nameCapacity - 1 would wrap to the largest size_t. One place
    // goes to the terminator, so 260 allows 259 code points.
    if (request.nameCapacity == 0 || Utf8Length(path) > request.nameCapacity - 1) return {};
    return path;
}

std::string HeadlessFileDialog::Choose(const FileDialogRequest& request) {
    // Recorded before the queue is looked at, so a request that ends as a cancel is recorded too.
    shown_.push_back(request);
    if (answers_.empty()) return {};
    std::string answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

void HeadlessFileDialog::Clear() {
    answers_.clear();
    shown_.clear();
}

}  // namespace platform

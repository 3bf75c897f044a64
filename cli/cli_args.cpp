/*
 * Turns option text into checked values, or nothing: a stamp must pass a fixed layout, then digit
 * fields, then calendar ranges, while an index must be consumed whole.
 */
#include "cli/cli_args.h"

#include <charconv>

namespace cli {

namespace {

// Accepts no sign or space, so results are never negative; `*value` is written only on success.
bool Digits(std::string_view text, std::size_t pos, std::size_t count, int* value) {
    if (pos + count > text.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

// `month` must be 1..12, as it indexes the table; February has 28 days in 1900 but 29 in 2000.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<platform::LocalDateTime> ParseStampTime(std::string_view text) {
    // 0123456789012345678
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    platform::LocalDateTime t;
    if (!Digits(text, 0, 4, &t.year) || !Digits(text, 5, 2, &t.month) ||
        !Digits(text, 8, 2, &t.day) || !Digits(text, 11, 2, &t.hour) ||
        !Digits(text, 14, 2, &t.minute) || !Digits(text, 17, 2, &t.second))
        return std::nullopt;
    // The month test comes first so that short-circuiting keeps a bad month from DaysInMonth.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

std::optional<unsigned> ParseIndex(std::string_view text) {
    // Leading zeros count towards the five characters: "00012" gives 12, "000012" nothing.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "12a", where from_chars stops early without an
    // error.
    if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        return std::nullopt;
    return value;
}

}  // namespace cli

/*
 * Gives the local date and time, from the system clock or from one process-wide value that
 * overrides it.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {
namespace {
std::optional<LocalDateTime> g_fixed;
}

LocalDateTime LocalNow() {
    if (g_fixed) return *g_fixed;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // `tm` counts years from 1900 and months from 0, so 126 and 0 mean January 2026.
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                         tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

void SetFixedClock(std::optional<LocalDateTime> fixed) { g_fixed = fixed; }

}  // namespace platform

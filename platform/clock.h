// The local clock, for the build stamp a rebuild writes. Tests and reproducible builds fix it.
#pragma once

#include <optional>

namespace platform {

struct LocalDateTime {
    int year = 0;    // e.g. 2026
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-59
};

// The fixed time when one is set, else the system's local date and time of day.
LocalDateTime LocalNow();
// Fixes the clock (a value) or returns it to the system clock (nullopt).
void SetFixedClock(std::optional<LocalDateTime> fixed);

}  // namespace platform

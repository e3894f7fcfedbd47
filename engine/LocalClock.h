// The local clock: the date and time on the player's wall, as the host reads it.
//
// The engine never reads a clock itself. Its host hands it one: the window passes the
// system's local time, the headless driver none, and then the engine's own clock starts
// at a given date and advances with the engine's real time (the frame deltas it is fed,
// not slowed or stopped by the time scale), so a scripted run reads the same dates every
// time. Local time is counted as "local seconds": seconds from 1970-01-01 00:00:00 of the
// wall clock itself, with no time zone, so the game's date arithmetic (lives refilled
// while away) never meets a zone or a change of summer time.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

using LocalSeconds = std::int64_t;
// What a host passes the engine: reads the local clock now. Called on the main thread.
using LocalClock = std::function<LocalSeconds()>;

struct LocalDateTime {
    int year = 1970;  // 1970 to 9999
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to the month's last day
    int hour = 0;     // 0 to 23
    int minute = 0;
    int second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

// Whether every field is in its range (the day within its month, leap years counted).
bool IsValid(const LocalDateTime& t);
// Valid date and time only.
LocalSeconds ToLocalSeconds(const LocalDateTime& t);
LocalDateTime ToLocalDateTime(LocalSeconds s);

// "YYYY-MM-DDTHH:MM:SS", exactly, with every field in range; nothing otherwise.
std::optional<LocalSeconds> ParseLocalDateTime(std::string_view text);
std::string FormatLocalDateTime(LocalSeconds s);

// Where the engine's own clock starts when the host gives neither a clock nor a start.
// A fixed date, so runs that do not ask for one agree with each other.
inline constexpr LocalDateTime kDefaultClockStartDate{2025, 1, 6, 9, 0, 0};
LocalSeconds DefaultClockStart();

}  // namespace eng

/*
 * Converts between calendar date and time, a signed count of seconds from 1970-01-01 00:00:00, and
 * text. Parsing goes through a pattern, then the range check, then the count; formatting runs the
 * other way, from count to fields to text.
 */
#include "engine/LocalClock.h"

#include <chrono>
#include <cstdio>
#include <regex>

namespace eng {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::chrono::year_month_day DateOf(const LocalDateTime& t) {
    return std::chrono::year{t.year} / std::chrono::month{static_cast<unsigned>(t.month)} /
           std::chrono::day{static_cast<unsigned>(t.day)};
}

}  // namespace

bool IsValid(const LocalDateTime& t) {
    // Ranges come first: chrono's month and day need not hold values above 255, so a large one
    // could otherwise pass as valid.
    if (t.year < 1970 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return false;
    // Catches days the month lacks, such as 30 February, or 29 February outside a leap year.
    if (!DateOf(t).ok()) return false;
    return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

LocalSeconds ToLocalSeconds(const LocalDateTime& t) {
    const auto days = std::chrono::sys_days{DateOf(t)}.time_since_epoch().count();
    // 1970-01-02 00:00:01 gives 1 * 86400 + 1 = 86401.
    return static_cast<LocalSeconds>(days) * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
}

LocalDateTime ToLocalDateTime(LocalSeconds s) {
    // Floor division, so instants before 1970 fall on the day before, not after.
    std::int64_t days = s / kSecondsPerDay;
    std::int64_t rest = s % kSecondsPerDay;
    // For s = -1 the division leaves day 0 and rest -1; this makes them day -1 and 86399, which
    // reads 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        days -= 1;
    }
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    LocalDateTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

std::optional<LocalSeconds> ParseLocalDateTime(std::string_view text) {
    static const std::regex kForm(R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2}))");
    std::match_results<std::string_view::const_iterator> m;
    // The whole text must match, so trailing characters fail, and at most four digits a field keep
    // stoi from overflowing.
    if (!std::regex_match(text.begin(), text.end(), m, kForm)) return std::nullopt;
    auto field = [&](int i) { return std::stoi(m[i].str()); };
    const LocalDateTime t{field(1), field(2), field(3), field(4), field(5), field(6)};
    if (!IsValid(t)) return std::nullopt;
    return ToLocalSeconds(t);
}

std::string FormatLocalDateTime(LocalSeconds s) {
    const LocalDateTime t = ToLocalDateTime(s);
    char buf[32];
    // Years before 1970 are written too, though the parser turns them down.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

LocalSeconds DefaultClockStart() { return ToLocalSeconds(kDefaultClockStartDate); }

}  // namespace eng

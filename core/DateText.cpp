/*
 * Turns a seconds count into fixed-width local date text and back, with eng's local clock doing
 * the calendar work in both directions.
 */
#include "core/DateText.h"

#include <cstdio>

#include "engine/LocalClock.h"

namespace datetext {

namespace {
// The caller must ensure that at + n stays within s; *out is written only when all n characters
// are digits, so "07" gives 7 and "+7" fails.
bool Digits(const std::string& s, std::size_t at, std::size_t n, int* out) {
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = s[at + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}
}  // namespace

std::string Format(std::int64_t t) {
    eng::LocalDateTime d = eng::ToLocalDateTime(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.month, d.day, d.year, d.hour, d.minute, d.second);
    return buf;
}

std::optional<std::int64_t> Parse(const std::string& s) {
    // MM/dd/yyyy HH:mm:ss
    if (s.size() != 19 || s[2] != '/' || s[5] != '/' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
    eng::LocalDateTime d;
    // The length check above keeps these offsets in bounds, and IsValid comes last so it sees
    // every field filled.
    if (!Digits(s, 0, 2, &d.month) || !Digits(s, 3, 2, &d.day) || !Digits(s, 6, 4, &d.year) || !Digits(s, 11, 2, &d.hour) ||
        !Digits(s, 14, 2, &d.minute) || !Digits(s, 17, 2, &d.second) || !eng::IsValid(d))
        return std::nullopt;
    return eng::ToLocalSeconds(d);
}

}  // namespace datetext

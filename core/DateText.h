// The text form of a local date and time kept in the save ("dateQuit"): short date then
// long time, "MM/dd/yyyy HH:mm:ss" (12/24/2026 03:17:57). One writer, one parser, and
// both here, so they always agree. Times are the engine's local seconds (LocalClock.h):
// wall-clock time with no zone.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace datetext {

std::string Format(std::int64_t localSeconds);
// nullopt for anything but a well-formed, existing date and time (no leniency: a text we
// did not write is not trusted to mean a moment).
std::optional<std::int64_t> Parse(const std::string& text);

}  // namespace datetext

/*
 * Stamps each debug message with a level and frame and hands it to a sink, which may echo it
 * before storing it. The sink is looked up on every call, so lines logged before an engine runs
 * stay in the process sink.
 */
#include "engine/Log.h"

#include <cstdio>

#include "engine/Engine.h"

namespace eng {

void LogSink::Write(LogLevel level, std::string text, std::int64_t frame) {
    // The full echo takes precedence, so a warning with both switches on prints once.
    if (echoToStderr) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
    else if (echoWarnings && level != LogLevel::Info) std::fprintf(stderr, "truckload: %s: %s\n", LogLevelName(level), text.c_str());
    lines_.push_back(LogLine{level, std::move(text), frame});
}

std::vector<LogLine> LogSink::TakeNew(std::uint64_t* missed) {
    std::vector<LogLine> out = lines_.Since(taken_, missed);
    taken_ = lines_.next();
    return out;
}

// Matches a line's whole text, not part of it, and only among lines still kept.
bool LogSink::Contains(const std::string& text) const {
    for (const auto& l : lines_)
        if (l.text == text) return true;
    return false;
}

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "info";
}

LogSink& Debug::Sink() {
    static LogSink processSink;
    if (Engine* e = Engine::CurrentOrNull()) return e->log();
    return processSink;
}

// Without a current engine the frame is 0.
static std::int64_t CurrentFrame() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->time().frameCount : 0;
}

void Debug::Log(const std::string& text) { Sink().Write(LogLevel::Info, text, CurrentFrame()); }
void Debug::LogWarning(const std::string& text) { Sink().Write(LogLevel::Warning, text, CurrentFrame()); }
void Debug::LogError(const std::string& text) { Sink().Write(LogLevel::Error, text, CurrentFrame()); }

}  // namespace eng

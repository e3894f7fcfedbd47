// The debug log: info, warning and error lines. Every line goes to the current sink,
// which keeps the most recent ones in order so that tests and the headless driver can
// read them back (a long run keeps the last few thousand, not all); echoing to stderr
// is a switch of the sink, off by default.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/RecentList.h"

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
    std::int64_t frame;  // frame count when the line was written
};

class LogSink {
public:
    void Write(LogLevel level, std::string text, std::int64_t frame);
    // The most recent lines, oldest first.
    const RecentList<LogLine>& Lines() const { return lines_; }
    // Lines written since the previous call (the headless driver's dump uses this);
    // *missed (if given) counts those dropped before they were taken.
    std::vector<LogLine> TakeNew(std::uint64_t* missed = nullptr);
    bool Contains(const std::string& text) const;
    void Clear() { lines_.clear(); taken_ = 0; }
    bool echoToStderr = false;
    // Warnings and errors only, as "truckload: warning: ..." lines.
    bool echoWarnings = false;

private:
    RecentList<LogLine> lines_;
    std::uint64_t taken_ = 0;
};

// Static facade the game calls; writes to the current engine's sink, or to a process
// sink when no engine runs (tools, early start-up).
struct Debug {
    static void Log(const std::string& text);
    static void LogWarning(const std::string& text);
    static void LogError(const std::string& text);
    static LogSink& Sink();
};

const char* LogLevelName(LogLevel level);

}  // namespace eng

// Headless scripts: one command a line, `#` starts a comment. The whole script is read
// and checked before the first frame runs, so a typo on line 40 stops a run before it
// has changed the saved game.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace driver {

enum class CommandKind { Wait, Tap, Press, Key, Settle, Dump, Load };

struct Command {
    CommandKind kind = CommandKind::Dump;
    int line = 0;         // 1-based line in the script
    double seconds = 0;   // wait: how long; settle: the most it may take
    std::string name;     // tap, press: the object's name
    int key = 0;          // key: the key code
    int scene = 0;        // load: the build index
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct Script {
    std::vector<Command> commands;
    std::vector<ScriptError> errors;
    bool HasDump() const;
    // Every error, one a line: "<file>:<line>: <message>".
    std::string Describe(const std::string& file) const;
};

constexpr double kDefaultSettleSeconds = 30.0;

Script ParseScript(const std::string& text);
const char* CommandName(CommandKind kind);

}  // namespace driver

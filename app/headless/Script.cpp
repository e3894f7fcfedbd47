/*
 * Reads a whole script into commands and errors without running anything. ParseScript goes line by
 * line: it cuts comments, splits the rest into words, checks the number of arguments, then
 * converts them with Seconds or KeyCode. A line ends up as one command or one error, and reading
 * goes on after an error so that a single pass reports them all. The command list can therefore be
 * partly filled when there are errors, and a caller must look at `errors` before playing it.
 */
#include "app/headless/Script.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "engine/Engine.h"
#include "scenes/GameView.h"

namespace driver {

namespace {

// Splits at any run of whitespace and has no quoting, so an object name with a space in it cannot
// be written in a script.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A number of seconds: plain decimal digits with at most one point, as a person writes
// them. Anything the number reader would also take (0x10, 1e9, inf, a sign) is refused:
// "wait 0x10" reads as 16 s, not as the typo it is.
std::optional<double> Seconds(const std::string& s) {
    // The tests in order: a length cap, no character but digits and points, at least one digit (so
    // "" and "." fail), and no second point. "5." and ".5" both pass.
    if (s.size() > 32 || s.find_first_not_of("0123456789.") != std::string::npos ||
        s.find_first_of("0123456789") == std::string::npos || s.find('.') != s.rfind('.'))
        return std::nullopt;
    // `used` is how much of the text stod consumed; a number read only in part is refused rather
    // than taken short.
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(s, &used);
    } catch (...) {
        return std::nullopt;
    }
    if (used != s.size() || !std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

// A single printable character gives its lower-case code, so `key A` and `key a` both yield 97.
// Longer names match in any letter case. The space bar needs a name because Words never returns a
// blank. The casts to unsigned char matter: the cctype functions are undefined for negative char
// values.
std::optional<int> KeyCode(const std::string& s) {
    if (s.size() == 1 && std::isprint(static_cast<unsigned char>(s[0]))) return std::tolower(static_cast<unsigned char>(s[0]));
    std::string l;
    for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l == "escape" || l == "esc" || l == "back") return eng::KeyEscape;
    if (l == "backspace") return eng::KeyBackspace;
    if (l == "return" || l == "enter") return eng::KeyReturn;
    if (l == "space") return ' ';
    return std::nullopt;
}

// Longest a wait or settle may ask for: a day of game time is surely a typo.
constexpr double kMaxSeconds = 86400.0;

}  // namespace

const char* CommandName(CommandKind kind) {
    switch (kind) {
        case CommandKind::Wait: return "wait";
        case CommandKind::Tap: return "tap";
        case CommandKind::Press: return "press";
        case CommandKind::Key: return "key";
        case CommandKind::Settle: return "settle";
        case CommandKind::Dump: return "dump";
        case CommandKind::Load: return "load";
    }
    return "?";
}

// Looks at accepted commands alone; a refused line such as `dump now` does not count.
bool Script::HasDump() const {
    for (const auto& c : commands)
        if (c.kind == CommandKind::Dump) return true;
    return false;
}

// Newlines go between errors, not after the last, and a script without errors gives an empty
// string.
std::string Script::Describe(const std::string& file) const {
    std::ostringstream out;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (i) out << "\n";
        out << file << ":" << errors[i].line << ": " << errors[i].message;
    }
    return out.str();
}

Script ParseScript(const std::string& text) {
    Script script;
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is not a command.
    static const std::string kBom = "\xEF\xBB\xBF";
    // compare looks at no more characters than the text has, so a script shorter than the mark is
    // handled too.
    std::istringstream in(text.compare(0, kBom.size(), kBom) == 0 ? text.substr(kBom.size()) : text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // The cut is made wherever the sign stands, even inside a word: `tap A#1` taps A, and `key
        // #` is left with no argument.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        auto w = Words(raw);
        if (w.empty()) continue;
        auto err = [&](const std::string& m) { script.errors.push_back({lineNo, m}); };
        Command c;
        c.line = lineNo;
        const std::string& op = w[0];
        std::size_t args = w.size() - 1;
        // Records the error itself and returns false, so the caller just moves to the next line.
        // It must run before `w[1]` is read, since that word may not exist. A bare `wait` gives
        // "wait takes 1 argument (usage: wait SECONDS), got 0".
        auto arity = [&](std::size_t lo, std::size_t hi, const char* usage) {
            if (args < lo || args > hi) {
                err(op + " takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " or " + std::to_string(hi)) +
                    (lo == 1 && hi == 1 ? " argument" : " arguments") + " (usage: " + usage + "), got " + std::to_string(args));
                return false;
            }
            return true;
        };
        if (op == "wait") {
            if (!arity(1, 1, "wait SECONDS")) continue;
            auto s = Seconds(w[1]);
            if (!s || *s > kMaxSeconds) {
                err("wait: '" + w[1] + "' is not a number of seconds from 0 to 86400");
                continue;
            }
            c.kind = CommandKind::Wait;
            c.seconds = *s;
        } else if (op == "tap" || op == "press") {
            if (!arity(1, 1, op == "tap" ? "tap NAME" : "press NAME")) continue;
            c.kind = op == "tap" ? CommandKind::Tap : CommandKind::Press;
            // The name is taken as it is; whether such an object exists cannot be known until the
            // command runs.
            c.name = w[1];
        } else if (op == "key") {
            if (!arity(1, 1, "key K")) continue;
            auto k = KeyCode(w[1]);
            if (!k) {
                err("key: '" + w[1] + "' is not a key (a single character, or escape, backspace, return, space)");
                continue;
            }
            c.kind = CommandKind::Key;
            c.key = *k;
        } else if (op == "settle") {
            if (!arity(0, 1, "settle [MAX]")) continue;
            c.kind = CommandKind::Settle;
            c.seconds = kDefaultSettleSeconds;
            if (args == 1) {
                auto s = Seconds(w[1]);
                // Zero is refused here, though `wait 0` is accepted.
                if (!s || *s <= 0 || *s > kMaxSeconds) {
                    err("settle: '" + w[1] + "' is not a number of seconds above 0 and at most 86400");
                    continue;
                }
                c.seconds = *s;
            }
        } else if (op == "dump") {
            if (!arity(0, 0, "dump")) continue;
            c.kind = CommandKind::Dump;
        } else if (op == "load") {
            if (!arity(1, 1, "load SCENE")) continue;
            // Reusing Seconds rules out signs and exponents; the floor test then rules out
            // fractions. `load 2.0` passes as 2, `load 2.5` does not, and the last index itself is
            // allowed.
            auto s = Seconds(w[1]);
            if (!s || *s != std::floor(*s) || *s > scenes::kLastSceneIndex) {
                err("load: '" + w[1] + "' is not a scene build index (0 to " + std::to_string(scenes::kLastSceneIndex) + ")");
                continue;
            }
            c.kind = CommandKind::Load;
            c.scene = static_cast<int>(*s);
        } else {
            err("unknown command '" + op + "' (commands: wait, tap, press, key, settle, dump, load)");
            continue;
        }
        // Each refused line has already left through `continue`, so what arrives here is complete
        // and in script order.
        script.commands.push_back(c);
    }
    return script;
}

}  // namespace driver

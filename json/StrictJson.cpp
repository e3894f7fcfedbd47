#include "json/StrictJson.h"

#include <set>
#include <vector>

namespace strictjson {

using nlohmann::json;

namespace {

std::string LineColumn(const std::string& text, std::size_t byte) {
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Builds the document itself instead of nlohmann's builder, so that it sees every key
// of every object and can tell where it stands when something is wrong.
class Builder {
public:
    explicit Builder(const std::string& text) : text_(text) {}

    json root;
    std::vector<Problem> problems;
    bool failed = false;  // text that is not JSON: parsing stopped

    bool null() { return Put(json(nullptr)); }
    bool boolean(bool v) { return Put(json(v)); }
    bool number_integer(json::number_integer_t v) { return Put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(json(v)); }
    bool string(json::string_t& v) { return Put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& k) {
        Frame& f = stack_.back();
        if (!f.keys.insert(k).second) {
            problems.push_back({MemberPath(f.path, k), "is given more than once (each field may appear only once)"});
        }
        f.key = std::move(k);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        std::string what = ex.what();
        // nlohmann's text carries its own prefix; keep only the reason.
        if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
        if (auto pos = what.find("parse error"); pos == 0) {
            if (auto colon = what.find(": ", pos); colon != std::string::npos) what = what.substr(colon + 2);
        }
        Fail(position, what);
        return false;
    }

private:
    struct Frame {
        json* value;
        std::string path;
        std::set<std::string> keys;
        std::string key;     // the member being read, in an object
        std::size_t index = 0;  // the element being read, in an array
    };

    const std::string& text_;
    std::vector<Frame> stack_;

    void Fail(std::size_t position, const std::string& why) {
        failed = true;
        problems.clear();
        problems.push_back({"", "not valid JSON at " + LineColumn(text_, position > 0 ? position - 1 : 0) + ": " + why});
    }

    std::string ChildPath() const {
        if (stack_.empty()) return "";
        const Frame& f = stack_.back();
        if (f.value->is_object()) return MemberPath(f.path, f.key);
        return f.path + "[" + std::to_string(f.index) + "]";
    }

    // Places a value where the parser stands and returns where it went.
    json* Place(json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Frame& f = stack_.back();
        if (f.value->is_object()) {
            json& slot = (*f.value)[f.key];
            slot = std::move(v);  // a repeated key is already reported; the last one stands
            return &slot;
        }
        f.value->push_back(std::move(v));
        ++f.index;
        return &f.value->back();
    }

    bool Put(json&& v) {
        Place(std::move(v));
        return true;
    }

    bool Open(json&& empty) {
        if (stack_.size() >= static_cast<std::size_t>(kMaxDepth)) {
            failed = true;
            problems.clear();
            problems.push_back({"", "objects and arrays nest deeper than " + std::to_string(kMaxDepth) + " levels"});
            return false;
        }
        std::string path = ChildPath();
        json* at = Place(std::move(empty));
        stack_.push_back(Frame{at, std::move(path), {}, {}, 0});
        return true;
    }

    bool Close() {
        stack_.pop_back();
        return true;
    }
};

}  // namespace

std::string MemberPath(const std::string& path, const std::string& key) {
    std::string k = key.empty() ? "\"\"" : key;
    return path.empty() ? k : path + "." + k;
}

Parsed Parse(const std::string& text) {
    Parsed out;
    Builder b(text);
    bool ok = false;
    try {
        ok = json::sax_parse(text, &b);
    } catch (const std::exception& e) {
        // The parser reports its errors through the builder; anything else (out of memory
        // on a huge file) is still a refusal, not a crash.
        b.failed = true;
        b.problems = {{"", std::string("cannot be read: ") + e.what()}};
    }
    if (!ok && b.problems.empty()) b.problems.push_back({"", "not valid JSON"});
    out.problems = std::move(b.problems);
    if (ok && out.problems.empty()) out.doc = std::move(b.root);
    return out;
}

}  // namespace strictjson

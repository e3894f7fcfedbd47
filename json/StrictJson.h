// Reading JSON that comes from outside the program (level files, the config): a document
// is taken whole or refused with one clear reason, never with an exception. Besides
// nlohmann's own checks it refuses what its parser lets through silently: a key given
// twice in one object (the parser would keep the last one, and a later check would
// blame some other field), and nesting deeper than any file of ours needs.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace strictjson {

struct Problem {
    std::string path;     // JSON path of the field ("" for the document as a whole)
    std::string message;  // what is wrong; for text that is not JSON, with line and column
};

struct Parsed {
    std::optional<nlohmann::json> doc;  // set only when there is no problem
    std::vector<Problem> problems;
};

// How deep objects and arrays may nest; our files need four levels.
constexpr int kMaxDepth = 64;

// Parses `text` (a leading UTF-8 byte-order mark is skipped). Never throws.
Parsed Parse(const std::string& text);

// The path of member `key` under `path`: "a.b", or `a.""` for an empty name, so that
// a message can always say which field it means.
std::string MemberPath(const std::string& path, const std::string& key);

}  // namespace strictjson

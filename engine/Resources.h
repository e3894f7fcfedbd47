// Resources by path: "AllLevelPrefeb/Level_01" names content/levels/Level_01.json.
// Loading reads the file; parsing it is the caller's business.
#pragma once
#include <string>

#include "engine/Result.h"

namespace eng {

struct TextAsset {
    std::string text;
    std::string file;  // where it came from, for error messages
};

struct Resources {
    // The file a resource path maps to (whether or not it exists).
    static std::string PathFor(const std::string& resourcePath);
    // The file's text, or why it could not be read (naming the file).
    static Result<TextAsset> LoadText(const std::string& resourcePath);
    // Whether the resource's file is there as a regular file (it may still be unreadable).
    static bool Exists(const std::string& resourcePath);
    // Makes `resourcePath` read `file` instead (a level played from outside content/), until
    // the next engine starts; an empty `file` removes the redirect.
    static void Redirect(const std::string& resourcePath, const std::string& file);
};

}  // namespace eng

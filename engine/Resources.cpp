/*
 * Maps resource paths to files and reads them. Exists and LoadText both go through PathFor, so a
 * redirect must be set before either call to affect it.
 */
#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/Engine.h"
#include "engine/EngineLocal.h"
#include "engine/TextFile.h"

namespace eng {

namespace {
// Each game redirects its own resources (the driver's --level-file).
EngineLocal<std::map<std::string, std::string>> g_redirects;
std::map<std::string, std::string>& Redirects() { return g_redirects.value(); }
}  // namespace

void Resources::Redirect(const std::string& resourcePath, const std::string& file) {
    if (file.empty()) Redirects().erase(resourcePath);
    else Redirects()[resourcePath] = file;
}

std::string Resources::PathFor(const std::string& resourcePath) {
    // A redirect wins and is returned as given, without the content folder or ".json".
    if (auto it = Redirects().find(resourcePath); it != Redirects().end()) return it->second;
    static const std::string kLevels = "AllLevelPrefeb/";
    std::string rel = resourcePath;
    // Searching back from position 0 matches only a prefix: "AllLevelPrefeb/Level_01" becomes
    // "levels/Level_01".
    if (rel.rfind(kLevels, 0) == 0) rel = "levels/" + rel.substr(kLevels.size());
    return Engine::Current().contentDir() + "/" + rel + ".json";
}

bool Resources::Exists(const std::string& resourcePath) {
    std::error_code ec;
    // With an error_code, a failed lookup gives false instead of throwing.
    return std::filesystem::is_regular_file(PathFor(resourcePath), ec);
}

Result<TextAsset> Resources::LoadText(const std::string& resourcePath) {
    std::string file = PathFor(resourcePath);
    Result<std::string> text = ReadTextFile(file);
    if (!text) return Fail("cannot open " + file + ": it " + text.error());
    // Moves the text out uncopied; value() requires the check above.
    return TextAsset{std::move(text).value(), file};
}

}  // namespace eng

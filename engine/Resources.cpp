#include "engine/Resources.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/Engine.h"
#include "engine/EngineLocal.h"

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
    if (auto it = Redirects().find(resourcePath); it != Redirects().end()) return it->second;
    static const std::string kLevels = "AllLevelPrefeb/";
    std::string rel = resourcePath;
    if (rel.rfind(kLevels, 0) == 0) rel = "levels/" + rel.substr(kLevels.size());
    return Engine::Current().contentDir() + "/" + rel + ".json";
}

std::optional<TextAsset> Resources::LoadText(const std::string& resourcePath, std::string* error) {
    std::string file = PathFor(resourcePath);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file;
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return TextAsset{ss.str(), file};
}

}  // namespace eng

// The layers of the house plan, checked file by file.
//
// The build already refuses most wrong includes (a layer's include path holds only its
// own folders and those of the layers it links), but a quoted include also finds files
// beside the including one, and "../gameplay/Unit.h" walks straight past the include
// path. So every header and source of a layer is read here: whatever it includes from
// the tree must belong to its own layer or to one it links, and every source file of a
// layer's folders must be in that layer's source list, so none is silently left unbuilt.
// The graph comes from the build (LayerTable.h is written by cmake/Layers.cmake).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "LayerTable.h"

namespace layering_test {

namespace fs = std::filesystem;

namespace {

// Headers of outside libraries that only some folders may include: SDL is the front
// end's, the physics and the database sit behind the engine's own interfaces, and the
// command line is the driver's and the level tool's.
struct OutsideRule {
    std::string prefix;
    std::vector<std::string> folders;
};
const std::vector<OutsideRule> kOutsideRules = {
    {"SDL", {"app/sdl", "app/main.cpp"}},
    {"box2d/", {"engine"}},
    {"sqlite3", {"engine"}},
    {"CLI/", {"app/headless", "tools/cli"}},
};

bool Under(const std::string& path, const std::string& dir) {
    return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/');
}

class LayerChecker {
public:
    LayerChecker(fs::path root, std::vector<LayerEntry> layers, std::vector<std::string> skipped)
        : root_(std::move(root)), layers_(std::move(layers)), skipped_(std::move(skipped)) {}

    // The circles of includes between folders of the layers (a folder is a layer's own
    // folder, e.g. "gameplay"): each strongly tied group of two or more folders, sorted.
    // A circle inside one folder is that folder's own business; one between folders
    // means neither can be read, built or tested without the other.
    std::vector<std::vector<std::string>> FolderCircles() const {
        std::map<std::string, std::set<std::string>> edges;
        for (const auto& file : LayerFiles()) {
            const std::string from = FolderOf(file);
            for (const auto& name : QuotedIncludes(file)) {
                const auto target = Resolve(file, name);
                if (!target || Skipped(*target) || !OwnerOf(*target)) continue;
                const std::string to = FolderOf(*target);
                if (to != from) edges[from].insert(to);
            }
        }
        // Which folders reach which (the graph is a few dozen folders: a closure is cheap).
        std::map<std::string, std::set<std::string>> reach = edges;
        for (bool grew = true; grew;) {
            grew = false;
            for (auto& [from, tos] : reach) {
                std::set<std::string> more;
                for (const auto& to : tos)
                    for (const auto& next : reach[to]) more.insert(next);
                for (const auto& m : more) grew |= tos.insert(m).second;
            }
        }
        std::vector<std::vector<std::string>> circles;
        std::set<std::string> placed;
        for (const auto& [from, tos] : reach) {
            if (placed.count(from) || !tos.count(from)) continue;
            std::vector<std::string> group{from};
            for (const auto& to : tos)
                if (to != from && reach[to].count(from)) group.push_back(to);
            std::sort(group.begin(), group.end());
            placed.insert(group.begin(), group.end());
            if (group.size() > 1) circles.push_back(group);
        }
        std::sort(circles.begin(), circles.end());
        return circles;
    }

    // Every breach of the layering in the tree, one line each, naming the file.
    std::vector<std::string> Violations() const {
        std::vector<std::string> out;
        for (const auto& file : LayerFiles()) {
            const LayerEntry& owner = *OwnerOf(file);
            CheckIncludes(file, owner, out);
            if (fs::path(file).extension() == ".cpp" &&
                std::find(owner.sources.begin(), owner.sources.end(), file) == owner.sources.end()) {
                out.push_back(file + ": not in the source list of " + owner.target + " (its folder's CMakeLists.txt)");
            }
        }
        return out;
    }

private:
    // The layer a tree path belongs to: the one with the deepest folder holding it.
    bool Skipped(const std::string& path) const {
        return std::any_of(skipped_.begin(), skipped_.end(), [&](const std::string& dir) { return Under(path, dir); });
    }

    const LayerEntry* OwnerOf(const std::string& path) const {
        if (Skipped(path)) return nullptr;
        const LayerEntry* best = nullptr;
        std::size_t bestLength = 0;
        for (const auto& layer : layers_) {
            for (const auto& dir : layer.dirs) {
                if (Under(path, dir) && dir.size() >= bestLength) {
                    best = &layer;
                    bestLength = dir.size();
                }
            }
        }
        return best;
    }

    std::vector<std::string> LayerFiles() const {
        std::vector<std::string> files;
        for (const auto& layer : layers_) {
            for (const auto& dir : layer.dirs) {
                if (!fs::is_directory(root_ / dir)) continue;
                for (const auto& entry : fs::recursive_directory_iterator(root_ / dir)) {
                    const auto ext = entry.path().extension();
                    if (!entry.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp")) continue;
                    const std::string rel = fs::relative(entry.path(), root_).generic_string();
                    if (OwnerOf(rel) == &layer) files.push_back(rel);
                }
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Where a quoted include lands in the tree: beside the includer first, as the compiler
    // looks, then from the tree's root. Empty when it leaves the tree.
    std::optional<std::string> Resolve(const std::string& file, const std::string& name) const {
        const fs::path beside = (fs::path(file).parent_path() / name).lexically_normal();
        if (fs::exists(root_ / beside)) return Inside(beside);
        return Inside(fs::path(name).lexically_normal());
    }

    static std::optional<std::string> Inside(const fs::path& rel) {
        const std::string text = rel.generic_string();
        if (text.empty() || text.rfind("..", 0) == 0 || rel.is_absolute()) return std::nullopt;
        return text;
    }

    // The layer folder a tree path is in: the deepest folder of the layer that owns it.
    std::string FolderOf(const std::string& path) const {
        std::string best;
        for (const auto& layer : layers_)
            for (const auto& dir : layer.dirs)
                if (Under(path, dir) && dir.size() > best.size()) best = dir;
        return best;
    }

    std::vector<std::string> QuotedIncludes(const std::string& file) const {
        static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
        std::vector<std::string> names;
        std::ifstream in(root_ / file);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, include) && fs::exists(root_ / std::string(m[1]))) names.push_back(m[1]);
            else if (std::regex_search(line, m, include)) {
                const fs::path beside = fs::path(file).parent_path() / std::string(m[1]);
                if (fs::exists(root_ / beside)) names.push_back(m[1]);
            }
        }
        return names;
    }

    bool MayUse(const LayerEntry& from, const LayerEntry& to) const {
        return &from == &to || std::find(from.uses.begin(), from.uses.end(), to.target) != from.uses.end();
    }

    void CheckIncludes(const std::string& file, const LayerEntry& owner, std::vector<std::string>& out) const {
        static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
        std::ifstream in(root_ / file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string name = m[2];
            const std::string where = file + ":" + std::to_string(number) + ": ";
            for (const auto& rule : kOutsideRules) {
                if (name.rfind(rule.prefix, 0) != 0) continue;
                const bool allowed = std::any_of(rule.folders.begin(), rule.folders.end(),
                                                 [&](const std::string& f) { return Under(file, f); });
                if (!allowed) out.push_back(where + "includes <" + name + ">, which only " + rule.folders.front() + " may");
            }
            if (m[1] == "<" && !fs::exists(root_ / name)) continue;  // an outside library's header
            const auto target = Resolve(file, name);
            if (!target) {
                out.push_back(where + "includes \"" + name + "\", which leaves the source tree");
                continue;
            }
            if (Skipped(*target)) continue;  // a part this build leaves out, behind its own #if
            const LayerEntry* to = OwnerOf(*target);
            if (!to) {
                out.push_back(where + "includes \"" + name + "\" (" + *target + "), which belongs to no layer it may use");
            } else if (!MayUse(owner, *to)) {
                out.push_back(where + "includes \"" + name + "\" of " + to->target + ", a layer " + owner.target +
                              " does not link (higher up, or beside it)");
            }
        }
    }

    fs::path root_;
    std::vector<LayerEntry> layers_;
    std::vector<std::string> skipped_;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += "  " + l + "\n";
    return text;
}

TEST(Layering, TheTreeFollowsTheLayersOfTheBuild) {
    const LayerChecker checker(TRUCKLOAD_SOURCE_DIR, kLayerTable, kSkippedDirs);
    const auto violations = checker.Violations();
    EXPECT_TRUE(violations.empty()) << "layering broken:\n" << Joined(violations);
}

std::string Listed(const std::vector<std::vector<std::string>>& circles) {
    std::string text;
    for (const auto& c : circles) {
        text += "  ";
        for (const auto& f : c) text += f + (&f == &c.back() ? "\n" : " <-> ");
    }
    return text.empty() ? "  (none)\n" : text;
}

// Each game folder is a layer of its own, so a circle between two is also an include of
// a higher layer; this names the folders tied, which the file-by-file list does not.
TEST(Layering, NoCircleOfIncludesBetweenFolders) {
    const LayerChecker checker(TRUCKLOAD_SOURCE_DIR, kLayerTable, kSkippedDirs);
    const auto circles = checker.FolderCircles();
    EXPECT_TRUE(circles.empty()) << "circles of includes between folders:\n" << Listed(circles);
}

TEST(Layering, EveryTestAndBenchmarkFileIsBuilt) {
    // A test file left out of tests/CMakeLists.txt would pass by never running.
    std::vector<std::string> missing;
    for (const char* dir : {"tests", "bench"}) {
        if (std::find(kSkippedDirs.begin(), kSkippedDirs.end(), dir) != kSkippedDirs.end()) continue;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TRUCKLOAD_SOURCE_DIR) / dir)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
            const std::string rel = fs::relative(entry.path(), TRUCKLOAD_SOURCE_DIR).generic_string();
            if (std::find(kSideSources.begin(), kSideSources.end(), rel) == kSideSources.end()) {
                missing.push_back(rel + ": in no program; list it in " + dir + "/CMakeLists.txt");
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << Joined(missing);
}

TEST(Layering, TheBuildDeclaresTheLayersOfTheHousePlanInOrder) {
    // Below the game folders only the engine and the platform stand-ins; above them the
    // scenes, then the front end. A reordering of the graph in CMakeLists.txt shows here.
    std::map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < kLayerTable.size(); ++i) {
        for (const auto& dir : kLayerTable[i].dirs) rank[dir] = i;
    }
    for (const char* dir : {"engine", "sdk", "core", "pathfinding", "json", "level", "gameplay", "flow", "ui",
                            "startup", "ads", "analytics", "scenes", "app/headless", "app"}) {
        ASSERT_TRUE(rank.count(dir)) << dir << " is in no layer";
    }
    EXPECT_LT(rank["engine"], rank["sdk"]);
    EXPECT_LT(rank["sdk"], rank["core"]);
    for (const char* game : {"core", "pathfinding", "gameplay", "flow", "ui", "startup", "ads", "analytics"}) {
        EXPECT_LT(rank[game], rank["scenes"]) << game;
    }
    EXPECT_LT(rank["scenes"], rank["app/headless"]);
    EXPECT_LT(rank["app/headless"], rank["app"]);
    EXPECT_LT(rank["json"], rank["level"]);
    // The game folders in their order, each its own layer.
    EXPECT_LT(rank["ads"], rank["analytics"]);
    EXPECT_LT(rank["analytics"], rank["ui"]);
    EXPECT_LT(rank["ui"], rank["startup"]);
    EXPECT_LT(rank["startup"], rank["gameplay"]);
    EXPECT_LT(rank["gameplay"], rank["flow"]);
    // One folder a layer: no two game folders share a library, so none can lean on
    // another above it without the build refusing the include.
    for (const LayerEntry& layer : kLayerTable) EXPECT_EQ(layer.dirs.size(), 1u) << layer.target << " holds more than one folder";
    for (const char* game : {"gameplay", "flow", "ui", "startup", "ads", "analytics"}) {
        EXPECT_LT(rank["level"], rank[game]) << game;
    }
}

TEST(Layering, TheLevelLibraryLinksNothingOfTheEngine) {
    // The level file, the rules and the model are what the level tool and the rules tests
    // hold without a scene: they may stand on the strict JSON reader and nothing else.
    for (const LayerEntry& layer : kLayerTable) {
        if (layer.target != "tl_level" && layer.target != "tl_json") continue;
        for (const auto& used : layer.uses) EXPECT_EQ(used, "tl_json") << layer.target << " links " << used;
    }
    const auto level = std::find_if(kLayerTable.begin(), kLayerTable.end(),
                                    [](const LayerEntry& l) { return l.target == "tl_level"; });
    ASSERT_NE(level, kLayerTable.end()) << "no tl_level layer";
    EXPECT_FALSE(level->sources.empty());
}

// The checker itself, on small trees with one fault each.
class LayerCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("layering_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        Write("engine/Engine.h", "#pragma once\n#include <vector>\n");
        Write("engine/Engine.cpp", "#include \"engine/Engine.h\"\n#include \"Engine.h\"\n");
        Write("gameplay/Unit.h", "#pragma once\n#include \"engine/Engine.h\"\n");
        Write("gameplay/Unit.cpp", "#include \"gameplay/Unit.h\"\n#include \"../engine/Engine.h\"\n");
        Write("tests/Fixture.h", "#pragma once\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel) << text;
    }

    std::vector<std::string> Check() const {
        const std::vector<LayerEntry> layers = {
            {"tl_engine", {"engine"}, {}, {"engine/Engine.cpp"}},
            {"tl_game", {"gameplay"}, {"tl_engine"}, {"gameplay/Unit.cpp"}},
        };
        return LayerChecker(root_, layers, {}).Violations();
    }

    fs::path root_;
};

TEST_F(LayerCheckerTest, ASoundTreePasses) { EXPECT_TRUE(Check().empty()) << Joined(Check()); }

TEST_F(LayerCheckerTest, EachBreachIsNamedWithItsFileAndLine) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* expected;  // part of the one violation reported
    };
    const Case cases[] = {
        {"a header including a higher layer", "engine/Physics.h", "#pragma once\n\n#include \"gameplay/Unit.h\"\n",
         "engine/Physics.h:3: includes \"gameplay/Unit.h\" of tl_game"},
        {"a header climbing up with ../", "engine/Physics.h", "#include \"../gameplay/Unit.h\"\n",
         "engine/Physics.h:1: includes \"../gameplay/Unit.h\" of tl_game"},
        {"an angle include of a higher layer", "engine/Audio.h", "#include <gameplay/Unit.h>\n",
         "engine/Audio.h:1: includes \"gameplay/Unit.h\" of tl_game"},
        {"a layer including test code", "gameplay/Queue.h", "#include \"tests/Fixture.h\"\n",
         "gameplay/Queue.h:1: includes \"tests/Fixture.h\" (tests/Fixture.h), which belongs to no layer"},
        {"an include out of the tree", "gameplay/Queue.h", "#include \"../../elsewhere/x.h\"\n",
         "which leaves the source tree"},
        {"game code including SDL", "gameplay/Queue.h", "#include <SDL.h>\n", "includes <SDL.h>, which only app/sdl may"},
        {"game code reaching past the engine's physics", "gameplay/Queue.h", "#include <box2d/box2d.h>\n",
         "includes <box2d/box2d.h>, which only engine may"},
        {"a source left out of its list", "gameplay/Truck.cpp", "#include \"gameplay/Unit.h\"\n",
         "gameplay/Truck.cpp: not in the source list of tl_game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file, c.text);
        const auto found = Check();
        ASSERT_EQ(found.size(), 1u) << Joined(found);
        EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
        fs::remove(root_ / c.file);
    }
}

TEST_F(LayerCheckerTest, ACircleOfIncludesBetweenFoldersIsFound) {
    const std::vector<LayerEntry> layers = {
        {"tl_engine", {"engine"}, {}, {"engine/Engine.cpp"}},
        {"tl_game", {"gameplay", "flow", "ui"}, {"tl_engine"}, {"gameplay/Unit.cpp"}},
    };
    auto circles = [&] { return LayerChecker(root_, layers, {}).FolderCircles(); };
    Write("flow/Load.h", "#pragma once\n#include \"gameplay/Unit.h\"\n");
    Write("ui/Panel.h", "#pragma once\n#include \"flow/Load.h\"\n");
    EXPECT_TRUE(circles().empty()) << "includes pointing one way only are no circle";
    // Around three folders, the last step through a file beside the includer.
    Write("gameplay/Queue.h", "#pragma once\n#include \"Unit.h\"\n#include \"../ui/Panel.h\"\n");
    const std::vector<std::vector<std::string>> expected = {{"flow", "gameplay", "ui"}};
    EXPECT_EQ(circles(), expected) << Listed(circles());
    // A circle within one folder is not one between folders.
    fs::remove(root_ / "gameplay/Queue.h");
    Write("gameplay/Queue.h", "#pragma once\n#include \"gameplay/Unit.h\"\n");
    Write("gameplay/Unit.h", "#pragma once\n#include \"gameplay/Queue.h\"\n");
    EXPECT_TRUE(circles().empty()) << Listed(circles());
}

TEST_F(LayerCheckerTest, CommentedIncludesAndLowerLayersAreFine) {
    Write("engine/Log.h", "#pragma once\n// #include \"gameplay/Unit.h\" would be wrong here\n");
    Write("gameplay/Queue.h", "#pragma once\n#include \"Unit.h\"\n#include \"engine/Engine.h\"\n#include <glm/glm.hpp>\n");
    EXPECT_TRUE(Check().empty()) << Joined(Check());
}

}  // namespace

}  // namespace layering_test

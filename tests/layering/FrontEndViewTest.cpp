// The front end (app/) sees the game through one narrow view: it includes the engine,
// its own files and scenes/GameView.h, nothing of the game's own folders. Decisions of
// the game's flow stay in the scenes; the window only feeds input and draws. Two plain
// facts of the level library are shared with it, as they decide nothing: the colours
// it paints by and the range of level numbers a command line may ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace front_end_view_test {

namespace {

namespace fs = std::filesystem;

bool Allowed(const std::string& include) {
    return include.rfind("app/", 0) == 0 || include.rfind("engine/", 0) == 0 || include == "scenes/GameView.h" ||
           include == "level/CarColor.h" || include == "level/LevelIndex.h";
}

TEST(FrontEndView, AppIncludesOnlyTheViewAndTheEngine) {
    const fs::path root(TRUCKLOAD_SOURCE_DIR);
    const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> breaches;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "app")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        std::ifstream in(entry.path());
        int lineNo = 0;
        for (std::string line; std::getline(in, line);) {
            ++lineNo;
            std::smatch m;
            if (std::regex_search(line, m, include) && !Allowed(m[1]))
                breaches.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(lineNo) + ": " +
                                   m[1].str());
        }
    }
    EXPECT_GT(files, 10);
    std::string all;
    for (const auto& b : breaches) all += "\n  " + b;
    EXPECT_TRUE(breaches.empty()) << "the front end reaches past the view:" << all;
}

}  // namespace

}  // namespace front_end_view_test

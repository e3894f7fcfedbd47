// The level loader: first-start keys, the label, the level built 0.05 s after the
// scene starts, the start event and sound, and a level that cannot be built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "analytics/FirebaseManager.h"
#include "core/PrefKeys.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Ui.h"
#include "flow/LoadLevel.h"
#include "flow/PlayableLevel.h"
#include "gameplay/CurrentLevelManager.h"
#include "scenes/LevelScene.h"
#include "sdk/Analytics.h"

namespace load_level_test {

namespace {

namespace fs = std::filesystem;
// Three of these frames make exactly 0.05 s, the delay before the level is built, so the timing
// checks below sit right on a frame boundary.
constexpr double kDt = 1.0 / 60.0;

// A temporary content directory whose levels folder holds just the templates a test puts there.
// Declare it before the LevelSceneRun that uses it: locals are destroyed in reverse order, so the
// engine is gone before the directory is removed.
class ScratchContent {
public:
    ScratchContent() {
        std::string tmpl = (fs::temp_directory_path() / "truckload-levels-XXXXXX").string();
        // mkdtemp replaces the six X's in place with a unique suffix and creates the directory, so
        // tmpl has to be a writable string and holds the real path only after this call.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        fs::create_directories(root_ / "levels");
    }
    ~ScratchContent() {
        // With an error_code, remove_all reports a failure instead of throwing it. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // The stream is a temporary, so the text is flushed and the file closed when the statement
    // ends, before an engine can read it.
    void Write(const std::string& file, const std::string& text) { std::ofstream(root_ / "levels" / file) << text; }
    // copy_file throws when the source is missing or the target already exists, so a wrong name
    // stops the test here instead of leaving it to run without the template.
    void CopyShipped(const std::string& file) {
        fs::copy_file(fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / "levels" / file, root_ / "levels" / file);
    }
    std::string dir() const { return root_.string(); }

private:
    fs::path root_;
};

std::string Key(std::string_view k) { return std::string(k); }

// An engine with the level scene loaded but no frame run yet. Tests can look at what scene
// creation alone did, then call Frames(1) to get the start.
struct LevelSceneRun {
    explicit LevelSceneRun(std::string contentDir = {}, std::function<void(eng::PrefStore&)> prepare = {}) {
        eng::EngineConfig c;
        c.contentDir = std::move(contentDir);
        engine = std::make_unique<eng::Engine>(std::move(c));
        // Must come before the scene is loaded: creation fills in the first-start keys, and the
        // loader takes the saved index and phase from the store.
        if (prepare) prepare(engine->prefs());
        FirebaseManager::Instance();
        scenes::RegisterScenes(*engine);
        engine->LoadSceneImmediate(scenes::kLevelScene);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Step(kDt);
    }
    std::unique_ptr<eng::Engine> engine;
};

TEST(LoadLevel, FreshInstallStartsLevelOne) {
    LevelSceneRun run;
    eng::PrefStore& p = run.engine->prefs();
    // Scene creation stores the first-start keys at once.
    EXPECT_EQ(p.GetString(Key(PrefKeys::UnlimitedHeart)), "Unlocked");
    EXPECT_EQ(p.GetString(Key(PrefKeys::LevelTesting)), "locked");
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(p.GetInt(Key(PrefKeys::TotalLevelPlayerText), -1), 0);
    for (auto k : {PrefKeys::Ability_01, PrefKeys::Ability_02, PrefKeys::Ability_03})
        EXPECT_EQ(p.GetString(Key(k)), "locked");

    run.Frames(1);  // Start
    ASSERT_NE(LoadLevel::instance, nullptr);
    EXPECT_EQ(LoadLevel::Instance, LoadLevel::instance);
    EXPECT_EQ(LoadLevel::instance->LevelPlayed(), 0);
    EXPECT_EQ(LoadLevel::instance->Level_Text->text, "Level 1");
    EXPECT_FALSE(LoadLevel::instance->CheckForPopUp());
    // Comparing the whole list also catches a second or unexpected event. The number in the name
    // is the zero-based index, while the label for the same level says 1.
    EXPECT_EQ(sdk::Analytics::EventNames(), std::vector<std::string>{"GP_LevelStart_0"});
    ASSERT_FALSE(run.engine->audio().played.empty());
    EXPECT_EQ(run.engine->audio().played.back().source, "Sound_05");

    // The level object comes 0.05 s of game time after the start, not before.
    const double startedAt = run.engine->time().time;
    // The condition looks one frame ahead and steps only if that frame still ends before 0.05 s.
    // From the start, 1/60 and 2/60 pass and 3/60 does not, so two frames are checked. The 1e-9
    // keeps rounding from letting the third one in.
    while (run.engine->time().time + kDt < startedAt + 0.05 - 1e-9) {
        run.Frames(1);
        EXPECT_EQ(LoadLevel::instance->levelObject(), nullptr) << "built early, at " << run.engine->time().time;
    }
    // The first of these frames reaches 0.05 s; the second leaves room for a timer that falls due
    // right on the boundary.
    run.Frames(2);
    ASSERT_NE(LoadLevel::instance->levelObject(), nullptr);
    EXPECT_EQ(LoadLevel::instance->levelObject()->parentObject(), LoadLevel::instance->LevelHolder);
    ASSERT_NE(CurrentLevelManager::instance, nullptr);
    EXPECT_EQ(CurrentLevelManager::instance->AllCars().size(), 9u);
}

// The file number is the index plus one, padded to two digits: 8 gives 09, and 9 gives 10 with no
// padding.
TEST(LoadLevel, TemplatePathHasTwoDigits) {
    EXPECT_EQ(LoadLevel::TemplatePathFor(0), "AllLevelPrefeb/Level_01");
    EXPECT_EQ(LoadLevel::TemplatePathFor(8), "AllLevelPrefeb/Level_09");
    EXPECT_EQ(LoadLevel::TemplatePathFor(9), "AllLevelPrefeb/Level_10");
    EXPECT_EQ(LoadLevel::TemplatePathFor(63), "AllLevelPrefeb/Level_64");
}

// One row of stored values, with the label expected after the first frame and the number then left
// under TotalLevelPlayerText.
struct LabelCase {
    const char* levelTesting;
    const char* unlimitedHeart;
    int index;
    int storedText;
    const char* label;
    int textAfter;
};

class LoadLevelLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LoadLevelLabel, ShowsTheNumberThePhaseCalls) {
    const LabelCase& c = GetParam();
    ScratchContent content;  // no template needed to show the label
    LevelSceneRun run(content.dir(), [&](eng::PrefStore& p) {
        p.SetString(Key(PrefKeys::LevelTesting), c.levelTesting);
        p.SetString(Key(PrefKeys::UnlimitedHeart), c.unlimitedHeart);
        p.SetInt(Key(PrefKeys::TotalLevelPlayer), c.index);
        p.SetInt(Key(PrefKeys::TotalLevelPlayerText), c.storedText);
    });
    run.Frames(1);
    // With no template in the directory there is no nearest level to fall back to, so even index
    // 62 is kept as stored.
    EXPECT_EQ(LoadLevel::instance->LevelPlayed(), c.index);
    EXPECT_EQ(LoadLevel::instance->Level_Text->text, c.label);
    EXPECT_EQ(run.engine->prefs().GetInt(Key(PrefKeys::TotalLevelPlayerText)), c.textAfter);
}

// While LevelTesting is "locked", the label is the index plus one and the index overwrites the
// stored text: 62 shows 63 and replaces 9 with 62. Once it is "Unlocked", the index no longer
// counts: a stored 63 becomes 64, shown as 64 if UnlimitedHeart is "Unlocked" and as 65 if it is
// "locked".
INSTANTIATE_TEST_SUITE_P(Cases, LoadLevelLabel,
                         ::testing::Values(LabelCase{"locked", "Unlocked", 4, 0, "Level 5", 4},
                                           LabelCase{"locked", "locked", 62, 9, "Level 63", 62},
                                           // looping phase: the label counts on from the stored text
                                           LabelCase{"Unlocked", "Unlocked", 9, 63, "Level 64", 64},
                                           LabelCase{"Unlocked", "locked", 9, 63, "Level 65", 64},
                                           LabelCase{"Unlocked", "Unlocked", 10, 64, "Level 65", 65}));

// No frame is run, because the defaults are written during scene creation. Each key is filled in
// on its own: the missing Ability_01 becomes "locked" while the stored Ability_02 stays.
TEST(LoadLevel, KeepsKeysAPlayerAlreadyHas) {
    LevelSceneRun run({}, [](eng::PrefStore& p) {
        p.SetString(Key(PrefKeys::UnlimitedHeart), "locked");
        p.SetString(Key(PrefKeys::LevelTesting), "Unlocked");
        p.SetInt(Key(PrefKeys::TotalLevelPlayerText), 70);
        p.SetString(Key(PrefKeys::Ability_02), "Unlocked");
    });
    eng::PrefStore& p = run.engine->prefs();
    EXPECT_EQ(p.GetString(Key(PrefKeys::UnlimitedHeart)), "locked");
    EXPECT_EQ(p.GetString(Key(PrefKeys::LevelTesting)), "Unlocked");
    EXPECT_EQ(p.GetString(Key(PrefKeys::Ability_02)), "Unlocked");
    EXPECT_EQ(p.GetString(Key(PrefKeys::Ability_01)), "locked");
}

// A level that cannot be built leaves the scene up, without a level, with an error that
// names the file and the field, and the saved game as it was.
TEST(LoadLevel, BrokenOrMissingLevelIsLoggedAndNotBuilt) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        int index;
        std::vector<std::string> mustSay;
    };
    // In the last row a file exists but under a name the loader does not ask for. Index 3 looks
    // for Level_04, and the message names the template path instead of a file.
    const Case cases[] = {
        {"broken field", "Level_01.json", R"({"format": 1, "grid": 3})", 0, {"Level_01.json", "grid: must be an object"}},
        {"not JSON", "Level_01.json", "{ cars: ", 0, {"Level_01.json", "not valid JSON at line 1"}},
        {"no template at all", "Other.json", "{}", 3, {"AllLevelPrefeb/Level_04", "cannot be loaded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchContent content;
        content.Write(c.file, c.text);
        LevelSceneRun run(content.dir(), [&](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalLevelPlayer), c.index); });
        // Taken after scene creation, so the first-start keys are already in it and only what the
        // frames do can make a difference.
        auto before = run.engine->prefs().All();
        // Half a second, well past the 0.05 s at which the build is tried.
        run.Frames(30);
        ASSERT_NE(LoadLevel::instance, nullptr);
        EXPECT_EQ(LoadLevel::instance->levelObject(), nullptr);
        const std::string& err = LoadLevel::instance->buildError();
        for (const auto& s : c.mustSay) EXPECT_NE(err.find(s), std::string::npos) << err;
        bool logged = false;
        for (const auto& l : run.engine->log().Lines())
            if (l.level == eng::LogLevel::Error && l.text == err) logged = true;
        EXPECT_TRUE(logged);
        EXPECT_EQ(CurrentLevelManager::instance, nullptr);
        // The store changes only where the label's text is kept.
        auto after = run.engine->prefs().All();
        after.erase(Key(PrefKeys::TotalLevelPlayerText));
        before.erase(Key(PrefKeys::TotalLevelPlayerText));
        for (const auto& [k, v] : before) EXPECT_EQ(after.count(k), 1u) << k;
    }
}

// The stored index is outside input: one with no template (the last shipped level won,
// a save from a build with more levels, a damaged value) plays the nearest level there
// is, with a warning, and the stored value stays for when more levels ship.
TEST(LoadLevel, AStoredIndexWithNoTemplatePlaysTheNearestLevel) {
    struct Case {
        int stored;
        int played;
    };
    // Two templates make 0 and 1 the playable indexes: larger values fall to 1, negative ones rise
    // to 0. Both ends of int are included; the lowest is written as a subtraction because
    // 2147483648 does not fit in an int literal.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {63, 1}, {64, 1}, {2147483647, 1}, {-1, 0}, {-2147483647 - 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored " + std::to_string(c.stored));
        ScratchContent content;
        content.CopyShipped("Level_01.json");
        content.CopyShipped("Level_02.json");
        LevelSceneRun run(content.dir(), [&](eng::PrefStore& p) { p.SetInt(Key(PrefKeys::TotalLevelPlayer), c.stored); });
        run.Frames(10);
        ASSERT_NE(LoadLevel::instance, nullptr);
        EXPECT_EQ(LoadLevel::instance->LevelPlayed(), c.played);
        EXPECT_NE(LoadLevel::instance->levelObject(), nullptr) << LoadLevel::instance->buildError();
        // The label follows the level played, not the stored index: a stored 63 shows "Level 2".
        EXPECT_EQ(LoadLevel::instance->Level_Text->text, "Level " + std::to_string(c.played + 1));
        EXPECT_EQ(run.engine->prefs().GetInt(Key(PrefKeys::TotalLevelPlayer)), c.stored);
        bool warned = false;
        for (const auto& l : run.engine->log().Lines())
            warned = warned || (l.level == eng::LogLevel::Warning &&
                                l.text.find("saved level index " + std::to_string(c.stored) + " has no level") != std::string::npos);
        // The warning has to appear exactly when the index was changed, so the valid 0 and 1 must
        // load without one.
        EXPECT_EQ(warned, c.played != c.stored);
    }
}

// With these two keys the stored text normally goes up by one and the label shows one more, as 63
// gives 64 and "Level 65". At the largest int either addition would overflow, so both must stay at
// 2147483647.
TEST(LoadLevel, TheLoopingLabelHoldsAtTheTopOfTheCount) {
    ScratchContent content;
    LevelSceneRun run(content.dir(), [](eng::PrefStore& p) {
        p.SetString(Key(PrefKeys::LevelTesting), "Unlocked");
        p.SetString(Key(PrefKeys::UnlimitedHeart), "locked");
        p.SetInt(Key(PrefKeys::TotalLevelPlayer), 9);
        p.SetInt(Key(PrefKeys::TotalLevelPlayerText), 2147483647);
    });
    run.Frames(1);
    EXPECT_EQ(LoadLevel::instance->Level_Text->text, "Level 2147483647");
    EXPECT_EQ(run.engine->prefs().GetInt(Key(PrefKeys::TotalLevelPlayerText)), 2147483647);
}

}  // namespace

}  // namespace load_level_test

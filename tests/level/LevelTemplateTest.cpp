// The level format's checker: a broken level names its file, the field and what is wrong,
// and is never half-accepted.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/CaseName.h"
#include "level/LevelTemplate.h"

namespace level_template_test {

namespace {

using nlohmann::json;

// A small level that passes: two trucks, six cars, the five spots and the three extras.
json GoodLevel() {
    // The cases below break this level by index, so the order of its lists matters. It is
    // balanced: T1 has three places for the red cars A, B and C. T2, whose colour 1 is Blue, has
    // one VIP place for D and two ordinary places for E and F. Colours are given by name and by
    // number, and some optional fields are left out, so both forms get read.
    return json::parse(R"({
      "format": 1,
      "name": "Tiny",
      "grid": {"worldSize": [24, 30], "nodeRadius": 0.5, "position": [0, 0, 0]},
      "lane": {"z": 13, "stops": [
        {"name": "Exit", "x": 10, "role": "exit", "rayLength": 3},
        {"name": "Main", "x": 2, "role": "main", "rayLength": 3},
        {"name": "Next", "x": -6, "role": "upcoming", "rayLength": 3},
        {"name": "Far", "x": -14, "rayLength": 3}
      ]},
      "trucks": [
        {"name": "T1", "color": "Red", "stop": "Next"},
        {"name": "T2", "color": 1, "stop": "Far", "vip": {"vipCars": 1, "normalCars": 2}}
      ],
      "queue": {
        "spots": [{"number": 1, "position": [-4, 5]}, {"number": 2, "position": [-1, 5]},
                  {"number": 3, "position": [2, 5]}, {"number": 4, "position": [5, 5]},
                  {"number": 5, "position": [8, 5]}],
        "extraSpots": [{"number": 6, "position": [-10, 5]}, {"number": 7, "position": [-7, 5]},
                       {"number": 8, "position": [11, 5]}]
      },
      "cars": [
        {"name": "A", "color": "Red", "position": [-0.5, -10]},
        {"name": "B", "color": "Red", "position": [0.5, -10]},
        {"name": "C", "color": "Red", "position": [1.5, -10]},
        {"name": "D", "color": "Blue", "position": [-0.5, -12], "vip": true},
        {"name": "E", "color": "Blue", "position": [0.5, -12], "rotation": 0, "mystery": false},
        {"name": "F", "color": "Blue", "position": [1.5, -12]}
      ]
    })");
}

TEST(LevelTemplate, GoodLevelIsReadWhole) {
    // The level is turned to text and parsed again, because the checker takes the file's text and
    // not a json value.
    auto r = level::ParseLevel(GoodLevel().dump(), "Tiny.json");
    // An ASSERT and not an EXPECT: the next line dereferences the optional level, which is empty
    // when the text was refused.
    ASSERT_TRUE(r.level) << r.Describe("Tiny.json");
    const level::LevelDef& L = *r.level;
    EXPECT_EQ(L.cars.size(), 6u);
    EXPECT_EQ(L.trucks[1].color, 1);
    EXPECT_TRUE(L.trucks[1].vip);
    EXPECT_EQ(L.trucks[1].vipCars, 1);
    EXPECT_EQ(L.lane.stops[0].role, level::StopRole::Exit);
    EXPECT_EQ(L.lane.stops[3].role, level::StopRole::None);
    EXPECT_TRUE(L.cars[3].vip);
    EXPECT_EQ(L.queueSpots.size(), 5u);
    EXPECT_EQ(L.extraSpots[2].number, 8);
    // The helicopter parks at its usual place unless the level says otherwise.
    EXPECT_FLOAT_EQ(L.helicopter.position.x, 27.9f);
    // The index counts along the lane's list from the exit end, so Exit is 0 and Far, the fourth
    // stop, is 3.
    EXPECT_EQ(L.IndexOfStop("Far"), 3);
}

// A booth with no cars, facing `side`, at `at`, releasing to `exit`.
json Booth(const char* side, std::array<float, 2> at, std::array<float, 2> exit, float ray = 1.5f) {
    // The exit is passed in and not worked out from the side, so a case can put it in a wrong
    // place. The valid pattern used below is 1.5 units out on the facing side: a booth at (-6,
    // -12) facing right exits at (-4.5, -12). The name is the same on every call, so a second
    // booth has to be renamed.
    return json{{"name", "Booth"}, {"side", side}, {"position", at}, {"exit", exit}, {"rayLength", ray}, {"cars", json::array()}};
}

// One fault and the error it must raise. `breakIt` edits a fresh copy of GoodLevel in place;
// `path` is compared whole, while `message` only has to appear somewhere in the error's text.
struct BadCase {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* path;     // the field the error must name
    const char* message;  // a piece of what it must say
};

// GoogleTest finds this overload through the type's namespace and uses it to print a parameter.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class LevelTemplateBad : public ::testing::TestWithParam<BadCase> {};

// One fault may raise follow-on errors, so the test searches all of them for the wanted one and
// does not fix their number. Path and message must match in the same error: the right field with
// the wrong reason does not count.
TEST_P(LevelTemplateBad, NamesFileFieldAndReason) {
    const BadCase& c = GetParam();
    json j = GoodLevel();
    c.breakIt(j);
    // Indented by two here, while other tests parse the compact form, so the checker also meets
    // text spread over many lines.
    auto r = level::ParseLevel(j.dump(2), "levels/Broken.json");
    EXPECT_FALSE(r.level) << c.what;
    ASSERT_FALSE(r.errors.empty()) << c.what;
    bool found = false;
    for (const auto& e : r.errors)
        if (e.path == c.path && e.message.find(c.message) != std::string::npos) found = true;
    EXPECT_TRUE(found) << c.what << ": wanted " << c.path << ": ..." << c.message << "...\ngot:\n"
                       << r.Describe("levels/Broken.json");
    // Checks the printed form as well as the error list: the file name, a colon and a space, then
    // the field's path.
    EXPECT_NE(r.Describe("levels/Broken.json").find(std::string("levels/Broken.json: ") + c.path), std::string::npos);
}

// The indices point into GoodLevel's lists, and the numbers in the messages follow from its
// counts. Erasing cars[5], for example, takes F away and leaves E alone for T2's two ordinary
// places, hence "1 ordinary cars for 2 ordinary places". Changing GoodLevel therefore means
// checking these rows again.
const BadCase kBadCases[] = {
    {"colour out of range", [](json& j) { j["cars"][3]["color"] = 9; }, "cars[3].color", "out of range 0..8"},
    {"negative colour", [](json& j) { j["cars"][0]["color"] = -1; }, "cars[0].color", "out of range"},
    {"unknown colour name", [](json& j) { j["trucks"][0]["color"] = "Crimson"; }, "trucks[0].color", "unknown colour"},
    {"colour of the wrong type", [](json& j) { j["cars"][1]["color"] = true; }, "cars[1].color", "colour name or a number"},
    {"duplicate car name", [](json& j) { j["cars"][4]["name"] = "A"; }, "cars[4].name", "already used by cars[0].name"},
    {"car named like a truck", [](json& j) { j["cars"][0]["name"] = "T1"; }, "cars[0].name", "already used by trucks[0]"},
    {"missing car field", [](json& j) { j["cars"][2].erase("position"); }, "cars[2].position", "missing"},
    {"position of the wrong shape", [](json& j) { j["cars"][2]["position"] = json::array({1, 2, 3}); },
     "cars[2].position", "array of 2 numbers"},
    {"number as text", [](json& j) { j["cars"][2]["position"][1] = "-10"; }, "cars[2].position[1]", "must be a number"},
    {"misspelt field", [](json& j) { j["cars"][5]["colour"] = "Blue"; }, "cars[5].colour", "unknown field"},
    {"flag of the wrong type", [](json& j) { j["cars"][1]["mystery"] = 1; }, "cars[1].mystery", "true or false"},
    {"spot number missing", [](json& j) { j["queue"]["spots"][2]["number"] = 1; }, "queue.spots", "spot number 3 is missing"},
    {"spot number twice", [](json& j) { j["queue"]["spots"][4]["number"] = 2; }, "queue.spots[4].number",
     "already used by queue.spots[1]"},
    {"four spots", [](json& j) { j["queue"]["spots"].erase(4); }, "queue.spots", "exactly 5 spots"},
    {"extra spot numbered inside the row", [](json& j) { j["queue"]["extraSpots"][0]["number"] = 5; },
     "queue.extraSpots[0].number", "outside 6..8"},
    {"truck naming no stop", [](json& j) { j["trucks"][1]["stop"] = "Nowhere"; }, "trucks[1].stop",
     "no stop is named \"Nowhere\""},
    {"two trucks on one stop", [](json& j) { j["trucks"][1]["stop"] = "Next"; }, "trucks[1].stop", "already taken by trucks[0]"},
    {"truck that would drive off at once", [](json& j) { j["trucks"][0]["stop"] = "Main"; }, "trucks[0].stop",
     "at least two stops"},
    {"VIP places not adding up", [](json& j) { j["trucks"][1]["vip"]["normalCars"] = 1; }, "trucks[1].vip", "add up to 3"},
    {"VIP car without a VIP place", [](json& j) { j["cars"][0]["vip"] = true; }, "cars", "only 0 VIP places"},
    {"too few cars for the trucks", [](json& j) { j["cars"].erase(5); }, "cars", "1 ordinary cars for 2 ordinary places"},
    {"two exit stops", [](json& j) { j["lane"]["stops"][3]["role"] = "exit"; }, "lane.stops",
     "exactly one stop with role \"exit\", found 2"},
    {"unknown role", [](json& j) { j["lane"]["stops"][3]["role"] = "depot"; }, "lane.stops[3].role", "unknown role"},
    {"lane out of order", [](json& j) { j["lane"]["stops"][3]["x"] = 20; }, "lane.stops[3].x", "must lie left of"},
    {"exit not at the right end", [](json& j) { std::swap(j["lane"]["stops"][0], j["lane"]["stops"][1]);
                                                  // After the swap Main is first with x 2 and Exit
                                                  // second with x 10, which would also break the
                                                  // left-of rule. Moving Main to 12 gives 12, 10, -6,
                                                  // -14, still falling, so what remains wrong is the
                                                  // role at the right end.
                                                  j["lane"]["stops"][0]["x"] = 12; },
     "lane.stops[0].role", "right end must be the exit"},
    {"zero ray", [](json& j) { j["lane"]["stops"][1]["rayLength"] = 0; }, "lane.stops[1].rayLength", "above 0"},
    {"grid off the origin", [](json& j) { j["grid"]["position"] = json::array({1, 0, 0}); }, "grid.position", "X 0 and Z 0"},
    {"zero node radius", [](json& j) { j["grid"]["nodeRadius"] = 0; }, "grid.nodeRadius", "above 0"},
    {"grid too fine", [](json& j) { j["grid"]["nodeRadius"] = 0.01; }, "grid.worldSize[0]", "more than 200"},
    {"car outside the grid", [](json& j) { j["cars"][0]["position"] = json::array({30, 0}); }, "cars[0].position",
     "outside the grid"},
    {"cars on top of each other", [](json& j) { j["cars"][1]["position"] = json::array({-0.5, -10.5}); },
     "cars[1].position", "overlaps cars[0]"},
    {"missing lane", [](json& j) { j.erase("lane"); }, "lane", "missing"},
    {"trucks not an array", [](json& j) { j["trucks"] = json::object(); }, "trucks", "must be an array"},
    {"unknown format", [](json& j) { j["format"] = 2; }, "format", "not known"},
    {"booth on an unknown side", [](json& j) {
         j["booths"] = json::parse(R"([{"name": "Booth", "side": "bottom", "position": [5, -3], "exit": [5, -1], "cars": []}])");
     },
     "booths[0].side", "unknown side"},
    {"booth car named like a lot car", [](json& j) {
         // B is already cars[1] in the lot. Names are shared between the lot and the booths, and
         // the error is put on the later use, inside the booth.
         j["booths"] = json::parse(
             R"([{"name": "Booth", "side": "left", "position": [5, -3], "exit": [5, -1], "cars": [{"name": "B", "color": 0}]}])");
     },
     "booths[0].cars[0].name", "already used by cars[1].name"},
    {"fractional spot number", [](json& j) { j["queue"]["spots"][0]["number"] = 1.5; }, "queue.spots[0].number",
     "must be an integer"},
    // Booths: where their cars come out, and what may stand there.
    {"booth exit outside the grid", [](json& j) { j["booths"] = json::array({Booth("right", {11, -12}, {12.5, -12})}); },
     "booths[0].exit", "outside the grid"},
    {"booth exit on a car", [](json& j) { j["booths"] = json::array({Booth("right", {-2, -10}, {-0.5, -10})}); },
     "booths[0].exit", "lies on cars[0] (\"A\")"},
    {"booth exit beside its ray", [](json& j) { j["booths"] = json::array({Booth("right", {-6, -12}, {-4.5, -14})}); },
     "booths[0].exit", "out of the booth's exit ray"},
    {"booth ray into another booth", [](json& j) {
         // Both booths stand at Z -12. A ray starts 0.8 units out from the booth's position on the
         // facing side, so this one runs from X -7.2 to -3.2 with its length of 4, past X -4 where
         // the second booth is centred.
         j["booths"] = json::array({Booth("right", {-8, -12}, {-6.5, -12}, 4), Booth("right", {-4, -12}, {-2.5, -12})});
         // Booth() names both of them "Booth", so the second gets its own name and the ray stays
         // the fault under test.
         j["booths"][1]["name"] = "Booth2";
     },
     "booths[0].rayLength", "runs into the body of booths[1]"},
    {"booth without a ray", [](json& j) { j["booths"] = json::array({Booth("right", {-6, -12}, {-4.5, -12}, 0)}); },
     "booths[0].rayLength", "above 0"},
    {"booth car with a position", [](json& j) {
         j["booths"] = json::array({Booth("right", {-6, -12}, {-4.5, -12})});
         // Apart from the position the entry is an ordinary one: a car in a booth comes out at the
         // booth's exit, so a place of its own would mean nothing.
         j["booths"][0]["cars"] = json::parse(R"([{"name": "Q", "color": 0, "position": [1, 1]}])");
     },
     "booths[0].cars[0].position", "never used"},
    {"mystery car in a booth", [](json& j) {
         j["booths"] = json::array({Booth("right", {-6, -12}, {-4.5, -12})});
         j["booths"][0]["cars"] = json::parse(R"([{"name": "Q", "color": 0, "mystery": true}])");
     },
     "booths[0].cars[0].mystery", "cannot be a mystery car"},
    {"car on a booth", [](json& j) { j["booths"] = json::array({Booth("top", {0.5, -8}, {0.5, -6})}); j["cars"][1]["position"] = json::array({0.5, -8}); },
     "cars[1].position", "overlaps the body of booths[0]"},
    {"mystery car walled in by booths", [](json& j) {
         // GoodLevel has six cars, so the one added here is cars[6]. It stands at X 6.5, between
         // the booths at 5 and 8, with a third booth two units above it at Z -10.
         j["cars"].push_back(json::parse(R"({"name": "M", "color": "Green", "position": [6.5, -12], "mystery": true})"));
         // Each booth faces away from the mystery car and has its exit 1.5 units out on the far
         // side, so no booth's exit lies on the car it walls in.
         j["booths"] = json::array({Booth("left", {5, -12}, {3.5, -12}), Booth("right", {8, -12}, {9.5, -12}),
                                    Booth("top", {6.5, -10}, {6.5, -8})});
         j["booths"][1]["name"] = "Booth2";
         j["booths"][2]["name"] = "Booth3";
     },
     "cars[6].mystery", "can never be revealed"},
};

// The last argument supplies the test names. GoogleTest needs them unique within the suite, so two
// rows should not share the same `what`.
INSTANTIATE_TEST_SUITE_P(Cases, LevelTemplateBad, ::testing::ValuesIn(kBadCases), test_names::ByWhat{});

// Booth cars and mystery cars fill truck places like any other, by the colour they hide
// or have yet to bring out.
TEST(LevelTemplate, BoothAndMysteryCarsCountByTheirColours) {
    json j = GoodLevel();
    j["cars"].erase(0);
    // The first erase moves B down to index 0, so the same call again removes B.
    j["cars"].erase(0);  // A and B: the red truck keeps only C in the lot
    // Index 0 is now C, the last red car in the lot. Hiding its colour must not take it out of the
    // red count.
    j["cars"][0]["mystery"] = true;
    j["booths"] = json::array({Booth("right", {-6, -12}, {-4.5, -12})});
    // R1 gives its colour by name and R2 by number, where 0 is Red. With C that makes three red
    // cars for T1's three places.
    j["booths"][0]["cars"] = json::parse(R"([{"name": "R1", "color": "Red"}, {"name": "R2", "color": 0}])");
    auto r = level::ParseLevel(j.dump(), "Variants.json");
    ASSERT_TRUE(r.level) << r.Describe("Variants.json");
    const level::BoothDef& b = r.level->booths[0];
    EXPECT_EQ(b.cars.size(), 2u);
    // The ray starts 0.8 units from the booth's position towards its side: -6 + 0.8 = -5.2. The
    // vectors are compared exactly, with no tolerance.
    EXPECT_EQ(level::BoothRayOrigin(b), glm::vec2(-5.2f, -12.0f));
    EXPECT_TRUE(r.level->cars[0].mystery);

    // Without R2 only C and R1 are red, two cars for three places, so the message has to count the
    // mystery car and the booth car together.
    j["booths"][0]["cars"].erase(1);
    // `b` refers into the level held by `r`, so it must not be read after this assignment replaces
    // that level.
    r = level::ParseLevel(j.dump(), "Variants.json");
    ASSERT_FALSE(r.level);
    EXPECT_NE(r.Describe("Variants.json").find("colour Red has 2 ordinary cars for 3 ordinary places"), std::string::npos)
        << r.Describe("Variants.json");
}

// Mystery cars that close each other in are revealed one after another, from the edge in.
TEST(LevelTemplate, MysteryCarsFreedInTurnPass) {
    json j = GoodLevel();
    // E starts with D and F on either side and B above it, so it depends on its neighbours leaving
    // first. Cars can leave and booths cannot, which is why this lot passes while the one walled
    // in by booths is refused.
    for (auto& c : j["cars"]) c["mystery"] = true;
    auto r = level::ParseLevel(j.dump(), "Hidden.json");
    EXPECT_TRUE(r.level) << r.Describe("Hidden.json");
}

TEST(LevelTemplate, TextThatIsNotJsonNamesLineAndColumn) {
    // The stray comma is on the third line of the text. A syntax error leaves no document to look
    // into, so it must be the only error, and the printed form goes straight from the file name to
    // the reason.
    auto r = level::ParseLevel("{\n  \"format\": 1,\n  \"cars\": [,]\n}", "x.json");
    ASSERT_FALSE(r.level);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].message.find("line 3"), std::string::npos) << r.errors[0].message;
    EXPECT_NE(r.Describe("x.json").find("x.json: not valid JSON"), std::string::npos);
}

TEST(LevelTemplate, EmptyFileAndWrongTopLevelAreRefused) {
    EXPECT_FALSE(level::ParseLevel("", "e.json").level);
    // This is valid JSON, so it gets past the parser and has to be refused for its shape: an array
    // where the level's object should be.
    auto r = level::ParseLevel("[1, 2]", "a.json");
    ASSERT_FALSE(r.level);
    EXPECT_NE(r.errors[0].message.find("must be an object"), std::string::npos);
}

TEST(LevelTemplate, ReportsEveryProblemAtOnce) {
    json j = GoodLevel();
    // Three unrelated faults in three sections: a colour past 8, a stop given as a number and not
    // a name, and text for a position. A checker that stopped at the first would report one. The
    // count is a lower bound because a fault may bring others with it.
    j["cars"][0]["color"] = 12;
    j["trucks"][0]["stop"] = 7;
    j["queue"]["spots"][0]["position"] = "here";
    auto r = level::ParseLevel(j.dump(), "many.json");
    ASSERT_FALSE(r.level);
    EXPECT_GE(r.errors.size(), 3u) << r.Describe("many.json");
}

TEST(LevelTemplate, ColoursByNameAndNumberAgree) {
    // Goes from number to name and back for each colour, so a name missing from either direction
    // or listed in the wrong place shows up here.
    for (int c = 0; c < level::kColorCount; ++c) EXPECT_EQ(level::ColorFromName(level::ColorName(c)), c);
    EXPECT_FALSE(level::ColorFromName("red"));  // names are spelt as the game spells them
}

// Every level that ships passes its own checker.
TEST(LevelTemplate, ShippedLevelsAreValid) {
    namespace fs = std::filesystem;
    // Counts the files checked. With no levels found the loop would pass without testing anything,
    // and the lower bound at the end catches that.
    int count = 0;
    // The ladder, and the example levels the docs point at.
    for (const char* dir : {"levels", "examples"})
        for (const auto& entry : fs::directory_iterator(fs::path(TRUCKLOAD_SOURCE_DIR) / "content" / dir)) {
            if (entry.path().extension() != ".json") continue;
            // A file that cannot be opened leaves the text empty, which ParseLevel refuses, so an
            // unreadable level fails the test and is not skipped.
            std::ifstream in(entry.path());
            std::stringstream ss;
            ss << in.rdbuf();
            auto r = level::ParseLevel(ss.str(), entry.path().string());
            EXPECT_TRUE(r.level) << r.Describe(entry.path().string());
            ++count;
        }
    EXPECT_GE(count, 6);
}

}  // namespace

namespace {

// Faults that live in the text itself, where a parsed document cannot show them: each
// is refused with the file's own problem named, and none may throw.
struct TextCase {
    const char* what;
    std::function<std::string(std::string)> breakIt;  // gets the good level, compact
    const char* path;
    const char* message;
};

// Replaces the first match only. A missing match throws, because a case whose text was not found
// would otherwise hand the unbroken level to the test and fail for a misleading reason.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    if (at == std::string::npos) throw std::logic_error("no " + from + " in the level");
    return s.replace(at, from.size(), to);
}

// The search strings rely on how nlohmann::json writes compact text: no spaces, and keys in
// alphabetical order, which puts "cars" first in the document. Repeated keys have to be made in
// the text because a json object keeps one value per key. An empty field name is reported as a
// pair of quotes, so that the path still shows something.
const TextCase kTextCases[] = {
    {"number too large for a double", [](std::string s) { return Replace(s, "\"format\":1", "\"format\":1e999"); }, "",
     "number overflow"},
    {"key given twice at the top", [](std::string s) { return Replace(s, "\"name\":\"Tiny\"", "\"name\":\"Tiny\",\"name\":\"Other\""); },
     "name", "more than once"},
    {"key given twice in a car", [](std::string s) { return Replace(s, "\"name\":\"C\"", "\"name\":\"C\",\"name\":\"C2\""); },
     "cars[2].name", "more than once"},
    {"empty field name at the top", [](std::string s) { return Replace(s, "{\"cars\"", "{\"\":1,\"cars\""); }, "\"\"",
     "unknown field"},
    {"empty field name in the grid", [](std::string s) { return Replace(s, "\"nodeRadius\"", "\"\":0,\"nodeRadius\""); },
     "grid.\"\"", "unknown field"},
    {"nesting without end", [](std::string) { return std::string(100000, '[') + std::string(100000, ']'); }, "",
     "deeper than 64"},
    {"text that stops halfway", [](std::string s) { return s.substr(0, s.size() / 2); }, "", "not valid JSON"},
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class LevelTemplateText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LevelTemplateText, IsRefusedNamingTheProblem) {
    const TextCase& c = GetParam();
    // The text is built outside the no-throw check below, so an exception from Replace is not
    // mistaken for one from the parser.
    std::string text = c.breakIt(GoodLevel().dump());
    // Declared before the assertion so that the result outlives the statement inside the macro.
    level::LevelParseResult r;
    ASSERT_NO_THROW(r = level::ParseLevel(text, "levels/Broken.json")) << c.what;
    EXPECT_FALSE(r.level) << c.what;
    bool found = false;
    for (const auto& e : r.errors) found = found || (e.path == c.path && e.message.find(c.message) != std::string::npos);
    EXPECT_TRUE(found) << c.what << ": wanted " << c.path << ": ..." << c.message << "...\ngot:\n"
                       << r.Describe("levels/Broken.json");
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelTemplateText, ::testing::ValuesIn(kTextCases), test_names::ByWhat{});

TEST(LevelTemplate, AByteOrderMarkIsSkipped) {
    // The three bytes are the UTF-8 byte order mark, which some editors write at the start of a
    // file. A level saved that way must still load.
    auto r = level::ParseLevel("\xEF\xBB\xBF" + GoodLevel().dump(), "bom.json");
    EXPECT_TRUE(r.level) << r.Describe("bom.json");
}

// A radius so small the cell count leaves every int behind: refused as too fine, with a
// count that makes sense (it used to be converted to an int first).
TEST(LevelTemplate, ATinyNodeRadiusIsRefusedBeforeTheCountIsAnInt) {
    // The grid is 24 units wide. Divided by 1e-6 that gives millions, which still fits an int; by
    // 1e-30 it is far past any int; by 1e-40 it is past the largest float too, about 3.4e38.
    for (double radius : {1e-40, 1e-30, 1e-6}) {
        json j = GoodLevel();
        j["grid"]["nodeRadius"] = radius;
        auto r = level::ParseLevel(j.dump(), "fine.json");
        ASSERT_FALSE(r.level);
        ASSERT_FALSE(r.errors.empty());
        // The first error must be the one for the grid's width, ahead of anything that follows
        // from an unusable grid.
        EXPECT_EQ(r.errors[0].path, "grid.worldSize[0]");
        EXPECT_NE(r.errors[0].message.find("more than 200"), std::string::npos) << r.errors[0].message;
        // This is the smallest 32-bit int, a common result of converting a number that is too
        // large, so it must not turn up as the cell count.
        EXPECT_EQ(r.errors[0].message.find("-2147483648"), std::string::npos) << r.errors[0].message;
    }
}

// A tutorial's car list is the only order its hand lets the player tap: it must win.
TEST(LevelTemplate, ATutorialWhoseOrderDoesNotWinIsRefused) {
    namespace fs = std::filesystem;
    std::ifstream in(fs::path(TRUCKLOAD_SOURCE_DIR) / "content/levels/Level_01.json");
    std::stringstream text;
    text << in.rdbuf();
    // Kept unchanged: each case copies it and rebuilds the car list, so one order does not carry
    // over into the next.
    const json shipped = json::parse(text.str());
    struct Case {
        const char* what;
        std::vector<int> order;  // indices into the shipped list
        const char* refused;     // a part of the message, or null when taken
    };
    // The index in an expected message belongs to the rearranged list: Car_02 is entry 1 in the
    // shipped file but cars[0] once it is put first. In the last order six cars of no use to the
    // first truck come before its own, and the sixth finds no free spot among five.
    const Case cases[] = {
        {"the shipped order", {0, 1, 2, 3, 4, 5, 6, 7, 8}, nullptr},
        {"Car_02 first: closed in on every side", {1, 0, 2, 3, 4, 5, 6, 7, 8},
         "after 0 taps the hand points at cars[0] (\"Car_02\"), which cannot get out to the truck"},
        {"blues and greens first: six cars for five spots", {3, 4, 5, 6, 7, 8, 0, 1, 2},
         "the level is lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json j = shipped;
        j["cars"] = json::array();
        for (int i : c.order) j["cars"].push_back(shipped["cars"][static_cast<std::size_t>(i)]);
        const level::LevelParseResult r = level::ParseLevel(j.dump(), "tutorial.json");
        if (!c.refused) {
            EXPECT_TRUE(r.level) << r.Describe("tutorial.json");
            continue;
        }
        ASSERT_FALSE(r.level);
        // Exactly one error, on the tutorial as a whole: the lot passes every other check and only
        // the order of its cars is refused.
        ASSERT_EQ(r.errors.size(), 1u) << r.Describe("tutorial.json");
        EXPECT_EQ(r.errors[0].path, "tutorial");
        EXPECT_NE(r.errors[0].message.find(c.refused), std::string::npos) << r.errors[0].message;
        // Not a tutorial, the same lot is taken: any order may be tapped.
        j["tutorial"] = false;
        // Only the flag differs from the level just refused, so passing here shows that the order
        // alone was the cause.
        EXPECT_TRUE(level::ParseLevel(j.dump(), "tutorial.json").level);
    }
}

// A level too large for a phone's screen and a frame is refused before its entries are
// read, naming the list and the cap; at the caps it is taken.
TEST(LevelTemplate, ListsOverTheirCapsAreRefused) {
    // GoodLevel with `trucks` red trucks, `cars` red cars in the lot and a booth of
    // `boothCars` red cars.
    auto sized = [](int trucks, int cars, int boothCars, int booths = 1) {
        json j = GoodLevel();
        j["grid"]["worldSize"] = {40, 40};
        j["lane"]["stops"] = json::array({{{"name", "Exit"}, {"x", 10}, {"role", "exit"}, {"rayLength", 3}},
                                          {{"name", "Main"}, {"x", 2}, {"role", "main"}, {"rayLength", 3}},
                                          {{"name", "Next"}, {"x", -6}, {"role", "upcoming"}, {"rayLength", 3}}});
        // Adds one stop for each truck after the first, each 8 units further left: S3 at -14, S4
        // at -22. With Exit and Main that makes trucks + 2 stops, so 61 trucks need 63, still
        // under the stops' cap of 64, and the truck list is the one refused.
        for (int i = 3; i < trucks + 2; ++i)
            j["lane"]["stops"].push_back({{"name", "S" + std::to_string(i)}, {"x", -6 - 8 * (i - 2)}, {"rayLength", 3}});
        j["trucks"] = json::array();
        // Truck i takes stop i + 2, which skips Exit and Main, so T0 stands on Next and no two
        // trucks share a stop.
        for (int i = 0; i < trucks; ++i)
            j["trucks"].push_back({{"name", "T" + std::to_string(i)}, {"color", "Red"},
                                   {"stop", j["lane"]["stops"][static_cast<std::size_t>(i + 2)]["name"]}});
        j["cars"] = json::array();
        // Twelve cars to a row, one unit apart, with rows two units apart. The 120 cars fill ten
        // rows from Z -18 to 0, inside the 40 by 40 grid, and do not overlap.
        for (int i = 0; i < cars; ++i)
            j["cars"].push_back({{"name", "C" + std::to_string(i)}, {"color", "Red"},
                                 {"position", {-9.5 + i % 12, -18 + 2 * (i / 12)}}});
        j["booths"] = json::array();
        // The booths stand in a column at X -15, four units apart, with their exits at -13.5,
        // clear of the first cars at -9.5.
        for (int b = 0; b < booths; ++b) {
            json booth = {{"name", "B" + std::to_string(b)}, {"side", "right"}, {"position", {-15, -18 + 4 * b}},
                          {"exit", {-13.5, -18 + 4 * b}}, {"rayLength", 1.5}, {"cars", json::array()}};
            // Only the first booth gets cars. The others stay empty, so the number of booths can
            // grow without changing the number of cars.
            for (int i = 0; i < (b == 0 ? boothCars : 0); ++i)
                booth["cars"].push_back({{"name", "B" + std::to_string(b) + "_" + std::to_string(i)}, {"color", "Red"}});
            j["booths"].push_back(booth);
        }
        return j;
    };
    struct Case {
        const char* what;
        json level;
        const char* path;  // null: taken
        const char* message;
    };
    // At the caps the level also balances: 60 trucks have 180 places, filled by 120 cars in the
    // lot and 60 in the booth. The messages spell out the caps as numbers, so changing a constant
    // means changing its text here as well.
    const Case cases[] = {
        {"every list at its cap", sized(level::kMaxTrucks, level::kMaxLotCars, level::kMaxBoothCars), nullptr, nullptr},
        {"a truck too many", sized(level::kMaxTrucks + 1, level::kMaxLotCars, level::kMaxBoothCars), "trucks",
         "holds 61 trucks, more than the 60 a level may have"},
        {"a car too many", sized(3, level::kMaxLotCars + 1, 0), "cars", "holds 121 cars, more than the 120"},
        {"a booth car too many", sized(3, 9, level::kMaxBoothCars + 1), "booths",
         "holds 61 booth cars in all, more than the 60"},
        {"a booth too many", sized(3, 9, 0, level::kMaxBooths + 1), "booths", "holds 7 booths, more than the 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const level::LevelParseResult r = level::ParseLevel(c.level.dump(), "big.json");
        if (!c.path) {
            EXPECT_TRUE(r.level) << r.Describe("big.json");
            continue;
        }
        ASSERT_FALSE(r.level);
        bool found = false;
        for (const auto& e : r.errors) found = found || (e.path == c.path && e.message.find(c.message) != std::string::npos);
        EXPECT_TRUE(found) << r.Describe("big.json");
    }
    // A stop too many: the lane's list is capped on its own.
    json j = sized(3, 9, 0);
    // Three trucks already give five stops, ending with S4. The loop carries on from S5 with the
    // same names and spacing and adds 60 more, 65 in all, one over the cap of 64, while the trucks
    // stay at three.
    for (int i = 5; i < level::kMaxStops + 1; ++i)
        j["lane"]["stops"].push_back({{"name", "S" + std::to_string(i)}, {"x", -6 - 8 * (i - 2)}, {"rayLength", 3}});
    const level::LevelParseResult r = level::ParseLevel(j.dump(), "big.json");
    ASSERT_FALSE(r.level);
    EXPECT_EQ(r.errors[0].path, "lane.stops");
    EXPECT_NE(r.errors[0].message.find("more than the 64"), std::string::npos) << r.errors[0].message;
}

}  // namespace

}  // namespace level_template_test

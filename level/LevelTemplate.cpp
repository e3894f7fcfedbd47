/*
 * Turns the text of a level file into a LevelDef, or into a list of errors that each carry the
 * JSON path of the field at fault. ParseLevel drives it: the text goes through the strict JSON
 * parser, then each section is read field by field into the definition, then the finished
 * definition is checked as a whole. The Checker's error list is the state all stages share, and it
 * decides how far the work goes: cross-checks run only while it is empty, and the level is handed
 * out only if it stays empty. A failed read leaves a default value in the definition, so later
 * stages must keep behind that test.
 */
#include "level/LevelTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "json/StrictJson.h"
#include "level/rules/Rules.h"
#include "level/rules/TutorialOrder.h"

namespace level {

using nlohmann::json;

namespace {

constexpr const auto& kColorNames = kCarColorNames;
// The one value of "format" that is accepted. The error text in ParseLevel spells out the number 1
// itself, so the two must change together.
constexpr int kFormat = 1;
// Taken from the rules rather than set here, so a file must hold as many spots as the rules count
// on.
constexpr int kQueueSpots = rules::kQueueSpaces;
constexpr int kExtraSpots = rules::kExtraSpots;
// More cells than this along one side would make each tap's grid rebuild too slow.
constexpr int kMaxGridCells = 200;

// Join and At build the paths shown in errors, and they nest: At("trucks", 2) gives trucks[2], and
// Join of that with "color" gives trucks[2].color. Indices count from 0, as in the file's arrays.
std::string Join(const std::string& path, const std::string& key) { return strictjson::MemberPath(path, key); }
std::string At(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// An array over its cap is refused whole, and its entries are not read: a huge level
// would otherwise cost as much to check as it would to play.
bool OverCap(std::vector<LevelError>& errors, const std::string& path, std::size_t size, int cap, const char* what) {
    // A size equal to the cap still passes. Callers answer a true result by reading no entries of
    // that array and then go on with the next section, so its errors are still found.
    if (size <= static_cast<std::size_t>(cap)) return false;
    errors.push_back({path, "holds " + std::to_string(size) + " " + what + ", more than the " + std::to_string(cap) +
                                " a level may have"});
    return true;
}

// Walks the parsed document, collecting every problem instead of stopping at the first,
// so one pass over a broken level tells its author all there is to fix.
class Checker {
public:
    // Grows through every reader and cross-check. ParseLevel tests it for emptiness between
    // stages, so a reader that gives up without adding an entry here would let a default value
    // pass as if the file had held it.
    std::vector<LevelError> errors;

    void Err(const std::string& path, const std::string& message) { errors.push_back({path, message}); }

    // The member `key` of `obj`, or null when absent (an error when required).
    const json* Member(const json& obj, const std::string& path, const char* key, bool required) {
        // The returned pointer leads into the parsed document itself, so it is good only as long
        // as that document lives and is not changed.
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Err(Join(path, key), "missing");
            return nullptr;
        }
        return &*it;
    }

    bool IsObject(const json& v, const std::string& path) {
        if (v.is_object()) return true;
        Err(path, std::string("must be an object, found ") + v.type_name());
        return false;
    }
    bool IsArray(const json& v, const std::string& path) {
        if (v.is_array()) return true;
        Err(path, std::string("must be an array, found ") + v.type_name());
        return false;
    }

    // Fields a level does not know are refused: a misspelt optional field would otherwise
    // silently fall back to its default.
    void OnlyKnown(const json& obj, const std::string& path, std::initializer_list<const char*> known) {
        // The names are compared by content and by case, so "Color" is refused where "color" is
        // known. A field that is newly read must also be added to the list its caller passes, or
        // every file using it is refused.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
            if (!ok) Err(Join(path, it.key()), "unknown field");
        }
    }

    std::optional<float> Number(const json& v, const std::string& path) {
        if (!v.is_number()) {
            Err(path, std::string("must be a number, found ") + v.type_name());
            return std::nullopt;
        }
        // Checked as a double, before the narrowing to float, so that a value too large for a
        // float is refused instead of becoming infinite. Both 1000000 and -1000000 still pass.
        double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > 1e6) {
            Err(path, "must be a finite number of reasonable size");
            return std::nullopt;
        }
        return static_cast<float>(d);
    }

    std::optional<int> Integer(const json& v, const std::string& path) {
        // Goes by how the number is written: 3 is an integer, but 3.0 is held as a floating-point
        // value by the JSON library and is refused as a fraction.
        if (!v.is_number_integer()) {
            Err(path, std::string("must be an integer, found ") + (v.is_number() ? "a fraction" : v.type_name()));
            return std::nullopt;
        }
        // A huge unsigned number would wrap to a small signed one.
        if (v.is_number_unsigned() && v.get<unsigned long long>() > 1000000ull) {
            // Without this test 18446744073709551615 would turn into -1 in the signed read below
            // and pass the range check there.
            Err(path, "is out of range");
            return std::nullopt;
        }
        auto i = v.get<long long>();
        if (i < -1000000 || i > 1000000) {
            Err(path, "is out of range");
            return std::nullopt;
        }
        return static_cast<int>(i);
    }

    std::optional<std::string> String(const json& v, const std::string& path) {
        if (!v.is_string()) {
            Err(path, std::string("must be a string, found ") + v.type_name());
            return std::nullopt;
        }
        return v.get<std::string>();
    }

    std::optional<bool> Bool(const json& v, const std::string& path) {
        if (!v.is_boolean()) {
            Err(path, std::string("must be true or false, found ") + v.type_name());
            return std::nullopt;
        }
        return v.get<bool>();
    }

    // Reads exactly N numbers. The loop goes on after a bad component so that each one gets its
    // own error, such as position[1], but a vector is returned only when all of them could be
    // read.
    template <int N>
    std::optional<glm::vec<N, float>> Vec(const json& v, const std::string& path) {
        if (!v.is_array() || v.size() != N) {
            Err(path, "must be an array of " + std::to_string(N) + " numbers");
            return std::nullopt;
        }
        glm::vec<N, float> out(0.0f);
        bool ok = true;
        for (int i = 0; i < N; ++i) {
            auto n = Number(v[static_cast<std::size_t>(i)], At(path, static_cast<std::size_t>(i)));
            if (n) out[i] = *n;
            else ok = false;
        }
        if (!ok) return std::nullopt;
        return out;
    }

    // Takes a colour by name or by number and gives its number in the CarColor list, so "Green"
    // and 2 mean the same. An unknown name yields an error that lists the names that would do.
    std::optional<int> Color(const json& v, const std::string& path) {
        if (v.is_string()) {
            auto c = ColorFromName(v.get<std::string>());
            if (!c) {
                std::string names;
                for (int i = 0; i < kColorCount; ++i) names += (i ? ", " : "") + std::string(kColorNames[i]);
                Err(path, "unknown colour " + Quote(v.get<std::string>()) + " (one of " + names + ", or 0..8)");
            }
            return c;
        }
        if (v.is_number_integer()) {
            // An unsigned value above 1000 is cut to 1000, which is enough to fail the range test
            // below. The message still shows the number as the file has it, because it prints the
            // JSON value and not the cut one.
            auto i = v.is_number_unsigned() && v.get<unsigned long long>() > 1000ull ? 1000ll : v.get<long long>();
            if (i < 0 || i >= kColorCount) {
                Err(path, "colour " + v.dump() + " is out of range 0..8");
                return std::nullopt;
            }
            return static_cast<int>(i);
        }
        Err(path, std::string("must be a colour name or a number 0..8, found ") + v.type_name());
        return std::nullopt;
    }

    // A required or optional field read with `read` (one of the readers above, or a
    // function of the value and its path); `out` keeps its value when the field is absent.
    template <class T, class F>
    void Field(const json& obj, const std::string& path, const char* key, bool required, T& out, F read) {
        // A failed read leaves `out` untouched, just like an absent field. The difference lies in
        // the error list: the reader has added its reason there, while an absent optional field
        // adds nothing.
        if (const json* v = Member(obj, path, key, required)) {
            // The readers here return different optional types, so the type is deduced from the
            // call. A member function pointer is called on this Checker and anything else as a
            // plain function; `if constexpr` is needed because each form compiles for its own kind
            // alone.
            std::optional r = [&] {
                if constexpr (std::is_member_function_pointer_v<F>)
                    return (this->*read)(*v, Join(path, key));
                else
                    return read(*v, Join(path, key));
            }();
            if (r) out = *r;
        }
    }
};

// Matches the exact lower-case names and gives nothing for any other. The caller writes the error,
// since it knows the path. A new role needs an entry here and in the list of names in that error
// text.
std::optional<StopRole> RoleFromName(const std::string& s) {
    if (s == "none") return StopRole::None;
    if (s == "main") return StopRole::Main;
    if (s == "upcoming") return StopRole::Upcoming;
    if (s == "exit") return StopRole::Exit;
    return std::nullopt;
}

std::optional<BoothSide> SideFromName(const std::string& s) {
    if (s == "right") return BoothSide::Right;
    if (s == "left") return BoothSide::Left;
    if (s == "top") return BoothSide::Top;
    return std::nullopt;
}

// A car of the lot (`inBooth` false) or of a booth's row, which comes out at the booth's
// exit showing its colour.
void ReadCar(Checker& ck, const json& v, const std::string& path, CarDef& car, bool inBooth) {
    if (!ck.IsObject(v, path)) return;
    // Both "position" and "mystery" count as known for a booth's car too, so that they get the
    // fuller explanations below instead of a bare "unknown field".
    ck.OnlyKnown(v, path, {"name", "color", "position", "rotation", "vip", "mystery"});
    ck.Field(v, path, "name", true, car.name, &Checker::String);
    ck.Field(v, path, "color", true, car.color, &Checker::Color);
    if (inBooth) {
        if (v.contains("position"))
            ck.Err(Join(path, "position"), "a booth's car comes to rest at the booth's exit; a position here is never used");
    } else {
        ck.Field(v, path, "position", true, car.position, [&](const json& j, const std::string& p) { return ck.Vec<2>(j, p); });
    }
    ck.Field(v, path, "rotation", false, car.rotation, &Checker::Number);
    ck.Field(v, path, "vip", false, car.vip, &Checker::Bool);
    ck.Field(v, path, "mystery", false, car.mystery, &Checker::Bool);
    // Only a true value is refused: a booth's car may say "mystery": false. Its position, on the
    // other hand, is refused whatever it holds.
    if (inBooth && car.mystery)
        ck.Err(Join(path, "mystery"), "a booth's car comes out showing its colour; it cannot be a mystery car");
}

void ReadSpots(Checker& ck, const json& obj, const std::string& path, const char* key, int count, int firstNumber,
               std::vector<SpotDef>& out) {
    // Reads one row of spots whose numbers must run from firstNumber without gaps, in any order;
    // `out` keeps the order of the file. With firstNumber 1 and count 3, the numbers 1, 1, 4 give
    // four errors: the second 1 is already used, 2 and 3 are missing, and 4 is outside 1..3.
    const json* arr = ck.Member(obj, path, key, true);
    std::string p = Join(path, key);
    if (!arr || !ck.IsArray(*arr, p)) return;
    if (static_cast<int>(arr->size()) != count) {
        ck.Err(p, "must hold exactly " + std::to_string(count) + " spots, found " + std::to_string(arr->size()));
    }
    // Maps each spot number to the index of the entry that used it first, so that a repeat can
    // name the earlier entry. The two loops at the end find gaps and strays in it.
    std::map<int, std::size_t> seen;
    for (std::size_t i = 0; i < arr->size(); ++i) {
        const json& s = (*arr)[i];
        std::string sp = At(p, i);
        if (!ck.IsObject(s, sp)) continue;
        ck.OnlyKnown(s, sp, {"number", "position"});
        SpotDef spot;
        ck.Field(s, sp, "number", true, spot.number, &Checker::Integer);
        ck.Field(s, sp, "position", true, spot.position, [&](const json& j, const std::string& q) { return ck.Vec<2>(j, q); });
        // Asks the JSON again because a missing or non-integer number leaves spot.number at its
        // default, and that default must not count as a use of the number.
        if (s.contains("number") && s["number"].is_number_integer()) {
            if (auto it = seen.find(spot.number); it != seen.end())
                ck.Err(Join(sp, "number"), "spot number " + std::to_string(spot.number) + " is already used by " +
                                               At(p, it->second));
            else
                seen[spot.number] = i;
        }
        out.push_back(spot);
    }
    for (int n = firstNumber; n < firstNumber + count; ++n)
        if (!seen.count(n)) ck.Err(p, "spot number " + std::to_string(n) + " is missing");
    for (auto& [n, i] : seen)
        if (n < firstNumber || n >= firstNumber + count)
            ck.Err(Join(At(p, i), "number"), "spot number " + std::to_string(n) + " is outside " +
                                                  std::to_string(firstNumber) + ".." +
                                                  std::to_string(firstNumber + count - 1));
}

// Half extents on X and Z of a car's footprint at its rotation (axis-aligned bound).
glm::vec2 CarHalfExtents(float rotationDeg) {
    // Gives the smallest upright box around the turned car. A car 2 wide and 4 long has half sizes
    // 1 and 2: at 0 degrees the result is {1, 2}, at 90 degrees {2, 1}, and at 45 degrees about
    // {2.12, 2.12}. A slanted car therefore claims more ground than its body covers, and the
    // overlap tests built on this are stricter for it.
    float a = glm::radians(rotationDeg);
    // The absolute values make the box the same for a car turned the other way round: 180 degrees
    // gives what 0 gives, and no half size turns negative.
    float c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    float hx = kCarWidth * 0.5f, hz = kCarLength * 0.5f;
    return {hx * c + hz * s, hx * s + hz * c};
}

// An axis-aligned footprint on the lot: centre and half extents (world X, Z).
struct Area {
    glm::vec2 c{0.0f}, h{0.0f};
};

// Two boxes overlap when their centres are closer than the sum of the half sizes on both axes. The
// comparison is strict, so boxes that just touch are allowed: half widths 1 and 2 with centres 3
// apart do not overlap.
bool Overlap(const Area& a, const Area& b) {
    glm::vec2 d = glm::abs(a.c - b.c);
    return d.x < a.h.x + b.h.x && d.y < a.h.y + b.h.y;
}

// Whether a ray from `from` along an axis (one of +-X, +Z), `length` long, meets `a`.
bool RayMeets(glm::vec2 from, glm::vec2 axis, float length, const Area& a) {
    glm::vec2 to = from + axis * length;
    // Treats the ray as a box without width; taking the minimum and maximum lets the same test
    // serve rays that run towards -X. From [0, 0] along +X for 5, an area centred at [6, 0] with
    // half sizes 2 and 1 is met, since the ray ends at 5 and the area begins at 4. A ray that runs
    // exactly along an edge does not meet the area.
    glm::vec2 lo = glm::min(from, to), hi = glm::max(from, to);
    return lo.x < a.c.x + a.h.x && hi.x > a.c.x - a.h.x && lo.y < a.c.y + a.h.y && hi.y > a.c.y - a.h.y;
}

std::string Point(glm::vec2 p) {
    std::ostringstream o;
    o << "[" << p.x << ", " << p.y << "]";
    return o.str();
}

const char* AxisName(BoothSide side) {
    // Serves the error text only. The names must agree with the directions BoothRayAxis returns,
    // so a new side needs an entry in both.
    switch (side) {
        case BoothSide::Right: return "+X";
        case BoothSide::Left: return "-X";
        case BoothSide::Top: return "+Z";
    }
    return "+X";
}

// Booths and mystery cars bring cars into play later; each must be able to do so, or the
// places those cars are counted for can never be filled.
void CheckBoothsAndMysteryCars(Checker& ck, const LevelDef& L) {
    // The grid is known to be centred on the world origin, because ParseLevel refuses any other X
    // and Z for it. Its bounds are therefore plus and minus half its size.
    glm::vec2 half = L.grid.worldSize * 0.5f;
    auto carArea = [](const CarDef& c, glm::vec2 at) { return Area{at, CarHalfExtents(c.rotation)}; };
    auto body = [](const BoothDef& b) { return Area{b.position, glm::vec2(kBoothSize * 0.5f)}; };
    // A released car turns straight before it can be tapped.
    const Area exitShape{glm::vec2(0.0f), CarHalfExtents(0.0f)};

    for (std::size_t b = 0; b < L.booths.size(); ++b) {
        const BoothDef& booth = L.booths[b];
        std::string p = At("booths", b);
        if (booth.rayLength <= 0.0f) ck.Err(p + ".rayLength", "must be above 0");
        // The ground a released car covers once it has straightened out: the exit point with the
        // footprint of a car at 0 degrees, whatever rotation the booth's cars are given.
        Area exit{booth.exit, exitShape.h};
        if (exit.c.x - exit.h.x < -half.x || exit.c.x + exit.h.x > half.x || exit.c.y - exit.h.y < -half.y ||
            exit.c.y + exit.h.y > half.y)
            ck.Err(p + ".exit", "lies outside the grid: a car released there could never find a path off the lot");
        // A lot car counts at the place where the level puts it, even if it could have driven off
        // before the booth lets a car out.
        for (std::size_t i = 0; i < L.cars.size(); ++i)
            if (Overlap(exit, carArea(L.cars[i], L.cars[i].position)))
                ck.Err(p + ".exit", "lies on " + At("cars", i) + " (" + Quote(L.cars[i].name) +
                                        "): a released car would stand on top of it");
        // The body test includes the booth's own body (k equal to b), as its exit must be clear of
        // that too. The exit test takes only earlier booths, which keeps an exit from being
        // compared with itself and reports each pair once, on the later booth.
        for (std::size_t k = 0; k < L.booths.size(); ++k) {
            if (Overlap(exit, body(L.booths[k])))
                ck.Err(p + ".exit", "lies on the body of " + At("booths", k) + " (" + Quote(L.booths[k].name) + ")");
            if (k < b && Overlap(exit, Area{L.booths[k].exit, exitShape.h}))
                ck.Err(p + ".exit", "overlaps the exit of " + At("booths", k) + " (" + Quote(L.booths[k].name) + ")");
        }
        for (std::size_t i = 0; i < L.cars.size(); ++i)
            if (Overlap(body(booth), carArea(L.cars[i], L.cars[i].position)))
                ck.Err(At("cars", i) + ".position", "overlaps the body of " + p + " (" + Quote(booth.name) + ")");
        // A ray without length has already been reported above; testing it here would only add
        // errors that follow from the same mistake.
        if (booth.rayLength > 0.0f) {
            glm::vec2 from = BoothRayOrigin(booth), axis = BoothRayAxis(booth.side);
            // The car that has come out must stand in the ray, or the booth would release
            // the next one on top of it.
            if (!RayMeets(from, axis, booth.rayLength, exit))
                ck.Err(p + ".exit", "a car resting here would stay out of the booth's exit ray (from " + Point(from) +
                                        " towards " + AxisName(booth.side) + ", " + std::to_string(booth.rayLength) +
                                        " long), so the booth would release its next car on top of it");
            // Other cars in the ray are no error, because they can move away in time. The booth's
            // own body is left out of the test.
            for (std::size_t k = 0; k < L.booths.size(); ++k)
                if (k != b && RayMeets(from, axis, booth.rayLength, body(L.booths[k])))
                    ck.Err(p + ".rayLength", "the exit ray runs into the body of " + At("booths", k) + " (" +
                                                 Quote(L.booths[k].name) + "), which never moves: no car would ever come out");
        }
    }

    // A mystery car is revealed once a probe to its left, right or front finds nothing.
    // Ordinary cars leave in time and booth cars can be tapped away, but booths stay, and a
    // mystery car cannot leave before it is revealed: a car whose every side is closed by
    // those for good stays hidden, and so do the places it is counted for.
    std::vector<std::size_t> hidden;
    for (std::size_t i = 0; i < L.cars.size(); ++i)
        if (L.cars[i].mystery) hidden.push_back(i);
    // Left, right and front as world directions: the car's rotation plays no part in them. Each
    // probe starts at the car's centre and is kMysteryProbe long, and one clear side is enough.
    const glm::vec2 sides[3] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    // Repeats until a full scan frees no car. Say car A is closed in by booths on its left and
    // front and by mystery car B on its right, while B's front is clear. The first scan finds A
    // blocked and B free and drops B; the second scan finds A's right side open and drops A too.
    // Two cars that close each other's last side are never dropped and get the error below.
    for (bool progress = true; progress && !hidden.empty();) {
        progress = false;
        for (std::size_t n = 0; n < hidden.size(); ++n) {
            const CarDef& car = L.cars[hidden[n]];
            bool freeSide = false;
            for (glm::vec2 axis : sides) {
                bool blocked = false;
                for (const BoothDef& booth : L.booths) blocked = blocked || RayMeets(car.position, axis, kMysteryProbe, body(booth));
                for (std::size_t m = 0; m < hidden.size() && !blocked; ++m)
                    if (m != n) blocked = RayMeets(car.position, axis, kMysteryProbe, carArea(L.cars[hidden[m]], L.cars[hidden[m]].position));
                if (!blocked) freeSide = true;
            }
            if (freeSide) {
                // Erasing shifts the later entries, and the freed car may have been what blocked
                // one already looked at, so the scan stops here and starts over. Each restart has
                // removed one car, so the loop must end.
                hidden.erase(hidden.begin() + static_cast<std::ptrdiff_t>(n));
                progress = true;
                break;
            }
        }
    }
    // Whatever is left could not be freed in any order, so the order in which the cars were tried
    // does not change which ones are reported.
    for (std::size_t i : hidden)
        ck.Err(At("cars", i) + ".mystery", "this mystery car can never be revealed: its left, right and front stay "
                                           "closed by booths or by mystery cars that are never revealed either");
}

// Expects a level whose fields were all read without error. That is what lets it use roles and
// colours as array indices without testing them again.
void CheckLayout(Checker& ck, LevelDef& L) {
    // Names identify cars in the lot's list and trucks and stops in the lane.
    std::map<std::string, std::string> names;
    // One map serves stops, trucks, cars, booths and booth cars alike, so a truck and a car may
    // not share a name either. The first to claim a name keeps it and each later one is reported
    // against it. Empty names never enter the map, so two of them are reported as empty and not as
    // duplicates.
    auto claim = [&](const std::string& name, const std::string& path) {
        if (name.empty()) {
            ck.Err(path, "must not be empty");
            return;
        }
        auto [it, fresh] = names.emplace(name, path);
        if (!fresh) ck.Err(path, "name " + Quote(name) + " is already used by " + it->second);
    };
    for (std::size_t i = 0; i < L.lane.stops.size(); ++i) claim(L.lane.stops[i].name, At("lane.stops", i) + ".name");
    for (std::size_t i = 0; i < L.trucks.size(); ++i) claim(L.trucks[i].name, At("trucks", i) + ".name");
    for (std::size_t i = 0; i < L.cars.size(); ++i) claim(L.cars[i].name, At("cars", i) + ".name");
    for (std::size_t b = 0; b < L.booths.size(); ++b) {
        claim(L.booths[b].name, At("booths", b) + ".name");
        for (std::size_t i = 0; i < L.booths[b].cars.size(); ++i)
            claim(L.booths[b].cars[i].name, At(At("booths", b) + ".cars", i) + ".name");
    }

    // The lane: the first entry is the right end, and trucks move towards +X.
    const auto& stops = L.lane.stops;
    int roles[4] = {0, 0, 0, 0};
    // The x values must fall strictly from one entry to the next, so two stops at the same x are
    // refused as well.
    for (std::size_t i = 0; i < stops.size(); ++i) {
        roles[static_cast<int>(stops[i].role)]++;
        if (stops[i].rayLength <= 0.0f) ck.Err(At("lane.stops", i) + ".rayLength", "must be above 0");
        if (i > 0 && !(stops[i].x < stops[i - 1].x))
            ck.Err(At("lane.stops", i) + ".x", "must lie left of " + At("lane.stops", i - 1) +
                                                  " (the lane is listed from its right end)");
    }
    if (!stops.empty()) {
        // Indexed by the numeric value of StopRole, as are the counts in `roles`; a change to the
        // order of that enum must be followed here. The loop starts at 1 because a lane may hold
        // as many stops without a role as it likes.
        const char* roleNames[4] = {"none", "main", "upcoming", "exit"};
        for (int r = 1; r < 4; ++r)
            if (roles[r] != 1)
                ck.Err("lane.stops", std::string("must hold exactly one stop with role \"") + roleNames[r] +
                                         "\", found " + std::to_string(roles[r]));
        if (stops[0].role != StopRole::Exit) ck.Err("lane.stops[0].role", "the lane's right end must be the exit stop");
    }

    // Trucks: each starts at its own stop and moves one stop on at the start of the level.
    std::map<std::string, std::size_t> startAt;
    std::map<int, int> places, vipPlaces, normalPlaces;
    for (std::size_t i = 0; i < L.trucks.size(); ++i) {
        const TruckDef& t = L.trucks[i];
        std::string p = At("trucks", i);
        int idx = L.IndexOfStop(t.stop);
        if (!t.stop.empty() && idx < 0) {
            ck.Err(p + ".stop", "no stop is named " + Quote(t.stop));
        } else if (idx >= 0) {
            // Index 0 is the exit. A truck listed at index 2 moves to index 1 at the start, which
            // is still on the lane proper; one listed at index 1 would move straight onto the
            // exit.
            if (idx < 2)
                ck.Err(p + ".stop", "a truck must start at least two stops from the lane's right end (it moves one "
                                    "stop on at the start, and the right end drives trucks off)");
            auto [it, fresh] = startAt.emplace(t.stop, i);
            if (!fresh) ck.Err(p + ".stop", "stop " + Quote(t.stop) + " is already taken by " + At("trucks", it->second));
        }
        // Adds up, per colour, how many cars the trucks will take of each kind. A red VIP truck
        // with 2 VIP and 1 ordinary place plus a plain red truck come to 2 VIP and 4 ordinary
        // places. The totals are compared with the cars further down.
        if (t.vip) {
            if (t.vipCars < 0 || t.normalCars < 0 || t.vipCars + t.normalCars != 3)
                ck.Err(p + ".vip", "vipCars and normalCars must be at least 0 and add up to 3");
            vipPlaces[t.color] += t.vipCars;
            normalPlaces[t.color] += t.normalCars;
        } else {
            normalPlaces[t.color] += 3;
        }
        places[t.color] += 3;
    }
    // Trucks only ever move up to the stop in front: an empty stop between two of them
    // leaves the one behind short of the loading stop for good once the one ahead has
    // gone, and the level could never end.
    {
        std::vector<bool> taken(L.lane.stops.size(), false);
        int first = -1, last = -1;
        for (const TruckDef& t : L.trucks) {
            const int idx = L.IndexOfStop(t.stop);
            if (idx < 0) continue;
            taken[static_cast<std::size_t>(idx)] = true;
            // Keeps the range of stops that trucks start at. A truck whose stop is not in the lane
            // is passed over, and `first` stays -1 if no truck has a known stop.
            first = first < 0 ? idx : std::min(first, idx);
            last = std::max(last, idx);
        }
        // Looks only between the outermost trucks, so free stops ahead of the first truck or
        // behind the last are fine. With trucks at stops 2, 3 and 5 it visits 3 and 4 and reports
        // 4.
        for (int s = first + 1; first >= 0 && s < last; ++s)
            if (!taken[static_cast<std::size_t>(s)])
                ck.Err(At("lane.stops", static_cast<std::size_t>(s)),
                       "stop " + Quote(L.lane.stops[static_cast<std::size_t>(s)].name) +
                           " is empty between two trucks: the trucks behind it would never reach the loading stop");
    }

    // Every place on every truck needs a car that can take it, or the level cannot be won.
    std::map<int, int> vipCars, normalCars;
    // A mystery car counts under its true colour, and a booth's cars count as much as those
    // already on the lot, since each can fill a place.
    auto count = [&](const CarDef& c) { (c.vip ? vipCars : normalCars)[c.color]++; };
    for (const auto& c : L.cars) count(c);
    for (const auto& b : L.booths)
        for (const auto& c : b.cars) count(c);
    // Ordinary cars may outnumber their places, but VIP cars must match theirs exactly. For 2 VIP
    // and 4 ordinary red places, 2 VIP and 5 ordinary red cars pass, while a third VIP car is an
    // error. A colour that appears nowhere compares 0 with 0 and passes.
    for (int col = 0; col < kColorCount; ++col) {
        if (normalCars[col] < normalPlaces[col])
            ck.Err("cars", std::string("colour ") + kColorNames[col] + " has " + std::to_string(normalCars[col]) +
                               " ordinary cars for " + std::to_string(normalPlaces[col]) + " ordinary places on its trucks");
        if (vipCars[col] < vipPlaces[col])
            ck.Err("cars", std::string("colour ") + kColorNames[col] + " has " + std::to_string(vipCars[col]) +
                               " VIP cars for " + std::to_string(vipPlaces[col]) + " VIP places on its trucks");
        if (vipCars[col] > vipPlaces[col])
            ck.Err("cars", std::string("colour ") + kColorNames[col] + " has " + std::to_string(vipCars[col]) +
                               " VIP cars but only " + std::to_string(vipPlaces[col]) +
                               " VIP places on its trucks (a VIP car boards only a VIP place)");
    }

    // Cars on the lot: inside the grid, and not on top of one another.
    glm::vec2 half = L.grid.worldSize * 0.5f;
    for (std::size_t i = 0; i < L.cars.size(); ++i) {
        const CarDef& c = L.cars[i];
        // The whole footprint has to lie inside the grid, not just the centre; a footprint that
        // reaches exactly to the edge is accepted.
        glm::vec2 e = CarHalfExtents(c.rotation);
        if (c.position.x - e.x < -half.x || c.position.x + e.x > half.x || c.position.y - e.y < -half.y ||
            c.position.y + e.y > half.y)
            ck.Err(At("cars", i) + ".position", "lies outside the grid");
        // Compares with earlier cars only, so a pair is reported once, on the later car. The break
        // leaves each car with one overlap error even if it lies on several others.
        for (std::size_t j = 0; j < i; ++j) {
            const CarDef& o = L.cars[j];
            glm::vec2 eo = CarHalfExtents(o.rotation);
            glm::vec2 d = glm::abs(c.position - o.position);
            if (d.x < e.x + eo.x && d.y < e.y + eo.y) {
                ck.Err(At("cars", i) + ".position", "overlaps " + At("cars", j) + " (" + Quote(o.name) + ")");
                break;
            }
        }
    }
    CheckBoothsAndMysteryCars(ck, L);

    // Tests just the centre of a spot, unlike the cars above, whose footprint counts. A spot
    // exactly on the edge passes.
    auto spotsInside = [&](const std::vector<SpotDef>& spots, const char* path) {
        for (std::size_t i = 0; i < spots.size(); ++i) {
            glm::vec2 p = spots[i].position;
            if (std::abs(p.x) > half.x || std::abs(p.y) > half.y)
                ck.Err(At(path, i) + ".position", "lies outside the grid");
        }
    };
    spotsInside(L.queueSpots, "queue.spots");
    spotsInside(L.extraSpots, "queue.extraSpots");
}

}  // namespace

// Accepts any number and answers "?" for one outside the list, so it never reads past the end of
// the table.
const char* ColorName(int color) { return color >= 0 && color < kColorCount ? kColorNames[color] : "?"; }

// The match is exact, including case: "DarkBlue" is found, "darkblue" is not. The result is the
// position in the name table, which equals the CarColor value.
std::optional<int> ColorFromName(const std::string& name) {
    for (int i = 0; i < kColorCount; ++i)
        if (name == kColorNames[i]) return i;
    return std::nullopt;
}

// The second component stands for world Z. The return after the switch covers a value that is none
// of the named sides and treats it like Right.
glm::vec2 BoothRayAxis(BoothSide side) {
    switch (side) {
        case BoothSide::Right: return {1.0f, 0.0f};
        case BoothSide::Left: return {-1.0f, 0.0f};
        case BoothSide::Top: return {0.0f, 1.0f};
    }
    return {1.0f, 0.0f};
}

// The ray starts at the booth's mouth and not at its centre. For a mouth distance of 1.5, a booth
// at [4, 10] facing left starts its ray at [2.5, 10].
glm::vec2 BoothRayOrigin(const BoothDef& b) { return b.position + BoothRayAxis(b.side) * kBoothMouth; }

// Gives the first stop with that name, or -1. In an accepted level there is no second one, since
// CheckLayout refuses repeated names. The result counts from the lane's right end, so a smaller
// index is further along the trucks' way.
int LevelDef::IndexOfStop(const std::string& stopName) const {
    for (std::size_t i = 0; i < lane.stops.size(); ++i)
        if (lane.stops[i].name == stopName) return static_cast<int>(i);
    return -1;
}

// Writes one line per error as file, path and message, as in "Level_3.json: cars[2].color:
// missing", with no line break after the last. An error about the document as a whole has an empty
// path, and that part is then left out. Without errors the result is an empty string.
std::string LevelParseResult::Describe(const std::string& file) const {
    std::ostringstream out;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (i) out << "\n";
        out << file << ": ";
        if (!errors[i].path.empty()) out << errors[i].path << ": ";
        out << errors[i].message;
    }
    return out.str();
}

// `file` is a label kept in the definition; nothing is opened here, and the text must already be
// in memory.
LevelParseResult ParseLevel(const std::string& text, const std::string& file) {
    LevelParseResult result;
    strictjson::Parsed parsed = strictjson::Parse(text);
    // Text that is not acceptable JSON leaves no document to walk, so the parser's own problems
    // become the whole answer.
    if (!parsed.doc) {
        for (auto& p : parsed.problems) result.errors.push_back({std::move(p.path), std::move(p.message)});
        return result;
    }
    // A reference into `parsed`, which must stay alive to the end of the function: all the
    // pointers that Member hands out below lead into it.
    const json& doc = *parsed.doc;

    Checker ck;
    LevelDef L;
    L.file = file;
    if (!ck.IsObject(doc, "")) {
        result.errors = ck.errors;
        return result;
    }
    ck.OnlyKnown(doc, "", {"format", "name", "tutorial", "grid", "lane", "trucks", "queue", "cars", "booths",
                           "helicopter", "camera"});

    int format = 0;
    ck.Field(doc, "", "format", true, format, &Checker::Integer);
    // A missing or non-integer format has been reported by Field already, so it is not also called
    // unknown. An unknown format does not end the reading, and the remaining errors of the file
    // are listed along with it.
    if (doc.contains("format") && doc["format"].is_number_integer() && format != kFormat)
        ck.Err("format", "format " + std::to_string(format) + " is not known (this game reads format 1)");
    ck.Field(doc, "", "name", false, L.name, &Checker::String);
    ck.Field(doc, "", "tutorial", false, L.tutorial, &Checker::Bool);

    // grid
    if (const json* g = ck.Member(doc, "", "grid", true); g && ck.IsObject(*g, "grid")) {
        ck.OnlyKnown(*g, "grid", {"worldSize", "nodeRadius", "position"});
        ck.Field(*g, "grid", "worldSize", true, L.grid.worldSize,
                 [&](const json& j, const std::string& p) { return ck.Vec<2>(j, p); });
        ck.Field(*g, "grid", "nodeRadius", true, L.grid.nodeRadius,
                 &Checker::Number);
        ck.Field(*g, "grid", "position", false, L.grid.position,
                 [&](const json& j, const std::string& p) { return ck.Vec<3>(j, p); });
        // Has to be settled first, because the cell count below divides by the radius.
        if (L.grid.nodeRadius <= 0.0f) ck.Err("grid.nodeRadius", "must be above 0");
        else {
            // In doubles, and refused before any conversion: a tiny radius makes a count
            // no int can hold.
            for (int a = 0; a < 2; ++a) {
                // A cell is two radii wide: a side of 30 with a radius of 0.5 gives 30 cells, and
                // with a radius of 0.0001 it gives 150000, which is refused. Each axis is checked
                // by itself and has its own error.
                double cells = static_cast<double>(L.grid.worldSize[a]) / (2.0 * static_cast<double>(L.grid.nodeRadius));
                std::string p = "grid.worldSize[" + std::to_string(a) + "]";
                // The lower bound goes by the rounded count, so a side of 0.6 cells passes as one
                // and a side of 0.4 cells does not. The upper bound uses the count before
                // rounding, so exactly 200 passes and 200.4 does not.
                if (L.grid.worldSize[a] <= 0.0f || std::nearbyint(cells) < 1.0) ck.Err(p, "must cover at least one cell");
                else if (cells > kMaxGridCells) {
                    char n[32];
                    // This format keeps a huge count short, as 1e+12, so it fits the small buffer.
                    std::snprintf(n, sizeof n, "%.6g", cells);
                    ck.Err(p, std::string("covers ") + n + " cells with grid.nodeRadius " + std::to_string(L.grid.nodeRadius) +
                                  ", more than " + std::to_string(kMaxGridCells));
                }
            }
        }
        // Grid cells are looked up from the world origin, so the grid must sit on it.
        if (L.grid.position.x != 0.0f || L.grid.position.z != 0.0f)
            ck.Err("grid.position", "must lie at X 0 and Z 0 (cells are looked up from the world origin)");
    }

    // lane
    if (const json* ln = ck.Member(doc, "", "lane", true); ln && ck.IsObject(*ln, "lane")) {
        ck.OnlyKnown(*ln, "lane", {"z", "stops"});
        ck.Field(*ln, "lane", "z", true, L.lane.z, &Checker::Number);
        if (const json* st = ck.Member(*ln, "lane", "stops", true); st && ck.IsArray(*st, "lane.stops")) {
            if (st->size() < 3) ck.Err("lane.stops", "must hold at least 3 stops (exit, main and upcoming)");
            const std::size_t count = OverCap(ck.errors, "lane.stops", st->size(), kMaxStops, "stops") ? 0 : st->size();
            for (std::size_t i = 0; i < count; ++i) {
                std::string p = At("lane.stops", i);
                const json& s = (*st)[i];
                StopDef stop;
                if (ck.IsObject(s, p)) {
                    ck.OnlyKnown(s, p, {"name", "x", "role", "rayLength"});
                    ck.Field(s, p, "name", true, stop.name, &Checker::String);
                    ck.Field(s, p, "x", true, stop.x, &Checker::Number);
                    ck.Field(s, p, "rayLength", true, stop.rayLength,
                             &Checker::Number);
                    ck.Field(s, p, "role", false, stop.role, [&](const json& j, const std::string& q) -> std::optional<StopRole> {
                        auto str = ck.String(j, q);
                        if (!str) return std::nullopt;
                        auto r = RoleFromName(*str);
                        if (!r) ck.Err(q, "unknown role " + Quote(*str) + " (one of main, upcoming, exit, none)");
                        return r;
                    });
                }
                // Added even when its entry was refused. That does no harm, because the error just
                // recorded keeps CheckLayout from running on it. Trucks, cars and booths below
                // follow the same pattern.
                L.lane.stops.push_back(stop);
            }
        }
    }

    // trucks
    if (const json* tr = ck.Member(doc, "", "trucks", true); tr && ck.IsArray(*tr, "trucks")) {
        if (tr->empty()) ck.Err("trucks", "must hold at least one truck");
        const std::size_t count = OverCap(ck.errors, "trucks", tr->size(), kMaxTrucks, "trucks") ? 0 : tr->size();
        for (std::size_t i = 0; i < count; ++i) {
            std::string p = At("trucks", i);
            const json& t = (*tr)[i];
            TruckDef truck;
            if (ck.IsObject(t, p)) {
                ck.OnlyKnown(t, p, {"name", "color", "stop", "vip"});
                ck.Field(t, p, "name", true, truck.name, &Checker::String);
                ck.Field(t, p, "color", true, truck.color, &Checker::Color);
                ck.Field(t, p, "stop", true, truck.stop, &Checker::String);
                // The presence of this object is what makes a truck a VIP truck, and it must then
                // give both counts. A car's "vip", in contrast, is a plain true or false. Whether
                // the counts add up to 3 is left to CheckLayout.
                if (const json* v = ck.Member(t, p, "vip", false); v && ck.IsObject(*v, p + ".vip")) {
                    truck.vip = true;
                    std::string vp = p + ".vip";
                    ck.OnlyKnown(*v, vp, {"vipCars", "normalCars"});
                    ck.Field(*v, vp, "vipCars", true, truck.vipCars,
                             &Checker::Integer);
                    ck.Field(*v, vp, "normalCars", true, truck.normalCars,
                             &Checker::Integer);
                }
            }
            L.trucks.push_back(truck);
        }
    }

    // queue
    if (const json* q = ck.Member(doc, "", "queue", true); q && ck.IsObject(*q, "queue")) {
        ck.OnlyKnown(*q, "queue", {"spots", "extraSpots"});
        // The extra spots go on counting where the row ends: after a row of n spots they start at
        // n + 1. The two ranges do not meet, so one number names one spot across both lists.
        ReadSpots(ck, *q, "queue", "spots", kQueueSpots, 1, L.queueSpots);
        ReadSpots(ck, *q, "queue", "extraSpots", kExtraSpots, kQueueSpots + 1, L.extraSpots);
    }

    // cars
    if (const json* cs = ck.Member(doc, "", "cars", true); cs && ck.IsArray(*cs, "cars")) {
        if (cs->empty()) ck.Err("cars", "must hold at least one car");
        const std::size_t count = OverCap(ck.errors, "cars", cs->size(), kMaxLotCars, "cars") ? 0 : cs->size();
        for (std::size_t i = 0; i < count; ++i) {
            CarDef car;
            ReadCar(ck, (*cs)[i], At("cars", i), car, false);
            L.cars.push_back(car);
        }
    }

    // booths (optional)
    if (const json* bs = ck.Member(doc, "", "booths", false); bs && ck.IsArray(*bs, "booths")) {
        // Adds up the cars of all booths before any booth is read, since the cap is on their
        // total. Entries of the wrong type are skipped here and get their error in the loop below.
        std::size_t boothCars = 0;
        for (const json& bj : *bs)
            if (bj.is_object() && bj.contains("cars") && bj["cars"].is_array()) boothCars += bj["cars"].size();
        // The single | makes both checks run. With || a level over the first cap would never be
        // told about the second.
        const bool over = OverCap(ck.errors, "booths", bs->size(), kMaxBooths, "booths") |
                          OverCap(ck.errors, "booths", boothCars, kMaxBoothCars, "booth cars in all");
        // If either cap is broken no booth is read at all, not even those that would still have
        // fitted.
        for (std::size_t b = 0; !over && b < bs->size(); ++b) {
            std::string p = At("booths", b);
            const json& bj = (*bs)[b];
            BoothDef booth;
            if (ck.IsObject(bj, p)) {
                ck.OnlyKnown(bj, p, {"name", "side", "position", "exit", "rayLength", "cars"});
                ck.Field(bj, p, "name", true, booth.name, &Checker::String);
                ck.Field(bj, p, "side", true, booth.side, [&](const json& j, const std::string& q) -> std::optional<BoothSide> {
                    auto str = ck.String(j, q);
                    if (!str) return std::nullopt;
                    auto s = SideFromName(*str);
                    if (!s) ck.Err(q, "unknown side " + Quote(*str) + " (one of right, left, top)");
                    return s;
                });
                ck.Field(bj, p, "position", true, booth.position, [&](const json& j, const std::string& q) { return ck.Vec<2>(j, q); });
                ck.Field(bj, p, "exit", true, booth.exit, [&](const json& j, const std::string& q) { return ck.Vec<2>(j, q); });
                ck.Field(bj, p, "rayLength", false, booth.rayLength,
                         &Checker::Number);
                // The cars are kept in the order of the file. Their errors carry both indices, as
                // in booths[1].cars[0].color.
                if (const json* cars = ck.Member(bj, p, "cars", true); cars && ck.IsArray(*cars, p + ".cars")) {
                    for (std::size_t i = 0; i < cars->size(); ++i) {
                        CarDef car;
                        ReadCar(ck, (*cars)[i], At(p + ".cars", i), car, true);
                        booth.cars.push_back(car);
                    }
                }
            }
            L.booths.push_back(booth);
        }
    }

    // helicopter (optional: it parks at its usual place)
    if (const json* h = ck.Member(doc, "", "helicopter", false); h && ck.IsObject(*h, "helicopter")) {
        // The section may be left out, but once it is there it must give a position. The rotation
        // stays optional.
        ck.OnlyKnown(*h, "helicopter", {"position", "rotation"});
        ck.Field(*h, "helicopter", "position", true, L.helicopter.position,
                 [&](const json& j, const std::string& p) { return ck.Vec<3>(j, p); });
        ck.Field(*h, "helicopter", "rotation", false, L.helicopter.rotation,
                 [&](const json& j, const std::string& p) { return ck.Vec<3>(j, p); });
    }

    // camera (optional)
    if (const json* c = ck.Member(doc, "", "camera", false); c && ck.IsObject(*c, "camera")) {
        // Centre and height are independent: either may be given alone, and a missing one leaves
        // the definition's own value in place.
        ck.OnlyKnown(*c, "camera", {"center", "worldHeight"});
        if (const json* v = ck.Member(*c, "camera", "center", false))
            if (auto r = ck.Vec<2>(*v, "camera.center")) L.cameraCenter = *r;
        if (const json* v = ck.Member(*c, "camera", "worldHeight", false))
            if (auto r = ck.Number(*v, "camera.worldHeight")) {
                if (*r <= 0.0f) ck.Err("camera.worldHeight", "must be above 0");
                else L.cameraHeight = *r;
            }
    }

    // Cross-checks only make sense once every field could be read.
    if (ck.errors.empty()) CheckLayout(ck, L);
    // The hand teaches one order; it must be one that wins.
    if (ck.errors.empty() && L.tutorial)
        if (std::string why = rules::TutorialOrderProblem(L); !why.empty()) ck.Err("tutorial", "the hand's order does not win: " + why);

    // The errors move into the result first and the test then looks at them there, because
    // ck.errors must not be relied on after the move. The caller gets either a level or at least
    // one error, never both.
    result.errors = std::move(ck.errors);
    if (result.errors.empty()) result.level = std::move(L);
    return result;
}

}  // namespace level

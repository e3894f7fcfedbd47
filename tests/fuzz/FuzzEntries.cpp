/*
 * Turns raw bytes into input for the level parser, the ad config reader, the script reader and the
 * SQLite preference store, and returns the first rule that the result breaks as text. The three
 * parsers are checked in memory on a string copy of the input. The store check works on disk, in a
 * scratch folder shared by the whole process and emptied at the start of each non-empty run, so
 * two store checks must not overlap in one process. It either writes the input as the database
 * file or inserts it as rows, then reopens the store and examines what was read.
 */
#include "tests/fuzz/FuzzEntries.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "ads/AdConfig.h"
#include "app/headless/Script.h"
#include "engine/SqlitePrefStore.h"
#include "level/LevelTemplate.h"

namespace fuzzentry {

namespace fs = std::filesystem;

namespace {

// The size is passed along, so zero bytes inside the input stay part of the text instead of ending
// it.
std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Strict JSON text of a string: throws on bytes that are not UTF-8, which is the check.
bool IsUtf8(const std::string& s) {
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// One scratch folder per process, removed at exit; in memory where the system has a
// memory file system, since every store write is synced to disk.
const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::error_code ec;
        // The error_code overload keeps a system without this folder from throwing; the folder
        // must also be writable, or the ordinary temporary folder is used.
        fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                          : fs::temp_directory_path();
        // mkdtemp overwrites the six X characters in place, so it needs this writable buffer, and
        // tmpl holds the real name only after the call.
        std::string tmpl = (base / "truckload-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Scratch(), ec);
        });
        return fs::path(tmpl);
    }();
    return dir;
}

// Empties the folder but keeps the folder itself, so that a database or side file left by one
// input cannot change the answer for the next.
void ClearScratch() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Scratch(), ec)) fs::remove_all(e.path(), ec);
}

// Reads length-prefixed pieces off the front of the input.
struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool Done() const { return p >= end; }
    // Past the end this gives 0, so an input cut off in the middle of a row still yields a
    // complete row of zeros and empty strings.
    std::uint8_t Byte() { return p < end ? *p++ : 0; }
    std::string Bytes() {
        std::size_t n = Byte();
        // The length is cut to what is left: a length byte of 200 with 10 bytes remaining reads
        // 10. That keeps p from passing end.
        n = std::min<std::size_t>(n, static_cast<std::size_t>(end - p));
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        return s;
    }
};

// Expects the prefs table to exist already, which is why StoreValues first opens a store on the
// same path.
bool WriteRows(const fs::path& db, Reader& in, std::string* why) {
    sqlite3* h = nullptr;
    if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) {
        *why = "cannot open the scratch store";
        // SQLite hands back a handle even when opening fails, and it has to be closed all the
        // same.
        sqlite3_close(h);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    // OR REPLACE: a key given twice in the input is simply the later row.
    sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1, &st, nullptr);
    // One transaction around the rows means one commit to disk instead of one for each row.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    // The cap of 64 rows bounds the time a long input can take; whatever follows is not read.
    for (int rows = 0; !in.Done() && rows < 64; ++rows) {
        std::string key = in.Bytes();
        int type = static_cast<int>(in.Byte() % 5);  // 0..2 are ours, the rest unknown
        int kind = in.Byte() % 6;
        std::string value = in.Bytes();
        // The explicit length keeps zero bytes inside a key, and SQLITE_TRANSIENT makes SQLite
        // take its own copy of the text.
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, type);
        long long i = 0;
        // Up to eight bytes are read as one integer, highest byte first: 0x01 0x90 becomes 1 * 256
        // + 144 = 400. An empty value gives 0.
        for (char c : value.substr(0, 8)) i = (i << 8) | static_cast<unsigned char>(c);
        double d = 0;
        // The bytes are taken as the double's own memory, so infinities and NaN can turn up too. A
        // value shorter than eight bytes leaves 0.
        if (value.size() >= sizeof d) std::memcpy(&d, value.data(), sizeof d);
        switch (kind) {
            case 1: sqlite3_bind_int64(st, 3, i); break;
            case 2: sqlite3_bind_double(st, 3, d); break;
            case 3: sqlite3_bind_text(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT); break;
            case 4: sqlite3_bind_blob(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT); break;
            // Kinds 0 and 5 both end here and store NULL.
            default: sqlite3_bind_null(st, 3); break;
        }
        sqlite3_step(st);
        // A statement must be reset before it can be bound again. The old bindings outlive the
        // reset, but each row sets all three parameters anew.
        sqlite3_reset(st);
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return true;
}

}  // namespace

std::string Level(const std::uint8_t* data, std::size_t size) {
    level::LevelParseResult r = level::ParseLevel(Text(data, size), "fuzz.json");
    // The two sides are equal in just the two bad cases: a level together with errors, or neither
    // of them.
    if (r.level.has_value() == !r.errors.empty()) return "a level must be either accepted or refused with reasons";
    for (const auto& e : r.errors)
        if (e.message.empty()) return "a refusal without a reason at '" + e.path + "'";
    (void)r.Describe("fuzz.json");
    if (r.level) {
        const level::LevelDef& L = *r.level;
        if (L.cars.empty() || L.trucks.empty() || L.queueSpots.size() != 5) return "an accepted level without its parts";
        // Written as a negated comparison so that NaN, which fails every comparison, is caught
        // along with zero and negative radii.
        if (!(L.grid.nodeRadius > 0.0f)) return "an accepted level with a node radius of " + std::to_string(L.grid.nodeRadius);
        for (int a = 0; a < 2; ++a) {
            // A cell is two radii wide: a world size of 20 with a radius of 0.5 makes 20 / 1 = 20
            // cells.
            double cells = static_cast<double>(L.grid.worldSize[a]) / (2.0 * static_cast<double>(L.grid.nodeRadius));
            if (!(cells >= 0.5 && cells <= 200.5)) return "an accepted grid of " + std::to_string(cells) + " cells a side";
        }
        // The cap on booth cars is for all booths together, so their cars are summed before the
        // comparison.
        std::size_t boothCars = 0;
        for (const auto& b : L.booths) boothCars += b.cars.size();
        if (L.cars.size() > level::kMaxLotCars || L.trucks.size() > level::kMaxTrucks ||
            L.lane.stops.size() > level::kMaxStops || L.booths.size() > level::kMaxBooths || boothCars > level::kMaxBoothCars)
            return "an accepted level over the size caps";
    }
    return {};
}

std::string Config(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::optional<AdConfig> cfg = ParseAdConfig(Text(data, size), &error);
    if (cfg.has_value() == !error.empty()) return "a config must be either read or refused with a reason";
    if (cfg) {
        for (const std::string& url : {cfg->privacyPolicyUrl, cfg->storeUrl})
            if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return "an address that is not http(s): " + url;
        for (const auto& list : {cfg->adTestDevices, cfg->consentTestDevices})
            for (const std::string& id : list)
                if (!IsTestDeviceId(id)) return "a test device id of the wrong form: " + id;
    }
    return {};
}

std::string Script(const std::uint8_t* data, std::size_t size) {
    driver::Script s = driver::ParseScript(Text(data, size));
    for (const auto& e : s.errors)
        if (e.line < 1 || e.message.empty()) return "an error without a line or a reason";
    // Starting from 0 makes the first command's line at least 1. The strict order below also means
    // no two commands share a line.
    int last = 0;
    for (const auto& c : s.commands) {
        if (c.line <= last) return "commands out of line order";
        last = c.line;
        // The limit of 86400 seconds is one day. The negated range also catches NaN.
        if ((c.kind == driver::CommandKind::Wait || c.kind == driver::CommandKind::Settle) &&
            !(c.seconds >= 0.0 && c.seconds <= 86400.0))
            return "a wait of " + std::to_string(c.seconds) + " s";
        if ((c.kind == driver::CommandKind::Tap || c.kind == driver::CommandKind::Press) && c.name.empty())
            return "a tap without a name";
    }
    (void)s.Describe("fuzz.txt");
    return {};
}

std::string StoreValues(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    ClearScratch();
    const fs::path db = Scratch() / "prefs.db";
    if (data[0] == 0) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the store is opened on it.
        std::ofstream(db, std::ios::binary).write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    } else {
        {
            // The inner braces end this store's life before WriteRows opens its own connection to
            // the same file.
            eng::SqliteOpenReport fresh;
            auto store = eng::OpenSqlitePrefStore(db.string(), &fresh);
            if (!fresh.warning.empty()) return "a fresh store did not open cleanly: " + fresh.warning;
            store->SetInt("TotalLevelPlayer", 2);
        }
        Reader in{data + 1, data + size};
        std::string why;
        if (!WriteRows(db, in, &why)) return why;
    }
    eng::SqliteOpenReport report;
    auto store = eng::OpenSqlitePrefStore(db.string(), &report);
    if (!store) return "no store";
    nlohmann::json all = nlohmann::json::object();
    for (const auto& [k, v] : store->All()) {
        // The UTF-8 checks come before the dump below, which would throw on such text; this way
        // the broken rule is named with its key.
        if (!IsUtf8(k)) return "a key that is not UTF-8 was read";
        if (const std::string* s = std::get_if<std::string>(&v)) {
            if (!IsUtf8(*s)) return "the text of '" + k + "' is not UTF-8 and was read";
            all[k] = *s;
        } else if (const int* i = std::get_if<int>(&v)) {
            all[k] = *i;
        } else {
            all[k] = std::get<float>(v);
        }
    }
    (void)all.dump();  // strict: what a snapshot of this store writes
    // This has to come before the write that follows, since after it the store is no longer empty.
    if (report.movedAsideTo && !store->All().empty()) return "a store set aside, and its values still read";
    // The store takes a write and keeps it, whatever it was opened on.
    store->SetInt("TotalCoinsCounter", 17);
    if (store->GetInt("TotalCoinsCounter") != 17) return "a write is not read back";
    return {};
}

// The leading 1 selects the row form in StoreValues. A row with key "npa", type 0, kind 1 and the
// one-byte value 0x01 becomes 3 n p a 0 1 1 1.
std::vector<std::uint8_t> StoreRows(const std::vector<Row>& rows) {
    std::vector<std::uint8_t> out{1};
    auto piece = [&](const std::string& s) {
        // A length is a single byte, so longer text is cut to its first 255 bytes and the written
        // length agrees with the cut.
        out.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(s.size(), 255)));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(s.size(), 255)));
    };
    for (const Row& r : rows) {
        piece(r.key);
        out.push_back(r.type);
        out.push_back(r.kind);
        piece(r.value);
    }
    return out;
}

}  // namespace fuzzentry

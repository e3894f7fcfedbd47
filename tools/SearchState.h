// The search's storage: which cars of a lot never stand in anybody's way, the packed
// states the solver's seen set holds, and the cache of which cars can reach where. Kept
// apart from the walk itself, which decides what to try; this decides what counts as the
// same state and what a lot lets through.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelTemplate.h"
#include "level/rules/LevelModel.h"
#include "tools/LotMap.h"

namespace tools::search {

// Which cars never stand in anybody's way: every cell around them is a cell nothing can
// ever block (no car, booth or queue spot covers it), so a path through their cells can
// always go round them instead. Such cars are grouped by the part of those always-open
// cells they touch: two of them in one group can reach exactly the same places in every
// state the level can come to.
struct FreeStanding {
    std::vector<int> group;  // per car: -1, or the group of always-open cells it touches
};
FreeStanding FindFreeStanding(const level::LevelDef& def, const LotMap& lot);

inline std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

// Keys of a fixed number of 64-bit words, stored end to end, and an open-addressed table
// of their places. A census walks tens of millions of states: a node-based set of
// strings spent over 100 bytes on each, this about 40.
class WordTable {
public:
    explicit WordTable(int words) : words_(static_cast<std::size_t>(words)) { slots_.assign(1u << 12, 0); }

    // The place of the key, inserting it when it is new (`added`).
    std::uint32_t Insert(const std::uint64_t* key, bool& added) {
        if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            const std::uint32_t place = slots_[i];
            if (place == 0) {
                keys_.insert(keys_.end(), key, key + words_);
                slots_[i] = static_cast<std::uint32_t>(++count_);
                added = true;
                return slots_[i] - 1;
            }
            if (std::equal(key, key + words_, &keys_[(place - 1) * words_])) {
                added = false;
                return place - 1;
            }
        }
    }
    std::size_t size() const { return count_; }
    void Clear() {
        keys_.clear();
        slots_.assign(1u << 12, 0);
        count_ = 0;
    }

private:
    std::size_t Hash(const std::uint64_t* key) const {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL;
        for (std::size_t w = 0; w < words_; ++w) h = Mix(h ^ key[w]);
        return static_cast<std::size_t>(h);
    }
    void Grow() {
        std::vector<std::uint32_t> bigger(slots_.size() * 2, 0);
        const std::size_t mask = bigger.size() - 1;
        for (std::uint32_t place = 1; place <= count_; ++place) {
            std::size_t i = Hash(&keys_[(place - 1) * words_]) & mask;
            while (bigger[i]) i = (i + 1) & mask;
            bigger[i] = place;
        }
        slots_ = std::move(bigger);
    }

    std::size_t words_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> slots_;
    std::size_t count_ = 0;
};

// A state of the level packed into words for the seen set. Exact, up to the names of
// cars that cannot tell apart: once a car has left the lot only its kind and its spot
// matter, so the queue is stored by kind and spot, and of free-standing twins in the lot
// only how many are still there. The level's status is not stored: only states still
// being played are kept.
class StateCodec {
public:
    // `merge` off: the model's own key, nothing merged (the reference the merging is
    // tested against).
    StateCodec(const LotMap& lot, const rules::LevelModel& start, const FreeStanding& fs, bool merge)
        : lotWords_((static_cast<std::size_t>(lot.carCount()) + 63) / 64), exact_(!merge) {
        if (exact_) {
            // The model's key is at most 7 bytes of truck, a byte per car and spot, two
            // separators, the waiting cars and the backing list (each at most every car).
            const std::size_t cars = start.cars().size();
            exactWords_ = (1 + 7 + cars + 8 + 2 + 2 * cars + cars + 7) / 8 + 1;
            return;
        }
        if (lot.tutorial()) return;
        // Twins: free-standing cars of one kind in one open area.
        const auto& cars = start.cars();
        std::vector<std::uint8_t> placed(cars.size(), 0);
        for (std::size_t a = 0; a < fs.group.size(); ++a) {
            if (fs.group[a] < 0 || placed[a]) continue;
            std::vector<int> cls{static_cast<int>(a)};
            for (std::size_t b = a + 1; b < fs.group.size(); ++b)
                if (!placed[b] && fs.group[b] == fs.group[a] && cars[b].kind == cars[a].kind) {
                    cls.push_back(static_cast<int>(b));
                    placed[b] = 1;
                }
            if (cls.size() > 1) twins_.push_back(std::move(cls));
        }
    }

    int words() const { return static_cast<int>(exact_ ? exactWords_ : 2 * lotWords_ + 2); }

    void Encode(const rules::LevelModel& m, const std::vector<std::uint8_t>& revealed, std::uint64_t* key) const {
        std::fill(key, key + words(), 0);
        if (exact_) {
            std::string k = m.Key();
            for (std::size_t c = 0; c < revealed.size(); ++c) k += static_cast<char>(revealed[c]);
            k.resize(std::min(k.size(), exactWords_ * 8 - 1));
            auto* bytes = reinterpret_cast<unsigned char*>(key);
            bytes[0] = static_cast<unsigned char>(k.size() & 0xff);
            std::copy(k.begin(), k.end(), bytes + 1);
            return;
        }
        std::uint64_t* lot = key;
        std::uint64_t* shown = key + lotWords_;
        const auto& cars = m.cars();
        for (std::size_t c = 0; c < cars.size(); ++c) {
            if (cars[c].inLot) lot[c / 64] |= 1ULL << (c % 64);
            if (revealed[c]) shown[c / 64] |= 1ULL << (c % 64);
        }
        for (const auto& cls : twins_) {
            std::size_t in = 0;
            for (int c : cls) {
                in += (lot[c / 64] >> (c % 64)) & 1;
                lot[c / 64] &= ~(1ULL << (c % 64));
            }
            for (std::size_t i = 0; i < in; ++i) lot[cls[i] / 64] |= 1ULL << (cls[i] % 64);
        }
        // The queue: per waiting car, in order, its kind and its spot.
        const auto& waiting = m.waiting();
        std::uint64_t queue = 0;
        for (std::size_t i = 0; i < waiting.size() && i < 8; ++i) {
            const auto& car = cars[static_cast<std::size_t>(waiting[i])];
            const auto spot = static_cast<std::uint64_t>(m.spotOf(waiting[i]));
            const std::uint64_t kind = 1 + static_cast<std::uint64_t>(car.kind.color) * 2 + (car.kind.vip ? 1 : 0);
            queue |= ((kind & 31) | (spot & 7) << 5) << (8 * i);
        }
        key[2 * lotWords_] = queue;
        // The truck at the stop, the delivery count, and the backing order as places in
        // the waiting list (cars that have gone are skipped by every pass).
        std::uint64_t t = static_cast<std::uint64_t>(m.mainTruckIndex() & 0xff);
        t |= static_cast<std::uint64_t>(m.matched() & 0xf) << 8;
        if (const rules::TruckFill* f = m.mainTruck()) {
            t |= static_cast<std::uint64_t>(f->booked & 0xf) << 12;
            t |= static_cast<std::uint64_t>(f->vipReceived & 0xf) << 16;
            t |= static_cast<std::uint64_t>(f->normalReceived & 0xf) << 20;
        }
        std::uint64_t n = 0, order = 0;
        for (int b : m.backing()) {
            if (cars[static_cast<std::size_t>(b)].gone) continue;
            const auto at = std::find(waiting.begin(), waiting.end(), b);
            order |= static_cast<std::uint64_t>((at - waiting.begin()) & 7) << (3 * n);
            ++n;
        }
        t |= (n & 0xf) << 24;
        t |= (order & 0xffffff) << 28;
        // The extra spots, and the spot the next car takes when it is not the lowest free.
        t |= static_cast<std::uint64_t>(m.extraSpotsOpen()) << 52;
        t |= static_cast<std::uint64_t>((m.NextSpot() + 1) & 0xf) << 53;
        key[2 * lotWords_ + 1] = t;
    }

    std::size_t lotWords() const { return lotWords_; }

private:
    std::size_t lotWords_;
    bool exact_ = false;
    std::size_t exactWords_ = 0;
    std::vector<std::vector<int>> twins_;
};

// Which cars can reach where they would drive, for one set of cars in the lot and one
// set of booked spots: the same for every state that shares them, and far fewer of
// those than of states, so each is flooded once.
class ReachCache {
public:
    ReachCache(const LotMap& lot, std::size_t lotWords)
        : lot_(lot), lotWords_(lotWords), table_(static_cast<int>(lotWords + 1)) {}

    struct Reach {
        const std::uint64_t* truck;  // per car: reaches the truck point
        const std::uint64_t* spot;   // per car: reaches the next free spot
    };

    Reach Of(const rules::LevelModel& m) {
        key_.assign(lotWords_ + 1, 0);
        const auto& cars = m.cars();
        for (std::size_t c = 0; c < cars.size(); ++c)
            if (cars[c].inLot) key_[c / 64] |= 1ULL << (c % 64);
        const auto& spots = m.spots();
        for (std::size_t s = 0; s < spots.size(); ++s)
            if (spots[s].filled) key_[lotWords_] |= 1ULL << s;
        key_[lotWords_] |= static_cast<std::uint64_t>((m.NextSpot() + 1) & 0xff) << 32;
        // Bounded: past a few million sets it starts over rather than fill the memory.
        if (table_.size() >= kMaxEntries) {
            table_.Clear();
            reach_.clear();
        }
        bool added = false;
        const std::uint32_t place = table_.Insert(key_.data(), added);
        if (added) Fill(m);
        const std::uint64_t* r = &reach_[static_cast<std::size_t>(place) * 2 * lotWords_];
        return {r, r + lotWords_};
    }

private:
    static constexpr std::size_t kMaxEntries = 4u << 20;

    void Fill(const rules::LevelModel& m) {
        const std::size_t at = reach_.size();
        reach_.resize(at + 2 * lotWords_, 0);
        lot_.Occupancy(m, blocked_);
        const int spot = m.NextSpot();
        lot_.Flood(blocked_, lot_.truckTarget(), toTruck_);
        if (spot >= 0) lot_.Flood(blocked_, lot_.spotTarget(spot), toSpot_);
        const auto& cars = m.cars();
        for (std::size_t c = 0; c < cars.size(); ++c) {
            if (!cars[c].inLot) continue;
            const int car = static_cast<int>(c);
            if (lot_.CanLeave(car, lot_.truckTarget(), blocked_, toTruck_)) reach_[at + c / 64] |= 1ULL << (c % 64);
            if (spot >= 0 && lot_.CanLeave(car, lot_.spotTarget(spot), blocked_, toSpot_))
                reach_[at + lotWords_ + c / 64] |= 1ULL << (c % 64);
        }
    }

    const LotMap& lot_;
    std::size_t lotWords_;
    WordTable table_;
    std::vector<std::uint64_t> reach_;
    std::vector<std::uint64_t> key_;
    std::vector<std::uint8_t> blocked_, toTruck_, toSpot_;
};

inline bool Bit(const std::uint64_t* words, int c) { return (words[c / 64] >> (c % 64)) & 1; }

}  // namespace tools::search

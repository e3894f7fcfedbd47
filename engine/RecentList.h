// A list that keeps only its most recent entries: the debug log, the sounds played and
// the analytics events are appended to for as long as the game runs, and nothing may
// grow with play. Every entry gets a sequence number (0 for the first ever appended);
// a reader keeps the number it has read up to and takes what came since, learning how
// many entries it missed when the list dropped them before it looked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace eng {

template <class T>
class RecentList {
public:
    RecentList() = default;
    explicit RecentList(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}

    // Enough for every line a snapshot between two dumps of a long level takes.
    static constexpr std::size_t kDefaultCapacity = 4096;

    void push_back(T value) {
        if (items_.size() == capacity_) items_.pop_front();
        items_.push_back(std::move(value));
        ++next_;
    }
    void clear() {
        items_.clear();
        next_ = 0;
    }

    // The entries still held, oldest first.
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& back() const { return items_.back(); }
    const T& front() const { return items_.front(); }
    std::size_t capacity() const { return capacity_; }

    // Sequence number of the next entry; of the oldest one held.
    std::uint64_t next() const { return next_; }
    std::uint64_t first() const { return next_ - items_.size(); }

    // The entries from number `from` on that are still held; *missed (if given) counts
    // those from `from` on that were dropped unread. A `from` past the end (the list was
    // cleared since) reads from the start.
    std::vector<T> Since(std::uint64_t from, std::uint64_t* missed = nullptr) const {
        if (from > next_) from = 0;
        std::uint64_t start = from < first() ? first() : from;
        if (missed) *missed = start - from;
        return std::vector<T>(items_.begin() + static_cast<std::ptrdiff_t>(start - first()), items_.end());
    }

private:
    std::size_t capacity_ = kDefaultCapacity;
    std::deque<T> items_;
    std::uint64_t next_ = 0;
};

}  // namespace eng

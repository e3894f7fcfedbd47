// The levels the game ships and how their stored index runs. The index (0..63) is what
// the saved game holds and the level scene plays; the number (1..64) is what a player, a
// file name ("Level_64") and a command line see. Every bound of the run lives here.
#pragma once
#include <limits>

namespace levelindex {

constexpr int kFirstIndex = 0;
constexpr int kLastIndex = 63;  // "Level_64"
constexpr int kLevelCount = kLastIndex - kFirstIndex + 1;
// After a win of the last level the run starts over here ("Level_10"), not at the
// tutorials.
constexpr int kLoopFrom = 9;

// The number a player sees for an index, and back.
constexpr int NumberOf(int index) { return index + 1; }
constexpr int IndexOf(int number) { return number - 1; }
constexpr int kFirstNumber = NumberOf(kFirstIndex);
constexpr int kLastNumber = NumberOf(kLastIndex);

// a + 1 for counters read from the saved game, held at the top instead of overflowing.
constexpr int NextOf(int a) { return a == std::numeric_limits<int>::max() ? a : a + 1; }

}  // namespace levelindex

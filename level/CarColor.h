// The nine paint colours. Cars, trucks and mystery cars all speak this one list, so a
// red car and a red truck compare equal by value. Level files, logs, snapshots and the
// paint tables number and name the colours by this list too.
#pragma once

enum class CarColor : int { Red, Blue, Green, White, Orange, Yellow, Purple, DarkBlue, Pink };

constexpr int kCarColorCount = static_cast<int>(CarColor::Pink) + 1;
// The names of the colours by value, as a level file may write them.
inline constexpr const char* kCarColorNames[kCarColorCount] = {"Red",    "Blue",   "Green",    "White", "Orange",
                                                               "Yellow", "Purple", "DarkBlue", "Pink"};

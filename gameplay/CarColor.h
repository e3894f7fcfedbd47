// The nine paint colours. Cars, trucks and mystery cars all speak this one list, so a
// red car and a red truck compare equal by value.
#pragma once

enum class CarColor : int { Red, Blue, Green, White, Orange, Yellow, Purple, DarkBlue, Pink };

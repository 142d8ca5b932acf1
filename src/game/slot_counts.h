// How many shots and rings the game's tables hold; the trace sizes its lines by them too.
#pragma once

constexpr int ShotSlots = 20;
constexpr int RingSlots = 200;

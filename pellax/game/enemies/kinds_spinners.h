// The kinds that turn in place rather than steer: the enemy shot, the turrets, the pulsing
// spinners and the mines.
#pragma once

#include <cstdint>

// Registers the family's kinds in the kind table.
void register_spinners();
// The enemy shot (kind 18) from (x, y) in 24.8 along an angle (0 up, clockwise) at a speed
// in pixels per tick. No warp-in, not counted.
void spawn_kind18(int32_t x, int32_t y, float angle, float speed);

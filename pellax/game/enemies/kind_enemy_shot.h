// The enemy shot (kind 18) that every shooting kind fires, below the families that fire it.
#pragma once

#include <cstdint>

// Registers the shot's routines in the kind table.
void register_enemy_shot();
// The enemy shot from (x, y) in 24.8 along an angle (0 up, clockwise) at a speed in pixels
// per tick. No warp-in, not counted.
void spawn_kind18(int32_t x, int32_t y, float angle, float speed);

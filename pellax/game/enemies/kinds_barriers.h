// The barrier kinds: heavy obstacles that spin, slide or lean toward the ship.
#pragma once

#include <cstdint>

// Registers the family's kinds in the kind table.
void register_barriers();
// The sliding barrier (kind 109) with its travel limits (24.8; a zero pair: no travel on
// that axis).
void spawn_kind109(int32_t x, int32_t y, int32_t y_top, int32_t y_bottom, int32_t x_right,
                   int32_t x_left);

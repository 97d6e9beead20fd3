// A level's formation as data: the fixed arrangement of barriers, blocks, turrets, pick-ups
// and bosses that the level starts with, placed before the director trickles enemies in. A
// formation is a list read in order, in which a kind is taken by the points after it (as
// "kind: (x, y) ..."), a run steps its points, a slider carries its travel, and the few
// parts that are more than a list are code of their own (formation_part; the code is in
// pellax/game/enemies/stage_formations.cpp), named in the list where they run. Positions
// are whole pixels. Each level's row in levels.cpp holds its formation.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "pellax/game/core/kind_codes.h"

// The parts of formations that are code, by what they place.
enum class formation_part : uint8_t {
  station_debris,               // levels 13 and 28: bars and rocks at the default scale
  heavy_spinner_before_detour,  // level 22: the heavy spinner, only before the detour
  blocks_with_crosses,          // level 25: five by seven blocks with five cross boxes
  scattered_cross_boxes,        // level 27: forty cross boxes at random points
  pen_of_tally_spinners,        // level 31: the pen with its barriers and spinners
  spinning_turrets_at_random,   // level 32: eight spinning turrets at random points
};

enum class formation_step : uint8_t { point, kind, run, slider, code };

// One entry of a list.
struct formation_item {
  int32_t x = 0, y = 0;
  formation_step is = formation_step::point;
  formation_part part = formation_part::station_debris;  // formation_step::code
  int32_t kind = kNothing;                                // formation_step::kind
  int32_t dx = 0, dy = 0, count = 0;                      // formation_step::run
  int32_t y_top = 0, y_bottom = 0, x_left = 0, x_right = 0;  // formation_step::slider
};
using formation = std::initializer_list<formation_item>;

// The points after it are of this kind.
constexpr formation_item as(int32_t kind) {
  return {0, 0, formation_step::kind, formation_part::station_debris, kind};
}
// count points from (x, y), each (dx, dy) on from the one before.
constexpr formation_item run(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t count) {
  return {x, y, formation_step::run, formation_part::station_debris, kNothing, dx, dy, count};
}
// A sliding barrier with its travel: a y range given top-bottom, an x range left-right; a
// zero pair for an axis it does not travel.
constexpr formation_item slider(int32_t x, int32_t y, int32_t y_top, int32_t y_bottom, int32_t x_left,
                                int32_t x_right) {
  return {x, y, formation_step::slider, formation_part::station_debris, kNothing, 0, 0, 0,
          y_top, y_bottom, x_left, x_right};
}
// The part of the list that is code.
constexpr formation_item then(formation_part part) { return {0, 0, formation_step::code, part}; }

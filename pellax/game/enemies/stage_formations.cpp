// The placing of the formations that levels start with (formation_rows.h says how a list
// reads; each level's row in levels.cpp holds its list), and the parts of formations that
// are code. A spawn that finds the pool full places nothing and the rest of the list still
// runs.
#include <iterator>

#include "pellax/base/random.h"
#include "pellax/game/core/levels.h"
#include "pellax/game/enemies/enemy_kinds.h"
#include "pellax/game/enemies/kinds_barriers.h"
#include "pellax/game/enemies/stage_director.h"

namespace {

void place(int32_t kind, int32_t x, int32_t y) { spawn_kind(kind, x * 256, y * 256); }

void place_part(formation_part part);

void place_items(const formation_item* first, const formation_item* last) {
  int32_t kind = kNothing;
  for (const formation_item* i = first; i != last; ++i) {
    switch (i->is) {
      case formation_step::kind:
        kind = i->kind;
        break;
      case formation_step::point:
        place(kind, i->x, i->y);
        break;
      case formation_step::run:
        for (int32_t n = 0; n < i->count; ++n) place(kind, i->x + n * i->dx, i->y + n * i->dy);
        break;
      case formation_step::slider:
        spawn_kind109(i->x * 256, i->y * 256, i->y_top * 256, i->y_bottom * 256, i->x_right * 256, i->x_left * 256);
        break;
      case formation_step::code:
        place_part(i->part);
        break;
    }
  }
}

// The random point of a formation: x drawn first, then y.
void place_random(int32_t kind, int32_t x_lo, int32_t x_hi, int32_t y_lo, int32_t y_hi) {
  const int32_t x = random_range(x_lo, x_hi);
  const int32_t y = random_range(y_lo, y_hi);
  place(kind, x, y);
}

// Bars and rocks of levels 13 and 28, at the default scale whatever it was since the level
// began.
const formation_item kStationDebris[] = {
    as(kLyingBar),   {352, 208},
    as(kUprightBar), {500, 164}, {527, 318}, {418, 479},
    as(kLyingBar),   {168, 280}, {248, 280},
    as(kUprightBar), {275, 308},
    as(kRock),       {600, 306}, {620, 326}, {640, 346}, {320, 480}, {440, 480}, {300, 306}, {320, 326}, {280, 346},
    as(kSmallRock),  {290, 336}, {600, 606},
    as(kRock),       {620, 626},
    as(kSmallRock),  {580, 616},
    as(kRock),       {580, 610},
    as(kSmallRock),  {170, 606},
    as(kRock),       {172, 626}, {168, 616},
    as(kSmallRock),  {168, 606},
};

void station_debris() {
  shape_scale = 160;
  place_items(std::begin(kStationDebris), std::end(kStationDebris));
}

// Only the heavy spinner waits for the count: after the detour through level 20 the level
// comes back without it.
void heavy_spinner_before_detour() {
  if (pickup108_count == 0) place(kHeavySpinner, 147, 146);
}

// Five columns by seven rows of blocks, row by row, with cross boxes in five cells.
void blocks_with_crosses() {
  for (int32_t y = 480; y <= 600; y += 20) {
    for (int32_t x = 544; x <= 624; x += 20) {
      const bool cross = (x == 564 && y == 500) || (x == 584 && y == 520) || (x == 604 && y == 580) ||
                         (x == 604 && y == 600) || (x == 624 && y == 600);
      place(cross ? kCrossBox : kSquareBlock, x, y);
    }
  }
}

// Level 27's cross boxes, two at random points of their areas at a time.
void scattered_cross_boxes() {
  for (int32_t i = 0; i < 20; ++i) {
    place_random(kCrossBox, 128, 330, 370, 450);
    place_random(kCrossBox, 260, 340, 450, 630);
  }
}

// Level 31's pen: tether barriers and tally spinners at random points inside it, built
// between a wall of blocks and a column of blocks.
void pen_of_tally_spinners() {
  for (int32_t i = 0; i < 30; ++i) {
    place_random(kTetherBarrier, 128, 400, 490, 600);
    if (i <= 5) place_random(kTallySpinner, 134, 400, 490, 600);
    if (i <= 25) place(kSquareBlock, 134 + 20 * i, 400);
    if (i <= 10) place(kSquareBlock, 494, 624 - 20 * i);
  }
}

void spinning_turrets_at_random() {
  for (int32_t i = 0; i < 8; ++i) place_random(kSpinningTurret, 134, 600, 134, 600);
}

void place_part(formation_part part) {
  switch (part) {
    case formation_part::station_debris: station_debris(); break;
    case formation_part::heavy_spinner_before_detour: heavy_spinner_before_detour(); break;
    case formation_part::blocks_with_crosses: blocks_with_crosses(); break;
    case formation_part::scattered_cross_boxes: scattered_cross_boxes(); break;
    case formation_part::pen_of_tally_spinners: pen_of_tally_spinners(); break;
    case formation_part::spinning_turrets_at_random: spinning_turrets_at_random(); break;
  }
}

}  // namespace

void stage_spawn_formation(int32_t level) {
  const formation& f = level_row(level).starts_with;
  place_items(f.begin(), f.end());
}

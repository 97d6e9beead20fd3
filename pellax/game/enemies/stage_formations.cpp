// The fixed arrangements some levels start with: barriers, blocks, turrets, pick-ups and
// bosses at set points of the arena, placed before the director trickles enemies in. One
// row a level: a list read in order, in which a kind is taken by the points after it (as the
// level's list gives "kind: (x, y) ..."), a run steps its points, a slider carries its
// travel, and the few parts that are more than a list are code of their own, named in the
// list where they run. A spawn that finds the pool full places nothing and the rest of the
// list still runs.
#include <initializer_list>
#include <iterator>

#include "pellax/base/random.h"
#include "pellax/game/enemies/enemy_kinds.h"
#include "pellax/game/enemies/kinds_barriers.h"
#include "pellax/game/enemies/stage_director.h"

namespace {

enum class step : uint8_t { point, kind, run, slider, code };

// One entry of a list, in whole pixels.
struct item {
  int32_t x = 0, y = 0;
  step is = step::point;
  void (*code)() = nullptr;                                  // step::code
  int32_t kind = kNothing;                                   // step::kind
  int32_t dx = 0, dy = 0, count = 0;                         // step::run
  int32_t y_top = 0, y_bottom = 0, x_left = 0, x_right = 0;  // step::slider
};

// The points after it are of this kind.
constexpr item as(int32_t kind) { return {0, 0, step::kind, nullptr, kind}; }
// count points from (x, y), each (dx, dy) on from the one before.
constexpr item run(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t count) {
  return {x, y, step::run, nullptr, kNothing, dx, dy, count};
}
// A sliding barrier with its travel: a y range given top-bottom, an x range left-right; a
// zero pair for an axis it does not travel.
constexpr item slider(int32_t x, int32_t y, int32_t y_top, int32_t y_bottom, int32_t x_left, int32_t x_right) {
  return {x, y, step::slider, nullptr, kNothing, 0, 0, 0, y_top, y_bottom, x_left, x_right};
}
constexpr item then(void (*code)()) { return {0, 0, step::code, code}; }

void place(int32_t kind, int32_t x, int32_t y) { spawn_kind(kind, x * 256, y * 256); }

void place_items(const item* first, const item* last) {
  int32_t kind = kNothing;
  for (const item* i = first; i != last; ++i) {
    switch (i->is) {
      case step::kind:
        kind = i->kind;
        break;
      case step::point:
        place(kind, i->x, i->y);
        break;
      case step::run:
        for (int32_t n = 0; n < i->count; ++n) place(kind, i->x + n * i->dx, i->y + n * i->dy);
        break;
      case step::slider:
        spawn_kind109(i->x * 256, i->y * 256, i->y_top * 256, i->y_bottom * 256, i->x_right * 256, i->x_left * 256);
        break;
      case step::code:
        i->code();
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
const item kStationDebris[] = {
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

struct formation {
  int32_t level;
  std::initializer_list<item> items;
};

const formation kFormations[] = {
    {4, {as(kTrophyA), {600, 600}}},
    {7, {as(kTetherBarrier), {330, 330}, {360, 360}, {360, 330}, {330, 360}}},
    {10, {as(kSquareBlock), {134, 578}, {160, 578}, {186, 578}, {186, 602}, {186, 626}, as(kTrophyB), {156, 600}}},
    {13,
     {then(station_debris),
      as(kFixedTurret), {368, 480}, {268, 480}, {168, 480}, {600, 180}, {520, 620}, {200, 620},
      as(kTetherBarrier), {180, 608}, {610, 608},
      as(kAsterisk), {369, 342}, {433, 297}}},
    {14,
     {as(kFixedTurret), {256, 200}, {384, 200}, {512, 200}, {208, 280}, {208, 380}, {208, 480}, {512, 280}, {512, 380},
      {512, 480}}},
    {15,
     {as(kTetherBarrier), {180, 608}, {610, 608},
      as(kRock), {300, 306}, {320, 326}, {280, 346},
      as(kSmallRock), {290, 336}, {600, 406},
      as(kRock), {610, 426},
      as(kSmallRock), {580, 416},
      as(kRock), {580, 410},
      as(kFixedTurret), {348, 260}, {325, 360}, {168, 280}, {595, 180},
      as(kTrophyC), {152, 154},
      as(kLyingBar), {161, 192},
      as(kUprightBar), {196, 164}}},
    {19,
     {as(kUprightBar), run(256, 173, 128, 0, 3), run(256, 311, 128, 0, 3), run(256, 454, 128, 0, 3),
                       run(256, 587, 128, 0, 3),
      as(kLyingBar), {180, 241}, {318, 241}, {446, 241}, {584, 241},
                     {180, 389}, {318, 389}, {446, 389}, {584, 389},
                     {180, 527}, {318, 527}, {446, 527}, {584, 527},
      as(kLifeSpinner), {321, 173}, {449, 173}, {577, 164}, {321, 311}, {449, 311}, {577, 311}, {321, 444}, {449, 444},
      {577, 444}}},
    {20,
     {as(kTrophyD), {370, 350},
      as(kSquareBlock), {320, 330}, {320, 350}, {320, 370}, {330, 340}, {330, 360}, {420, 330}, {420, 350}, {420, 370},
      {410, 340}, {410, 360}, run(350, 330, 10, 0, 5), run(350, 370, 10, 0, 5)}},
    {22,
     {as(kBouncingBarrier), {303, 140}, {365, 140}, {425, 140},
      as(kAsterisk), {273, 225}, {335, 225}, {395, 225},
      then(heavy_spinner_before_detour),
      as(kAsterisk), {194, 217},
      as(kLifeSpinner), {238, 160}, {198, 160}, {238, 180}, {198, 180}, {218, 200}, {600, 600},
      as(kAsterisk), run(250, 300, 50, 0, 7)}},
    {23,
     {as(kBouncingBarrier), {343, 140}, {405, 140}, {465, 140},
      as(kTetherBarrier), {645, 180},
      as(kAsterisk), {250, 250},
      as(kBouncingBarrier), {465, 150}, {557, 148}, {535, 155}, {625, 165},
      as(kOscillatingBarrier), {365, 300}, as(kAsterisk), {350, 387},
      as(kOscillatingBarrier), {465, 315}, as(kAsterisk), {450, 387},
      as(kOscillatingBarrier), {557, 303}, as(kAsterisk), {544, 387},
      as(kOscillatingBarrier), {435, 325}, as(kAsterisk), {254, 390},
      as(kOscillatingBarrier), {535, 310},
      as(kAsterisk), {192, 388}, {175, 388}, {183, 378}, {392, 628}, {375, 628}, {383, 618},
      as(kTallySpinner), {505, 160}, {595, 360}, {305, 340},
      as(kRock), {275, 360}, {375, 360}, {405, 360},
      as(kTallySpinner), {625, 450}, {625, 620}, {175, 620},
      as(kLifeSpinner), {480, 520}}},
    {25,
     {as(kStarBarrier), {265, 430},
      as(kTurningBoss), {355, 430},
      as(kStarBarrier), {454, 430}, {425, 560}, {465, 560},
      as(kHeavySpinner), {584, 617}, {502, 625}, {391, 354},
      slider(400, 200, 0, 0, 380, 510), slider(450, 240, 0, 0, 380, 510), slider(350, 280, 0, 0, 380, 510),
      slider(490, 320, 0, 0, 380, 510), slider(560, 134, 132, 640, 0, 0), slider(610, 134, 132, 640, 0, 0),
      then(blocks_with_crosses),
      as(kCrossBox), {218, 148}, {218, 168}, {218, 198}, {218, 228}, {218, 258},
                     {248, 158}, {248, 178}, {248, 208}, {248, 238}, {248, 268},
                     {268, 168}, {268, 188}, {268, 218}, {268, 248}, {268, 278},
      as(kTetherBarrier), {134, 318}, {134, 620}, {234, 620}, {250, 450}, {260, 520},
      as(kShieldSpinner), {160, 240}}},
    {26,
     {slider(400, 200, 0, 0, 250, 530), slider(450, 400, 0, 0, 138, 628), slider(350, 600, 0, 0, 250, 530),
      as(kSquareBlock), run(230, 136, 0, 20, 5), run(550, 136, 0, 20, 5), run(230, 546, 0, 20, 5),
                        run(550, 546, 0, 20, 5)}},
    {27,
     {then(scattered_cross_boxes),
      as(kSquareBlock), {238, 570}, {238, 490}, {238, 510}, {238, 530}, {238, 550}, {238, 590}, {238, 610}, {238, 630},
                        {238, 470}, {136, 470}, {156, 470}, {176, 470}, {196, 470}, {216, 470},
      as(kShieldSpinner), {186, 530}, {196, 550},
      slider(155, 134, 132, 640, 0, 0), slider(200, 134, 132, 640, 0, 0),
      as(kLifeSpinner), {500, 234}, {134, 610}, {300, 300}}},
    {28,
     {then(station_debris),
      // Each turret but the last shares its point with a life counter.
      as(kFixedTurret), {368, 480}, as(kLifeSpinner), {368, 480},
      as(kFixedTurret), {268, 480}, as(kLifeSpinner), {268, 480},
      as(kFixedTurret), {168, 480}, as(kLifeSpinner), {168, 480},
      as(kFixedTurret), {600, 180}, as(kLifeSpinner), {600, 180},
      as(kFixedTurret), {520, 620}, as(kLifeSpinner), {520, 620},
      as(kFixedTurret), {200, 620},
      as(kTetherBarrier), {180, 608}, {610, 608},
      as(kAsterisk), {369, 342}, {433, 297}, {527, 297}, {527, 317}, {527, 337}, {418, 461}, {418, 481}, {418, 501},
      as(kShieldSpinner), {315, 610},
      as(kLifeSpinner), {134, 134}, {164, 134}, {134, 154}, {164, 154}, {148, 174},
      as(kShieldSpinner), run(490, 360, 0, 20, 5)}},
    {29,
     {as(kBigRock), {300, 300}, {500, 500}, {200, 200}, {200, 400}, {500, 200},
      as(kArmouredMorpher), {180, 180}, {580, 180}, {580, 580}, {180, 580},
      as(kShieldSpinner), {200, 200}, {400, 400}, {194, 134}, {460, 480}, {300, 200}, {190, 500}, {160, 550},
                          {200, 500},
      as(kLifeSpinner), {164, 164}, {230, 530}, {380, 280}, {430, 180}, {590, 580}, {610, 530}}},
    {30,
     {as(kBigRock), {500, 500}, {400, 400},
      as(kArmouredMorpher), {180, 580},
      as(kShieldSpinner), {134, 134}, {500, 500}, {250, 250}, {400, 150}, {400, 400}, {500, 500}, {160, 550},
                          {250, 500}, {160, 160}, {134, 180}, {155, 145},
      as(kLifeSpinner), {164, 164}, {530, 530}, {280, 280}, {430, 180}, {430, 430}, {530, 530}, {190, 580}, {280, 530},
                        {150, 144}, {200, 180}}},
    {31,
     {then(pen_of_tally_spinners),
      as(kShieldSpinner), {560, 550}, {560, 570}, {560, 590}, {560, 610}, {560, 530},
      as(kSquareBlock), {560, 550}, {560, 570}, {560, 590}, {560, 610}, {560, 530},
      as(kLifeSpinner), {580, 550}, {580, 570}, {580, 590}, {580, 610}, {580, 530}}},
    {32, {then(spinning_turrets_at_random), as(kShieldSpinner), {194, 194}, {500, 500}, {250, 250}}},
    {34,
     {as(kTurningBoss), {355, 190},
      as(kPatrolSpinner), {200, 200}, {455, 200}, {200, 250}, {455, 250},
      run(140, 500, 40, 0, 10), run(200, 400, 40, 0, 10), run(140, 300, 40, 0, 10)}},
};

}  // namespace

void stage_spawn_formation(int32_t level) {
  for (const formation& f : kFormations)
    if (f.level == level) place_items(f.items.begin(), f.items.end());
}

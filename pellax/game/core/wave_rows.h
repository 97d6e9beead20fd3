// A level's wave as data: what the stage director plays while the level runs. A row gives
// the wave's goal (kills), what must hold before its end timer runs (the live counts at most),
// which end timer runs, and its spawn step: one of the director's forms with that form's
// numbers and the bands of its random draw. A wave that differs names code of its own
// (wave_code_name; the code is in pellax/game/enemies/stage_waves.cpp), run at set points of
// the step. Intervals and timers are 8.8 ticks, positions 24.8. Each level's row in
// levels.cpp holds its wave.
//
// One director step with a row (the minimum wait already passed):
//   1. code.first
//   2. the goal not met: level_end_timer = 0, then the spawn step (code.spawning, then the
//      form); the step ends.
//   3. the goal met and its condition holding: the end timer (end_kind), then code.ended,
//      told whether this advance raised level_cleared.
//   4. with code.spawns_to_the_end, the spawn step runs here too.
#pragma once

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "pellax/game/core/kind_codes.h"

// What a count names besides a kind code.
enum : int32_t {
  kNoKind = -1,    // no test (in a goal or a condition), no cap (in form A)
  kAllKinds = -2,  // killed_total() or alive_total()
  kChasers = -3,   // alive_chasers()
};
// A goal of the level's kill_quota rather than a number of its own.
constexpr int32_t kQuota = -1;

// killed[kind] (kAllKinds: killed_total()) at least at_least.
struct kills {
  int32_t kind = kNoKind;
  int32_t at_least = kQuota;
};
// Both must hold.
struct goal {
  kills first, second;
};
constexpr goal kills_of(int32_t kind, int32_t at_least = kQuota) { return {{kind, at_least}, {}}; }
constexpr goal kills_of(int32_t kind, int32_t at_least, int32_t other, int32_t other_at_least) {
  return {{kind, at_least}, {other, other_at_least}};
}
constexpr goal kills_of_all() { return kills_of(kAllKinds); }

// alive[kind] (kAllKinds: alive_total(), kChasers: alive_chasers()) at most at_most.
struct left {
  int32_t kind = kNoKind;
  int32_t at_most = 0;
};
// Both must hold; an empty condition always holds.
struct condition {
  left first, second;
};
constexpr condition left_at_most(int32_t kind, int32_t at_most) { return {{kind, at_most}, {}}; }
constexpr condition left_at_most(int32_t kind, int32_t at_most, int32_t other, int32_t other_at_most) {
  return {{kind, at_most}, {other, other_at_most}};
}

// Once the goal is met: E0 level_cleared at once; E1 level_end_timer += dt until above
// 12800; E2 and E3 += dt / 2 until above 12800 and 25600; E4 += dt until above 102400, then
// the music and the loop sound stop.
enum end_kind { kEnd0, kEnd1, kEnd2, kEnd3, kEnd4 };

// What one spawn makes: a kind (kNothing: nothing); the chain boss (kChainBoss) with its links and
// speed. A kind alone converts to one.
struct spawn_ref {
  constexpr spawn_ref(int32_t what = kNothing, int32_t chain_links = 0, float chain_speed = 0.0f)
      : kind(what), links(chain_links), speed(chain_speed) {}
  int32_t kind;
  int32_t links;
  float speed;
};
// A band of the draw: draws up to `upto` (inclusive) spawn `what`.
struct band {
  int32_t upto;
  spawn_ref what;
};
using bands = std::initializer_list<band>;

// The spawn steps. I' is the interval divided by L + 1 (unless fixed); to pick is to take
// pick_spawn_position, draw r from 0..99 (form D: 0..89) and spawn r's band there.
enum class form : uint8_t {
  a,     // until I' the step ends while alive[counted] >= L + hold; then the timer restarts,
         // and the step ends while the cap is crowded; else pick
  t,     // until I' nothing; then the timer restarts, and while more than L + 10 morphers
         // live nothing; else pick
  b,     // until I' nothing while alive_total() >= L + 4; then the timer restarts; while the
         // boss's live and killed count are below the quota, the boss (each at a point of
         // its own); else, below L + 2 alive, pick the filler
  c,     // until I' nothing while alive_total() >= L + 3; nothing while alive_total() is
         // above `most`; then the timer restarts and pick, the point kept within its limits
  d,     // nothing until I' or while alive_total() is above `most`; then the timer restarts,
         // pick from 0..89, nothing when alive_total() is then above most_after_draw
  idle,  // no spawns: the timer restarts at each I'
  code,  // only the wave's own code spawns (with the interval of the row)
};

// alive[kind] + weight x alive[other] above per_l x L + plus.
struct crowd {
  int32_t kind = kNoKind;
  int32_t other = kNoKind;
  int32_t weight = 0;
  int32_t per_l = 0;
  int32_t plus = 0;
};
constexpr crowd more_than(int32_t kind, int32_t per_l, int32_t plus) { return {kind, kNoKind, 0, per_l, plus}; }
constexpr crowd more_than(int32_t kind, int32_t other, int32_t weight, int32_t per_l, int32_t plus) {
  return {kind, other, weight, per_l, plus};
}

struct spawn_step {
  form how = form::code;
  int32_t interval = 0;
  bool fixed = false;                     // the interval is not divided by L + 1
  int32_t counted = kNoKind;              // A
  int32_t hold = 0;                       // A
  crowd cap = {};                         // A
  spawn_ref boss = {}, second_boss = {};  // B
  int32_t most = INT32_MAX;               // C, D
  int32_t min_y = INT32_MIN;              // C: the point's y raised to it
  int32_t max_x = INT32_MAX;              // C: the point's x lowered to it
  int32_t most_after_draw = INT32_MAX;    // D
};
constexpr spawn_step form_a(int32_t counted, int32_t interval, int32_t hold, crowd cap = {}) {
  return {form::a, interval, false, counted, hold, cap};
}
constexpr spawn_step form_t(int32_t interval) { return {form::t, interval}; }
constexpr spawn_step form_b(spawn_ref boss, int32_t interval, spawn_ref second_boss = {}) {
  return {form::b, interval, false, kNoKind, 0, {}, boss, second_boss};
}
constexpr spawn_step form_c(int32_t interval, int32_t most = INT32_MAX, int32_t min_y = INT32_MIN,
                            int32_t max_x = INT32_MAX) {
  return {form::c, interval, false, kNoKind, 0, {}, {}, {}, most, min_y, max_x};
}
constexpr spawn_step form_d(int32_t interval, int32_t most, int32_t most_after_draw = INT32_MAX) {
  return {form::d, interval, false, kNoKind, 0, {}, {}, {}, most, INT32_MIN, INT32_MAX, most_after_draw};
}
constexpr spawn_step no_spawns(int32_t interval) { return {form::idle, interval}; }
constexpr spawn_step own_spawns(int32_t interval = 0) { return {form::code, interval}; }
constexpr spawn_step fixed_interval(spawn_step s) {
  s.fixed = true;
  return s;
}

// The waves whose code differs, by what the code does (stage_waves.cpp holds it).
enum class wave_code_name : uint8_t {
  none,
  skips_level_20,      // level 19: the run goes on at level 21
  giants,              // level 20: the giants at fixed points; the run goes on at level 22
  chains,              // level 21: chains while at most five live, to the end
  detour_through_20,   // level 22: two heavy spinners taken send the run back to level 20
  tally_moves_ship,    // level 23
  pickups_move_ship,   // level 25
  morpher_and_chaser,  // level 28
  mine_walk,           // level 29
  trophy_e,            // level 31
  armoured_shooters,   // level 33
  armoured_shooters_until_two_fall,  // level 34
};

struct wave {
  goal kill_goal;
  condition then;
  end_kind end;
  spawn_step spawn;
  bands draw;  // the bands of r (form B: the filler; none: no filler)
  wave_code_name code = wave_code_name::none;
};

/*
 * Runs each level's waves frame by frame and decides when the level is cleared.
 * stage_director_update adds the frame step to director_timer, and run_level then reads the
 * level's wave row. While the kill goals are unmet, one formation step may spawn enemies; once
 * they are met and the alive limits hold, advance_end counts toward level_cleared. Every formation
 * sets director_timer back to zero when its turn comes, and all counts come from the kind_alive
 * and kind_killed census. stage_begin must run before a level's first update so that the counters,
 * the quota and the detour are fresh.
 */
#include "pellax/game/enemies/stage_director.h"

#include <cstring>

#include "pellax/base/random.h"
#include "pellax/game/core/kind_census.h"
#include "pellax/game/core/levels.h"
#include "pellax/game/core/object_helpers.h"
#include "pellax/game/core/object_pool.h"
#include "pellax/game/core/player_ship.h"
#include "pellax/game/core/run_state.h"
#include "pellax/game/enemies/enemy_kinds.h"
#include "pellax/game/enemies/stage_waves.h"
#include "pellax/platform/audio.h"

// Counts as the goal of any kill goal written as kQuota, and as the number of bosses form b spawns
// in all.
int32_t kill_quota = 50;
int32_t director_timer = 0;
int32_t level_end_timer = 0;

namespace {

constexpr int32_t kNoDetour = -1;
int32_t detour_to = kNoDetour;  // the level a detour sends the run to

int32_t L() { return difficulty_level; }

int32_t killed_count(int32_t kind) { return kind == kAllKinds ? killed_total() : kind_killed[kind]; }

int32_t alive_count(int32_t kind) {
  switch (kind) {
    case kAllKinds: return alive_total();
    case kChasers: return alive_chasers();
    default: return kind_alive[kind];
  }
}

// A goal with kNoKind is always met. With kill_quota at 50, 49 kills still fail.
bool met(const kills& k) {
  return k.kind == kNoKind || killed_count(k.kind) >= (k.at_least == kQuota ? kill_quota : k.at_least);
}

bool holds(const left& l) { return l.kind == kNoKind || alive_count(l.kind) <= l.at_most; }

// With per_l 2, plus 3 and L 4, the limit is 11, so 12 counted alive is crowded. The other kind
// counts weight times each.
bool crowded(const crowd& c) {
  if (c.kind == kNoKind) return false;
  const int32_t n = kind_alive[c.kind] + (c.other == kNoKind ? 0 : c.weight * kind_alive[c.other]);
  return n > c.per_l * L() + c.plus;
}

// Times in 8.8 ticks: kEnd1 clears after 50 ticks. kEnd2 and kEnd3 count at half rate, so they
// take 100 and 200 ticks. kEnd4 takes 400 ticks and silences the music first.
void advance_end(end_kind e, int32_t dt) {
  switch (e) {
    case kEnd0:
      level_cleared = 1;
      break;
    case kEnd1:
      level_end_timer += dt;
      if (level_end_timer > 12800) level_cleared = 1;
      break;
    case kEnd2:
    case kEnd3:
      level_end_timer += dt / 2;
      if (level_end_timer > (e == kEnd2 ? 12800 : 25600)) level_cleared = 1;
      break;
    case kEnd4:
      level_end_timer += dt;
      if (level_end_timer > 102400) {
        music_off();
        loop_sound_stop();
        level_cleared = 1;
      }
      break;
  }
}

// Bands are tried in order, and the first whose upto is at least r spawns. An r above every band
// spawns nothing.
void spawn_from(bands draw, int32_t r, int32_t x, int32_t y) {
  for (const band& b : draw) {
    if (r > b.upto) continue;
    wave_spawn(b.what, x, y);
    return;
  }
}

void form_a_step(const wave& w) {
  const spawn_step& s = w.spawn;
  // Spawns early when too few are alive. With L 3 and hold 2, fewer than 5 of the counted kind
  // skips the wait.
  if (director_timer < wave_interval(s) && kind_alive[s.counted] >= L() + s.hold) return;
  director_timer = 0;
  // The timer is already reset, so a crowded arena loses this whole interval.
  if (crowded(s.cap)) return;
  wave_pick(w.draw);
}

void form_t_step(const wave& w) {
  if (director_timer < wave_interval(w.spawn)) return;
  director_timer = 0;
  if (kind_alive[kMorpher] > L() + 10) return;
  wave_pick(w.draw);
}

void form_b_step(const wave& w) {
  const spawn_step& s = w.spawn;
  const int32_t n = alive_total();
  if (director_timer < wave_interval(s) && n >= L() + 4) return;
  director_timer = 0;
  // Bosses come first, one of each listed boss per step, until the boss kind alive plus killed
  // reaches the quota.
  if (kind_alive[s.boss.kind] + kind_killed[s.boss.kind] < kill_quota) {
    for (const spawn_ref& boss : {s.boss, s.second_boss}) {
      if (boss.kind == kNothing) continue;
      int32_t x, y;
      pick_spawn_position(&x, &y);
      wave_spawn(boss, x, y);
    }
    return;
  }
  if (n >= L() + 2) return;
  if (w.draw.size() != 0) wave_pick(w.draw);
}

void form_c_step(const wave& w) {
  const spawn_step& s = w.spawn;
  const int32_t n = alive_total();
  if (director_timer < wave_interval(s) && n >= L() + 3) return;
  // Too many alive refuses the spawn without resetting the timer, so it retries on the next frame.
  if (n > s.most) return;
  director_timer = 0;
  int32_t x, y;
  pick_spawn_position(&x, &y);
  if (y < s.min_y) y = s.min_y;
  if (x > s.max_x) x = s.max_x;
  spawn_from(w.draw, random_range(0, 100), x, y);
}

void form_d_step(const wave& w) {
  const spawn_step& s = w.spawn;
  if (director_timer < wave_interval(s) || alive_total() > s.most) return;
  director_timer = 0;
  int32_t x, y;
  pick_spawn_position(&x, &y);
  // The position and r are drawn before the recheck, so the random stream moves on even when the
  // spawn is refused.
  const int32_t r = random_range(0, 90);
  if (alive_total() > s.most_after_draw) return;
  spawn_from(w.draw, r, x, y);
}

void spawn_step_of(const wave& w) {
  const wave_code& code = code_of(w.code);
  if (code.spawning) code.spawning(w);
  switch (w.spawn.how) {
    case form::a: form_a_step(w); break;
    case form::t: form_t_step(w); break;
    case form::b: form_b_step(w); break;
    case form::c: form_c_step(w); break;
    case form::d: form_d_step(w); break;
    case form::idle:
      // Idle waves only keep the timer cycling. Any spawning comes from the code hook above.
      if (director_timer >= wave_interval(w.spawn)) director_timer = 0;
      break;
    case form::code: break;
  }
}

// One step of a level's wave, in the order wave_rows.h gives.
void run_level(int32_t number, int32_t dt) {
  const level* row = find_level(number);
  if (!row) return;
  const wave* w = &row->plays;
  const wave_code& code = code_of(w->code);
  if (code.first) code.first();
  // While either goal is unmet, the end timer stays at zero, so the ending time counts only from
  // the frame both are met.
  if (!met(w->kill_goal.first) || !met(w->kill_goal.second)) {
    level_end_timer = 0;
    spawn_step_of(*w);
    return;
  }
  if (holds(w->then.first) && holds(w->then.second)) {
    // The ended hook gets true only on the frame level_cleared first turns on.
    const int32_t was = level_cleared;
    advance_end(w->end, dt);
    if (code.ended) code.ended(level_cleared && !was);
  }
  if (code.spawns_to_the_end) spawn_step_of(*w);
}

}  // namespace

// Unless fixed, the interval shrinks with difficulty. For example, 25600 at L 3 gives 6400.
int32_t wave_interval(const spawn_step& s) { return s.fixed ? s.interval : s.interval / (L() + 1); }

void wave_spawn(const spawn_ref& what, int32_t x, int32_t y) {
  if (what.kind == kChainBoss)
    spawn_kind9(x, y, what.links, what.speed);
  else if (what.kind != kNothing)
    spawn_kind(what.kind, x, y);
}

void wave_pick(bands draw) {
  int32_t x, y;
  pick_spawn_position(&x, &y);
  spawn_from(draw, random_range(0, 100), x, y);
}

void move_ship(int32_t x, int32_t y) {
  if (!player_object) return;
  player_object->x = x;
  player_object->y = y;
}

void send_run_to(int32_t level) { detour_to = level; }

// A detour overrides the next level until stage_begin or stage_reset clears it.
int32_t stage_next_level() { return detour_to != kNoDetour ? detour_to : level_number + 1; }

void stage_reset() {
  level_number = 0;
  detour_to = kNoDetour;
  for (int k = 0; k < 30; ++k) kind_alive[k] = kind_killed[k] = 0;
  director_timer = 0;
  kill_quota = 50;
  game_speed = 1.0f;
}

void stage_begin() {
  std::memset(kind_alive, 0, sizeof kind_alive);
  std::memset(kind_killed, 0, sizeof kind_killed);
  director_timer = 0;
  // A level begins with no end time of its own: a previous level's would otherwise end a
  // level whose goal is met at once before its ending time.
  level_end_timer = 0;
  shape_scale = 160;
  detour_to = kNoDetour;
  const level& row = level_row(level_number);
  const level_start& start = row.start;
  if (!start.keeps_quota)
    kill_quota = start.per_l * difficulty_level + start.plus + (start.draw ? random_range(0, start.draw) : 0);
  shape_scale = start.shape_scale;
  if (row.rules & kShipStartsInCorner) move_ship(40960, 40960);
  const wave_code& code = code_of(row.plays.code);
  if (code.begin) code.begin();
}

void stage_director_update(int32_t dt) {
  director_timer += dt;
  // Up to difficulty 7, nothing runs until the timer reaches (90 - 10 L) ticks. At L 2 that is 70
  // ticks, and the wait returns after each reset.
  if (difficulty_level <= 7 && director_timer < (90 - 10 * difficulty_level) * 256) return;
  run_level(level_number, dt);
}

// Chain bosses and tether barriers never count toward the alive total.
int32_t alive_total() {
  int32_t n = 0;
  for (int k = 0; k < 30; ++k)
    if (k != kChainBoss && k != kTetherBarrier) n += kind_alive[k];
  return n;
}

int32_t killed_total() {
  int32_t n = 0;
  for (int k = 0; k < 30; ++k) n += kind_killed[k];
  return n;
}

int32_t alive_chasers() {
  int32_t n = 0;
  for (int k : {kChaser, kDodger, kColourTriangle, kRunaway, kStarChaser, kMorpher, kHexagon, kHexagonPiece,
                kDriftingShooter, kStandingShooter, kWinged})
    n += kind_alive[k];
  return n;
}

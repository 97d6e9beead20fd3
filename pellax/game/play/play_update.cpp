/*
 * Runs the object step of a playing frame. update_play repeats hit passes until one finds nothing
 * to do, then moves every object and bounces it off the level's wall boxes and the arena border.
 * Each hit pass gathers the ship and its shots, tests every active object against them, and
 * returns as soon as a kill, pick-up, shot hit or ship loss changes the pool, so the next pass
 * starts from a fresh list. Pick-ups and ship hits change the shared run globals (lives,
 * shield_energy, time_left, the pick-up counters), and the last life lost goes through end_run,
 * which enters the score once. Positions are 24.8 fixed point: 256 units to a pixel.
 */
#include "pellax/game/play/play_update.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "pellax/base/fixed_math.h"
#include "pellax/base/random.h"
#include "pellax/base/wall_table.h"
#include "pellax/game/core/kind_census.h"
#include "pellax/game/core/kind_codes.h"
#include "pellax/game/core/levels.h"
#include "pellax/game/core/object_helpers.h"
#include "pellax/game/core/object_pool.h"
#include "pellax/game/core/particles.h"
#include "pellax/game/core/player_ship.h"
#include "pellax/game/core/run_state.h"
#include "pellax/game/enemies/enemy_kinds.h"
#include "pellax/game/enemies/stage_director.h"
#include "pellax/game/play/high_scores.h"
#include "pellax/game/play/messages.h"
#include "pellax/platform/audio.h"

int32_t pickup40_count = 0;
int32_t time_left = 0;
int32_t run_score_entered = 0;

namespace {

// The arena border, 128..640 pixels in 24.8 units, offset by the same 128 that wall_contact adds
// to the wall boxes.
constexpr int32_t kArenaLow = 128 * 256;
constexpr int32_t kArenaHigh = 640 * 256;

// Kinds that the ship collects on contact instead of losing a life; with the shield on they are
// only collided with, never collected.
bool is_pickup(int32_t kind) {
  for (int32_t k : {kShieldSpinner, kLifeSpinner, kTallySpinner, kHeavySpinner, kTrophyA, kTimeSpinner, kTrophyB,
                    kTrophyC, kTrophyD, kTrophyE})
    if (kind == k) return true;
  return false;
}

// Kinds whose shot-down kill plays no sound 3; the barrier check comes after this, so a barrier in
// this list stops a shot silently.
bool silent_kill(int32_t kind) {
  for (int32_t k : {kChainBoss, kTetherBarrier, kStarChaser, kOscillatingBarrier, kHornedGiant, kTailedGiant,
                    kStarBarrier, kHeavySpinner, kSlidingBarrier})
    if (kind == k) return true;
  return false;
}

// Kinds that stay alive when the ship runs into them; the ship still loses its life.
bool survives_ramming(const game_object& a) {
  return (a.flags & kObjBarrier) || a.kind == kShootingHunter || a.kind == kMineHunter || a.kind == kTurningBoss ||
         a.kind == kAsterisk;
}

// The ship is skipped while respawn_pause is set, after death, and while hidden, as it is after a
// zone's end.
bool ship_can_be_hit(const game_object& b) {
  return b.kind == kShip && !respawn_pause && !player_dead && (b.flags & kObjDrawn);
}

// The counters and the zone trophy are updated before enemy_kill, while the object is still in its
// slot; the shield and time rewards below read only the copied kind.
void collect_pickup(uint16_t ai) {
  game_object& a = object_at(ai);
  const int32_t kind = a.kind;
  sfx_play(4);
  if (kind == kTrophyA || kind == kTrophyB || kind == kTrophyC || kind == kTrophyD || kind == kTrophyE) {
    // A zone outside 0..4 leaves zone_trophy untouched.
    if (selected_zone >= 0 && selected_zone < 5) zone_trophy[selected_zone] = 1;
  }
  if (kind == kTallySpinner) ++pickup103_count;
  if (kind == kHeavySpinner) {
    ++pickup108_count;
    // Under kPickupsMoveShip, each heavy spinner puts the ship at y 190 px; only the first one
    // also sets x to 130 px.
    if (has_rule(kPickupsMoveShip) && player_object) {
      player_object->y = 190 * 256;
      if (pickup108_count == 1) player_object->x = 130 * 256;
    }
  }
  if (kind == kLifeSpinner) {
    ++pickup40_count;
    shield_energy += 30;
  }
  // This runs on every pick-up but matters only on the fifth life spinner: the count goes 4 to 5
  // and the shield gains 30, then the count drops to 0 and a life is added.
  if (pickup40_count == 5) {
    pickup40_count = 0;
    ++lives;
  }
  // a is a reference into the pool, so after enemy_kill only in_use plus the same serial show that
  // the slot still holds this pick-up and not a new object.
  const uint64_t serial = a.link.serial;
  enemy_kill(ai);
  // A pick-up whose kind has no kill routine yet would be collected again on every restart
  // of the pass: it goes all the same.
  if (a.link.in_use && a.link.serial == serial) free_object(ai);
  if (kind == kShieldSpinner) shield_energy += 51200;
  if (kind == kTimeSpinner) time_left += 5;
}

// The ship touched A (shield down, not a pick-up): a life lost, maybe the game.
void ship_hit(uint16_t ai) {
  sfx_play(3);
  if (!survives_ramming(object_at(ai))) enemy_kill(ai);
  // lives counts the spare lives. Going below 0 ends the run: from 0 it goes to -1, then end_run
  // sets it back to 0.
  --lives;
  explode_big();
  // respawn_pause makes ship_can_be_hit false, so later passes skip the ship until the pause is
  // cleared.
  respawn_pause = 1;
  respawn_timer = 0;
  if (lives >= 0) return;
  end_run("GAME OVER");
}

// One pass of the hit tests; returns true when something happened that restarts it.
bool hit_pass() {
  // What can be hit, the ship and the shots, gathered once in the pool's order: nothing
  // joins, leaves or changes kind before the pass returns, and every active object is
  // tested against them.
  uint16_t targets[kObjectCount];
  // The gathered list is capped at kObjectCount.
  int32_t target_count = 0;
  for (uint16_t bi = object_pool->heads[kObjectUsed]; bi != kNoRecord; bi = object_at(bi).link.next) {
    const int32_t kind = object_at(bi).kind;
    if ((kind == kShip || kind == kShipShot) && target_count < kObjectCount) targets[target_count++] = bi;
  }
  for (uint16_t ai = object_pool->heads[kObjectUsed]; ai != kNoRecord; ai = object_at(ai).link.next) {
    game_object& a = object_at(ai);
    if (!(a.flags & kObjActive)) continue;
    for (int32_t k = 0; k < target_count; ++k) {
      const uint16_t bi = targets[k];
      game_object& b = object_at(bi);
      if (b.kind == kShip) {
        // With the shield on, the object is only collided, and the pass does not restart. The
        // break also skips the remaining shots for this object in this pass.
        if (!ship_can_be_hit(b) || !objects_overlap(&a, &b)) continue;
        if (shield_on) {
          collide_objects(&a, &b);
          break;  // on with the next A
        }
        if (is_pickup(a.kind)) collect_pickup(ai);
        else ship_hit(ai);
        return true;
      }
      if (b.kind != kShipShot) continue;
      // popup_bonus_state cycles 0..20 and advances once for each object and shot pair tried, hit
      // or not.
      if (++popup_bonus_state > 20) popup_bonus_state = 0;
      if (!objects_overlap(&a, &b)) continue;
      // Each hit point absorbs one shot, and the shot is freed. An object with 2 hit points dies
      // to the third shot.
      if (a.hit_points > 0) {
        explode_medium(bi);
        --a.hit_points;
        return true;
      }
      if (!silent_kill(a.kind)) sfx_play(3);
      // A shot never kills a barrier; the shot alone is exploded.
      if (a.flags & kObjBarrier) {
        explode_medium(bi);
        return true;
      }
      // An object that carries no score gets 10 before enemy_kill runs.
      if (a.score == 0) a.score = 10;
      // The heavy spinner is spawned at the life spinner's position, read before the kill.
      if (a.kind == kLifeSpinner && has_rule(kLifeSpinnersLeaveHeavy)) spawn_kind(kHeavySpinner, a.x, a.y);
      enemy_kill(ai);
      explode_medium(bi);
      return true;
    }
  }
  return false;
}

// A float velocity per tick in 24.8 units: 1.5 gives 384.
int32_t velocity_units(float v) { return round_to_int(v * 256.0f); }

int32_t clamp8(int64_t v) { return int32_t(v > 8 ? 8 : v < -8 ? -8 : v); }

// Moves back along the velocity for t, reverses one axis, scales by f, then (not a shot)
// forward again; `cap` limits each axis' move to 8 units (the walls).
void bounce(game_object& o, bool across_x, int64_t p, float f, bool cap) {
  const int32_t v = velocity_units(across_x ? o.vx : o.vy);
  int64_t t = 0;
  if (v != 0) {
    // t is the time, in 1/256 of a tick, needed to back out the penetration p along the chosen
    // axis. For p=512 (2 px) and v=256, t=512, so each axis moves back twice its velocity. A zero
    // velocity on that axis leaves the position alone and only reverses and scales.
    t = (p * 256) / v;
    if (t < 0) t = -t;
    int64_t mx = (int64_t(velocity_units(o.vx)) * t) >> 8;
    int64_t my = (int64_t(velocity_units(o.vy)) * t) >> 8;
    if (cap) {
      mx = clamp8(mx);
      my = clamp8(my);
    }
    o.x -= int32_t(mx);
    o.y -= int32_t(my);
  }
  if (across_x) {
    o.vx = -o.vx * f;
    o.vy *= f;
  } else {
    o.vy = -o.vy * f;
    o.vx *= f;
  }
  // Shots only back out and do not step forward again, since move_object explodes them on any
  // contact.
  if (v != 0 && o.kind != kShipShot) {
    int64_t mx = (int64_t(velocity_units(o.vx)) * t) >> 8;
    int64_t my = (int64_t(velocity_units(o.vy)) * t) >> 8;
    if (cap) {
      mx = clamp8(mx);
      my = clamp8(my);
    }
    o.x += int32_t(mx);
    o.y += int32_t(my);
  }
}

// Flips counters[4] between 0 and 1 on each wall or border contact of a bouncing barrier under
// kBarriersRoam; any nonzero value becomes 0.
void toggle_101(game_object& o) {
  if (o.kind == kBouncingBarrier && has_rule(kBarriersRoam)) o.counters[4] = o.counters[4] == 0 ? 1 : 0;
}

// Tests one wall box; returns whether the object touched it.
bool wall_contact(game_object& o, const wall_box& w, float f) {
  // Wall boxes are in pixels with a 128 offset, converted here to 24.8 units.
  const int32_t L = (w.x + 128) * 256, R = (w.x + w.width + 128) * 256;
  const int32_t T = (w.y + 128) * 256, B = (w.y + w.height + 128) * 256;
  // A shot is tested by its centre point only and does not bounce.
  if (o.kind == kShipShot) return o.x > L && o.x < R && o.y > T && o.y < B;
  const int32_t left = o.x + o.min_x, right = o.x + o.max_x;
  const int32_t top = o.y + o.min_y, bottom = o.y + o.max_y;
  const bool rows = top < B && bottom > T;
  // The four faces are tried in order: right, left, top, bottom. Each needs the object's edge
  // within 512 units (2 px) of the face and moving into it, so at most one face bounces per box
  // per frame. The 28-unit nudge outward comes before the penetration is measured.
  if (left < R && right > R - 512 && rows && o.vx < 0.0f) {
    o.x += 28;
    bounce(o, true, int64_t(R) - (o.x + o.min_x), f, true);
  } else if (left < L + 512 && right > L && rows && o.vx > 0.0f) {
    o.x -= 28;
    bounce(o, true, int64_t(o.x + o.max_x) - L, f, true);
  } else if (left < R && right > L && top < T + 512 && bottom > T && o.vy > 0.0f) {
    o.y -= 28;
    bounce(o, false, int64_t(o.y + o.max_y) - T, f, true);
  } else if (left < R && right > L && bottom > B - 512 && top < B && o.vy < 0.0f) {
    o.y += 28;
    bounce(o, false, int64_t(B) - (o.y + o.min_y), f, true);
  } else {
    return false;
  }
  toggle_101(o);
  return true;
}

bool border_contact(game_object& o, float f) {
  bool touched = false;
  const int64_t left = int64_t(o.x) + o.min_x, right = int64_t(o.x) + o.max_x;
  // Both axes can bounce in the same frame, and border bounces are not capped at 8 units.
  if ((left < kArenaLow && o.vx < 0.0f) || (right > kArenaHigh && o.vx > 0.0f)) {
    toggle_101(o);
    bounce(o, true, left < kArenaLow ? kArenaLow - left : right - kArenaHigh, f, false);
    touched = true;
  }
  const int64_t top = int64_t(o.y) + o.min_y, bottom = int64_t(o.y) + o.max_y;
  if ((top < kArenaLow && o.vy < 0.0f) || (bottom > kArenaHigh && o.vy > 0.0f)) {
    toggle_101(o);
    // A roaming bouncing barrier is pushed 2 px back inside, and the penetration is measured again
    // from its new position.
    if (o.kind == kBouncingBarrier && has_rule(kBarriersRoam)) o.y += top < kArenaLow ? 512 : -512;
    const int64_t t2 = int64_t(o.y) + o.min_y, b2 = int64_t(o.y) + o.max_y;
    bounce(o, false, top < kArenaLow ? kArenaLow - t2 : b2 - kArenaHigh, f, false);
    touched = true;
  }
  return touched;
}

void hold_ship_in_arena(game_object& s) {
  // Under kOneWayGate, a ship inside x 186..194 px above y 190 px is always placed at x 194,
  // whichever side it came from.
  if (has_rule(kOneWayGate) && s.x > 186 * 256 && s.x < 194 * 256 && s.y < 190 * 256) s.x = 194 * 256;
  // A ship past 120 or 650 px is put at 138 or 632 px, 10 px inside the border.
  if (s.x < 120 * 256) s.x = 138 * 256;
  else if (s.x > 650 * 256) s.x = 632 * 256;
  if (s.y < 120 * 256) s.y = 138 * 256;
  else if (s.y > 650 * 256) s.y = 632 * 256;
}

void move_object(uint16_t i) {
  game_object& o = object_at(i);
  if (o.flags & kObjActive) enemy_update(&o, tick_step);
  // A hidden ship is out of the run (after a zone's end it is not dead, but its controls
  // would still fire from the last playing frame's buttons).
  else if (o.kind == kShip && !player_dead && (o.flags & kObjDrawn)) update_player_ship(0);
  else if (o.kind == kShipShot) step_object_motion(i);
  if (!o.link.in_use) return;  // the update ended it
  // Active objects bounce at full speed; the ship, shots and inactive objects keep 60% of it.
  const float f = (o.flags & kObjActive) ? 1.0f : 0.6f;
  bool touched = false;
  // Walls and the ship's clamp apply only under kShipHeldInArena; the border applies always.
  if (has_rule(kShipHeldInArena)) {
    if (o.kind == kShip) hold_ship_in_arena(o);
    for_each_wall(level_number, [&](const wall_box& w) { touched |= wall_contact(o, w, f); });
  }
  touched |= border_contact(o, f);
  if (!touched) return;
  // explode_medium frees the shot, so a shot that touches anything ends that frame.
  if (o.kind == kShipShot) explode_medium(i);
  else if (o.kind == kEnemyShot) enemy_kill(i);
}

}  // namespace

void update_play() {
  if (!object_pool) return;
  // The loop ends because each restart frees a shot or a pick-up, or sets respawn_pause so the
  // ship is skipped next time.
  while (hit_pass()) {
  }
  walk_objects(move_object);
}

int objects_overlap(const game_object* a, const game_object* b) {
  const game_object* p = a;
  const game_object* q = b;
  // p is the object whose box starts further left, and the tests below use that order.
  if (int64_t(b->x) + b->min_x < int64_t(a->x) + a->min_x) {
    p = b;
    q = a;
  }
  const int64_t pl = int64_t(p->x) + p->min_x, pr = int64_t(p->x) + p->max_x;
  const int64_t pt = int64_t(p->y) + p->min_y, pb = int64_t(p->y) + p->max_y;
  const int64_t ql = int64_t(q->x) + q->min_x, qr = int64_t(q->x) + q->max_x;
  const int64_t qt = int64_t(q->y) + q->min_y, qb = int64_t(q->y) + q->max_y;
  const int64_t il = std::max(pl, ql), ir = std::min(pr, qr);
  const int64_t it = std::max(pt, qt), ib = std::min(pb, qb);
  // Boxes that do not meet cannot collide. A box lying wholly inside the other counts as a hit
  // without segment tests.
  if (il > ir || it > ib) return 0;
  if ((il == pl && ir == pr && it == pt && ib == pb) || (il == ql && ir == qr && it == qt && ib == qb))
    return 1;
  // With the shield on, the ship hits when its centre is close to any listed segment of the other
  // object. 82944 in closeness means dx²+dy² below 82944*256, which is a distance under 4608 units
  // (18 px).
  if (shield_on && (p->kind == kShip || q->kind == kShip)) {
    const game_object* ship = p->kind == kShip ? p : q;
    const game_object* other = ship == p ? q : p;
    for (int32_t k = 0; k < other->hit_count && k < kMaxSegments; ++k) {
      const int32_t s = other->hit_list[k];
      // Hit-list entries outside 0..kMaxSegments-1 are skipped.
      if (s < 0 || s >= kMaxSegments) continue;
      if (point_segment_distance(other->x + other->world_x1[s], other->y + other->world_y1[s],
                                 other->x + other->world_x2[s], other->y + other->world_y2[s],
                                 ship->x, ship->y) < 82944)
        return 1;
    }
    return 0;
  }
  for (int32_t m = 0; m < p->hit_count && m < kMaxSegments; ++m) {
    const int32_t s = p->hit_list[m];
    if (s < 0 || s >= kMaxSegments) continue;
    for (int32_t n = 0; n < q->hit_count && n < kMaxSegments; ++n) {
      const int32_t t = q->hit_list[n];
      if (t < 0 || t >= kMaxSegments) continue;
      // Every listed segment of p is tried against every listed segment of q; the first crossing
      // returns 1.
      if (segments_intersect(p->x + p->world_x1[s], p->y + p->world_y1[s], p->x + p->world_x2[s],
                             p->y + p->world_y2[s], q->x + q->world_x1[t], q->y + q->world_y1[t],
                             q->x + q->world_x2[t], q->y + q->world_y2[t]))
        return 1;
    }
  }
  return 0;
}

namespace {

// 1 when (V - U) x (W - U) > 0.
int turns_left(int64_t ux, int64_t uy, int64_t vx, int64_t vy, int64_t wx, int64_t wy) {
  return (vx - ux) * (wy - uy) - (vy - uy) * (wx - ux) > 0;
}

}  // namespace

int segments_intersect(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                       int32_t dx, int32_t dy) {
  // The segments cross when A and B lie on different sides of CD, and C and D on different sides
  // of AB.
  return turns_left(bx, by, cx, cy, dx, dy) != turns_left(ax, ay, cx, cy, dx, dy) &&
         turns_left(ax, ay, bx, by, dx, dy) != turns_left(ax, ay, bx, by, cx, cy);
}

int64_t point_segment_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px,
                               int32_t py) {
  auto closeness = [px, py](int64_t x, int64_t y) {
    const int64_t dx = int64_t(px) - x, dy = int64_t(py) - y;
    return ((dx * dx) >> 8) + ((dy * dy) >> 8);
  };
  // Only the two ends and the midpoint are sampled, and the result never exceeds 10240000.
  int64_t best = std::min<int64_t>(closeness(x1, y1), 10240000);
  best = std::min(best, closeness(x2, y2));
  best = std::min(best, closeness((int64_t(x1) + x2) / 2, (int64_t(y1) + y2) / 2));
  return best;
}

void explode_big() {
  if (!player_object) return;
  const game_object& s = *player_object;
  // 130 sparks from the ship's centre at random angles. Their speed is 6 px scaled by 150..250/256
  // (900..1500 units), plus the ship's own velocity. When no particle is free, that spark is
  // skipped.
  for (int k = 0; k < 130; ++k) {
    const uint16_t i = alloc_particle();
    if (i == kNoRecord) continue;
    particle& p = particle_at(i);
    p.flags = 3;
    p.type = 2;
    p.tail_glow = 0;
    p.head_glow = 6;
    p.colour = 0xFFFF;
    p.delay = random_range(0, 5000);
    p.tail_x = p.head_x = s.x;
    p.tail_y = p.head_y = s.y;
    const float a = float(random_range(0, 1000)) * 6.283f / 1000.0f;
    const int32_t fx = random_range(150, 250);
    p.vx = int32_t((int64_t(round_to_int(std::sin(a) * 6.0f * 256.0f)) * fx) >> 8) + round_to_int(s.vx * 256.0f);
    const int32_t fy = random_range(150, 250);
    p.vy = int32_t((int64_t(round_to_int(std::cos(a) * 6.0f * 256.0f)) * fy) >> 8) + round_to_int(s.vy * 256.0f);
    p.head_time = 1024;
    p.life = 3072 + random_range(0, 512);
    add_parallel_particles(&p, 1, 150);
  }
}

void explode_medium(uint16_t index) {
  if (!object_pool || index >= kObjectCount) return;
  const game_object& o = object_at(index);
  // An 18-spark burst at the object. The object is then freed, so a caller must not use it
  // afterwards; hit_pass returns right after.
  spark_burst(o.x, o.y, 18, spark_style{3, 4, 4, 0xFFE0, 0, 3000, 6.0f, 768, 1536});
  free_object(index);
}

void enter_run_score() {
  if (run_score_entered) return;
  run_score_entered = 1;
  // A new_score_slot of -1 means no table entry, the same value insert_high_score returns for a
  // score that misses the table.
  new_score_slot = -1;
  if (score_qualifies(game_score) && !lives_cheat_used)
    new_score_slot = insert_high_score("AAA", game_score);
}

void end_run(const char* message) {
  next_life_score = 0;
  // The ship is hidden and player_dead is set first, so move_object and ship_can_be_hit leave it
  // alone from now on.
  if (player_object) player_object->flags &= ~kObjDrawn;
  lives = 0;
  player_dead = 1;
  music_off();
  music_restart();
  loop_sound_stop();
  show_message(message);
  game_state = kStateEndOfRun;
  world_image_mode = 1;
  hiscore_music_pending = 1;
  enter_run_score();
}

// The code of the waves that differ, which the rows of levels.cpp name: the detours of
// levels 19, 20 and 22, the giants of level 20, the chains of level 21, the ship moved in
// levels 23 and 25, the pair of level 28, the mine walk of level 29, the trophy of level 31
// and the armoured shooters of levels 33 and 34.
#include "pellax/game/enemies/stage_waves.h"

#include "pellax/base/random.h"
#include "pellax/game/core/kind_census.h"
#include "pellax/game/core/object_helpers.h"
#include "pellax/game/core/run_state.h"
#include "pellax/game/enemies/enemy_kinds.h"
#include "pellax/game/enemies/stage_director.h"

namespace {

// Level 19 skips level 20: the run goes on at 21.
void skip_level_20(bool) { send_run_to(21); }

// Level 20 (reached only by the detour from level 22) goes on past level 21 and marks the
// detour as taken, so that level 22 does not send the run back again.
void past_level_21(bool raised) {
  if (!raised) return;
  send_run_to(22);
  pickup108_count = 5;
}

// Level 22 with exactly two heavy spinners taken sends the run back through level 20; the
// rest of its step goes on.
void detour_through_20() {
  if (pickup108_count != 2) return;
  level_cleared = 1;
  send_run_to(20);
}

// The giants of level 20 enter at fixed points, one at each interval, drawn without a
// spawn point.
void giants(const wave& w) {
  if (director_timer < wave_interval(w.spawn)) return;
  director_timer = 0;
  if (random_range(0, 100) <= 49)
    spawn_kind(kHornedGiant, 153600, 51200);
  else
    spawn_kind(kTailedGiant, 51200, 51200);
}

// Level 21's chains come while at most five are alive, in the goal's steps too.
void chains(const wave& w) {
  if (director_timer < wave_interval(w.spawn) || kind_alive[kChainBoss] > 5) return;
  director_timer = 0;
  wave_pick(w.draw);
}

// The ship moves once when the tally spinners' kills reach the quota, which then grows by
// one so that it does not move again.
void tally_moves_ship(const wave&) {
  if (kind_killed[kTallySpinner] != kill_quota) return;
  move_ship(120320, 140800);
  ++kill_quota;
}

// Each heavy spinner taken in level 25 (the count odd) moves the ship on to its next place.
void pickups_move_ship(const wave&) {
  struct stop {
    int32_t count, x, y;
  };
  static const stop kStops[] = {{1, 126464, 99840}, {3, 102400, 35840}, {5, 37888, 37888}};
  for (const stop& s : kStops) {
    if (pickup108_count != s.count) continue;
    move_ship(s.x, s.y);
    pickup108_count = s.count + 1;
    return;
  }
}

// Level 28 sends a morpher and a chaser together, at each interval while the morphers
// leave room, without a draw.
void morpher_and_chaser(const wave& w) {
  if (director_timer < wave_interval(w.spawn)) return;
  director_timer = 0;
  if (kind_alive[kMorpher] > difficulty_level + 10) return;
  int32_t x, y;
  pick_spawn_position(&x, &y);
  spawn_kind(kMorpher, x, y);
  spawn_kind(kChaser, x, y);
}

// Level 29 lays a mine every fifth step along a walk of 20 px steps; a walk that leaves the
// square 134..580 sends an armoured morpher and starts again from a random side.
void mine_walk(const wave&) {
  if (++mine_walk_count != 5) return;
  mine_walk_count = 0;
  spawn_kind(kWalkingMine, mine_walk_x * 256, mine_walk_y * 256);
  switch (mine_walk_dir) {
    case 0: mine_walk_y += 20; break;
    case 1: mine_walk_x += 20; break;
    case 2: mine_walk_x -= 20; break;
    default: mine_walk_y -= 20; break;
  }
  if (mine_walk_x >= 134 && mine_walk_x <= 580 && mine_walk_y >= 134 && mine_walk_y <= 580) return;
  int32_t x, y;
  pick_spawn_position(&x, &y);
  spawn_kind(kArmouredMorpher, x, y);
  const int32_t d = random_range(0, 4);
  const int32_t along = random_range(134, 580);
  switch (d) {
    case 0: mine_walk_y = 134; mine_walk_x = along; break;
    case 1: mine_walk_x = 134; mine_walk_y = along; break;
    case 2: mine_walk_x = 580; mine_walk_y = along; break;
    default: mine_walk_y = 580; mine_walk_x = along; break;
  }
  mine_walk_dir = d;
}

// The fourth tally spinner taken in level 31 brings the zone's trophy.
void trophy_e(const wave&) {
  if (pickup103_count != 4) return;
  pickup103_count = 5;
  spawn_kind(kTrophyE, 128000, 51200);
}

// One armoured shooter at each interval while fewer than the quota live; in the last level
// no more once two have fallen.
void armoured_shooter_step(const wave& w, bool until_two_fall) {
  if (director_timer < wave_interval(w.spawn) || kind_alive[kArmouredShooter] >= kill_quota) return;
  if (until_two_fall && kind_killed[kArmouredShooter] > 1) return;
  director_timer = 0;
  int32_t x, y;
  pick_spawn_position(&x, &y);
  spawn_kind(kArmouredShooter, x, y);
}

void armoured_shooters(const wave& w) { armoured_shooter_step(w, false); }
void armoured_shooters_until_two_fall(const wave& w) { armoured_shooter_step(w, true); }

// The state that some waves begin with.
void heavy_spinners_uncounted() { pickup108_count = 0; }
void tally_spinners_uncounted() { pickup103_count = 0; }
void mine_walk_from_the_left() {
  mine_walk_dir = 1;
  mine_walk_count = 0;
  mine_walk_y = 250;
  mine_walk_x = 134;
}

}  // namespace

const wave_code& code_of(wave_code_name name) {
  static const wave_code kNone{};
  static const wave_code kSkipsLevel20{nullptr, nullptr, skip_level_20};
  static const wave_code kGiants{nullptr, giants, past_level_21};
  static const wave_code kChains{nullptr, chains, nullptr, true};
  static const wave_code kDetour{detour_through_20};
  static const wave_code kTally{nullptr, tally_moves_ship};
  static const wave_code kPickups{nullptr, pickups_move_ship, nullptr, false, heavy_spinners_uncounted};
  static const wave_code kPair{nullptr, morpher_and_chaser};
  static const wave_code kMineWalk{nullptr, mine_walk, nullptr, false, mine_walk_from_the_left};
  static const wave_code kTrophy{nullptr, trophy_e, nullptr, false, tally_spinners_uncounted};
  static const wave_code kArmoured{nullptr, armoured_shooters};
  static const wave_code kArmouredUntilTwoFall{nullptr, armoured_shooters_until_two_fall};
  switch (name) {
    case wave_code_name::none: break;
    case wave_code_name::skips_level_20: return kSkipsLevel20;
    case wave_code_name::giants: return kGiants;
    case wave_code_name::chains: return kChains;
    case wave_code_name::detour_through_20: return kDetour;
    case wave_code_name::tally_moves_ship: return kTally;
    case wave_code_name::pickups_move_ship: return kPickups;
    case wave_code_name::morpher_and_chaser: return kPair;
    case wave_code_name::mine_walk: return kMineWalk;
    case wave_code_name::trophy_e: return kTrophy;
    case wave_code_name::armoured_shooters: return kArmoured;
    case wave_code_name::armoured_shooters_until_two_fall: return kArmouredUntilTwoFall;
  }
  return kNone;
}

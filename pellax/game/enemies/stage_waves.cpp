// The waves of every level as rows (stage_waves.h gives a row's meaning), after the code
// of the waves that differ, which the rows name: the detours of levels 19, 20 and 22, the
// giants of level 20, the chains of level 21, the ship moved in levels 23 and 25, the pair
// of level 28, the mine walk of level 29, the trophy of level 31 and the armoured shooters
// of levels 33 and 34.
#include "pellax/game/enemies/stage_waves.h"

#include "pellax/base/random.h"
#include "pellax/game/core/kind_census.h"
#include "pellax/game/core/object_helpers.h"
#include "pellax/game/core/run_state.h"
#include "pellax/game/enemies/enemy_kinds.h"
#include "pellax/game/enemies/stage_director.h"

namespace {

// Level 19 skips level 20: the flow's increment continues at 21.
void skip_level_20(bool) { level_number = 20; }

// Level 20 (reached only by the detour from level 22) goes on past level 21 and marks the
// detour as taken, so that level 22 does not send the run back again.
void past_level_21(bool raised) {
  if (!raised) return;
  ++level_number;
  pickup108_count = 5;
}

// Level 22 with exactly two heavy spinners taken sends the run back through level 20 (the
// flow's increment continues there); the rest of its step goes on.
void detour_through_20() {
  if (pickup108_count != 2) return;
  level_cleared = 1;
  level_number = 19;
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

// --- the rows ----------------------------------------------------------------------

const wave_code kSkipsLevel20{nullptr, nullptr, skip_level_20};
const wave_code kGiants{nullptr, giants, past_level_21};
const wave_code kChains{nullptr, chains, nullptr, true};
const wave_code kDetour{detour_through_20};
const wave_code kTally{nullptr, tally_moves_ship};
const wave_code kPickups{nullptr, pickups_move_ship};
const wave_code kPair{nullptr, morpher_and_chaser};
const wave_code kMineWalk{nullptr, mine_walk};
const wave_code kTrophy{nullptr, trophy_e};
const wave_code kArmoured{nullptr, armoured_shooters};
const wave_code kArmouredUntilTwoFall{nullptr, armoured_shooters_until_two_fall};

// levels, goal, then, end, spawn step, bands of r (kind; kNothing: nothing; the chain boss with its
// links and speed), own code.
const wave kWaves[] = {
    {{0}, kills_of(kRock), left_at_most(kChasers, 0), kEnd1, form_a(kRock, 102400, 3, more_than(kRock, 1, 2)),
     {{69, kRock}, {94, kSmallRock}, {99, kTriangleBlock}}},
    {{1}, kills_of(kWinged), {}, kEnd1, form_a(kWinged, 40960, 6, more_than(kWinged, 1, 10)),
     {{24, kWinged}, {99, kTriangleBlock}}},
    {{2}, kills_of(kHexagon), left_at_most(kHexagonPiece, 2, kHexagon, 0), kEnd1,
     form_a(kHexagon, 81920, 1, more_than(kHexagonPiece, kHexagon, 6, 6, 14)),
     {{39, kHexagon}, {49, kSquareDrifter}, {59, kTriangleBlock}, {99, kNothing}}},
    {{3}, kills_of(kDodger), left_at_most(kDodger, 0, kHexagon, 0), kEnd1, form_a(kDodger, 81920, 5),
     {{59, kDodger}, {69, kTriangleBlock}, {74, kSquareDrifter}, {99, kNothing}}},
    {{4}, kills_of(kShootingHunter), {}, kEnd3, form_b(kShootingHunter, 204800),
     {{32, kSquareDrifter}, {65, kChaser}, {99, kTriangleBlock}}},
    {{5, 111}, kills_of(kChaser), left_at_most(kChasers, 1), kEnd1, form_a(kChaser, 61440, 3),
     {{79, kChaser}, {89, kTriangleBlock}, {99, kSquareDrifter}}},
    {{6}, kills_of(kBigRock), left_at_most(kBigRock, 1), kEnd1, form_a(kBigRock, 122880, 2, more_than(kBigRock, 2, -1)),
     {{59, kBigRock}, {94, kTriangleBlock}, {99, kNothing}}},
    {{7}, kills_of(kMorpher), left_at_most(kChasers, 1), kEnd1, form_a(kMorpher, 40960, 6, more_than(kMorpher, 1, 10)),
     {{89, kMorpher}, {92, kColourTriangle}, {96, kSquareDrifter}, {99, kChaser}}},
    {{8}, kills_of(kStarChaser), left_at_most(kChasers, 1), kEnd1, form_a(kStarChaser, 122880, 2),
     {{79, kStarChaser}, {86, kTriangleBlock}, {93, kDriftingShooter}, {99, kSquareDrifter}}},
    {{9}, kills_of_all(), left_at_most(kAllKinds, 3), kEnd1, form_c(71680),
     {{10, kTriangleBlock}, {21, kSquareDrifter}, {32, kRock}, {43, kMorpher}, {54, kBigRock}, {65, kChaser},
      {76, kHexagon}, {87, kStarChaser}, {99, kWinged}}},
    {{10}, kills_of(kMineHunter), {}, kEnd2, form_b(kMineHunter, 204800), {}},
    {{11}, kills_of(kWinged), {}, kEnd1, form_a(kWinged, 5120, 6), {{19, kWinged}, {99, kCrossBox}}},
    {{12}, kills_of(kColourTriangle), left_at_most(kChasers, 1), kEnd1, form_a(kColourTriangle, 122880, 2),
     {{59, kColourTriangle}, {74, kSquareDrifter}, {94, kDriftingShooter}, {99, kBigRock}}},
    {{13}, kills_of(kRock, 8, kFixedTurret, 6), {}, kEnd1, form_t(4096000), {{96, kTriangleBlock}, {99, kChaser}}},
    {{14}, kills_of(kFixedTurret, 9), {}, kEnd1, form_t(204800), {{29, kRock}, {39, kSmallRock}, {99, kChaser}}},
    {{15}, kills_of(kHexagon), left_at_most(kHexagonPiece, 0, kHexagon, 1), kEnd1,
     form_a(kHexagon, 81920, 1, more_than(kHexagonPiece, kHexagon, 6, 6, 14)),
     {{69, kHexagon}, {79, kSquareDrifter}, {89, kChaser}, {99, kMorpher}}},
    {{16}, kills_of(kDodger), left_at_most(kChasers, 2), kEnd1, form_a(kDodger, 51200, 7, more_than(kDodger, 1, 10)),
     {{59, kDodger}, {94, kColourTriangle}, {97, kDriftingShooter}, {99, kChaser}}},
    {{17}, kills_of(kChainBoss), left_at_most(kChasers, 2), kEnd1,
     fixed_interval(form_b({kChainBoss, 8, 0.6f}, 204800)),
     {{32, kSquareDrifter}, {65, kChaser}, {99, kTriangleBlock}}},
    {{18}, kills_of(kRunaway), left_at_most(kAllKinds, 3), kEnd1,
     form_a(kRunaway, 51200, 7, more_than(kRunaway, 1, 10)),
     {{91, kRunaway}, {99, kChaser}}},
    {{19}, kills_of(kLifeSpinner), {}, kEnd0, form_a(kRunaway, 51200, 7, more_than(kRunaway, 1, 10)),
     {{91, kRunaway}, {99, kChaser}}, &kSkipsLevel20},
    {{20}, kills_of(kHornedGiant, kQuota, kTailedGiant, kQuota), left_at_most(kAllKinds, 3), kEnd1,
     fixed_interval(own_spawns(66560)), {}, &kGiants},
    {{21}, kills_of(kChainBoss), {}, kEnd0, own_spawns(184320),
     {{19, {kChainBoss, 3, 0.7f}}, {39, {kChainBoss, 3, 0.8f}}, {59, {kChainBoss, 2, 0.9f}},
      {87, {kChainBoss, 4, 0.6f}}, {99, {kChainBoss, 5, 0.5f}}},
     &kChains},
    {{22}, kills_of(kLifeSpinner), {}, kEnd0, form_c(92160, 39, 102400),
     {{10, kTriangleBlock}, {21, kSquareDrifter}, {43, kColourTriangle}, {54, kMorpher}, {65, kDriftingShooter},
      {87, kRunaway}, {94, kStarChaser}, {99, kRock}},
     &kDetour},
    {{23}, kills_of(kLifeSpinner, 1), {}, kEnd0, form_c(716800, 39, 117760, 69120),
     {{10, kTriangleBlock}, {34, kColourTriangle}, {54, kDriftingShooter}, {64, kHexagon}, {69, kStarChaser},
      {99, kRock}},
     &kTally},
    {{24}, kills_of_all(), left_at_most(kAllKinds, 3), kEnd1, form_d(102400, 49),
     {{6, {kChainBoss, 3, 0.9f}}, {84, kStandingShooter}, {89, kDriftingShooter}}},
    {{25}, kills_of(kTurningBoss), {}, kEnd2, form_b(kTurningBoss, 204800), {}, &kPickups},
    {{26}, kills_of_all(), left_at_most(kAllKinds, 3), kEnd1, form_d(51200, 49, 13),
     {{79, kStandingShooter}, {89, kDriftingShooter}}},
    {{27}, kills_of(kArmouredMorpher), {}, kEnd0, form_d(76800, 79), {{49, kNothing}, {89, kArmouredMorpher}}},
    {{28}, kills_of(kRock, 8, kFixedTurret, 6), {}, kEnd1, own_spawns(4096000), {}, &kPair},
    {{29}, kills_of(kArmouredMorpher, 11, kBigRock, 4), {}, kEnd1, form_t(9216000),
     {{96, kTriangleBlock}, {99, kChaser}}, &kMineWalk},
    {{30}, kills_of(kMineHunter, 1, kShootingHunter, 1), {}, kEnd2,
     form_b(kMineHunter, 1024000, kShootingHunter), {}},
    {{31}, kills_of(kTallySpinner, 6), {}, kEnd1, no_spawns(4096000), {}, &kTrophy},
    {{32}, kills_of(kSpinningTurret, 8), {}, kEnd1, no_spawns(4096000), {}},
    {{33}, kills_of(kArmouredShooter, 3), {}, kEnd1, own_spawns(76800), {}, &kArmoured},
    {{34}, kills_of(kTurningBoss, 1), {}, kEnd4, own_spawns(76800), {}, &kArmouredUntilTwoFall},
    {{35}, kills_of_all(), left_at_most(kAllKinds, 3), kEnd1, form_d(10240, 49),
     {{4, kTriangleBlock}, {9, kSquareDrifter}, {14, kRock}, {19, kMorpher}, {24, kBigRock}, {29, kChaser},
      {34, kHexagon}, {39, kStarChaser}, {44, kWinged}, {49, {kChainBoss, 3, 0.9f}}, {54, kStandingShooter},
      {59, kFixedTurret}, {64, kCrossBox}, {69, kRunaway}, {74, kDodger}, {79, kSmallRock}, {84, kColourTriangle},
      {89, kNothing}}},
    {{98}, kills_of(kRunaway), left_at_most(kAllKinds, 3), kEnd1,
     form_a(kRunaway, 51200, 7, more_than(kRunaway, 1, 10)),
     {{79, kRunaway}, {86, kMorpher}, {93, kDodger}, {99, kChaser}}},
    {{99}, kills_of(kDodger), left_at_most(kChasers, 2), kEnd1, form_a(kDodger, 51200, 7, more_than(kDodger, 1, 10)),
     {{79, kDodger}, {86, kDriftingShooter}, {93, kChaser}, {99, kColourTriangle}}},
    {{161}, kills_of(kDriftingShooter), left_at_most(kDriftingShooter, 2), kEnd1, form_a(kDriftingShooter, 81920, 5),
     {{79, kDriftingShooter}, {86, kChaser}, {93, kColourTriangle}, {99, kMorpher}}},
};

}  // namespace

const wave* find_wave(int32_t level) {
  for (const wave& w : kWaves)
    for (int32_t l : w.levels)
      if (l == level) return &w;
  return nullptr;
}

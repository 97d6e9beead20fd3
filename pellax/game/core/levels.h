// What each level of the shooter is, one row per level, and the zones that the levels make
// up. A level's row gives its zone, the name and heading that the pop-up before it shows,
// how its kill quota is set, the wave that the stage director plays (wave_rows.h), the
// formation it starts with (formation_rows.h), what its end clears, and the few rules that
// differ from level to level, each a named property. Code elsewhere asks the current
// level's row for a rule (has_rule) instead of testing the level's number.
#pragma once

#include <cstdint>

#include "pellax/game/core/formation_rows.h"
#include "pellax/game/core/run_state.h"
#include "pellax/game/core/wave_rows.h"

constexpr int32_t kNoZone = -1;
constexpr int32_t kLastZone = kZoneCount - 1;

struct zone_info {
  const char* name;
  int32_t first_level, last_level, time_limit;
  const char* pictures[6];  // image slots 1..6; null: not loaded
  const char* music;
  // The empty marker files that leaving the zone-complete screen writes: the zone's own
  // (it opens the next zone), the trophy's (when the zone's trophy was won) and the timed
  // mode's (after a timed run).
  const char* marker;
  const char* trophy_marker;
  const char* timed_marker;
};
extern const zone_info kZones[kZoneCount];

// The zone that is complete when level_number reaches `level` (the level after the zone's
// last), or kNoZone.
int32_t zone_ended_at(int32_t level);

// The rules that differ from level to level.
enum level_rule : uint32_t {
  // The shooting hunter's death plays "shs.lvl".
  kHunterDeathChangesMusic = 1u << 0,
  // The turning boss swells, fades and changes the music when nearly beaten.
  kBossFades = 1u << 1,
  // The ship is held inside the arena, and the level's walls (if any) stand.
  kShipHeldInArena = 1u << 2,
  // A kill drops the shield's and the life's pick-up 29 times in 1000 each, not 10, and in
  // the timed mode also the clock's pick-up.
  kGenerousDrops = 1u << 3,
  // Kills drop no life pick-up.
  kNoLifeDrops = 1u << 4,
  // The ship starts away from the block that fills the arena's centre: at (160, 160) px when
  // the level begins, at y 160 px when the get-ready message ends.
  kShipStartsInCorner = 1u << 5,
  // A pool made during the level starts its records at (150, 190) px, not (300, 300).
  kFreshRecordsLow = 1u << 6,
  // A score pop-up made while the shot-test count is 12 brings a turret at its place.
  kPopupsBringTurrets = 1u << 7,
  // The chain bosses' heads never fire.
  kChainsHoldFire = 1u << 8,
  // A heavy spinner taken moves the ship up to y 190 px (the first one also to x 130 px).
  kPickupsMoveShip = 1u << 9,
  // A life spinner shot leaves a heavy spinner at its place.
  kLifeSpinnersLeaveHeavy = 1u << 10,
  // Above y 190 px, a ship between x 186 and 194 px is put back at x 194 px: a gate.
  kOneWayGate = 1u << 11,
  // The flat barriers bounce between y 144 and 200 px.
  kBarriersBounce = 1u << 12,
  // The flat barriers move on until a wall or the border turns them.
  kBarriersRoam = 1u << 13,
};

// The order of a clear matters: freed records are handed out again, the last freed first.
enum class end_clears : uint8_t {
  nothing,
  enemies,
  all,                // sparks, shots, then enemies
  all_enemies_first,  // enemies, sparks, then shots
};

// The kill quota a level begins with: per_l x L + plus + random_range(0, draw) (no draw when
// draw is 0), L being difficulty_level; or, when kept, the quota of the level before. Spawns
// take the level's shape scale.
struct level_start {
  int32_t per_l = 0, plus = 0, draw = 0;
  bool keeps_quota = false;
  int32_t shape_scale = 160;
};
constexpr level_start quota(int32_t per_l, int32_t plus, int32_t draw = 0) { return {per_l, plus, draw}; }
constexpr level_start quota_at_scale(level_start s, int32_t shape_scale) {
  s.shape_scale = shape_scale;
  return s;
}
constexpr level_start kKeepsQuota{0, 0, 0, true};

struct level {
  int32_t number;
  int32_t zone;          // kNoZone: no zone plays it
  // The pop-up shown before the level: its second line (the heading: "NEXT UP", "BOSS
  // LEVEL" or "FINAL LEVEL") and its third (the level's name). The first level of a zone
  // comes without a pop-up.
  const char* name;
  const char* heading;
  level_start start;
  end_clears clears;     // what the wave end of this level clears
  uint32_t rules;        // level_rule bits
  wave plays;
  formation starts_with;
};

// The row of a level; a level without one plays as a level past the last zone: no wave,
// no formation, the quota kept.
const level& level_row(int32_t number);
// The row, or null when the level has none.
const level* find_level(int32_t number);
// Whether the current level (level_number) has a rule.
bool has_rule(level_rule rule);

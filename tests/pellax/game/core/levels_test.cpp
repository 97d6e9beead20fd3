// The table of levels: each zone's levels, and the rules that a level's row answers, against
// the levels at which each rule applies.
#include <gtest/gtest.h>

#include "pellax/game/core/levels.h"

namespace {

TEST(Levels, EachZoneHoldsItsLevelsAndEndsAfterTheLast) {
  for (int32_t n = 0; n <= 35; ++n) EXPECT_EQ(level_row(n).number, n);
  for (int32_t z = 0; z < kZoneCount; ++z) {
    SCOPED_TRACE(kZones[z].name);
    const int32_t first = kZones[z].first_level, last = kZones[z].last_level;
    EXPECT_EQ(first, z == 0 ? 0 : kZones[z - 1].last_level + 1);
    for (int32_t n = first; n <= last; ++n) EXPECT_EQ(level_row(n).zone, z) << n;
    EXPECT_EQ(zone_ended_at(last + 1), z);
    EXPECT_EQ(zone_ended_at(last), kNoZone);
    // The last level of a zone is announced as its boss, or as the final level.
    EXPECT_STREQ(level_row(last).heading, z == kLastZone ? "FINAL LEVEL" : "BOSS LEVEL");
  }
  for (int32_t n : {35, 98, 99, 111, 161, 36, 200}) EXPECT_EQ(level_row(n).zone, kNoZone) << n;
  EXPECT_EQ(find_level(36), nullptr);
  EXPECT_TRUE(level_row(36).start.keeps_quota);
}

// Each rule at the levels where it applies, and nowhere else.
TEST(Levels, TheRulesApplyAtTheirLevels) {
  struct rule_case {
    level_rule rule;
    bool (*applies)(int32_t level);
  };
  const rule_case cases[] = {
      {kHunterDeathChangesMusic, [](int32_t l) { return l < 10; }},
      {kBossFades, [](int32_t l) { return l < 30; }},
      {kShipHeldInArena, [](int32_t l) { return l > 10; }},
      {kGenerousDrops, [](int32_t l) { return l > 10; }},
      {kNoLifeDrops, [](int32_t l) { return l == 22 || l == 23; }},
      {kShipStartsInCorner, [](int32_t l) { return l == 11; }},
      {kFreshRecordsLow, [](int32_t l) { return l == 13; }},
      {kPopupsBringTurrets, [](int32_t l) { return l == 17; }},
      {kChainsHoldFire, [](int32_t l) { return l == 20; }},
      {kPickupsMoveShip, [](int32_t l) { return l == 22; }},
      {kLifeSpinnersLeaveHeavy, [](int32_t l) { return l == 22; }},
      {kOneWayGate, [](int32_t l) { return l == 22; }},
      {kBarriersBounce, [](int32_t l) { return l == 22; }},
      {kBarriersRoam, [](int32_t l) { return l == 23; }},
  };
  const int32_t saved = level_number;
  for (const rule_case& c : cases) {
    for (int32_t l : {0, 3, 4, 9, 10, 11, 12, 13, 17, 19, 20, 21, 22, 23, 24, 29, 30, 34, 35, 98, 111, 161}) {
      level_number = l;
      EXPECT_EQ(has_rule(c.rule), c.applies(l)) << "rule " << c.rule << " level " << l;
    }
  }
  level_number = saved;
}

}  // namespace

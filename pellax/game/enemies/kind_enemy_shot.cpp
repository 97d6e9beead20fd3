// The enemy shot: a small yellow triangle that drifts until it hits or leaves, and bursts
// into sparks when it is shot.
#include "pellax/game/enemies/kind_enemy_shot.h"

#include <cmath>

#include "pellax/game/core/object_helpers.h"
#include "pellax/game/core/object_pool.h"
#include "pellax/game/core/player_ship.h"
#include "pellax/game/enemies/enemy_kinds.h"

namespace {

// Already at the shot's size (the ship's scale of 120 applied).
const int32_t kShot[][4] = {{-480, 720, 0, -720}, {0, -720, 480, 720}, {480, 720, -480, 720}};

uint32_t shot_colour(int32_t, int32_t) { return both_colours(0xFFE0); }

void kill_shot(uint16_t index) {
  const game_object& o = object_at(index);
  spark_burst(o.x, o.y, 12, spark_style{3, 7, 7, 0xFC20, 0, 3000, 6.0f, 768, 1536});
  free_object(index);
}

}  // namespace

void spawn_kind18(int32_t x, int32_t y, float angle, float speed) {
  game_object* o = new_enemy(kEnemyShot, x, y);
  if (!o) return;
  o->flags = kObjDrawn | kObjActive;
  o->timer = 0;
  o->scale = 0;
  o->mass = 1.0f;
  o->angle = angle;
  o->vx = std::sin(angle) * speed;
  o->vy = -std::cos(angle) * speed;
  load_shape(o, kShot, 3, 3, shot_colour, shape_build{256, kShipScale, false});
}

void register_enemy_shot() { register_kind(kEnemyShot, nullptr, drift_step, kill_shot); }

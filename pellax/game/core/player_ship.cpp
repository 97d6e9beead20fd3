/*
 * Builds and steers the player's ship, fires its shots and sprays its exhaust. create_player_ship
 * takes an object record, loads a doubled outline and sets player_object; the place functions put
 * the ship at a point relative to the camera and stop it. Each frame update_player_ship reads
 * stick_direction and held_buttons to turn, thrust or brake, moves the ship, fires at most once
 * per kFireInterval frames and emits exhaust sparks. update_camera eases the camera toward the
 * ship, and shield_step drains shield energy while the shield button is held. Positions are 8.8
 * fixed point; velocities are pixels per unit of frame_time.
 */
#include "pellax/game/core/player_ship.h"

#include <cmath>
#include <cstring>

#include "pellax/base/fixed_math.h"
#include "pellax/base/random.h"
#include "pellax/game/core/kind_codes.h"
#include "pellax/game/core/levels.h"
#include "pellax/game/core/object_helpers.h"
#include "pellax/game/core/object_pool.h"
#include "pellax/game/core/run_state.h"
#include "pellax/platform/audio.h"
#include "pellax/platform/input.h"

// The frame_counter value of the last shot, against which the fire interval is measured.
int32_t last_shot_frame = 0;
// The frame's exhaust strength from the stick row: zero emits no sparks; it also scales the spark
// count, the spark speed and the loop sound's level.
float thrust_spray = 0.0f;
float turn_step = 0.0f;
float brake_step = 0.0f;
// The exhaust point of the frame before, in pixels; zero means not yet known, so the first frame
// takes the current point and gets zero rates. create_player_ship resets it.
float exhaust_prev_x = 0.0f, exhaust_prev_y = 0.0f;
int32_t stick_direction = 0;
uint32_t held_buttons = 0;

// The ship outline as 14 segments of x1, y1, x2, y2 in model units; load_model multiplies each by
// kShipScale.
const int32_t kShipModel[14][4] = {
    {-16, -12, 0, -20}, {0, -20, 16, -12}, {-8, -4, -16, -12}, {8, -4, 16, -12}, {-8, -4, 0, -8},
    {8, -4, 0, -8},     {-8, 4, -8, -4},   {8, 4, 8, -4},      {-8, 4, 0, 0},     {8, 4, 0, 0},
    {-16, 20, -8, 4},   {16, 20, 8, 4},    {-16, 20, 0, 12},   {16, 20, 0, 12}};

namespace {

const int32_t kShotModel[3][4] = {{-4, 6, 0, -6}, {0, -6, 4, 6}, {4, 6, -4, 6}};
// The ten of the fourteen outline segments that go into the ship's hit list.
const int32_t kShipHitSegments[] = {0, 1, 2, 3, 6, 7, 10, 11, 12, 13};

// Clears a record but its list links.
void clear_record(game_object& o) {
  // The links are saved first: the memset would zero next, prev and in_use and cut the record out
  // of its pool's lists.
  const pool_links link = o.link;
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  o.link = link;
}

void load_model(game_object& o, const int32_t (*rows)[4], int32_t n, uint16_t colour) {
  for (int32_t i = 0; i < n; ++i) {
    // Model and world points are both set, so the record holds drawable points before its first
    // transform.
    o.model_x1[i] = o.world_x1[i] = rows[i][0] * kShipScale;
    o.model_y1[i] = o.world_y1[i] = rows[i][1] * kShipScale;
    o.model_x2[i] = o.world_x2[i] = rows[i][2] * kShipScale;
    o.model_y2[i] = o.world_y2[i] = rows[i][3] * kShipScale;
    o.colour_a[i] = o.colour_b[i] = colour;
  }
  o.segment_count = n;
}

struct stick_row {
  float thrust, turn, brake, spray;
};

// Maps a stick code to rates per unit of frame_time: thrust along the heading, turn in radians,
// brake off the speed, and exhaust spray. Up diagonals give two thirds of full thrust with half
// the full turn; down diagonals brake at two thirds with half the turn; codes not listed do
// nothing.
stick_row stick_effect(int32_t code) {
  switch (code) {
    case kStickUp: case kStickUpTowardLeft: case kStickUpTowardRight: return {0.0225f, 0.0f, 0.0f, 0.03f};
    case kStickUpLeft: return {0.015f, -0.032f, 0.0f, 0.02f};
    case kStickLeftTowardUp: case kStickLeft: case kStickLeftTowardDown: return {0.0f, -0.064f, 0.0f, 0.0f};
    case kStickDownLeft: return {0.0f, -0.032f, 0.02f, 0.0f};
    case kStickDownTowardLeft: case kStickDown: case kStickDownTowardRight: return {0.0f, 0.0f, 0.03f, 0.0f};
    case kStickDownRight: return {0.0f, 0.032f, 0.02f, 0.0f};
    case kStickRightTowardDown: case kStickRight: case kStickRightTowardUp: return {0.0f, 0.064f, 0.0f, 0.0f};
    case kStickUpRight: return {0.015f, 0.032f, 0.0f, 0.02f};
    default: return {0.0f, 0.0f, 0.0f, 0.0f};
  }
}

// Puts the ship at a point with only kObjDrawn set, stops its motion, exhaust and loop sound, then
// recomputes its world points and bounds.
void place_tail(int32_t x, int32_t y, float angle) {
  game_object& o = *player_object;
  o.x = x;
  o.y = y;
  o.angle = angle;
  o.flags = kObjDrawn;
  thrust_spray = 0.0f;
  loop_sound_level(0);
  o.vx = o.vy = 0.0f;
  transform_object(&o);
}

// The sparks behind the ship; old_angle gives the turn of the frame.
void exhaust(float old_angle) {
  const game_object& o = *player_object;
  // The heading is (sin, -cos), so this point lies 9 px behind the ship's centre.
  const float point_x = float(o.x) / 256.0f - 9.0f * std::sin(o.angle);
  const float point_y = float(o.y) / 256.0f + 9.0f * std::cos(o.angle);
  if (exhaust_prev_x == 0.0f) {
    exhaust_prev_x = point_x;
    exhaust_prev_y = point_y;
  }
  // A step without time has no rates (and the step never runs one).
  const bool timed = frame_time > 0.0f;
  // The rates let each spark start offset by its own delay along the frame's movement and turn; a
  // frame with no time gets zero rates rather than a division by zero.
  const float rate_x = timed ? (point_x - exhaust_prev_x) / frame_time : 0.0f;
  const float rate_y = timed ? (point_y - exhaust_prev_y) / frame_time : 0.0f;
  const float rate_a = timed ? (o.angle - old_angle) / frame_time : 0.0f;
  exhaust_prev_x = point_x;
  exhaust_prev_y = point_y;
  if (thrust_spray == 0.0f) return;
  // Spark count: at frame_time 1, full thrust (0.03) gives 15 sparks and the idle spray (0.05)
  // gives 25.
  const int32_t n = round_to_int(frame_time * thrust_spray * 500.0f);
  for (int32_t k = 0; k < n; ++k) {
    const uint16_t i = alloc_particle();
    if (i == kNoRecord) continue;
    particle& p = particle_at(i);
    p.flags = 0;
    p.type = 1;
    p.tail_glow = p.head_glow = 0;
    const uint16_t green = uint16_t(54 + random_below(10));
    const uint16_t blue = uint16_t(26 + random_below(6));
    // Packs the colour with the top five bits all set, green shifted in at bit 5 and blue in the
    // low bits.
    p.colour = uint16_t(0xF800 | (green << 5) | blue);
    // A random delay up to tick_step; d / 256 scales the offset taken from the rates for the start
    // point and the angle.
    const int32_t d = random_range(0, tick_step);
    p.delay = d;
    const float back = float(d) / 256.0f;
    p.tail_x = p.head_x = round_to_int((point_x + back * rate_x) * 256.0f);
    p.tail_y = p.head_y = round_to_int((point_y + back * rate_y) * 256.0f);
    const int32_t speed_draw = random_range(-30, 30);
    const float s = float(100 + speed_draw) * thrust_spray;
    const int32_t spread1 = random_range(-1000, 1000);
    const int32_t spread2 = random_range(-1000, 1000);
    // Two spreads of up to 0.25 rad each are summed, so the total stays within 0.5 rad and lands
    // near zero more often than near the ends.
    const float a = o.angle + back * rate_a + float(spread1) / 4000.0f + float(spread2) / 4000.0f;
    p.vx = int32_t(-s * std::sin(a) * 400.0f);
    p.vy = int32_t(s * std::cos(a) * 400.0f);
    p.head_time = 768;
    const int32_t life_draw = random_range(-3, 3);
    // Life in 8.8: 17 to 23 units.
    p.life = (20 + life_draw) << 8;
  }
}

}  // namespace

void create_player_ship() {
  const uint16_t i = alloc_object_slot();
  if (i == kNoRecord) return;
  game_object& o = object_at(i);
  clear_record(o);
  o.kind = kShip;
  o.flags = 0;
  o.mass = 10.0f;
  load_model(o, kShipModel, 14, 0xFFFF);
  o.hit_count = 10;
  for (int32_t k = 0; k < 10; ++k) o.hit_list[k] = kShipHitSegments[k];
  // One copy on each side of every outline segment, 5/6 of kShipScale apart, takes the ship from
  // 14 to 42 segments.
  for (int32_t k = 0; k < 14; ++k) add_parallel_segments(&o, k, 1, kShipScale * 5 / 6);
  transform_object(&o);
  player_object = &o;
  exhaust_prev_x = exhaust_prev_y = 0.0f;
}

void place_player_ship() {
  // Offsets are pixels times 256: 270 px right of and 40 px below the camera's corner.
  if (player_object) place_tail(camera_x + 270 * 256, camera_y + 40 * 256, 1.0f);
}

void place_player_ship_low() {
  if (player_object) place_tail(camera_x, camera_y + 240 * 256, 1.0f);
}

int32_t place_player_ship_centre() {
  // With kShipStartsInCorner the y is 160 px in the arena itself, not relative to the camera; the
  // ship also faces straight up here (angle 0).
  if (player_object)
    place_tail(camera_x + 160 * 256, has_rule(kShipStartsInCorner) ? 160 * 256 : camera_y + 120 * 256, 0.0f);
  // Returns 1 whether or not there is a ship.
  return 1;
}

void hide_player_ship() {
  if (player_object) player_object->flags = 0;
}

void update_player_ship(int32_t idle) {
  if (!player_object) return;
  game_object& o = *player_object;
  // Idle frames only spray a light exhaust: no turn, thrust, movement or firing.
  if (idle) {
    thrust_spray = 0.05f;
    exhaust(o.angle);
    return;
  }
  const stick_row row = stick_effect(stick_direction);
  thrust_spray = row.spray;
  // Loop level is spray times 8000: 240 at full thrust, 160 on an up diagonal, 0 otherwise.
  loop_sound_level(int32_t(thrust_spray * 8000.0f));
  const float thrust = row.thrust * frame_time;
  turn_step = row.turn * frame_time;
  brake_step = row.brake * frame_time;
  const float old_angle = o.angle;
  o.angle += turn_step;
  // No stick row both thrusts and brakes, so a frame either accelerates along the new heading or
  // brakes.
  if (brake_step == 0.0f) {
    o.vx += thrust * std::sin(o.angle);
    o.vy += -thrust * std::cos(o.angle);
  } else {
    const float speed = std::sqrt(o.vx * o.vx + o.vy * o.vy);
    // Braking shortens the speed by brake_step while keeping its direction; a speed smaller than
    // the step stops the ship instead of reversing it.
    if (speed < brake_step) {
      o.vx = o.vy = 0.0f;
    } else {
      o.vx *= 1.0f - brake_step / speed;
      o.vy *= 1.0f - brake_step / speed;
    }
  }
  const float speed = std::sqrt(o.vx * o.vx + o.vy * o.vy);
  // Caps the speed at 1.5 while keeping its direction; e.g. a speed of 3 is halved.
  if (speed > 1.5f) {
    o.vx *= 1.5f / speed;
    o.vy *= 1.5f / speed;
  }
  o.x += round_to_int(o.vx * frame_time * 256.0f);
  o.y += round_to_int(o.vy * frame_time * 256.0f);
  // While the ship is alive, the respawn pause ends once respawn_timer, which grows by tick_step
  // each frame, passes 76800.
  if (respawn_pause && !player_dead) {
    respawn_timer += tick_step;
    if (respawn_timer > 76800) respawn_pause = 0;
  }
  transform_object(&o);
  // A shot needs R or B held, no respawn pause, no shield, and at least kFireInterval frames since
  // the last shot.
  if (!respawn_pause && !shield_on && (held_buttons & (kButtonR | kButtonB)) &&
      frame_counter - last_shot_frame >= kFireInterval) {
    fire_player_shot();
    last_shot_frame = frame_counter;
  }
  exhaust(old_angle);
}

void fire_player_shot() {
  if (!player_object) return;
  const uint16_t i = alloc_object_slot();
  if (i == kNoRecord) return;
  const game_object& ship = *player_object;
  game_object& o = object_at(i);
  clear_record(o);
  o.kind = kShipShot;
  o.flags = kObjDrawn;
  o.mass = 1.0f;
  load_model(o, kShotModel, 3, 0xAD6A);
  o.hit_count = 3;
  for (int32_t k = 0; k < 3; ++k) {
    o.hit_list[k] = k;
    add_parallel_segments(&o, k, 1, kShipScale);
  }
  const float a = ship.angle;
  o.angle = a;
  // The shot starts 20 px ahead of the ship and moves at speed 4 along the ship's heading.
  o.x = ship.x + round_to_int(std::sin(a) * 20.0f * 256.0f);
  o.y = ship.y - round_to_int(std::cos(a) * 20.0f * 256.0f);
  o.vx = 4.0f * std::sin(a);
  o.vy = -4.0f * std::cos(a);
  transform_object(&o);
  sfx_play(1);
}

void update_camera() {
  if (!player_object) return;
  // The ship's offset from the screen's centre, 160 by 120 px from the camera's corner.
  const float dx = float(player_object->x - camera_x - 160 * 256) / 256.0f;
  const float dy = float(player_object->y - camera_y - 120 * 256) / 256.0f;
  // The camera moves 1.5/70 of the offset per unit of frame_time: a ship 70 px off centre at
  // frame_time 1 moves it 1.5 px.
  camera_x += round_to_int(dx / 70.0f * 1.5f * frame_time * 256.0f);
  camera_y += round_to_int(dy / 70.0f * 1.5f * frame_time * 256.0f);
  // The low limits (22016, 86 px) are applied exactly; past a high limit the camera is put at
  // 92416 (361 px) for x and 112896 (441 px) for y, a little below the test values.
  if (camera_x <= 22015) camera_x = 22016;
  else if (camera_x > 92671) camera_x = 92416;
  if (camera_y <= 22015) camera_y = 22016;
  else if (camera_y > 113151) camera_y = 112896;
}

void shield_step(uint32_t buttons) {
  // Nothing happens without the shield button or with no energy left; shield_on is only set here,
  // never cleared.
  if (!(buttons & kButtonY) || shield_energy <= 0) return;
  shield_on = 1;
  // Empty at 0: the energy never goes below it.
  if (tick_step > shield_energy) shield_energy = 0;
  else shield_energy -= tick_step * 4 / 3;
  if (shield_energy < 0) shield_energy = 0;
}

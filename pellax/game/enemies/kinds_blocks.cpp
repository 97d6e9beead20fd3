// Blocks and the bonus shapes: kinds that never steer. They sit where they were placed
// (a collision can set them drifting), and die with the standard burst.
#include "pellax/game/enemies/kinds_blocks.h"

#include <cstddef>

#include "pellax/game/core/kind_census.h"
#include "pellax/game/core/object_helpers.h"
#include "pellax/game/core/object_pool.h"
#include "pellax/game/enemies/enemy_kinds.h"

namespace {

// Each row is one segment given as its two end points, x1, y1, x2, y2. The kBlocks table takes
// every count from rows_in, so adding or removing a row here resizes the shape with no other edit.
const int32_t kTriangle[][4] = {{-4095, 2364, 4096, 2364}, {4096, 2364, 0, -4731}, {0, -4731, -4095, 2364}};
const int32_t kAsteriskShape[][4] = {{-4095, 0, 4096, 0}, {-1535, 2659, 1536, -2660}, {-1535, -4196, 1536, 4195}};
const int32_t kCrossBoxShape[][4] = {{-4095, 2364, 4096, 2364},   {4096, 2426, 4219, -2427},
                                {4219, -2427, -4095, -2427}, {-4095, -2427, -4095, 2426},
                                {-4095, 2426, 4096, -2427},  {-4095, -2427, 4096, 2426}};
// Two long sides, two ends and two inner rails. The lying bar below is the same figure with x and
// y swapped: about ±4096 across and ±15360 along.
const int32_t kUprightBarShape[][4] = {{-4095, -15360, -4095, 15359}, {4096, -15360, 4096, 15359},
                                  {-4095, -15360, 4096, -15360}, {-4095, 15359, 4096, 15359},
                                  {-1023, -14080, -1023, 14079}, {1024, 14079, 1024, -14080}};
const int32_t kLyingBarShape[][4] = {{15360, 4095, -15359, 4095},  {15360, -4096, -15359, -4096},
                                {15360, 4095, 15360, -4096},  {-15359, 4095, -15359, -4096},
                                {14080, 1023, -14079, 1023},  {-14079, -1024, 14080, -1024}};
const int32_t kSquare[][4] = {{2560, -2560, -2559, -2560}, {-2559, -2560, -2559, 2559},
                              {-2559, 2559, 2560, 2559},   {2560, 2559, 2560, -2560}};
// Twenty-seven rows. Three of them, {4096, -512, 4096, -512} and the two all-zero rows, have no
// length, yet each still counts as a segment. The index ranges in trophy_a_colours refer to
// positions in this full list.
const int32_t kTrophyAShape[][4] = {
    {-7679, 4351, 7680, 4351}, {7680, 4351, 7680, -4352},  {7680, -4352, -7679, -4352},
    {-7679, -4352, -7679, 4351}, {-7679, -2304, 7680, -2304}, {4096, -3584, 6912, -3584},
    {-4095, -512, -3583, -512}, {-2047, -512, -1535, -512}, {0, -512, 512, -512},
    {2048, -512, 2560, -512},   {-6143, -512, -5631, -512}, {4096, -512, 4096, -512},
    {-6143, 1535, -5631, 1535}, {-4095, 1535, -3583, 1535}, {-2047, 1535, -1535, 1535},
    {0, 1535, 512, 1535},       {2048, 1535, 2560, 1535},   {-6143, 3327, -5631, 3327},
    {-4095, 3327, -3583, 3327}, {-2047, 3327, -1535, 3327}, {0, 3327, 512, 3327},
    {2048, 3327, 2560, 3327},   {4608, 4351, 7680, -3584},  {5120, 4351, 7680, -3072},
    {5632, 4351, 7680, -2560},  {0, 0, 0, 0},               {0, 0, 0, 0}};
const int32_t kTrophyBShape[][4] = {
    {-7679, 4095, 7680, 4095},  {7680, 4095, 7680, -4096},  {7680, -4096, -7679, -4096},
    {-7679, -4096, -7679, 4095}, {-4863, -1792, -4863, 1535}, {-3071, 0, -6399, 0},
    {-1279, 4351, -1279, -4352}, {1280, 4351, 1280, -4352},  {4864, 1791, 6400, 1791},
    {-1279, -2048, 1280, -2048}, {2816, 1791, 3840, 1791},   {2816, -1792, 6400, -1792}};
const int32_t kTrophyCShape[][4] = {
    {-6911, 4351, 6912, 4351},  {6912, 4351, 6912, -4352},  {6912, -4352, -6911, -4352},
    {-6911, -4352, -6911, 4351}, {-2815, 3327, 2816, 3327},  {2816, 3327, 2816, -3328},
    {2816, -3328, -2815, -3328}, {-2815, -3328, -2815, 3327}, {5632, -1792, 6144, -1792},
    {5376, 0, 6144, 0},         {4352, 1023, 5120, 1023},   {-5887, 0, -4351, 0},
    {-5119, 1023, -5119, -1280}};
const int32_t kTrophyDShape[][4] = {
    {5120, -3840, 0, -4352},    {0, -4352, -5119, -3840},   {-5119, -3840, -5887, -1536},
    {-5887, -1536, -5887, 3839}, {-5887, 3839, -4351, 2559}, {-4351, 2559, -2815, 3839},
    {-2815, 3839, -1535, 2559}, {-1535, 2559, 0, 3839},     {0, 3839, 1536, 2559},
    {1536, 2559, 2816, 3839},   {2816, 3839, 4352, 2559},   {4352, 2559, 5888, 3839},
    {5888, 3839, 5888, -1536},  {5888, -1536, 5120, -3840}, {5120, -3840, 0, -4352},
    {3072, -2304, 1792, -2048}, {-3071, -2304, -1791, -2048}, {1024, 1791, -1023, 1791}};
const int32_t kTrophyEShape[][4] = {
    {-7935, 4351, 7936, 4351},  {7936, 4351, 7936, -4352},  {7936, -4352, -7935, -4352},
    {-7935, -4352, -7935, 4351}, {-5119, 4095, 5120, 4095},  {5120, 4095, 5120, -4096},
    {5120, -4096, -5119, -4096}, {-5119, -4096, -5119, 4095}, {-1279, -2816, -1279, 2815},
    {-1279, 2815, -2559, 2815}, {-1279, -2816, -2559, -2816}, {-1279, 0, -2559, 0},
    {1280, -2816, 2560, -2816}, {2560, -2816, 2560, 0},     {2560, 0, 1280, 0},
    {1280, 0, 1280, 2815},      {1280, 2815, 2560, 2815}};
const int32_t kFixedShapeOutline[][4] = {
    {-8959, 4351, 8960, 4351},  {8960, 4351, 8960, -1024},  {-8959, -1024, -8959, 4351},
    {-8959, -1024, -9983, -3072}, {8960, -1024, 9984, -3072}, {9984, -3072, 6912, 0},
    {-9983, -3072, -6911, 0},   {6912, 0, 6144, -1280},     {6144, -1280, 5376, 767},
    {-6911, 0, -6143, -1280},   {-6143, -1280, -5375, 767}, {-5375, 767, -4351, -1280},
    {-4351, -1280, -3583, 767}, {5376, 767, 4352, -1280},   {4352, -1280, 3584, 767},
    {3584, 767, 0, -3584},      {0, -3584, -3583, 767},     {2560, 1535, 0, -2304},
    {0, -2304, -2559, 1535}};

// Deduces N from the array reference at compile time, so a row count in kBlocks cannot drift from
// its table. For example, kTrophyAShape gives 27.
template <std::size_t N>
constexpr int32_t rows_in(const int32_t (&)[N][4]) { return int32_t(N); }

// Ignores the segment index, so every segment takes one colour. That colour is kEnemyColours at
// the variant; a variant outside 0..7 falls back to entry 0.
uint32_t row_colour(int32_t, int32_t variant) {
  return both_colours(kEnemyColours[variant >= 0 && variant < 8 ? variant : 0]);
}
// Picks by segment index. Rows 0..6 take the first value and rows 7..21 the second. Row 22 and row
// 23 each take a value of their own, and rows 24..26 share the last one. So i = 15 gives 0x0280
// and i = 25 gives 0x003F.
uint32_t trophy_a_colours(int32_t i, int32_t) {
  return both_colours(i <= 6 ? 0x0C32 : i <= 21 ? 0x0280 : i == 22 ? 0xF800 : i == 23 ? 0x07E0 : 0x003F);
}
// Rows 0..6 take one value and rows 7..11 take the other.
uint32_t trophy_b_colours(int32_t i, int32_t) { return both_colours(i <= 6 ? 0x0C32 : 0x0280); }
uint32_t trophy_c_colours(int32_t i, int32_t) {
  // Rows 0..3 are the outer frame. They get a packed pair with two different halves instead of one
  // value passed through both_colours.
  if (i <= 3) return (0x5803u << 16) | 0xA803;
  return both_colours(i <= 7 ? 0x4014 : i == 8 ? 0xF140 : 0x0C32);
}
// Only row 0 gets a packed pair of two halves. Rows 1..14 take one value and rows 15..17 take
// another.
uint32_t trophy_d_colours(int32_t i, int32_t) {
  if (i == 0) return (0x0833u << 16) | 0x0829;
  return both_colours(i <= 14 ? 0xF140 : 0x0C32);
}
// Rows 0..3 are the outer frame and take a packed pair. Rows 4..7 are the inner frame; every later
// row takes 0xF140.
uint32_t trophy_e_colours(int32_t i, int32_t) {
  if (i <= 3) return (0x5803u << 16) | 0xA803;
  return both_colours(i <= 7 ? 0x4014 : 0xF140);
}
// Every segment gets the same packed pair, whatever the index or variant.
uint32_t fixed_shape_colours(int32_t, int32_t) { return (0x8A84u << 16) | 0xC280; }

// One row per kind in kBlocks. spawn_block copies hit_points, score, mass and scale onto the new
// object. random_angle chooses whether the spawn angle is redrawn.
struct block_kind {
  uint16_t kind;
  const int32_t (*rows)[4];
  int32_t n;
  int32_t hit_points, score;
  float mass;
  int32_t scale;
  bool random_angle;
  segment_colour_fn colour;
};

// The bars and the square have mass 599, against 4 for the others, and they keep the angle
// new_enemy gave them. Only the triangle, the asterisk and the cross box start at a random angle.
// The trophies score 1500 at scale 20, where the plain blocks score 100 at scale 10.
const block_kind kBlocks[] = {
    {kTriangleBlock, kTriangle, rows_in(kTriangle), 0, 100, 4.0f, 10, true, row_colour},
    {kAsterisk, kAsteriskShape, rows_in(kAsteriskShape), 99, 100, 4.0f, 10, true, row_colour},
    {kCrossBox, kCrossBoxShape, rows_in(kCrossBoxShape), 50, 100, 4.0f, 10, true, row_colour},
    {kUprightBar, kUprightBarShape, rows_in(kUprightBarShape), 3, 100, 599.0f, 10, false, row_colour},
    {kLyingBar, kLyingBarShape, rows_in(kLyingBarShape), 3, 100, 599.0f, 10, false, row_colour},
    {kSquareBlock, kSquare, rows_in(kSquare), 1, 100, 599.0f, 10, false, row_colour},
    {kTrophyA, kTrophyAShape, rows_in(kTrophyAShape), 2, 1500, 4.0f, 20, false, trophy_a_colours},
    {kTrophyB, kTrophyBShape, rows_in(kTrophyBShape), 2, 1500, 4.0f, 20, false, trophy_b_colours},
    {kTrophyC, kTrophyCShape, rows_in(kTrophyCShape), 2, 1500, 4.0f, 20, false, trophy_c_colours},
    {kTrophyD, kTrophyDShape, rows_in(kTrophyDShape), 2, 1500, 4.0f, 20, false, trophy_d_colours},
    {kTrophyE, kTrophyEShape, rows_in(kTrophyEShape), 2, 1500, 4.0f, 20, false, trophy_e_colours},
    {kFixedShape, kFixedShapeOutline, rows_in(kFixedShapeOutline), 2, 100, 4.0f, 20, false, fixed_shape_colours},
};

// A full pool ends the spawn before anything is set. kind_alive rises only after the shape is
// loaded, so a spawn that fails leaves the census unchanged.
void spawn_block(const block_kind& b, int32_t x, int32_t y) {
  game_object* o = new_enemy(b.kind, x, y);
  if (!o) return;
  o->variant = random_variant();
  o->score = b.score;
  o->hit_points = b.hit_points;
  o->mass = b.mass;
  o->scale = b.scale;
  if (b.random_angle) o->angle = random_angle();
  load_shape(o, b.rows, b.n, b.n, b.colour);
  ++kind_alive[b.kind];
}

// Binds kind K to its row in kBlocks through spawn_from_table. Each registration below then needs
// no spawn function of its own.
template <int32_t K>
constexpr kind_spawn_fn spawn_one = spawn_from_table<kBlocks, spawn_block, K>;

// transform_object runs only on frames where warp_in_step returns true. drift_step runs on every
// frame, so velocity left by a collision moves the block even during warp-in.
void drift(game_object* o, int32_t dt) {
  if (warp_in_step(o, dt)) transform_object(o);
  drift_step(o, dt);
}

// Every block kind dies through standard_kill, under its own kind number.
template <int K>
void kill_one(uint16_t index) { standard_kill(index, K); }

}  // namespace

// Every kind here shares drift as its update. Only the spawn function and the kill differ per
// kind.
void register_blocks() {
  register_kind(kTriangleBlock, spawn_one<kTriangleBlock>, drift, kill_one<kTriangleBlock>);
  register_kind(kAsterisk, spawn_one<kAsterisk>, drift, kill_one<kAsterisk>);
  register_kind(kCrossBox, spawn_one<kCrossBox>, drift, kill_one<kCrossBox>);
  register_kind(kUprightBar, spawn_one<kUprightBar>, drift, kill_one<kUprightBar>);
  // A lying bar dies through the upright bar's kill and counts as one.
  register_kind(kLyingBar, spawn_one<kLyingBar>, drift, nullptr);
  register_kind(kSquareBlock, spawn_one<kSquareBlock>, drift, kill_one<kSquareBlock>);
  register_kind(kTrophyA, spawn_one<kTrophyA>, drift, kill_one<kTrophyA>);
  register_kind(kTrophyB, spawn_one<kTrophyB>, drift, kill_one<kTrophyB>);
  register_kind(kTrophyC, spawn_one<kTrophyC>, drift, kill_one<kTrophyC>);
  register_kind(kTrophyD, spawn_one<kTrophyD>, drift, kill_one<kTrophyD>);
  register_kind(kTrophyE, spawn_one<kTrophyE>, drift, kill_one<kTrophyE>);
  register_kind(kFixedShape, spawn_one<kFixedShape>, drift, kill_one<kFixedShape>);
}

/*
 * Tests the GP2X platform layer against a simulated host: the timer, the stick and button words,
 * the display and 2D engine setup, buffer flips, blitter fills, copying the view and vertical
 * sync. The fixture sets the host's settings before video_open and closes video after each test.
 * The tests set host state through gp2x::host setters, then check the platform calls, the shared
 * globals (draw_index, fb_phys, fb_virt, play_surface) and raw register values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/gp2x_buttons.h"
#include "host/gp2x_host.h"
#include "seam/gp2x_seam.h"
#include "host/host_settings.h"
#include "pellax/platform/input.h"
#include "pellax/platform/mmsp2_regs.h"
#include "pellax/platform/timer.h"
#include "pellax/platform/video.h"

namespace {

class HardwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gp2x::host::Settings s;
    s.poll_ns = 0;  // reads cost no time: the tests set the timer themselves
    gp2x::host::configure(s);
    ASSERT_EQ(video_open(), 0);
  }
  void TearDown() override { video_close(); }
  // Reads a 16-bit register at a byte offset from io_regs, so tests can check values by number
  // rather than by name.
  uint16_t reg(uint32_t offset) { return mmsp2::read16(io_regs, offset); }
};

TEST_F(HardwareTest, TimerUnitsRoundToTenthsOfAMillisecond) {
  struct timer_case {
    uint32_t mark, now, units;
  };
  // Units are counts divided by 737 and rounded to nearest, so 368 gives 0 and 369 gives 1. From
  // 0xFFFFFF00 to 0x10000 is 65792 counts across the wrap, giving 89. 7372800 counts give 10004.
  const timer_case cases[] = {
      {1000, 1000 + 737, 1},     {1000, 1000 + 368, 0},   {1000, 1000 + 369, 1},
      {1000, 1000, 0},           {0xFFFFFF00u, 0x10000, 89}, {0, 7372800, 10004},  // 737 counts are a little under 0.1 ms
      {0xFFFFFFFFu, 0, 0},  // one count across the wrap
  };
  // Each case is checked through the pure function and again through both marks after setting the
  // host timer, so all the paths must agree.
  for (const timer_case& c : cases) {
    EXPECT_EQ(timer_units_between(c.mark, c.now), c.units) << c.mark << " " << c.now;
    gp2x::host::set_timer(c.mark);
    timer_mark();
    timer_mark_b();
    gp2x::host::set_timer(c.now);
    EXPECT_EQ(timer_elapsed(), c.units);
    EXPECT_EQ(timer_elapsed_b(), c.units);
    EXPECT_EQ(timer_read_elapsed(), c.units);
  }
}

// Mark A is set at 0 and mark B at 7370. At 14740, A reads 14740 / 737 = 20 units and B reads 10.
TEST_F(HardwareTest, TheTwoMarksAreIndependent) {
  gp2x::host::set_timer(0);
  timer_mark();
  gp2x::host::set_timer(7370);
  timer_mark_b();
  gp2x::host::set_timer(7370 * 2);
  EXPECT_EQ(timer_elapsed(), 20u);
  EXPECT_EQ(timer_elapsed_b(), 10u);
  EXPECT_EQ(timer_raw(), 7370u * 2);
}

TEST_F(HardwareTest, StickCodesForAllSixteenDirections) {
  using namespace gp2x::buttons;
  struct stick_case {
    uint32_t contacts;
    int32_t code;
  };
  // Codes run from 1 at up through 16 in the order of the rows. A single contact gives an odd code
  // and two neighbouring contacts give the even code between them. No contact gives 0.
  const stick_case cases[] = {
      {0, 0},
      {kUp, 1},           {kUp | kUpLeft, 2},        {kUpLeft, 3},     {kUpLeft | kLeft, 4},
      {kLeft, 5},         {kLeft | kDownLeft, 6},    {kDownLeft, 7},   {kDownLeft | kDown, 8},
      {kDown, 9},         {kDown | kDownRight, 10},  {kDownRight, 11}, {kDownRight | kRight, 12},
      {kRight, 13},       {kRight | kUpRight, 14},   {kUpRight, 15},   {kUpRight | kUp, 16},
      {kUp | kDown, 1},  // the first line of the table that matches wins
  };
  for (const stick_case& c : cases) {
    gp2x::host::set_buttons(c.contacts);
    EXPECT_EQ(read_stick_direction(), c.code) << std::hex << c.contacts;
    EXPECT_EQ(read_buttons(), 0u) << "directions are not in the button word";
  }
}

TEST_F(HardwareTest, ButtonWordBits) {
  using namespace gp2x::buttons;
  struct button_case {
    uint32_t pressed, word;
  };
  const button_case cases[] = {
      {kStart, kButtonStart}, {kSelect, kButtonSelect}, {kL, kButtonL},  {kR, kButtonR},
      {kA, kButtonA},         {kB, kButtonB},           {kX, kButtonX},  {kY, kButtonY},
      {kVolDown, kButtonVolDown}, {kVolUp, kButtonVolUp}, {kPush, kButtonStickPush},
      {kA | kB | kVolUp | kLeft, kButtonA | kButtonB | kButtonVolUp},
  };
  for (const button_case& c : cases) {
    gp2x::host::set_buttons(c.pressed);
    EXPECT_EQ(read_buttons(), c.word) << std::hex << c.pressed;
  }
}

TEST_F(HardwareTest, OpenSetsUpTheDisplayAndTheTwoDEngineClocks) {
  // The registers by their numbers, apart from the machine's description that the layer uses.
  EXPECT_EQ(reg(0x290C), 640);     // line stride
  EXPECT_EQ(reg(0x28DA), 0x04AB);  // layer control
  EXPECT_EQ(reg(0x090A), 0xFFFF);  // video clocks
  EXPECT_TRUE(reg(0x0904) & 0x400);  // the 2D engine's clock
  EXPECT_EQ(fb_phys[0], gp2x::host::framebuffer_phys(0));
  EXPECT_EQ(fb_phys[1], gp2x::host::framebuffer_phys(1));
  EXPECT_NE(play_surface, nullptr);
}

// Each flip shows the buffer just drawn and toggles draw_index. Its physical address goes to two
// register pairs, with the low 16 bits first and the high 16 bits second.
TEST_F(HardwareTest, FlipsShowTheBufferJustDrawnInBothPairs) {
  EXPECT_EQ(draw_index, 0);
  EXPECT_EQ(video_back_buffer(), fb_virt[0]);
  video_flip();
  EXPECT_EQ(gp2x::host::shown_framebuffer(), 0);
  EXPECT_EQ(draw_index, 1);
  const uint32_t p0 = fb_phys[0];
  EXPECT_EQ(reg(0x290E), p0 & 0xFFFF);
  EXPECT_EQ(reg(0x2910), p0 >> 16);
  EXPECT_EQ(reg(0x2912), p0 & 0xFFFF);
  EXPECT_EQ(reg(0x2914), p0 >> 16);
  video_flip();
  EXPECT_EQ(gp2x::host::shown_framebuffer(), 1);
  EXPECT_EQ(draw_index, 0);
}

// A 5 by 4 fill at (3, 2) lights 20 pixels, columns 3 to 7 and rows 2 to 5, and leaves (2, 2)
// untouched.
TEST_F(HardwareTest, FillsReachTheFramebufferAndAreClippedToTheScreen) {
  uint16_t* fb = reinterpret_cast<uint16_t*>(gp2x::host::framebuffer(0));
  std::memset(fb, 0, 320 * 240 * 2);
  fill_rect(3, 2, 5, 4, 0xF800);  // odd x: the engine starts mid-word
  int lit = 0;
  for (int i = 0; i < 320 * 240; ++i) lit += fb[i] == 0xF800;
  EXPECT_EQ(lit, 20);
  EXPECT_EQ(fb[2 * 320 + 3], 0xF800);
  EXPECT_EQ(fb[5 * 320 + 7], 0xF800);
  EXPECT_EQ(fb[2 * 320 + 2], 0);
  fill_rect(-10, 230, 20, 40, 0x07E0);  // clipped to 10 x 10
  lit = 0;
  for (int i = 0; i < 320 * 240; ++i) lit += fb[i] == 0x07E0;
  EXPECT_EQ(lit, 100);
  fill_rect(400, 10, 5, 5, 0x001F);  // wholly off the screen: nothing
  clear_screen();
  for (int i = 0; i < 320 * 240; ++i) ASSERT_EQ(fb[i], 0) << i;
  EXPECT_EQ(mmsp2::read32(blitter_regs, 0x2C), 0u);  // the size: the 0x0 fill came last
}

// The canvas is 768 by 768 and the view is 320 by 240. An x of 1000 is held at 768 - 320 = 448 and
// a y of -5 at 0, so the bottom-right pixel comes from (767, 239).
TEST_F(HardwareTest, ViewCopyIsPixelExactAndHeldInsideTheCanvas) {
  for (int i = 0; i < 768 * 768; ++i) play_surface[i] = uint16_t(i * 7);
  video_copy_view(101, 37);
  const uint16_t* fb = fb_virt[0];
  for (int y : {0, 1, 239})
    for (int x : {0, 5, 319}) EXPECT_EQ(fb[y * 320 + x], uint16_t(((37 + y) * 768 + 101 + x) * 7));
  video_copy_view(1000, -5);  // held at (448, 0)
  EXPECT_EQ(fb[0], uint16_t(448 * 7));
  EXPECT_EQ(fb[239 * 320 + 319], uint16_t((239 * 768 + 767) * 7));
}

// A nonzero poll cost makes each read advance the virtual clock, so wait_vsync can reach the sync
// bit. sleep_us(2000) must advance the clock by exactly 2,000,000 ns.
TEST_F(HardwareTest, VerticalBlankFollowsTheSyncBit) {
  video_close();
  gp2x::host::Settings s;
  s.poll_ns = 100000;  // reads move the virtual clock, as a spinning program does
  gp2x::host::configure(s);
  ASSERT_EQ(video_open(), 0);
  wait_vsync();
  EXPECT_EQ(in_vblank(), 1);
  const uint64_t t0 = gp2x::host::now_ns();
  sleep_us(2000);
  EXPECT_EQ(gp2x::host::now_ns() - t0, 2000000u);
}

// This test has no fixture and closes video first. Reads then return 0, in_vblank returns 1, and
// flip and copy need only return.
TEST(HardwareClosedTest, ReadsWithoutTheWindowAreHarmless) {
  video_close();
  EXPECT_EQ(read_buttons(), 0u);
  EXPECT_EQ(read_stick_direction(), 0);
  EXPECT_EQ(timer_raw(), 0u);
  EXPECT_EQ(in_vblank(), 1);
  video_flip();
  video_copy_view(0, 0);
}

}  // namespace

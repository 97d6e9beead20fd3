// What a program reads of the buttons when they change between its reads: each change is
// shown until a read of the port that carries it has delivered it, and for the rest of
// that frame, however long it runs and however often it reads; a button held across reads
// reads as it is.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/gp2x_buttons.h"
#include "host/host_input.h"

namespace {

namespace b = gp2x::buttons;
using gp2x::host::Input;

struct Step {
  enum Op { kHold, kRead, kFrame, kAt } op;
  uint32_t bits = 0;  // kHold: the buttons held from now on; kRead: the port's buttons;
                      // kAt: the time (ms) from now on
  uint32_t want = 0;  // kRead: what the read gives
};
Step hold(uint32_t buttons) { return {Step::kHold, buttons, 0}; }
Step read_c(uint32_t want) { return {Step::kRead, b::kPortCBits, want}; }
Step read(uint32_t port, uint32_t want) { return {Step::kRead, port, want}; }
Step frame() { return {Step::kFrame, 0, 0}; }
Step at_ms(uint32_t ms) { return {Step::kAt, ms, 0}; }
// Steps in order: a case's steps with others in between.
std::vector<Step> then(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Many reads of port C within one frame, each of what is pressed then.
std::vector<Step> reads_of_c(size_t n, uint32_t want) { return std::vector<Step>(n, read_c(want)); }

struct Case {
  const char* what;
  std::vector<Step> steps;
};

void run(Input& input, const Case& c) {
  uint64_t now = 0;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    switch (s.op) {
      case Step::kHold:
        input.set_held(s.bits);
        break;
      case Step::kFrame:
        input.frame_done();
        break;
      case Step::kAt:
        now = s.bits * 1000000ull;
        break;
      case Step::kRead:
        EXPECT_EQ(input.read(s.bits, now), s.want) << c.what << ", step " << i;
        break;
    }
  }
}

TEST(InputLatch, EveryChangeReachesTheReadOfItsPort) {
  const Case cases[] = {
      {"a tap between two reads is read, through the rest of the frame",
       {frame(), hold(b::kA), hold(0), read_c(b::kA), read_c(b::kA), frame(), read_c(0)}},
      {"a button held across reads reads as it is",
       {frame(), hold(b::kA), read_c(b::kA), frame(), read_c(b::kA), frame(), read_c(b::kA), hold(0), read_c(0)}},
      {"a tap of two buttons, one after the other",
       {frame(), hold(b::kA), hold(b::kA | b::kB), hold(b::kB), hold(0), read_c(b::kA | b::kB), frame(),
        read_c(0)}},
      {"a release and a press again between two reads: the release is read, then the press",
       {frame(), hold(b::kA), read_c(b::kA), frame(), hold(0), hold(b::kA), read_c(0), frame(), read_c(b::kA)}},
      {"two taps within a frame are two presses",
       {frame(), hold(b::kB), hold(0), hold(b::kB), hold(0), read_c(b::kB), frame(), read_c(0), frame(),
        read_c(b::kB), frame(), read_c(0), frame(), read_c(0)}},
      {"a read of another port does not take a tap",
       {frame(), hold(b::kStart), hold(0), read(b::kStick, 0), read(b::kPortDBits, 0), frame(),
        read_c(b::kStart), frame(), read_c(0)}},
      {"each port delivers its own buttons",
       {frame(), hold(b::kUp | b::kA | b::kPush), hold(0), read(b::kStick, b::kUp), read(b::kPortDBits, b::kPush),
        read_c(b::kA), frame(), read(b::kStick, 0), read(b::kPortDBits, 0), read_c(0)}},
      {"before the program's first frame a change is read once",
       {hold(b::kA), hold(0), read_c(b::kA), read_c(0), hold(b::kX), read_c(b::kX), hold(0), read_c(0)}},
      {"a tap inside a long frame is read by each later read of the frame",
       {frame(), read_c(0), at_ms(150), hold(b::kB), at_ms(180), hold(0), at_ms(200), read_c(b::kB), read_c(b::kB),
        frame(), read_c(0)}},
      {"a press read at the top of a long frame and let go during it is held to its end",
       {frame(), hold(b::kB), read_c(b::kB), at_ms(150), hold(0), at_ms(200), read_c(b::kB), read_c(b::kB),
        frame(), read_c(0)}},
      {"a frame of seconds is still a frame",
       {frame(), at_ms(500), hold(b::kA), hold(0), read_c(b::kA), at_ms(3500), read_c(b::kA), frame(), read_c(0)}},
      {"a tap read early in a frame of many reads is held to the frame's end",
       then(then({frame(), hold(b::kA), hold(0)}, reads_of_c(40, b::kA)), {frame(), read_c(0)})},
      {"a press and a release are each held for a frame of many reads of their own",
       then(then(then({frame(), hold(b::kPush), hold(0)}, std::vector<Step>(20, read(b::kPortDBits, b::kPush))),
                 {frame()}),
            std::vector<Step>(20, read(b::kPortDBits, 0)))},
  };
  for (const Case& c : cases) {
    Input input;
    run(input, c);
  }
}

// A program that waits for a button to be let go completes a frame at each look: the
// release comes at the look after the one that read the press.
TEST(InputLatch, ASpinThatCompletesAFrameEachLookSeesTheRelease) {
  Input input;
  input.frame_done();
  input.set_held(b::kStart);
  input.set_held(0);
  ASSERT_EQ(input.read(b::kPortCBits, 0), b::kStart);
  input.frame_done();
  EXPECT_EQ(input.read(b::kPortCBits, 0), 0u);
}

// Up to 16 changes of one button wait their turn, one a frame; beyond that a further press
// and release cancel out, so a burst of 20 taps is read as 8, and the button ends released.
TEST(InputLatch, ABurstOfTapsBeyondTheQueueIsCut) {
  Input input;
  input.frame_done();
  for (int i = 0; i < 20; ++i) {
    input.set_held(b::kA);
    input.set_held(0);
  }
  int presses = 0;
  uint32_t last = 0;
  for (int frame = 0; frame < 60; ++frame) {
    last = input.read(b::kPortCBits, 0);
    if (last) ++presses;
    input.frame_done();
  }
  EXPECT_EQ(presses, 8);
  EXPECT_EQ(last, 0u);
}

}  // namespace

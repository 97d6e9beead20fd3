#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/pellax/game/frame_fixture.h"
#include "host/gp2x_buttons.h"
#include "pellax/base/canvas.h"
#include "pellax/base/random.h"
#include "pellax/game/core/object_pool.h"
#include "pellax/game/core/particles.h"
#include "pellax/game/core/player_ship.h"
#include "pellax/game/flow/button_latch.h"
#include "pellax/game/flow/screens.h"
#include "pellax/game/render/draw_passes.h"
#include "pellax/game/render/render_lines.h"
#include "pellax/platform/input.h"
#include "pellax/platform/timer.h"

namespace {

namespace b = gp2x::buttons;
using Names = std::vector<std::string>;

TEST(TickStep, HalfAUnitIsAddedBeforeScaling) {
  struct tick_case {
    uint32_t dt;
    int32_t tick;
  };
  const tick_case cases[] = {{300, 896}, {100, 384}, {355, 1037}, {533, 1492}, {1, 131},
                              {102358, 262164}};  // a stall of ten seconds
  for (const tick_case& c : cases) EXPECT_EQ(tick_step_for(c.dt), c.tick) << c.dt;
}

TEST_F(FrameLoopTest, AStepWithoutTimeRunsNoStateAndSleepsAMillisecond) {
  gp2x::host::Settings s = settings();
  s.poll_ns = 0;  // reading the timer costs nothing here
  restart_host(s);
  open_game();
  game_state = kStateQuitScreen;  // its step would record music_off
  timer_mark_b();
  const uint64_t t0 = gp2x::host::now_ns();
  game_step(0);
  EXPECT_EQ(tick_step, 0);
  EXPECT_EQ(frame_time, 0.0f);
  EXPECT_TRUE(audio_events().empty());
  EXPECT_EQ(gp2x::host::now_ns() - t0, 1000000u);
  timer_mark_b();  // the millisecond slept belongs to the next step
  gp2x::host::advance_ns(30000000);  // 30 ms
  game_step(0);
  EXPECT_EQ(tick_step, 896);
  EXPECT_FLOAT_EQ(frame_time, 3.0f);
  EXPECT_EQ(audio_names().front(), "music_off");
}

TEST_F(FrameLoopTest, NewButtonsShareOneLatch) {
  open_game();
  gp2x::host::set_buttons(b::kB);
  EXPECT_EQ(read_new_buttons(), kButtonB);
  EXPECT_EQ(read_new_buttons(), 0u);  // a second reader in the same frame sees nothing
  gp2x::host::set_buttons(b::kB | b::kA);
  EXPECT_EQ(read_new_buttons(), kButtonA);
  gp2x::host::set_buttons(0);
  EXPECT_EQ(read_new_buttons(), 0u);
  gp2x::host::set_buttons(b::kB);
  EXPECT_EQ(read_new_buttons(), kButtonB);
}

TEST_F(FrameLoopTest, SelectAdvancesTheAudioSettingOncePerPress) {
  struct setting_case {
    int32_t setting;
    Names calls;
  };
  const setting_case cases[] = {{1, {"sfx_on", "music_off"}},
                                {2, {"sfx_off", "music_on"}},
                                {3, {"sfx_off", "music_off"}},
                                {0, {"sfx_on", "music_on"}}};
  for (const setting_case& c : cases) {
    audio_events().clear();
    for (int frame = 0; frame < 10; ++frame) cycle_audio_setting(kButtonSelect | kButtonA);
    cycle_audio_setting(kButtonA);
    EXPECT_EQ(audio_setting, c.setting);
    EXPECT_EQ(audio_names(), c.calls);
  }
}

TEST_F(FrameLoopTest, VolumeUpWinsWhenBothAreHeld) {
  handle_volume_buttons(kButtonVolUp | kButtonVolDown);
  EXPECT_EQ(audio_names(), Names{"volume_up"});
  handle_volume_buttons(kButtonVolDown);
  handle_volume_buttons(0);
  EXPECT_EQ(audio_names(), (Names{"volume_up", "volume_down"}));
  EXPECT_EQ(audio_master_volume(), 144);
}

TEST_F(FrameLoopTest, ExtraLivesComeOnePerFrameUntilTheScoreIsCaughtUp) {
  lives = 2;
  game_score = 95000;
  next_life_score = 0;
  player_dead = 1;
  award_extra_life();
  EXPECT_EQ(lives, 2);
  player_dead = 0;
  for (int frame = 0; frame < 5; ++frame) award_extra_life();
  EXPECT_EQ(lives, 5);
  EXPECT_EQ(next_life_score, 90000);
  int effects = 0;
  for (const audio_event& e : audio_events()) effects += e.arg == 4;
  EXPECT_EQ(effects, 3);
}

// The pause screen, entered with START held in the playing state; then a button.
struct pause_case {
  const char* name;
  uint32_t button;
  int32_t setting;
  bool quits;
  int32_t state_after;
  Names calls;
};

void PrintTo(const pause_case& c, std::ostream* os) { *os << c.name; }

class PauseTest : public FrameLoopTest, public ::testing::WithParamInterface<pause_case> {};

TEST_P(PauseTest, EachWayOutOfThePause) {
  const pause_case& c = GetParam();
  open_game();
  create_player_ship();
  player_object->flags = kObjDrawn;
  game_state = kStatePlaying;
  audio_setting = c.setting;
  lives = 3;
  frame_counter = 7;
  const uint64_t now_ms = gp2x::host::now_ns() / 1000000;
  script({{now_ms, b::kStart}, {now_ms + 50, 0}, {now_ms + 100, c.button}, {now_ms + 150, 0}});
  run_pause_screen();
  EXPECT_EQ(game_paused, 0);
  EXPECT_EQ(frame_counter, 7);
  EXPECT_EQ(quit_requested, c.quits ? 1 : 0);
  EXPECT_EQ(game_state, c.state_after);
  EXPECT_EQ(audio_names(), c.calls);
  if (c.button == b::kStart) {
    EXPECT_EQ(read_buttons() & kButtonStart, 0u);  // left only once START was up
    EXPECT_GE(gp2x::host::now_ns() / 1000000, now_ms + 150);
  }
  if (c.button == b::kY) {
    EXPECT_EQ(lives, 0);
    EXPECT_EQ(new_score_slot, -1);
    EXPECT_EQ(player_dead, 1);
    EXPECT_EQ(world_image_mode, 1);
    EXPECT_EQ(player_object->flags & kObjDrawn, 0);
  }
  // The frame mark is renewed every paused frame (the particle pass budgets against it).
  if (c.button != b::kStart) {
    EXPECT_LT(timer_elapsed(), 400u);
  }
}

const Names kResumeWithMusic{"music_off", "loop_sound_stop", "music_on", "loop_sound_start"};
const Names kResumeQuiet{"music_off", "loop_sound_stop", "loop_sound_start"};
const Names kAbandon{"music_off",     "loop_sound_stop", "music_off",      "music_off",
                     "music_restart", "loop_sound_stop", "loop_sound_start"};
Names with_music(Names n) {
  n.insert(n.end() - 1, "music_on");
  return n;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PauseTest,
    ::testing::Values(pause_case{"start_setting0", b::kStart, 0, false, 4, kResumeWithMusic},
                      pause_case{"start_setting1", b::kStart, 1, false, 4, kResumeQuiet},
                      pause_case{"start_setting2", b::kStart, 2, false, 4, kResumeWithMusic},
                      pause_case{"start_setting3", b::kStart, 3, false, 4, kResumeQuiet},
                      pause_case{"x_quits", b::kX, 1, true, 4, kResumeQuiet},
                      pause_case{"y_abandons", b::kY, 3, false, 6, kAbandon},
                      pause_case{"y_abandons_music", b::kY, 0, false, 6, with_music(kAbandon)}),
    [](const ::testing::TestParamInfo<pause_case>& i) { return std::string(i.param.name); });

TEST_F(FrameLoopTest, ThePausedPictureKeepsItsParticles) {
  open_game();
  game_state = kStatePlaying;
  // Forty short green sparks across the view; the particle pass stops once 40 ms have gone
  // since the frame's mark, checking every eight drawn sparks.
  for (int i = 0; i < 40; ++i) {
    particle& p = particle_at(alloc_particle());
    p.flags = 0;
    p.delay = p.head_time = 0;
    p.colour = 0x07E0;
    p.tail_x = (224 + 10 + 7 * i) * 256;
    p.tail_y = (264 + 100) * 256 + 64;
    p.head_x = p.tail_x;
    p.head_y = p.tail_y + 5 * 256;
  }
  const uint64_t now_ms = gp2x::host::now_ns() / 1000000;
  script({{now_ms, b::kStart}, {now_ms + 20, 0}, {now_ms + 200, b::kX}});
  run_pause_screen();
  const uint16_t* shown =
      reinterpret_cast<const uint16_t*>(gp2x::host::framebuffer(gp2x::host::shown_framebuffer()));
  int visible = 0;
  // The pause overlay halves the picture: full green shows as 31.
  for (int i = 0; i < 40; ++i) visible += ((shown[103 * 320 + 10 + 7 * i] >> 5) & 63) >= 24;
  EXPECT_EQ(visible, 40);
}

TEST_F(FrameLoopTest, ParticlePassStopsAfterFortyMillisecondsOnItsCheckSteps) {
  gp2x::host::Settings s = settings();
  s.poll_ns = 0;
  restart_host(s);
  open_game();
  auto add_spark = [](int x, bool in_view) {
    particle& p = particle_at(alloc_particle());
    p.flags = 0;
    p.delay = p.head_time = 0;
    p.colour = 0x07E0;
    p.tail_x = p.head_x = (in_view ? 224 + 10 + 7 * x : 10) * 256;
    p.tail_y = (264 + 100) * 256;
    p.head_y = p.tail_y + 5 * 256;
  };
  auto drawn = []() {
    std::vector<uint16_t> canvas(kCanvasPixels, 0);
    lines_drawn = 0;
    draw_particles(canvas.data());
    return lines_drawn;
  };
  for (int i = 0; i < 40; ++i) add_spark(i, true);
  timer_mark();
  EXPECT_EQ(drawn(), 40);
  gp2x::host::advance_ns(40000000);
  EXPECT_EQ(drawn(), 8);  // counter 16 after the eighth drawn spark
  // One spark out of view first (+1) leaves the counter odd: no check ever lands on 16.
  add_spark(0, false);
  EXPECT_EQ(drawn(), 40);
}

TEST_F(FrameLoopTest, FramesLastAtLeastThirtyMillisecondsAndEndAtTheBlank) {
  open_game();
  for (int i = 0; i < 20; ++i) {
    timer_mark();
    const uint64_t t0 = gp2x::host::now_ns();
    pace_frame();
    const uint64_t took = gp2x::host::now_ns() - t0;
    EXPECT_GE(took, 29990000u);
    EXPECT_LE(took, 35600000u);
    // Released at the blank unless the 35.5 ms limit came first.
    if (took < 35400000u) {
      EXPECT_EQ(in_vblank(), 1);
    }
  }
  // A frame that already took 40 ms waits for the blank at most until 53.3 ms.
  timer_mark();
  gp2x::host::advance_ns(40000000);
  const uint64_t t0 = gp2x::host::now_ns();
  pace_frame();
  EXPECT_LE(gp2x::host::now_ns() - t0, 13400000u);
  // One that took 53.2 ms or more is shown at once, blank or not.
  timer_mark();
  gp2x::host::advance_ns(60000000);
  while (in_vblank()) gp2x::host::advance_ns(1000000);
  const uint64_t t1 = gp2x::host::now_ns();
  pace_frame();
  EXPECT_LE(gp2x::host::now_ns() - t1, 100000u);
}

TEST_F(FrameLoopTest, AfterThePausesXOneMoreStepRunsThenTheLoopEnds) {
  ASSERT_EQ(pellax_start(), 0);
  game_state = kStatePlaying;
  const uint64_t now_ms = gp2x::host::now_ns() / 1000000;
  script({{now_ms, b::kStart}, {now_ms + 60, 0}, {now_ms + 200, b::kX}, {now_ms + 260, 0}});
  ASSERT_TRUE(pellax_frame());  // sees START held at its end
  const int32_t frames = frame_counter;
  tick_step = -1;
  EXPECT_FALSE(pellax_frame());
  EXPECT_EQ(quit_requested, 1);
  EXPECT_EQ(frame_counter, frames + 1);
  EXPECT_NE(tick_step, -1);  // the step ran
}

TEST_F(FrameLoopTest, StartUpRunsInOrderAndTheTitleRuns) {
  gp2x::host::Settings s = settings();
  s.timer_start = 0xF0000000u;  // a timer that has run for minutes before the game
  restart_host(s);
  ASSERT_EQ(pellax_start(), 0);
  // Placing the ship on the title turns the engine hum off.
  const Names expected{"audio_init", "music_load", "music_on", "loop_sound_level"};
  EXPECT_EQ(audio_names(), expected);
  EXPECT_EQ(audio_events()[1].path, "title.ogg");
  EXPECT_EQ(game_state, kStateTitle);
  EXPECT_EQ(new_score_slot, -1);
  EXPECT_EQ(lives, 5);
  EXPECT_EQ(shield_energy, 256000);
  EXPECT_EQ(camera_x, 0xE000);
  EXPECT_GE(gp2x::host::now_ns(), 600000000u);  // the 0.6 s wait
  ASSERT_TRUE(pellax_frame());
  EXPECT_LT(tick_step, 1100);  // the first step is one frame long, not the timer's age
  for (int i = 1; i < 30; ++i) ASSERT_TRUE(pellax_frame());
  EXPECT_EQ(frame_counter, 30);
  EXPECT_GT(lines_drawn, 0);
}

TEST_F(FrameLoopTest, ShutdownFreesEverythingAndStopsTheAudioBeforeTheScreen) {
  ASSERT_EQ(pellax_start(), 0);
  audio_events().clear();
  shut_down_for_hand_over();
  EXPECT_EQ(audio_names(), (Names{"music_off", "loop_sound_stop", "audio_shutdown"}));
  EXPECT_EQ(audio_events().at(2).detail, 1);  // the register window was still open
  EXPECT_EQ(object_pool, nullptr);
  EXPECT_EQ(io_regs, nullptr);
}

TEST_F(FrameLoopTest, QuittingFromTheQuitScreenHandsOverToTheMenu) {
  // X opens the quit screen, Y confirms it.
  const std::vector<gp2x::host::ScriptEvent> quit = {{1000, b::kX}, {1100, 0}, {1300, b::kY}, {1400, 0}};
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        audio_standin_echo(true);
        script(quit);
        pellax_main();
      },
      ::testing::ExitedWithCode(0),
      "audio: music_off.*\naudio: loop_sound_stop.*\naudio: audio_shutdown 0 1 *\n"
      "gp2x host: program hands over to \"/usr/gp2x/gp2xmenu\"");

  // The same quit with a menu that cannot be started: the hand-over comes back, so the rest
  // of the shutdown can be seen in what the host layer and the audio stand-in recorded.
  gp2x::host::Settings s = settings();
  s.exec_program = folder_ + "/no-menu";
  restart_host(s);
  script(quit);
  ASSERT_EQ(gp2x::host::recorded_chdir(), "");
  testing::internal::CaptureStderr();
  audio_standin_echo(true);
  const int result = pellax_main();
  audio_standin_echo(false);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);  // a failed exec returns 0

  // Music off, the loop sound off, then the audio shut down while the register window was
  // still open (before the video closed), and no audio call after it.
  const int n = int(audio_events().size());
  ASSERT_GE(n, 3);
  const Names names = audio_names();
  EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{"music_off", "loop_sound_stop", "audio_shutdown"}));
  EXPECT_EQ(audio_events().at(n - 1).detail, 1);
  // The game shut down and the video closed.
  EXPECT_EQ(object_pool, nullptr);
  EXPECT_EQ(io_regs, nullptr);
  EXPECT_EQ(fb_fd[0], -1);
  EXPECT_EQ(fb_fd[1], -1);
  EXPECT_EQ(mem_fd, -1);
  EXPECT_EQ(play_surface, nullptr);
  // Then into the menu's folder, kept by the host layer, and the exec after the audio calls.
  EXPECT_EQ(gp2x::host::recorded_chdir(), "/usr/gp2x");
  const size_t shutdown = err.find("audio: audio_shutdown 0 1");
  const size_t exec = err.find("gp2x host: program hands over to \"/usr/gp2x/gp2xmenu\"");
  ASSERT_NE(shutdown, std::string::npos) << err;
  ASSERT_NE(exec, std::string::npos) << err;
  EXPECT_LT(shutdown, exec) << err;
  EXPECT_NE(err.find("cannot start", exec), std::string::npos) << err;
}

// A screen that cannot be opened (here no descriptor is left for its devices) leaves no
// game to run: the program says why and hands over to the menu at once, as a start that
// failed, so the run ends with 1.
TEST_F(FrameLoopTest, AStartThatFailsHandsOverAndEndsTheRunWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // One open and close with descriptors to spare: the sanitizer build checks the
        // type of each device the first time it sees one, and that check needs a
        // descriptor.
        if (video_open() == 0) video_close();
        const int lowest = open("/dev/null", O_RDONLY);
        if (lowest >= 0) close(lowest);
        rlimit none = {};
        getrlimit(RLIMIT_NOFILE, &none);
        none.rlim_cur = rlim_t(lowest);
        if (lowest < 0 || setrlimit(RLIMIT_NOFILE, &none) != 0) std::_Exit(3);
        pellax_main();
        std::_Exit(4);  // the hand-over came back
      },
      ::testing::ExitedWithCode(1),
      "pellax: cannot open the screen; back to the menu\n"
      "gp2x host: program hands over to \"/usr/gp2x/gp2xmenu\"");
}

// Runs the game from start-up for some frames with a script; a hash of every frame shown
// and of the audio calls.
uint64_t run_and_hash(FrameLoopTest* fixture, int frames) {
  (void)fixture;
  EXPECT_EQ(pellax_start(), 0);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int i = 0; i < frames; ++i) {
    if (!pellax_frame()) break;
    const uint8_t* fb = gp2x::host::framebuffer(gp2x::host::shown_framebuffer());
    for (int k = 0; k < 320 * 240 * 2; k += 7) mix(fb[k]);
  }
  for (const audio_event& e : audio_events()) {
    mix(uint64_t(e.arg));
    for (char c : e.name) mix(uint64_t(c));
  }
  mix(mt_next());
  return h;
}

TEST_F(FrameLoopTest, TwoRunsWithTheSameSeedAndScriptAreIdentical) {
  const std::vector<gp2x::host::ScriptEvent> events = {
      {700, b::kSelect}, {800, 0}, {900, b::kVolDown}, {1000, 0}, {1500, b::kX}, {1600, 0}};
  script(events);
  const uint64_t first = run_and_hash(this, 60);
  restart_host(settings());
  script(events);
  const uint64_t second = run_and_hash(this, 60);
  EXPECT_EQ(first, second);
  EXPECT_EQ(game_state, kStateQuitScreen);
}

}  // namespace

// The level flow: what each game state does in a frame, from the title through the level
// select into a zone, wave after wave, to the zone-complete screen; the marker files that
// record progress and the ending programs.
#pragma once

#include <cstdint>

#include "pellax/game/core/run_state.h"

// The steps of the level select's transition (transition_step). Starting a zone runs the
// fade-out, the zone's set-up, the wait for the new world and the start, in that order. The
// title left marks a button pressed on the title: the title's next step enters the level select.
enum transition_code : int32_t {
  kTransitionNone = 0,
  kTransitionZoneSetUp = 1,
  kTransitionFadeOut = 2,
  kTransitionTitleLeft = 3,
  kTransitionWait = 4,
  kTransitionStart = 5,
  // The title screen clears its particles once at this step and goes on to the next.
  // Nothing in the game sets this step.
  kTransitionClearTitle = 9,
  kTransitionTitleCleared = 11,
};

extern int32_t zone_first_level;
extern int32_t mode_cursor;
extern int32_t stick_latch;
extern int32_t transition_step;  // a transition_code
extern int32_t transition_active;
extern int32_t attract_timer;
extern int32_t select_blink;
extern int32_t reveal_index;
extern int32_t saved_volume;
extern int32_t get_ready_timer;
extern int32_t bonus_points;
extern int32_t cheat_latch;
extern int32_t cheat_wait;         // the cheat's buttons are still held: play waits
extern int32_t custom_music;
extern int32_t image_set;
extern int32_t timed_trophy[kZoneCount];
// The audio and the screen were closed for an ending program that did not start: the quit
// path then only frees the game.
extern int32_t ending_devices_closed;

// Whether a file (a marker, a trophy, a custom track) opens for reading: data_file_present.
bool file_exists(const char* name);
void camera_home();
void start_title_decorations();
// The name that the pop-up shows when `level` is cleared: the next level's.
const char* wave_name(int32_t level);
// The marker files of the zone that ends at `level` (zone_ended_at); nothing at other levels.
void write_zone_markers(int32_t level);
// The wave end after a level's goal (level_cleared).
void wave_end();
// Back to the state at load; for a fresh start in one process.
void reset_game_flow_state();

// The code of the waves that differ (wave_rows.h gives a wave's data and the step that
// reads it), and the director's steps that this code shares.
#pragma once

#include <cstdint>

#include "pellax/game/core/wave_rows.h"

// The code of a wave that differs, by the point of the step where it runs (see
// wave_rows.h); begin runs when the level begins (stage_begin).
struct wave_code {
  void (*first)() = nullptr;
  void (*spawning)(const wave& w) = nullptr;
  void (*ended)(bool raised) = nullptr;
  bool spawns_to_the_end = false;
  void (*begin)() = nullptr;
};

// The code that a wave names (all empty for wave_code_name::none).
const wave_code& code_of(wave_code_name name);

// The director's steps that the waves' code shares (stage_director.cpp).
// I' of a spawn step: its interval / (L + 1), or the interval itself when fixed.
int32_t wave_interval(const spawn_step& s);
// A spawn point near the ship (pick_spawn_position), a draw of 0..99, and the spawn of the
// band that holds it there.
void wave_pick(bands draw);
void wave_spawn(const spawn_ref& what, int32_t x, int32_t y);
// The player's ship to (x, y), when there is one.
void move_ship(int32_t x, int32_t y);
// A detour: the run goes on at `level` when this one ends (stage_next_level).
void send_run_to(int32_t level);

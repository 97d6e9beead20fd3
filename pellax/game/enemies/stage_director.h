// The stage director: per level, which enemies enter the arena while it is played and when
// the level is done; the kill quota and the difficulty. Each level's wave, quota and
// formation are in its row of the table of levels (pellax/game/core/levels.cpp;
// wave_rows.h says how a step reads a wave). The counts of each kind and the per-level
// state the kinds read are the census (kind_census.h), which the director sets.
#pragma once

#include <cstdint>

extern int32_t kill_quota;
extern int32_t director_timer;     // 8.8 ticks
extern int32_t level_end_timer;    // 8.8 ticks

// Start of a run: level 0, counters of kinds 0..29 cleared, quota 50, speed 1.0.
void stage_reset();
// Start of a level: all counters cleared, no detour, the level's quota, scale and extra
// state.
void stage_begin();
// The level the run goes on to when this one ends: the next one, or where a detour sends
// it (levels 19, 20 and 22).
int32_t stage_next_level();
// One director step with the frame step dt (8.8 ticks).
void stage_director_update(int32_t dt);
int32_t alive_total();
int32_t killed_total();
int32_t alive_chasers();
// The fixed formation that some levels start with.
void stage_spawn_formation(int32_t level);

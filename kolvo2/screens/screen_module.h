// The part of the module protocol (kolvo2/rules/game_records.h) that every screen takes the
// same way.
// TakeStatus(screen, status, keys) handles the status a screen's Manage was called with:
// - MODULE_ATTACH: the screen keeps the MAINDATA record that arrives in keys;
// - MODULE_ENTER: the screen's Enter() runs, then the status becomes MODULE_RUN;
// - MODULE_RUN: returns true, and the screen runs its state for this frame;
// - any other status: nothing (a screen that takes one, as the level's restore, does so
//   before it calls this).
// False for every status but MODULE_RUN.
#pragma once

#include <cstdint>

#include "kolvo2/rules/game_records.h"

template <typename Screen>
bool TakeStatus(Screen& screen, uint32_t* status, int32_t* keys) {
  switch (*status) {
    case MODULE_ATTACH:
      screen.maindata = reinterpret_cast<MAINDATA*>(keys);
      return false;
    case MODULE_ENTER:
      screen.Enter();
      *status = MODULE_RUN;
      return false;
    case MODULE_RUN:
      return true;
    default:
      return false;
  }
}

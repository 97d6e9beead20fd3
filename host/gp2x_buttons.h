// The console's buttons by name, for the layer's scripts and window: the bits of the button
// word are the machine's (seam/gp2x_machine.h: kUp ... kUpRight, kStart ... kY, kVolDown,
// kVolUp, kPush, and the ports' groups kStick, kPortCBits, kPortDBits, kAll), named here as
// gp2x::buttons::kStart and so on. A set bit is a pressed button (the ports read 0 for it).
#pragma once

#include <cstdint>

#include "seam/gp2x_machine.h"

namespace gp2x::buttons {

using namespace machine::buttons;

// The stick contact closed by the held arrows: two neighbouring arrows close the diagonal
// contact between them (as a stick pushed that way does), opposite arrows cancel.
uint32_t stick_from_arrows(bool up, bool down, bool left, bool right);

// The bit of a button name (case ignored, "up-left" = "upleft", "vol+" = "volup"), or 0.
uint32_t button_from_name(const char* name);

}  // namespace gp2x::buttons

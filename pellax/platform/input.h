// The console's buttons and stick, read from the GPIO input registers.
#pragma once

#include <cstdint>

#include "seam/gp2x_machine.h"

// The button word: a set bit means pressed; the bits are the console's (seam/gp2x_machine.h),
// the stick's contacts left out.
constexpr uint32_t kButtonStart = gp2x::machine::buttons::kStart;
constexpr uint32_t kButtonSelect = gp2x::machine::buttons::kSelect;
constexpr uint32_t kButtonL = gp2x::machine::buttons::kL;
constexpr uint32_t kButtonR = gp2x::machine::buttons::kR;
constexpr uint32_t kButtonA = gp2x::machine::buttons::kA;
constexpr uint32_t kButtonB = gp2x::machine::buttons::kB;
constexpr uint32_t kButtonX = gp2x::machine::buttons::kX;
constexpr uint32_t kButtonY = gp2x::machine::buttons::kY;
constexpr uint32_t kButtonVolDown = gp2x::machine::buttons::kVolDown;
constexpr uint32_t kButtonVolUp = gp2x::machine::buttons::kVolUp;
constexpr uint32_t kButtonStickPush = gp2x::machine::buttons::kPush;
// Every bit the word can hold.
constexpr uint32_t kButtonWord = gp2x::machine::buttons::kPortCBits | gp2x::machine::buttons::kPortDBits;

// The buttons now held (0 while the register window is closed).
uint32_t read_buttons();
// Stick direction: 0 none, 1 up, then counter-clockwise in steps of 22.5 degrees to 16.
int32_t read_stick_direction();
// The same mapping from a stick byte as read (active low).
int32_t stick_code_from_port(uint8_t port_m);

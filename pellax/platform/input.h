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

// The stick's direction codes: 0 none, then 1 up and counter-clockwise in steps of 22.5
// degrees to 16. Each of the stick's eight contacts gives an odd code; an even code means
// two neighbouring contacts are held (kStickLeftTowardUp: the left and the up-left ones).
enum stick_code : int32_t {
  kStickNone = 0,
  kStickUp = 1,
  kStickUpTowardLeft = 2,
  kStickUpLeft = 3,
  kStickLeftTowardUp = 4,
  kStickLeft = 5,
  kStickLeftTowardDown = 6,
  kStickDownLeft = 7,
  kStickDownTowardLeft = 8,
  kStickDown = 9,
  kStickDownTowardRight = 10,
  kStickDownRight = 11,
  kStickRightTowardDown = 12,
  kStickRight = 13,
  kStickRightTowardUp = 14,
  kStickUpRight = 15,
  kStickUpTowardRight = 16,
};

// The buttons now held (0 while the register window is closed).
uint32_t read_buttons();
// The stick's direction, a stick_code (kStickNone while the register window is closed).
int32_t read_stick_direction();
// The same mapping from a stick byte as read (active low).
int32_t stick_code_from_port(uint8_t port_m);

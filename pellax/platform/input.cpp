#include "pellax/platform/input.h"

#include "pellax/platform/mmsp2_regs.h"
#include "pellax/platform/video.h"

uint32_t read_buttons() {
  if (!io_regs) return 0;
  const uint16_t c = mmsp2::read16(io_regs, mmsp2::reg::kPortC);
  const uint16_t d = mmsp2::read16(io_regs, mmsp2::reg::kPortD);
  // The stick's contacts are no part of the word (read_stick_direction reads them): port M
  // counts as released.
  return mmsp2::buttons::pressed(0xFFFF, c, d) & kButtonWord;
}

int32_t stick_code_from_port(uint8_t port_m) {
  const uint32_t s = uint8_t(~port_m);
  auto has = [s](int bit) { return (s >> bit) & 1u; };
  // A diagonal contact pair wins over a single contact, in this order.
  if (has(0) && has(1)) return kStickUpTowardLeft;
  if (has(0) && has(7)) return kStickUpTowardRight;
  if (has(0)) return kStickUp;
  if (has(2) && has(1)) return kStickLeftTowardUp;
  if (has(2) && has(3)) return kStickLeftTowardDown;
  if (has(2)) return kStickLeft;
  if (has(4) && has(3)) return kStickDownTowardLeft;
  if (has(4) && has(5)) return kStickDownTowardRight;
  if (has(4)) return kStickDown;
  if (has(6) && has(7)) return kStickRightTowardUp;
  if (has(6) && has(5)) return kStickRightTowardDown;
  if (has(6)) return kStickRight;
  if (has(1)) return kStickUpLeft;
  if (has(7)) return kStickUpRight;
  if (has(3)) return kStickDownLeft;
  if (has(5)) return kStickDownRight;
  return kStickNone;
}

int32_t read_stick_direction() {
  if (!io_regs) return kStickNone;
  return stick_code_from_port(uint8_t(mmsp2::read16(io_regs, mmsp2::reg::kPortM) & mmsp2::buttons::kStick));
}

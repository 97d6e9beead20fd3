// The MMSP2's registers as this program reaches them: the machine's windows, register
// offsets and bits (seam/gp2x_machine.h, named here as mmsp2::reg::kPortC, mmsp2::blit::kRun,
// mmsp2::kClock2D and so on), and the accessors that read and write a register at an offset
// of a mapped window through the device seam.
#pragma once

#include <cstdint>

#include "seam/gp2x_machine.h"
#include "seam/gp2x_seam.h"

namespace mmsp2 {

using namespace gp2x::machine;

inline uint16_t read16(volatile uint8_t* window, uint32_t offset) {
  return gp2x::peek16(window + offset);
}
inline uint32_t read32(volatile uint8_t* window, uint32_t offset) {
  return gp2x::peek32(window + offset);
}
inline void write16(volatile uint8_t* window, uint32_t offset, uint16_t value) {
  gp2x::poke16(window + offset, value);
}
inline void write32(volatile uint8_t* window, uint32_t offset, uint32_t value) {
  gp2x::poke32(window + offset, value);
}

}  // namespace mmsp2

// The memory behind "/dev/mem": the register window with its live registers, the 2D
// engine's window with its solid fill, the second core's memory and the framebuffers, each
// at its physical address (seam/gp2x_machine.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "seam/gp2x_machine.h"

namespace gp2x::host {

// The machine's names the rest of the layer uses as its own.
using machine::kSecondCoreSize;
using machine::kTimerRate;
constexpr uint64_t kVblankNs = 1400000;  // the blank at the end of each refresh

// Power-on state: every register bit 1 except the clock enables, engine idle; the second
// core's memory (when mapped already) filled with `fill`.
void registers_reset(uint8_t fill);

// The mapping of a physical range of "/dev/mem", or null (errno set) when it is none of ours.
void* physical_map(uint64_t phys, size_t length);
// True when [address, address + length) lies in memory the layer gave out.
bool is_emulated_memory(const void* address, size_t length);
uint8_t* second_core_memory_base();

// Reads and writes through the seam's accessors. Addresses outside the two register
// windows are plain memory.
uint16_t hw_read16(const volatile void* address);
uint32_t hw_read32(const volatile void* address);
void hw_write16(volatile void* address, uint16_t value);
void hw_write32(volatile void* address, uint32_t value);

// Live register state, also for tests.
uint32_t timer_count();
bool in_vblank();
// The first time after `now` (ns) at which in_vblank() changes.
uint64_t next_vblank_edge(uint64_t now);

// The 2D engine's solid fill with the values now in its registers.
void blitter_fill();

}  // namespace gp2x::host

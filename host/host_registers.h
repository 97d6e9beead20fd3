// The memory behind "/dev/mem": the register window with its live registers, the 2D
// engine's window with its solid fill, the second core's memory and the framebuffers, each
// at its physical address (seam/gp2x_machine.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/gp2x_host.h"
#include "host/host_device.h"
#include "host/host_framebuffer.h"
#include "seam/gp2x_machine.h"

namespace gp2x::host {

class Clock;
class Input;
struct Settings;

// The machine's names the rest of the layer uses as its own.
using machine::kSecondCoreSize;
using machine::kTimerRate;
constexpr uint64_t kVblankNs = 1400000;  // the blank at the end of each refresh

// The mapping of a physical range of "/dev/mem", or null (errno set) when it is none of ours.
void* physical_map(uint64_t phys, size_t length);
// True when [address, address + length) lies in memory the layer gave out.
bool is_emulated_memory(const void* address, size_t length);
uint8_t* second_core_memory_base();

// The first time after `now` (ns) at which the vertical blank begins or ends.
uint64_t next_vblank_edge(uint64_t now);

// The live registers of one start of the layer, made by the runtime with what they use:
// the clock for the timer and the blank, the buttons, the settings, the framebuffers'
// format and the runtime's polls. Making them puts the registers at their power-on state:
// every bit 1 except the clock enables, the 2D engine idle, the second core off and its
// memory (when mapped already) filled with Settings::mem940_fill. The memory itself is the
// program's for its whole life: a mapping outlives a new start.
class Registers {
 public:
  Registers(Clock& clock, Input& input, const Settings& settings, const FbFormat& fb_format, TimeKeeper& time);
  ~Registers();
  Registers(const Registers&) = delete;
  Registers& operator=(const Registers&) = delete;

  // Reads and writes through the seam's accessors. Addresses outside the two register
  // windows are plain memory.
  uint16_t read16(const volatile void* address);
  uint32_t read32(const volatile void* address);
  void write16(volatile void* address, uint16_t value);
  void write32(volatile void* address, uint32_t value);

  // The framebuffer on the screen: 0 until the display address registers name one.
  int shown_framebuffer() const;
  // The timer reads `count` now and runs on from there.
  void set_timer(uint32_t count);
  // Writes of the second core's control (0x0904 and 0x3B40-0x3B48), kept for tests and
  // told to the observer.
  std::vector<RegisterWrite> control_writes();
  void set_control_observer(RegisterObserver observer);

  struct Live;  // host_registers.cpp

 private:
  std::unique_ptr<Live> live_;
};

}  // namespace gp2x::host

// The second core's CPU on a PC: an emulated ARM core that runs the bytes in the second
// core's own memory, from address 0, directly over that memory (mapped in, never copied:
// what the main program writes into it the core reads at once, and the other way round).
//
// One interface, an engine per kind of PC behind it (the build picks one):
// - host_emulated_arm_dynarmic.cpp, where the machine has a recompiler for ARM code (x86-64
//   and 64-bit ARM PCs): Debian's libdynarmic, an ARMv4T core (the ARM940T's architecture)
//   whose loads and stores go straight to the memory. It is the engine of the PC build.
// - host_emulated_arm_unicorn.cpp elsewhere (the cross build for the console's own CPU,
//   whose tests run under qemu-arm): libunicorn's ARM946, the nearest model to the ARM940T.
// Both run the image exactly as built for the console, and count the same instructions.
//
// The program marks the boundary between two of its passes by calling its pass-end routine
// at kPassEndAddress with r0 = 1 when the pass before did work (its start-up counts as one),
// 0 after an idle pass and 2 once it has ended; run_pass stops there, which is what lets
// the host run the core pass by pass. Its start-up's writes to the coprocessor (protection
// unit, caches, control register) are accepted.
//
// A fault stops the core for good: an access outside its memory, an undefined instruction,
// a write into its first 4 KB (its vectors and start-up code), or an exception of any kind
// (the program takes none). fault() then names what happened and where.
//
// The core translates the code it runs once and keeps it: code that the core or the main
// program writes over while the core runs is not seen, as on the console, whose core runs
// from its instruction cache and whose program never cleans that cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gp2x::host {

constexpr uint32_t kPassEndAddress = 0x20;

class EmulatedArm {
 public:
  enum class Pass { kWorked, kIdle, kEnded, kFault };

  EmulatedArm();
  ~EmulatedArm();
  EmulatedArm(const EmulatedArm&) = delete;
  EmulatedArm& operator=(const EmulatedArm&) = delete;

  // A core over `size` bytes at `memory` (both 4 KB multiples), reset: its next instruction
  // is the one at address 0. False, with the reason in fault(), when the emulator cannot
  // make one.
  bool open(uint8_t* memory, uint32_t size);
  // Runs until the program's next pass end or a fault. A pass that has not ended after
  // `limit` instructions (0: no limit), or when abandon() is called, stops the core for good
  // as a fault: a core is only ever resumed at a pass end. kFault and kEnded stay the answer
  // from then on.
  //
  // The limit counts the core's own work, never the time it waited for a processor, so a
  // starved or stopped process is not taken for a core that lost its way. The recompiler
  // counts the instructions exactly. The other engine cannot count them without slowing
  // every one, so it bounds the processor time of the thread that runs the pass instead:
  // one second per kLimitInstructionsPerSecond of the limit.
  Pass run_pass(uint64_t limit = 0);
  // From any thread: the pass running now (or the next one) stops, and the core with it.
  void abandon();
  const std::string& fault() const { return fault_; }

  // Instructions executed, counted only after count_instructions(true), every one from then
  // on: the instruction at the pass end, which the host carries out for the core, is not.
  // A conditional instruction counts whether its condition passes or not. Call it between
  // passes.
  void count_instructions(bool on);
  uint64_t instructions() const { return instructions_; }
  // How much code the engine has translated so far (in units of its own): a core run pass
  // by pass must reuse what it translated, or its memory grows without end.
  uint64_t translations() const { return translations_; }
  // For tests, between passes: a core register (0-15), and a register of the system control
  // coprocessor (15) as the program's start-up left it.
  uint32_t reg(int n) const;
  uint32_t system_control(uint32_t crn, uint32_t crm, uint32_t opc2) const;

  // The other engine's rate for its processor-time limit (run_pass): the slowest it runs
  // natively is well above this. Under qemu-arm it runs about ten times slower, so there the
  // limit is reached after a tenth of its instructions, still several times the longest
  // honest pass.
  static constexpr uint64_t kLimitInstructionsPerSecond = 10'000'000;

  struct Engine;  // the engine's own state (host_emulated_arm_<engine>.cpp)

 private:
  // host_emulated_arm.cpp: what both engines do at a fault and at a pass end.
  void stop_with(std::string what);
  Pass end_pass(uint32_t r0);

  std::unique_ptr<Engine> engine_;
  std::string fault_;
  bool over_ = false;  // faulted or ended
  Pass last_ = Pass::kIdle;
  bool counting_ = false;
  uint64_t instructions_ = 0, translations_ = 0;
};

}  // namespace gp2x::host

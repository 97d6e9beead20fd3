// What both engines of host_emulated_arm.h share: the core's memory layout as the program
// sees it, and the words of the faults they name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace gp2x::host::emulated_arm {

// The vectors' page: never written, so a write there is a stray pointer (a null one, most
// likely) caught where it happens.
constexpr uint32_t kProtectedBytes = 0x1000;

inline std::string hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llx", static_cast<unsigned long long>(v));
  return text;
}

// Where the core stood when the fault stopped it.
inline std::string instruction_at(uint32_t pc) { return "instruction at " + hex(pc); }
// What stopped the core, then where it stood: "... (instruction at 0x...)".
inline std::string at_instruction(const std::string& what, uint32_t pc) {
  return what + " (" + instruction_at(pc) + ")";
}

inline std::string access_fault(const char* what, uint64_t address, int size, uint32_t pc) {
  return std::string(what) + " (" + std::to_string(size) + " bytes at " + hex(address) + ", " + instruction_at(pc) +
         ")";
}

constexpr const char* kReadOutside = "a read outside its memory";
constexpr const char* kWriteOutside = "a write outside its memory";
constexpr const char* kJumpOutside = "a jump outside its memory";
constexpr const char* kWriteProtected = "a write into its own vectors and start-up code";
constexpr const char* kStopFromMainCore = "a stop from the main core";

inline std::string undefined_instruction(uint32_t pc) { return "an undefined instruction at " + hex(pc); }
// An exception the program does not take, by the engine's own number for it.
inline std::string exception_fault(unsigned number, uint32_t pc) {
  return "exception " + std::to_string(number) + " at " + hex(pc);
}

// `bound`: what the engine counted ("1000000 instructions").
inline std::string over_limit(const std::string& bound, uint32_t pc) {
  return at_instruction("a pass that did not end within " + bound, pc);
}

}  // namespace gp2x::host::emulated_arm

// The console as every side of the tree sees it, written down once: the windows of physical
// memory that "/dev/mem" maps, the byte offsets of every register that code here reads or
// writes, the bits those registers carry, the framebuffers, the free-running timer's rate
// and the button word made from the input ports. The programs on the console, the host
// layer that stands in for the machine on a PC, the second core's program, the tools and the
// benchmarks all take these names from here; none writes one of these numbers itself. Only
// the tests write some of them out as numbers, to check the names against the machine.
//
// Plain constants over <cstdint> and nothing else, so that the second core's freestanding
// build (no C++ library) includes this file as well.
//
//   windows        kRegisterPhys/kRegisterSize (the MMSP2's registers), kBlitterPhys/
//                  kBlitterSize (the 2D engine's), kSecondCorePhys/kSecondCoreSize (the second
//                  core's memory; its own address 0 is kSecondCorePhys)
//   reg::          offsets in the register window: 16-bit registers, except the timer, whose
//                  count is one 32-bit word (its two halves read as 16-bit registers too)
//   blit::         offsets in the 2D engine's window: 32-bit registers
//   bits           what the registers' bits mean, next to the register they belong to
//   framebuffers   their size and physical addresses
//   buttons::      the button word: one bit a button, set while pressed; pressed() makes it
//                  from the three input ports as read
#pragma once

#include <cstdint>

namespace gp2x::machine {

// ---------------------------------------------------------------------------------------
// Windows of physical memory (address, bytes).

constexpr uint32_t kRegisterPhys = 0xC0000000u;  // the MMSP2's register window, 64 KB
constexpr uint32_t kRegisterSize = 0x10000;
constexpr uint32_t kBlitterPhys = 0xE0020000u;   // the 2D engine's registers
constexpr uint32_t kBlitterSize = 0x100;
constexpr uint32_t kSecondCorePhys = 0x3000000;  // the second core's memory: its address 0
constexpr uint32_t kSecondCoreSize = 0xF80000;

// ---------------------------------------------------------------------------------------
// The register window: byte offsets, and the bits of each register that code here uses.

namespace reg {
constexpr uint32_t kClockEnable = 0x0904;       // system clock enables
constexpr uint32_t kVideoClockEnable = 0x090A;  // video clock enables, all on with 0xFFFF
constexpr uint32_t kTimer = 0x0A00;             // the free-running timer's count, 32-bit
constexpr uint32_t kPortB = 0x1182;             // GPIO input levels of port B
constexpr uint32_t kPortC = 0x1184;             // ... of port C
constexpr uint32_t kPortD = 0x1186;             // ... of port D
constexpr uint32_t kPortM = 0x1198;             // ... of port M
constexpr uint32_t kLayerControl = 0x28DA;      // display layer control
constexpr uint32_t kLineStride = 0x290C;        // display line stride in bytes
// The display's two address pairs: the physical address of the frame shown, in halves.
constexpr uint32_t kAddr1Low = 0x290E, kAddr1High = 0x2910;
constexpr uint32_t kAddr2Low = 0x2912, kAddr2High = 0x2914;
// The two cores' interrupt registers and the second core's reset control, the last of the
// second core's registers.
constexpr uint32_t kDualPending0 = 0x3B40, kDualPending1 = 0x3B42;
constexpr uint32_t kDualInterruptMode = 0x3B44, kDualInterruptEnable = 0x3B46;
constexpr uint32_t kSecondCoreReset = 0x3B48;
}  // namespace reg

// reg::kClockEnable: the 2D engine's clock, and the second core's (the core stops while it
// is 0).
constexpr uint16_t kClock2D = 1u << 10;
constexpr uint16_t kClockSecondCore = 1u << 0;

// reg::kSecondCoreReset: the core is held in reset while kSecondCoreHold is set; the low
// bits choose the memory bank it runs in, kSecondCoreBank being kSecondCorePhys.
constexpr uint16_t kSecondCoreHold = 1u << 7;
constexpr uint16_t kSecondCoreBankMask = 3;
constexpr uint16_t kSecondCoreBank = 3;

// reg::kPortB: the display's vertical sync, 0 during the vertical blank.
constexpr uint16_t kVsync = 1u << 4;

// reg::kTimer counts this many times a second and wraps at 2^32.
constexpr uint32_t kTimerRate = 7372800;

// ---------------------------------------------------------------------------------------
// The 2D engine's window: byte offsets of its 32-bit registers.

namespace blit {
constexpr uint32_t kDstControl = 0x00;
constexpr uint32_t kDstAddress = 0x04;  // physical; the low two bits are not used
constexpr uint32_t kDstStride = 0x08;   // bytes
constexpr uint32_t kSrcControl = 0x0C;
constexpr uint32_t kPattern = 0x20;
constexpr uint32_t kForeground = 0x24;  // the colour of a solid fill
constexpr uint32_t kBackground = 0x28;
constexpr uint32_t kSize = 0x2C;        // height in the high half, width in the low one
constexpr uint32_t kOperation = 0x30;
constexpr uint32_t kRun = 0x34;         // kBlitRun written starts; reads kBlitRun while busy
}  // namespace blit

constexpr uint32_t kBlitRun = 1u << 0;
// blit::kDstControl: the first pixel is the upper 16 bits of its 32-bit word.
constexpr uint32_t kBlitUpperHalf = 1u << 4;

// ---------------------------------------------------------------------------------------
// The framebuffers: a 320x240 screen of RGB565 pixels, 640 bytes a line. Their physical
// addresses are what "/dev/fb0" and "/dev/fb1" report (smem_start); programs ask the device
// rather than use these, and the host layer places its framebuffers here.

constexpr uint32_t kFramebufferBytes = 153600;
constexpr uint32_t kFramebufferPhys[2] = {0x01000000, 0x01100000};

// ---------------------------------------------------------------------------------------
// The button word, in the layout of the input ports: bits 0-7 are port M's eight stick
// contacts, 8-15 port C's high byte, and port D's bits sit 16 places up (volume down,
// volume up and the stick push are its bits 6, 7 and 11). A set bit is a pressed button;
// the ports read 0 for it.

namespace buttons {
constexpr uint32_t kUp = 1u << 0, kUpLeft = 1u << 1, kLeft = 1u << 2, kDownLeft = 1u << 3,
                   kDown = 1u << 4, kDownRight = 1u << 5, kRight = 1u << 6, kUpRight = 1u << 7;
constexpr uint32_t kStart = 1u << 8, kSelect = 1u << 9, kL = 1u << 10, kR = 1u << 11,
                   kA = 1u << 12, kB = 1u << 13, kX = 1u << 14, kY = 1u << 15;
constexpr uint32_t kVolDown = 1u << 22, kVolUp = 1u << 23, kPush = 1u << 27;
constexpr uint32_t kStick = 0xFF;           // port M's low byte
constexpr uint32_t kPortCBits = 0xFF00;     // port C's high byte
constexpr int kPortDShift = 16;             // where port D's bits sit in the word
constexpr uint32_t kPortDBits = kVolDown | kVolUp | kPush;
constexpr uint32_t kAll = kStick | kPortCBits | kPortDBits;

// The word from the three ports as read: every bit of port M's low byte, of port C's high
// byte and of port D, set where the port reads 0. Callers keep the bits they use.
constexpr uint32_t pressed(uint16_t port_m, uint16_t port_c, uint16_t port_d) {
  return ~((port_m & kStick) | (port_c & kPortCBits) | uint32_t(port_d) << kPortDShift);
}
}  // namespace buttons

}  // namespace gp2x::machine

/*
 * Keeps the emulated framebuffers in static page-aligned memory and ties each to the physical
 * address the console reports for it. framebuffer_at_phys turns an address into a buffer index,
 * which the display registers and the 2D engine use. framebuffer_ioctl describes a buffer's layout
 * to the program in the kernel's screen-info structs. framebuffer_to_rgb reads the pixels back
 * with the same layouts to give packed R, G, B bytes.
 */
#include "host/host_framebuffer.h"

#include <cerrno>
#include <cstring>
#include <linux/fb.h>

#include "seam/gp2x_machine.h"

namespace gp2x::host {
namespace {

alignas(4096) uint8_t g_memory[kFramebuffers][kFramebufferCapacity];
// The framebuffers lie where the console's devices report theirs.
constexpr const uint32_t* kPhys = machine::kFramebufferPhys;
static_assert(sizeof machine::kFramebufferPhys / sizeof *machine::kFramebufferPhys == kFramebuffers);

fb_bitfield field(uint32_t offset, uint32_t length) {
  fb_bitfield f{};
  f.offset = offset;
  f.length = length;
  return f;
}

}  // namespace

uint8_t* framebuffer_memory(int index) { return g_memory[index]; }
uint32_t framebuffer_phys_address(int index) { return kPhys[index]; }

int framebuffer_at_phys(uint32_t phys) {
  for (int i = 0; i < kFramebuffers; ++i)
    if (phys >= kPhys[i] && phys - kPhys[i] < kFramebufferCapacity) return i;
  return -1;
}

int framebuffer_ioctl(int index, const FbFormat& f, unsigned long request, void* arg) {
  if (!arg) {
    errno = EFAULT;
    return -1;
  }
  if (request == FBIOGET_VSCREENINFO) {
    fb_var_screeninfo v{};
    v.xres = kScreenWidth;
    v.yres = kScreenHeight;
    v.xres_virtual = static_cast<uint32_t>(f.xres_virtual);
    v.yres_virtual = kScreenHeight;
    v.bits_per_pixel = static_cast<uint32_t>(f.bpp);
    // A green length of 5 marks the 1-5-5-5 layout, with red at bit 10; any other 16-bit format is
    // 5-6-5, with red at bit 11.
    if (f.bpp == 16 && f.green_length == 5) {
      v.red = field(10, 5), v.green = field(5, 5), v.blue = field(0, 5);
    } else if (f.bpp == 16) {
      v.red = field(11, 5), v.green = field(5, 6), v.blue = field(0, 5);
    } else if (f.bpp >= 24) {
      v.red = field(16, 8), v.green = field(8, 8), v.blue = field(0, 8);
      if (f.bpp == 32) v.transp = field(24, 8);
    } else {
      // Other depths, such as 8 bits, give every channel the same field covering the whole pixel.
      v.red = v.green = v.blue = field(0, static_cast<uint32_t>(f.bpp));
    }
    // All ones in the millimetre size fields means the physical size is unknown.
    v.height = v.width = static_cast<uint32_t>(-1);
    std::memcpy(arg, &v, sizeof v);
    return 0;
  }
  if (request == FBIOGET_FSCREENINFO) {
    fb_fix_screeninfo x{};
    // Copying at most one byte less than the field, into a zeroed struct, leaves the name
    // terminated.
    std::strncpy(x.id, index ? "host fb1" : "host fb0", sizeof x.id - 1);
    x.smem_start = kPhys[index];
    x.smem_len = f.size();
    x.type = FB_TYPE_PACKED_PIXELS;
    x.visual = f.bpp == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
    x.line_length = f.line_length();
    std::memcpy(arg, &x, sizeof x);
    return 0;
  }
  errno = EINVAL;
  return -1;
}

void framebuffer_to_rgb(const uint8_t* fb, const FbFormat& f, uint8_t* rgb) {
  const uint32_t line = f.line_length();
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* src = fb + y * line;
    uint8_t* out = rgb + y * kScreenWidth * 3;
    for (int x = 0; x < kScreenWidth; ++x, out += 3) {
      uint32_t r, g, b;
      if (f.bpp == 16) {
        uint16_t p;
        std::memcpy(&p, src + x * 2, 2);
        if (f.green_length == 5) {
          r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
          // Repeating the top bits in the low ones spreads 0..31 over 0..255: 31 gives 248|7 =
          // 255, and 16 gives 128|4 = 132.
          r = r << 3 | r >> 2, g = g << 3 | g >> 2, b = b << 3 | b >> 2;
        } else {
          r = p >> 11, g = (p >> 5) & 63, b = p & 31;
          // Green has 6 bits here, so it shifts by 2 and refills from its top 2 bits: 63 gives
          // 252|3 = 255.
          r = r << 3 | r >> 2, g = g << 2 | g >> 4, b = b << 3 | b >> 2;
        }
      } else if (f.bpp == 24 || f.bpp == 32) {
        const uint8_t* p = src + x * (f.bpp / 8);
        // Bytes lie blue first, then green, then red; the fourth byte of a 32-bit pixel is
        // ignored.
        b = p[0], g = p[1], r = p[2];
      } else {  // 8 bits: no palette on the host, shown as grey levels
        r = g = b = src[x];
      }
      out[0] = static_cast<uint8_t>(r), out[1] = static_cast<uint8_t>(g), out[2] = static_cast<uint8_t>(b);
    }
  }
}

}  // namespace gp2x::host

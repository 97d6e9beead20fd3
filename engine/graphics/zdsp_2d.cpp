/*
 * Drives a Linux framebuffer display. The device's screen is mapped into memory, the game draws
 * into a back buffer surface, and each Flip copies the flip rectangle of that surface into the
 * mapping. Open checks the context, maps the framebuffer, picks the back buffer format and hands
 * over to Initialize, which creates the surfaces and the built-in font. A nonzero backbufferformat
 * is what marks the display open, and Close clears it. When the back buffer format differs from
 * the framebuffer's, convsurface holds the converted frame in the framebuffer format and is the
 * surface copied out; the CreateSurface overloads link new surfaces to the same context.
 */
#include "engine/graphics/zdsp_base.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include <cstring>

#include "engine/core/zmod_devptr.h"
#include "engine/core/zmod_memory.h"
#include "engine/core/zmod_platform.h"
#include "engine/core/zmod_std.h"
#include "engine/graphics/zldr_loader.h"
#include "engine/graphics/zsurf_2d.h"
#include "engine/graphics/zsurf_lock.h"
#include "seam/gp2x_machine.h"
#include "seam/gp2x_seam.h"

namespace {

enum : uint32_t {
  kVBlankRegister = gp2x::machine::reg::kPortB,
  kVBlankBusy = gp2x::machine::kVsync,  // 0 during the blank
  // The blank comes 50-60 times a second; a register that never clears must not hang the
  // frame loop. The read count bounds the wait where reading costs no time.
  kVBlankWaitMicros = 20000,
  // That is 2^20 reads; the clock is read only every 64th read, so either this count or the time
  // limit ends the wait, whichever comes first.
  kVBlankMaxReads = 1u << 20,
};

// A 16-bit depth is split by the width of the green field: 6 bits gives RGB565 and 5 gives RGB555.
// Any other depth gives 0, which MapFramebuffer reports as 3.
uint8_t FormatOfDepth(uint32_t bits, uint32_t greenlength) {
  switch (bits) {
    case 8: return ZFMT_INDEX8;
    case 16: return greenlength == 6 ? ZFMT_RGB565 : ZFMT_RGB555;
    case 24: return ZFMT_RGB888;
    case 32: return ZFMT_XRGB8888;
    default: return 0;
  }
}

// Spins until the busy bit reads 0. Without mapped device registers it returns at once; otherwise
// it gives up after kVBlankMaxReads reads or, checked every 64th read, once more than 20 ms have
// passed.
void WaitVerticalBlank() {
  if (!zdevicereg_ptr16) return;
  const volatile uint8_t* reg = reinterpret_cast<const volatile uint8_t*>(zdevicereg_ptr16);
  const uint64_t start = ZPlatform_NowMicros();
  for (uint32_t reads = 0; reads < kVBlankMaxReads; ++reads) {
    if (!(gp2x::peek16(reg + kVBlankRegister) & kVBlankBusy)) return;
    if ((reads & 63) == 63 && ZPlatform_NowMicros() - start > kVBlankWaitMicros) return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Open and close

int ClassZDisplay::MapFramebuffer() {
  // Any earlier mapping is released first, so a second call remaps with the device's current
  // geometry. Returns 0 on success, 3 for an unsupported depth, and 1 when the descriptor in slot
  // 1 is closed, an ioctl fails or the geometry is out of range; on failure nothing stays mapped.
  UnmapFramebuffer();
  const int fd = zdeviceptr[1];
  fb_var_screeninfo var{};
  fb_fix_screeninfo fix{};
  if (fd < 0 || gp2x::ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 ||
      gp2x::ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0)
    return 1;
  const uint8_t format = FormatOfDepth(var.bits_per_pixel, var.green.length);
  if (!format) return 3;
  // Example: 320 pixels at 16 bits need 640 bytes, so a line_length under 640 is refused; padding
  // above it is allowed and becomes the stride.
  const uint64_t rowbytes = uint64_t(var.xres) * (var.bits_per_pixel / 8);
  // The mapping spans whole lines with their padding; capping it below 2^31 keeps it within the
  // uint32_t fbmapsize and the int32_t strides FlipCopy takes.
  const uint64_t mapsize = uint64_t(fix.line_length) * var.yres;
  if (!var.xres || !var.yres || var.xres > Z2D_MAXSIZE || var.yres > Z2D_MAXSIZE ||
      fix.line_length < rowbytes || mapsize > 0x7FFFFFFFu)
    return 1;
  void* map = gp2x::mmap(nullptr, size_t(mapsize), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // Both MAP_FAILED and a null address count as failure.
  if (map == MAP_FAILED || !map) return 1;
  framebuffer = static_cast<uint8_t*>(map);
  fbmapsize = uint32_t(mapsize);
  fbstride = fix.line_length;
  fbwidth = var.xres;
  fbheight = var.yres;
  bitsperpixel = uint8_t(var.bits_per_pixel);
  fbformat = format;
  return 0;
}

// Width, height and format keep their values; only the mapping and stride are cleared, and a null
// framebuffer is what Flip and BackFlip test.
void ClassZDisplay::UnmapFramebuffer() {
  if (framebuffer) gp2x::munmap(framebuffer, fbmapsize);
  framebuffer = nullptr;
  fbmapsize = 0;
  fbstride = 0;
}

int ClassZDisplay::Open(int* win, ZCD* context, uint8_t, uint32_t width, uint32_t height,
                        bool) {
  // An open display is closed first. Returns 4 for a zero size or a missing context or config, the
  // mapping's code when that fails, 1 when no back buffer format results, else Initialize's
  // result. The size only has to be nonzero: the surfaces take the framebuffer's size.
  if (backbufferformat) Close();
  if (!width || !height) return 4;
  if (!context || !context->config) return 4;
  zcd = context;
  ZOLTCONFIG* config = context->config;
  // Keeps the low four bits of the configured surface flags, written back into the shared config.
  config->surfaceflags &= 0x0F;
  fullscreen = config->fullscreen;
  xstep = ystep = 1;
  axisexchange = 0;
  suspended = 0;
  const int mapped = MapFramebuffer();
  if (mapped) return mapped;
  SetRotation(config->rotation);
  systemrotation = 0;
  // A configured 32 means the framebuffer's own format; 555 and 888 are raised to 565 and
  // XRGB8888, so a 24-bit framebuffer with 32 configured gets an XRGB8888 back buffer plus a
  // converting surface.
  uint8_t format = config->backbufferformat == 32 ? fbformat : config->backbufferformat;
  if (format == ZFMT_RGB555) format = ZFMT_RGB565;
  if (format == ZFMT_RGB888) format = ZFMT_XRGB8888;
  if (!format) {
    // Nothing would mark the display open: undo the mapping here.
    UnmapFramebuffer();
    return 1;
  }
  backbufferformat = format;
  return Initialize(win);
}

// Maps the framebuffer again and reapplies the configured rotation (0 without a config), leaving
// surfaces and formats as they are.
int ClassZDisplay::OpenGP2X() {
  const int mapped = MapFramebuffer();
  if (mapped) return mapped;
  SetRotation(zcd && zcd->config ? zcd->config->rotation : 0);
  systemrotation = 0;
  return 0;
}

// Any failure closes the display and returns 1. With equal formats only the back buffer exists and
// is copied out directly, its flags carrying the framebuffer format from bit 8 up; otherwise
// convsurface takes that role and the back buffer uses the configured surface flags, 1 without a
// config.
int ClassZDisplay::Initialize(int* win) {
  const uint32_t w = axisexchange ? fbheight : fbwidth;
  const uint32_t h = axisexchange ? fbwidth : fbheight;
  const uint32_t surfaceflags = zcd && zcd->config ? zcd->config->surfaceflags : 1;
  const uint32_t flags = zcd && zcd->config ? zcd->config->flags : 0;
  // Surfaces link the context so that they draw through this display's rotation.
  convsurface.LinkZCD(zcd);
  backbuffer.LinkZCD(zcd);
  bool ok;
  if (backbufferformat == fbformat) {
    convsurface.Free();
    ok = backbuffer.Create(w, h, backbufferformat, uint32_t(fbformat) << 8) == Z2D_OK;
  } else {
    ok = convsurface.Create(w, h, fbformat, uint32_t(fbformat) << 8) == Z2D_OK &&
         convsurface.Created() && convsurface.format == fbformat &&
         backbuffer.Create(w, h, backbufferformat, surfaceflags) == Z2D_OK;
  }
  // A creation can answer 0 without a surface (kind 0 with no configured kind): look.
  ok = ok && backbuffer.Created() && backbuffer.buffer && backbuffer.format == backbufferformat &&
       uint32_t(backbuffer.rowlength) == fbwidth && uint32_t(backbuffer.rows) == fbheight;
  if (!ok) {
    Close();
    return 1;
  }
  // The internal font is either freed or built, and a failed build closes the display. Characters
  // 32 to 127 are printable ASCII, with a variable-width table of 128 entries.
  if (flags & ZCONFIG_NOFONT) {
    font.Free();
  } else {
    ClassZMemory* memory = zcd ? zcd->memory : nullptr;
    if (ZDisplay_CreateInternalFont(this, &font, memory, surfaceflags) != Z2D_OK ||
        !font.Created()) {
      Close();
      return 1;
    }
    font.SetColorKey(ZDisplay_InternalFontKey(font.format));
    font.BuildTableVwf(128);
    font.SetFontCharacters(32, 127);
  }
  // Flipping starts with the whole screen; rendersize is the shorter side, e.g. 240 on a 320 by
  // 240 screen.
  virtualwidth = fbwidth;
  virtualheight = fbheight;
  fliprect = {0, 0, int32_t(fbwidth), int32_t(fbheight)};
  rendersize = fbwidth < fbheight ? fbwidth : fbheight;
  window = win;
  // With the back-flip flag the current screen is read into the back buffer before the first
  // frame.
  if (flags & ZCONFIG_BACKFLIP) BackFlip();
  palettecacheformat = 0;
  return 0;
}

// Does nothing unless open. A suspended display is resumed before unmapping, and the palette
// lookup is freed; the surfaces are freed only by FreeSurfaces.
void ClassZDisplay::Close() {
  if (!backbufferformat) return;
  if (suspended) Resume();
  UnmapFramebuffer();
  ClassZMemory::DeAlloc(palettelookup);
  palettelookup = nullptr;
  backbufferformat = 0;
}

void ClassZDisplay::FreeSurfaces() {
  // Each surface is also unlinked, so none keeps a pointer to the context.
  Z2DSurface* surfaces[] = {&convsurface, &backbuffer, &font};
  for (Z2DSurface* s : surfaces) {
    s->Free();
    s->LinkZCD(nullptr);
  }
}

// ---------------------------------------------------------------------------------------
// Presentation

Z2DSurface* ClassZDisplay::PresentedSurface() {
  // The back buffer when formats agree, else convsurface, which also needs a valid back buffer to
  // convert from. Null when the chosen surface no longer matches the framebuffer's format or size,
  // e.g. after it was freed or recreated.
  Z2DSurface* s = backbufferformat == fbformat ? &backbuffer : &convsurface;
  if (!s->Created() || s->format != fbformat || uint32_t(s->rowlength) != fbwidth ||
      uint32_t(s->rows) != fbheight)
    return nullptr;
  if (s == &convsurface && (!backbuffer.Created() || backbuffer.format != backbufferformat))
    return nullptr;
  return s;
}

void ClassZDisplay::Flip(bool) {
  // Does nothing while suspended, closed or unmapped.
  if (suspended || !backbufferformat || !framebuffer) return;
  Z2DSurface* source = PresentedSurface();
  if (!source) return;
  // Converts the whole back buffer into the framebuffer format before the copy.
  if (source == &convsurface) convsurface.BltFast(0, 0, &backbuffer, nullptr, 0, 0);
  Z2DSURFACEINFO info{};
  // The lock is held until the function returns, so the surface stays locked through
  // frame_complete.
  const ZSurfLock<Z2DSurface> lock(source, &info);
  const uint8_t* pixels = lock.Pixels();
  // Asked every frame, as on the console. The stride stays the one the mapping was made
  // with.
  fb_var_screeninfo var{};
  gp2x::ioctl(zdeviceptr[1], FBIOGET_VSCREENINFO, &var);
  const tagRECT& r = fliprect;
  if (pixels) {
    if (zcd && zcd->config && (zcd->config->flags & ZCONFIG_VBLANK)) WaitVerticalBlank();
    if (r.left < r.right && r.top < r.bottom) {
      const uint32_t bytes = bitsperpixel / 8u;
      // Rows use the framebuffer's stride on the destination and the locked pitch on the source,
      // both starting at the flip rectangle's top-left corner.
      FlipCopy(framebuffer + size_t(r.top) * fbstride + size_t(r.left) * bytes,
               pixels + size_t(r.top) * uint32_t(info.pitch) + size_t(r.left) * bytes,
               int32_t(bytes), int32_t(fbstride), int32_t(bytes), info.pitch,
               uint32_t(r.right - r.left), uint32_t(r.bottom - r.top));
    }
  }
  // The frame is reported finished even when the surface could not be locked.
  gp2x::frame_complete();
}

// Reverse of Flip: copies the flip rectangle from the framebuffer into the presented surface,
// then, when converting, blits convsurface back into the back buffer.
void ClassZDisplay::BackFlip() {
  if (suspended || !backbufferformat || !framebuffer) return;
  if (!backbuffer.Created() || backbuffer.format != backbufferformat) return;
  Z2DSurface* target = PresentedSurface();
  if (!target) return;
  {
    Z2DSURFACEINFO info{};
    const ZSurfLock<Z2DSurface> lock(target, &info);
    uint8_t* pixels = lock.Pixels();
    if (!pixels) return;
    const tagRECT& r = fliprect;
    if (r.left < r.right && r.top < r.bottom) {
      const uint32_t bytes = bitsperpixel / 8u;
      FlipCopy(pixels + size_t(r.top) * uint32_t(info.pitch) + size_t(r.left) * bytes,
               framebuffer + size_t(r.top) * fbstride + size_t(r.left) * bytes, int32_t(bytes),
               info.pitch, int32_t(bytes), int32_t(fbstride), uint32_t(r.right - r.left),
               uint32_t(r.bottom - r.top));
    }
  }
  if (target == &convsurface) backbuffer.BltFast(0, 0, &convsurface, nullptr, 0, 0);
}

// Sets the rectangle Flip and BackFlip copy, in back buffer coordinates; null selects the whole
// back buffer, which is empty when there is none.
void ClassZDisplay::SetFlipRect(const tagRECT* rect) {
  const int32_t w = backbuffer.Created() ? backbuffer.rowlength : 0;
  const int32_t h = backbuffer.Created() ? backbuffer.rows : 0;
  if (!rect) {
    fliprect = {0, 0, w, h};
    return;
  }
  tagRECT r = *rect;
  VirtualRect(&r, uint32_t(w), uint32_t(h));
  // Each side is clamped to the back buffer: on 320 by 240, {-10, -10, 400, 300} out of
  // VirtualRect ends as {0, 0, 320, 240}.
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > w) r.right = w;
  if (r.bottom > h) r.bottom = h;
  // Clamping each side alone can leave left past right: that presents nothing.
  if (r.left >= r.right || r.top >= r.bottom) r = {0, 0, 0, 0};
  fliprect = r;
}

// Steps are signed byte distances between neighbouring pixels and rows on each side, so negative
// ones walk backwards. A null source clears the block instead. When both pixel steps equal the
// pixel size, each row is one memcpy or memset. A null destination, zero size or a depth under 8
// bits copies nothing.
void ClassZDisplay::FlipCopy(void* dst, const void* src, int32_t dxstep, int32_t dystep,
                             int32_t sxstep, int32_t systep, uint32_t width,
                             uint32_t height) const {
  const uint32_t bytes = bitsperpixel / 8u;
  if (!dst || !bytes || !width || !height) return;
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* drow = d + ptrdiff_t(y) * dystep;
    if (dxstep == int32_t(bytes) && (!s || sxstep == int32_t(bytes))) {
      if (s)
        std::memcpy(drow, s + ptrdiff_t(y) * systep, size_t(width) * bytes);
      else
        std::memset(drow, 0, size_t(width) * bytes);
      continue;
    }
    const uint8_t* srow = s ? s + ptrdiff_t(y) * systep : nullptr;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* dp = drow + ptrdiff_t(x) * dxstep;
      if (srow)
        std::memcpy(dp, srow + ptrdiff_t(x) * sxstep, bytes);
      else
        std::memset(dp, 0, bytes);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Surfaces bound to the engine context

namespace {

// An 8-bit file name as the 16-bit name the loaders take.
struct WideName {
  // StrCpy is given the array's capacity of 512 units; a null name leaves the text empty.
  explicit WideName(const char* name) {
    if (name) ClassZStd::StrCpy(text, name, int32_t(sizeof text / sizeof text[0]));
  }
  uint16_t text[512] = {};
};

}  // namespace

// Each overload returns Z2D_BADARG for a null surface, otherwise links it to this display's
// context and creates or loads it in the back buffer format; LinkZCD returns the surface, so the
// calls chain.
int ClassZDisplay::CreateSurface(Z2DSurface* surface, uint32_t width, uint32_t height,
                                 uint32_t flags) {
  if (!surface) return Z2D_BADARG;
  return surface->LinkZCD(zcd)->Create(width, height, backbufferformat, flags);
}

int ClassZDisplay::CreateSurface(Z2DSurface* surface, const void* data, uint32_t size,
                                 uint32_t loadflags) {
  if (!surface) return Z2D_BADARG;
  return surface->LinkZCD(zcd)->LoadImage(data, size, backbufferformat, loadflags);
}

int ClassZDisplay::CreateSurface(Z2DSurface* surface, const char* filename, uint32_t loadflags) {
  // The temporary WideName lives until the end of the full expression, so its text stays valid for
  // the whole call; a null name goes on as a null 16-bit name.
  return CreateSurface(surface, filename ? WideName(filename).text : nullptr, loadflags);
}

int ClassZDisplay::CreateSurface(Z2DSurface* surface, const uint16_t* filename,
                                 uint32_t loadflags) {
  if (!surface) return Z2D_BADARG;
  return surface->LinkZCD(zcd)->LoadImage(filename, backbufferformat, loadflags);
}

int ClassZDisplay::CreateSurface(Z2DSurfaceRGBA* surface, uint32_t width, uint32_t height,
                                 uint32_t flags) {
  if (!surface) return Z2D_BADARG;
  return surface->LinkZCD(zcd)->Create(width, height, backbufferformat, flags);
}

int ClassZDisplay::CreateSurface(Z2DSurfaceRGBA* surface, const void* data, uint32_t size,
                                 uint32_t loadflags) {
  if (!surface) return Z2D_BADARG;
  return surface->LinkZCD(zcd)->LoadImage(data, size, backbufferformat, loadflags);
}

int ClassZDisplay::CreateSurface(Z2DSurfaceRGBA* surface, const char* filename,
                                 uint32_t loadflags) {
  return CreateSurface(surface, filename ? WideName(filename).text : nullptr, loadflags);
}

int ClassZDisplay::CreateSurface(Z2DSurfaceRGBA* surface, const uint16_t* filename,
                                 uint32_t loadflags) {
  if (!surface) return Z2D_BADARG;
  return surface->LinkZCD(zcd)->LoadImage(filename, backbufferformat, loadflags);
}

// Meshes are linked the same way but take no pixel format.
int ClassZDisplay::CreateSurface(Z3DSurface* mesh, uint32_t vertices, uint32_t polygons) {
  if (!mesh) return Z2D_BADARG;
  return mesh->LinkZCD(zcd)->Create(vertices, polygons);
}

int ClassZDisplay::CreateSurface(Z3DSurface* mesh, const void* data, uint32_t size) {
  if (!mesh) return Z2D_BADARG;
  return mesh->LinkZCD(zcd)->LoadModel(data, size);
}

int ClassZDisplay::CreateSurface(Z3DSurface* mesh, const char* filename) {
  return CreateSurface(mesh, filename ? WideName(filename).text : nullptr);
}

int ClassZDisplay::CreateSurface(Z3DSurface* mesh, const uint16_t* filename) {
  if (!mesh) return Z2D_BADARG;
  return mesh->LinkZCD(zcd)->LoadModel(filename);
}

// ClassGraphics: the drawing helpers the screens share.
#include <cstdio>

#include "kolvo2/screens/graphics.h"

namespace {

// Flag bits for the surface's fill, blit and font calls, combined with |. With kOpacity the call's
// last argument gives the level, as DrawAlphaBar, ScreenAlpha and the faded DrawStdSprite pass it.
enum : int32_t {
  kKey = 0x01,
  kColorize = 0x02,
  kTint = 0x04,
  kOpacity = 0x08,
  kAdd = 0x10,
  kSubtract = 0x20,
};

// The credits' window and its two fade bands of 32 rows.
constexpr int32_t kCreditTop = 64, kCreditBottom = 224, kBand = 32;

// Each half of Transition lasts 512 ms, so halving the elapsed time turns 0-511 ms into opacity
// 0-255.
constexpr uint32_t kTransitionHalf = 512;

}  // namespace

// volume * 25 / 16 maps 0-64 onto percent: 64 gives 100, 32 gives 50, and 1 gives 1. snprintf cuts
// the text to size.
void VolumeText(char* out, uint32_t size, const char* label, uint8_t volume) {
  if (volume == 0)
    std::snprintf(out, size, "%sOff", label);
  else
    std::snprintf(out, size, "%s%u%%", label, volume * 25u / 16u);
}

// Asks the font for its line height with no text. A height of 2 or less gives 0 rather than
// wrapping round.
uint32_t ClassGraphics::GetFontHeight() const {
  const uint32_t h = font.GetFontHeight(static_cast<const char*>(nullptr));
  return h > 2 ? h - 2 : 0;
}

// Null text measures 0.
uint32_t ClassGraphics::GetFontWidth(const char* text) const {
  return text ? font.GetFontWidth(text) : 0;
}

uint32_t ClassGraphics::GetFontWidth(int32_t n) const {
  // 16 chars hold any int32_t in decimal, sign included.
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  return font.GetFontWidth(text);
}

// A null rectangle fills the whole surface.
void ClassGraphics::Clear(Z2DSurface& s, uint32_t colour) { s.FillRect(nullptr, colour, 0, 0); }

void ClassGraphics::DrawBar(Z2DSurface& s, int32_t l, int32_t t, int32_t r, int32_t b,
                            uint32_t colour) {
  const tagRECT rect = MakeRect(l, t, r, b);
  s.FillRect(&rect, colour, 0, 0);
}

void ClassGraphics::DrawRectangle(Z2DSurface& s, int32_t l, int32_t t, int32_t r, int32_t b,
                                  uint32_t colour) {
  const tagRECT rect = MakeRect(l, t, r, b);
  s.DrawRect(&rect, colour, 0, 0);
}

void ClassGraphics::DrawLine(Z2DSurface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             uint32_t colour, uint8_t flags, uint32_t property) {
  s.DrawLine(x1, y1, x2, y2, colour, flags, property);
}

void ClassGraphics::DrawAlphaBar(Z2DSurface& s, int32_t l, int32_t t, int32_t r, int32_t b,
                                 uint32_t colour, uint8_t opacity) {
  const tagRECT rect = MakeRect(l, t, r, b);
  s.FillRect(&rect, colour, kOpacity, opacity);
}

void ClassGraphics::ScreenAlpha(Z2DSurface& s, uint32_t colour, uint8_t opacity) {
  s.FillRect(nullptr, colour, kOpacity, opacity);
}

// The backdrop now holds a copy of s, so it no longer counts as the title's picture.
void ClassGraphics::CaptureBackDrop(Z2DSurface& s) {
  backdropistitle = false;
  backdrop.BltFast(0, 0, &s, nullptr, 0, 0);
}
void ClassGraphics::DrawBackDrop(Z2DSurface& s) { s.BltFast(0, 0, &backdrop, nullptr, 0, 0); }
void ClassGraphics::DrawBackSurface(Z2DSurface& s) { s.BltFast(0, 0, &backsurface, nullptr, 0, 0); }

// The same rectangle is both the source and the target position, so that part of the back surface
// lands where it lies.
void ClassGraphics::DrawBackSurface(Z2DSurface& s, int32_t l, int32_t t, int32_t r, int32_t b) {
  const tagRECT rect = MakeRect(l, t, r, b);
  s.BltFast(l, t, &backsurface, &rect, 0, 0);
}

// The subtracted outline goes down first and the keyed bodies over it. In the other order the
// outline would darken the bodies too.
void ClassGraphics::DrawGameFont(Z2DSurface& s, int32_t x, int32_t y, const char* text) {
  s.DrawFont(x, y, &font, text, kKey | kSubtract, 0);
  s.DrawFont(x, y, &fontmask, text, kKey, 0);
}

void ClassGraphics::DrawGameFontColor(Z2DSurface& s, int32_t x, int32_t y, const char* text,
                                      uint32_t colour) {
  s.DrawFont(x, y, &font, text, kKey | kSubtract, 0);
  s.DrawFont(x, y, &fontmask, text, kKey | kColorize | kTint, colour);
}

// Shares the outline pass between the numeric overloads; maskflags picks white bodies (kKey) or
// colorized and tinted ones.
void ClassGraphics::DrawFontNumber(Z2DSurface& s, int32_t x, int32_t y, int32_t n,
                                   int32_t maskflags, uint32_t colour) {
  s.DrawFont(x, y, &font, n, kKey | kSubtract, 0);
  s.DrawFont(x, y, &fontmask, n, maskflags, colour);
}

void ClassGraphics::DrawGameFont(Z2DSurface& s, int32_t x, int32_t y, int32_t n) {
  DrawFontNumber(s, x, y, n, kKey, 0);
}

void ClassGraphics::DrawGameFontColor(Z2DSurface& s, int32_t x, int32_t y, int32_t n,
                                      uint32_t colour) {
  DrawFontNumber(s, x, y, n, kKey | kColorize | kTint, colour);
}

void ClassGraphics::Flip(Z2DSurface& s, uint32_t n) {
  DrawGameFont(s, 4, 0, static_cast<int32_t>(n));
}

// Cells are 14 pixels, 16 to a row; w and h count quarter cells. Index 18 with w 4 and h 2 cuts
// 28,14 to 42,21, the top half of that cell. The division truncates, so w 1 gives 3 pixels.
void ClassGraphics::DrawStdSprite(Z2DSurface& s, int32_t x, int32_t y, uint32_t w, uint32_t h,
                                  uint16_t index) {
  const int32_t l = TILE * (index % 16), t = TILE * (index / 16);
  const tagRECT rect = MakeRect(l, t, l + TILE * w / 4, t + TILE * h / 4);
  s.BltFast(x, y, &sprites, &rect, 0, 0);
}

void ClassGraphics::DrawStdSprite(Z2DSurface& s, int32_t x, int32_t y, uint32_t w, uint32_t h,
                                  uint16_t index, uint8_t opacity) {
  const int32_t l = TILE * (index % 16), t = TILE * (index / 16);
  const tagRECT rect = MakeRect(l, t, l + TILE * w / 4, t + TILE * h / 4);
  s.BltFast(x, y, &sprites, &rect, kOpacity, opacity);
}

// Reset first so each call's scale and turns start from the mesh's own pose instead of stacking on
// the last call's. After a fixed tilt, the last turn follows angle.
void ClassGraphics::DrawCube(Z2DSurface& s, int32_t x, int32_t y, int32_t angle) {
  cube.Reset();
  cube.Scale(0x3000, 0x3000, 0x3000);
  cube.Rotate(0, 1024, 3072);
  cube.Rotate(512, angle * 32, 0);
  s.Render(x, y, &cube, RENDER_FLAT, 0);
}

void ClassGraphics::DrawLogo(Z2DSurface& s, int32_t x, int32_t y) {
  s.BltFast(x, y, &logo, nullptr, 0, 0);
}

// t 0 draws nothing.
void ClassGraphics::DrawLogo(Z2DSurface& s, uint32_t t) {
  if (t == 0) return;
  // Sweeps in from one side for 1.5 s, turns slowly in the middle second, sweeps out.
  const int32_t a = static_cast<int32_t>(t) - 2048;
  // b counts the distance from the middle second: 1536 - t before it, t - 2560 after it, 0 inside.
  // c moves the mesh sideways by 80 per unit of b, negative on the way in and positive on the way
  // out.
  int32_t b = 0, c = 0;
  if (t < 1536) {
    b = 1536 - static_cast<int32_t>(t);
    c = (static_cast<int32_t>(t) - 1536) * 80;
  } else if (t >= 2560) {
    b = static_cast<int32_t>(t) - 2560;
    c = b * 80;
  }
  // The mesh shrinks as b grows. For t = 1000: b = 536, c = -42880, scale = 43024, second turn
  // 1536 + 1048 * 1048 / 512 = 3681.
  const int32_t scale = 65536 - 42 * b;
  logomesh.Reset();
  logomesh.Scale(scale, scale, scale);
  logomesh.Rotate(2488, 1536 - a * (b + 512) / 512, 0);
  logomesh.Translate(c, 16 * b, 0);
  s.Render(0, -20, &logomesh, 0x80000000u | RENDER_FLAT, 0);
}

// Centred on the 320-pixel screen (160 is half its width), 200 rows down.
void ClassGraphics::DrawZoltBanner(Z2DSurface& s) {
  s.BltFast(160 - static_cast<int32_t>(banner.GetWidth()) / 2, 200, &banner, nullptr, 0, 0);
}

// Copies the clean rows 64-95 and 192-223 of s into rows 0-31 and 32-63 of creditmask. It must run
// before the credit text is drawn, because BlendCreditMask lays these rows back over the text.
void ClassGraphics::PrepareCreditMask(Z2DSurface& s) {
  const tagRECT top = MakeRect(0, kCreditTop, SCREEN_W, kCreditTop + kBand);
  const tagRECT bottom = MakeRect(0, kCreditBottom - kBand, SCREEN_W, kCreditBottom);
  creditmask.BltFast(0, 0, &s, &top, 0, 0);
  creditmask.BltFast(0, kBand, &s, &bottom, 0, 0);
}

void ClassGraphics::BlendCreditMask(Z2DSurface& s) {
  // The clean picture goes back over the text more and more towards the window's edges.
  for (int32_t i = 0; i < kBand; ++i) {
    // The opacity falls from 247 at i = 0 to 0 at i = 31. Row i of each band is its i-th row in
    // from the window's edge: the upper band's row i goes to screen row 64 + i, and the lower
    // band's row 63 - i goes to 223 - i.
    const uint32_t opacity = static_cast<uint32_t>((7905 - 255 * i) / 32) % 256;
    const tagRECT upper = MakeRect(0, i, SCREEN_W, i + 1);
    const tagRECT lower = MakeRect(0, 2 * kBand - 1 - i, SCREEN_W, 2 * kBand - i);
    s.BltFast(0, kCreditTop + i, &creditmask, &upper, kOpacity, opacity);
    s.BltFast(0, kCreditBottom - 1 - i, &creditmask, &lower, kOpacity, opacity);
  }
}

// The timer is clamped once it reaches 400, so later calls keep returning true with the full
// backdrop. At 0 the screen is simply cleared. Between the two, timer 200 lays black at 255 - 127
// = 128.
bool ClassGraphics::FadeInBackDrop(Z2DSurface& s, uint32_t& timer, uint32_t elapsed) {
  timer += elapsed;
  if (timer >= FADE_MS) {
    timer = FADE_MS;
    DrawBackDrop(s);
    return true;
  }
  if (timer == 0) {
    Clear(s, 0);
    return false;
  }
  DrawBackDrop(s);
  ScreenAlpha(s, 0, static_cast<uint8_t>(255 - timer * 255 / FADE_MS));
  return false;
}

// The black cover grows with the timer (200 ms gives 127). From 400 on, the screen is cleared and
// the timer is held.
bool ClassGraphics::FadeOutBackDrop(Z2DSurface& s, uint32_t& timer, uint32_t elapsed) {
  timer += elapsed;
  if (timer < FADE_MS) {
    DrawBackDrop(s);
    ScreenAlpha(s, 0, static_cast<uint8_t>(timer * 255 / FADE_MS));
    return false;
  }
  timer = FADE_MS;
  Clear(s, 0);
  return true;
}

// TRANSITION_RESET only zeroes the clock and draws nothing. After that the clock grows on every
// call until the next reset.
int ClassGraphics::Transition(Z2DSurface& s, uint32_t elapsed, bool toBlackOnly) {
  if (elapsed == TRANSITION_RESET) {
    transitiontime = 0;
    return 0;
  }
  transitiontime += elapsed;
  if (transitiontime < kTransitionHalf) {
    DrawBackDrop(s);
    ScreenAlpha(s, 0, static_cast<uint8_t>(transitiontime / 2));
    return 0;
  }
  // With toBlackOnly, reaching 512 ms returns 1 without drawing, so the previous dark frame stays
  // on s.
  if (toBlackOnly) return 1;
  DrawBackSurface(s);
  if (transitiontime < 2 * kTransitionHalf) {
    // Black thins out from 255 at 512 ms to 0 at 1023 ms; 600 ms gives (1023 - 600) / 2 = 211.
    ScreenAlpha(s, 0, static_cast<uint8_t>((2 * kTransitionHalf - 1 - transitiontime) / 2));
    return 0;
  }
  return 1;
}

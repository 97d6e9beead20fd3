// Reading back what a window shows: under SDL's dummy video driver nothing reaches a
// display, so the window's own image is the picture as shown.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <cstring>

// The pixel at (x, y) of the window's image as 0xRRGGBB; 0xDEAD off the image, which no
// expected colour in these tests is.
inline uint32_t window_pixel(SDL_Window* window, int x, int y) {
  SDL_Surface* image = SDL_GetWindowSurface(window);
  if (!image || x < 0 || y < 0 || x >= image->w || y >= image->h) return 0xDEAD;
  uint32_t v = 0;
  std::memcpy(&v, static_cast<uint8_t*>(image->pixels) + y * image->pitch + x * image->format->BytesPerPixel,
              image->format->BytesPerPixel);
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(v, image->format, &r, &g, &b);
  return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

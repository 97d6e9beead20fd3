// How the window shows the console's 320x240 picture: scaled by the largest whole factor
// that fits the window (at least 1), centred on black. Two kinds, one per way the display
// draws:
// - with a graphics card, SDL's renderer scales a texture of the picture;
// - where the processor would draw anyway (a virtual X server, a remote desktop, no OpenGL),
//   the picture is widened straight into the window's own image, and only its rectangle is
//   sent to the display. Through a renderer the same frame costs a texture, a copy of it
//   into that image and a clear of the whole window whenever black bars show.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <memory>

#include "host/host_framebuffer.h"

namespace gp2x::host {

class WindowPicture {
 public:
  virtual ~WindowPicture() = default;
  // Shows a complete frame of the framebuffer.
  virtual void show(const uint8_t* fb, const FbFormat& format) = 0;
  // Shows the last frame again over the window as it is now (black until a first frame):
  // after the window was exposed, resized or made full screen.
  virtual void refresh() = 0;
};

// The picture through `renderer`, which draws into `window`; the picture owns the renderer
// from then on. Null (SDL_GetError says why, and the renderer is still the caller's) if the
// renderer cannot make the texture.
std::unique_ptr<WindowPicture> make_texture_picture(SDL_Window* window, SDL_Renderer* renderer);

// The picture in the window's own image (SDL_GetWindowSurface), so the window must have no
// renderer. Null (SDL_GetError says why) if the window has no such image.
std::unique_ptr<WindowPicture> make_surface_picture(SDL_Window* window);

}  // namespace gp2x::host

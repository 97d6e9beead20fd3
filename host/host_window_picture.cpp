// The two ways a window shows the picture (see the header): a texture a graphics card scales,
// or the picture widened by the processor into the window's own image.
#include "host/host_window_picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gp2x::host {
namespace {

bool plain_32_bit(Uint32 format) {
  return SDL_BITSPERPIXEL(format) == 32 && !SDL_ISPIXELFORMAT_FOURCC(format) && !SDL_ISPIXELFORMAT_INDEXED(format);
}

// The framebuffer at the console's size in the 32-bit pixel format `to`. `rgb` holds the
// colours on the way for a framebuffer of another depth than 16 bits.
void convert(const uint8_t* fb, const FbFormat& format, Uint32 to, void* dst, int pitch, std::vector<uint8_t>* rgb) {
  const uint8_t* pixels = fb;
  int from_pitch = static_cast<int>(format.line_length());
  Uint32 from = format.green_length == 5 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
  if (format.bpp != 16) {
    rgb->resize(kScreenWidth * kScreenHeight * 3);
    framebuffer_to_rgb(fb, format, rgb->data());
    pixels = rgb->data();
    from_pitch = kScreenWidth * 3;
    from = SDL_PIXELFORMAT_RGB24;
  }
  SDL_ConvertPixels(kScreenWidth, kScreenHeight, from, pixels, from_pitch, to, dst, pitch);
}

class TexturePicture : public WindowPicture {
 public:
  TexturePicture(SDL_Renderer* renderer, SDL_Texture* texture, Uint32 format)
      : renderer_(renderer), texture_(texture), format_(format) {}
  ~TexturePicture() override {
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void show(const uint8_t* fb, const FbFormat& format) override {
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) != 0) return;
    convert(fb, format, format_, texels, pitch, &rgb_);
    SDL_UnlockTexture(texture_);
    shown_ = true;
    refresh();
  }

  // The renderer's logical size and integer scale place the picture; a card clears the
  // bars at no cost worth saving.
  void refresh() override {
    SDL_RenderClear(renderer_);
    if (shown_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  Uint32 format_;
  std::vector<uint8_t> rgb_;
  bool shown_ = false;
};

class SurfacePicture : public WindowPicture {
 public:
  explicit SurfacePicture(SDL_Window* window) : window_(window) {}

  void show(const uint8_t* fb, const FbFormat& format) override {
    SDL_Surface* image = SDL_GetWindowSurface(window_);
    if (!image) return;
    // In the image's own format the picture is widened by copying rows; in any other it
    // is converted row by row on the way.
    picture_format_ = plain_32_bit(image->format->format) ? image->format->format
                                                          : Uint32{SDL_PIXELFORMAT_RGB888};
    picture_.resize(kScreenWidth * kScreenHeight);
    convert(fb, format, picture_format_, picture_.data(), kScreenWidth * 4, &rgb_);
    paint(image, false);
  }

  void refresh() override {
    if (SDL_Surface* image = SDL_GetWindowSurface(window_)) paint(image, true);
  }

 private:
  // The picture into `image` and on to the display. The bars are filled only when the
  // image is new (the window changed size) or on a refresh; a frame sends just the
  // picture's rectangle.
  void paint(SDL_Surface* image, bool whole) {
    whole = whole || image != painted_ || image->w != painted_w_ || image->h != painted_h_;
    if (SDL_MUSTLOCK(image) && SDL_LockSurface(image) != 0) return;
    if (whole) SDL_FillRect(image, nullptr, SDL_MapRGB(image->format, 0, 0, 0));
    SDL_Rect placed{};
    if (!picture_.empty()) placed = widen(image);
    if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else if (placed.w > 0 && placed.h > 0) {
      SDL_UpdateWindowSurfaceRects(window_, &placed, 1);
    }
    painted_ = image;
    painted_w_ = image->w;
    painted_h_ = image->h;
  }

  // Each pixel of the picture `scale` times across and each row `scale` times down, centred,
  // cut to the image where the window is smaller than the picture. Returns the rectangle
  // written.
  SDL_Rect widen(SDL_Surface* image) {
    const int scale = std::max(1, std::min(image->w / kScreenWidth, image->h / kScreenHeight));
    const int left = (image->w - kScreenWidth * scale) / 2, top = (image->h - kScreenHeight * scale) / 2;
    const int x0 = std::max(0, left), x1 = std::min(image->w, left + kScreenWidth * scale);
    const int y0 = std::max(0, top), y1 = std::min(image->h, top + kScreenHeight * scale);
    const int width = x1 - x0;
    const bool same_format = image->format->format == picture_format_;
    row_.resize(static_cast<size_t>(kScreenWidth) * scale);
    int row_of = -1;  // the picture's row now widened in row_
    for (int y = y0; y < y1; ++y) {
      const int from = (y - top) / scale;
      const uint32_t* in = picture_.data() + static_cast<size_t>(from) * kScreenWidth;
      if (scale > 1 && from != row_of) {
        for (int x = 0; x < kScreenWidth; ++x) std::fill_n(row_.data() + x * scale, scale, in[x]);
        row_of = from;
      }
      const uint32_t* part = (scale > 1 ? row_.data() : in) + (x0 - left);
      uint8_t* out = static_cast<uint8_t*>(image->pixels) + static_cast<size_t>(y) * image->pitch +
                     static_cast<size_t>(x0) * image->format->BytesPerPixel;
      if (same_format) {
        std::memcpy(out, part, sizeof(uint32_t) * width);
      } else {
        SDL_ConvertPixels(width, 1, picture_format_, part, width * 4, image->format->format, out, image->pitch);
      }
    }
    return SDL_Rect{x0, y0, std::max(0, width), std::max(0, y1 - y0)};
  }

  SDL_Window* window_;
  std::vector<uint32_t> picture_;  // the last frame at the console's size, in picture_format_
  Uint32 picture_format_ = SDL_PIXELFORMAT_RGB888;
  std::vector<uint32_t> row_;      // one row of the picture, widened
  std::vector<uint8_t> rgb_;
  // The image painted last, with its size: another one (SDL makes a new image when the
  // window's size changes) is painted whole.
  const SDL_Surface* painted_ = nullptr;
  int painted_w_ = 0, painted_h_ = 0;
};

}  // namespace

std::unique_ptr<WindowPicture> make_texture_picture(SDL_Window* window, SDL_Renderer* renderer) {
  // A texture in the window's own format is drawn without a conversion by the renderer.
  const Uint32 own = SDL_GetWindowPixelFormat(window);
  const Uint32 format = plain_32_bit(own) ? own : Uint32{SDL_PIXELFORMAT_RGB888};
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (!texture) return nullptr;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SDL_RenderSetLogicalSize(renderer, kScreenWidth, kScreenHeight);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  return std::make_unique<TexturePicture>(renderer, texture, format);
}

std::unique_ptr<WindowPicture> make_surface_picture(SDL_Window* window) {
  if (!SDL_GetWindowSurface(window)) return nullptr;
  return std::make_unique<SurfacePicture>(window);
}

}  // namespace gp2x::host

// Both ways a window shows the picture, under SDL's dummy video driver: its renderer is
// SDL's software renderer, which draws into the window's own image too, so both kinds are
// read back from that image. Each must place the picture at the largest whole scale that
// fits, centred on black, cut where the window is smaller than the picture, and fill a
// resized window again from its last frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host_framebuffer.h"
#include "host/host_window_picture.h"
#include "tests/host/window_image.h"

namespace {

using gp2x::host::FbFormat;

class WindowPictureTest : public testing::TestWithParam<bool> {
 protected:
  bool texture() const { return GetParam(); }

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("picture", 0, 0, 640, 480, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    if (texture()) {
      SDL_Renderer* renderer = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
      ASSERT_NE(renderer, nullptr) << SDL_GetError();
      picture_ = gp2x::host::make_texture_picture(window_, renderer);
    } else {
      picture_ = gp2x::host::make_surface_picture(window_);
    }
    ASSERT_NE(picture_, nullptr) << SDL_GetError();
    // Neighbouring pixels differ in every channel by far more than a rounding, so a
    // picture one pixel off, or scaled wrongly, shows.
    fb_.resize(320 * 240 * 2);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint16_t v = static_cast<uint16_t>((x * 5 & 31) << 11 | (y * 11 & 63) << 5 | ((x + y) * 7 & 31));
        std::memcpy(&fb_[(y * 320 + x) * 2], &v, 2);
      }
    rgb_.resize(320 * 240 * 3);
    gp2x::host::framebuffer_to_rgb(fb_.data(), FbFormat{}, rgb_.data());
  }
  void TearDown() override {
    picture_.reset();  // with the renderer it owns
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  uint32_t shown(int x, int y) const { return window_pixel(window_, x, y); }

  // Looks at the edges of every block of window pixels the placement implies (the
  // picture's first and last pixels, its bars and a pixel's scaled copies) against the
  // framebuffer's colours and black.
  void expect_placed(int width, int height, bool with_picture) const {
    const int scale = std::max(1, std::min(width / 320, height / 240));
    const int left = (width - 320 * scale) / 2, top = (height - 240 * scale) / 2;
    auto spots = [scale](int start, int size, int pixels) {
      std::vector<int> at = {0, 1, size - 1, start - 1, start, start + scale - 1, start + scale,
                             start + (pixels / 2) * scale, start + pixels * scale - 1, start + pixels * scale};
      at.erase(std::remove_if(at.begin(), at.end(), [size](int v) { return v < 0 || v >= size; }), at.end());
      return at;
    };
    for (const int y : spots(top, height, 240))
      for (const int x : spots(left, width, 320)) {
        const int fx = x - left >= 0 ? (x - left) / scale : -1, fy = y - top >= 0 ? (y - top) / scale : -1;
        const bool inside = with_picture && fx >= 0 && fx < 320 && fy >= 0 && fy < 240;
        const uint32_t got = shown(x, y);
        if (!inside) {
          EXPECT_EQ(got, 0u) << "at " << x << "," << y;
          continue;
        }
        const uint8_t* want = &rgb_[(fy * 320 + fx) * 3];
        for (int ch = 0; ch < 3; ++ch)  // expanding 5 or 6 bits may round apart by a few
          EXPECT_NEAR(static_cast<int>(got >> (16 - 8 * ch) & 0xFF), want[ch], 6)
              << "at " << x << "," << y << " channel " << ch;
      }
  }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<gp2x::host::WindowPicture> picture_;
  std::vector<uint8_t> fb_, rgb_;
};

TEST_P(WindowPictureTest, IsBlackUntilAFirstFrame) {
  picture_->refresh();
  expect_placed(640, 480, false);
}

TEST_P(WindowPictureTest, PlacesTheFrameAtAWholeScaleCentredOnBlack) {
  picture_->show(fb_.data(), FbFormat{});
  expect_placed(640, 480, true);
  struct Case {
    int width, height;
    bool new_frame;  // or the last one filled in again, as after the window's resize event
  };
  const Case cases[] = {{1000, 700, false}, {1024, 768, true}, {400, 300, false}, {700, 1000, true},
                        {300, 200, false},  {310, 250, true},  {640, 480, false}, {1280, 1024, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.new_frame ? ", new frame" : ""));
    SDL_SetWindowSize(window_, c.width, c.height);
    if (c.new_frame) {
      picture_->show(fb_.data(), FbFormat{});
    } else {
      picture_->refresh();
    }
    expect_placed(c.width, c.height, true);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowPictureTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Texture" : "WindowImage");
                         });

}  // namespace

// Costs of the host layer's per-frame paths, each beside a plain memcpy of the same bytes:
// presenting a framebuffer in the window (SDL's dummy video driver, which has no graphics
// card, so the picture is widened into the window's own image), turning it into RGB
// (screenshots, formats other than 16 bits) and the 2D engine's full-screen fill started through the registers.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <vector>

#include "host/gp2x_host.h"
#include "host/host_frontend.h"
#include "host/host_settings.h"
#include "seam/gp2x_machine.h"
#include "seam/gp2x_seam.h"

namespace {

namespace machine = gp2x::machine;
namespace blit = machine::blit;
using gp2x::host::kScreenHeight;
using gp2x::host::kScreenWidth;

constexpr size_t kFrameBytes = machine::kFramebufferBytes;
constexpr uint32_t kLineBytes = kScreenWidth * 2;
// The destination control word that the shooter's fills write: kBlitUpperHalf is clear, so
// the first pixel is the low half of its word.
constexpr uint32_t kFillDstControl = 0x20;

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> src(kFrameBytes, 7), dst(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_MemcpyFrame);

void BM_PresentToWindow(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto window = gp2x::host::make_sdl_window(static_cast<int>(state.range(0)), &error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> fb(kFrameBytes, 0x5A);
  gp2x::host::FbFormat format;
  // Every frame differs from the one before (the window passes over a frame it shows
  // already), unless the second argument asks for the same frame again and again.
  const bool same = state.range(1) != 0;
  for (auto _ : state) {
    if (!same) ++fb[0];
    window->present(fb.data(), format);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_PresentToWindow)->Args({1, 0})->Args({3, 0})->Args({3, 1});

void BM_FramebufferToRgb(benchmark::State& state) {
  std::vector<uint8_t> fb(kFrameBytes, 0x5A), rgb(kScreenWidth * kScreenHeight * 3);
  gp2x::host::FbFormat format;
  for (auto _ : state) {
    gp2x::host::framebuffer_to_rgb(fb.data(), format, rgb.data());
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_FramebufferToRgb);

void BM_BlitterFillScreen(benchmark::State& state) {
  gp2x::host::Settings settings;
  settings.poll_ns = 0;
  gp2x::host::configure(settings);
  const int mem = gp2x::open("/dev/mem", O_RDWR);
  auto* regs = static_cast<uint8_t*>(gp2x::mmap(nullptr, machine::kRegisterSize, PROT_READ | PROT_WRITE,
                                                 MAP_SHARED, mem, machine::kRegisterPhys));
  auto* engine = static_cast<uint8_t*>(gp2x::mmap(nullptr, machine::kBlitterSize, PROT_READ | PROT_WRITE,
                                                   MAP_SHARED, mem, machine::kBlitterPhys));
  gp2x::poke16(regs + machine::reg::kClockEnable, machine::kClock2D);
  const uint32_t phys = gp2x::host::framebuffer_phys(0);
  uint16_t colour = 0;
  for (auto _ : state) {
    while (gp2x::peek32(engine + blit::kRun) & machine::kBlitRun) {
    }
    gp2x::poke32(engine + blit::kDstControl, kFillDstControl);
    gp2x::poke32(engine + blit::kDstAddress, phys);
    gp2x::poke32(engine + blit::kDstStride, kLineBytes);
    gp2x::poke32(engine + blit::kForeground, ++colour);
    gp2x::poke32(engine + blit::kSize, uint32_t(kScreenHeight) << 16 | uint32_t(kScreenWidth));
    gp2x::poke32(engine + blit::kRun, machine::kBlitRun);
    benchmark::DoNotOptimize(gp2x::host::framebuffer(0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrameBytes));
  gp2x::close(mem);
}
BENCHMARK(BM_BlitterFillScreen);

}  // namespace

BENCHMARK_MAIN();

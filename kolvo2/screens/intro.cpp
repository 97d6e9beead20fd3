/*
 * Runs the intro screen as a per-frame state machine. Manage moves phase through loading, fade-in,
 * logo and fade-out, and calls ScriptLoad once per loading frame. LoadAhead may do every loading
 * step before the first frame; ScriptLoad then only counts steps up to aheadsteps, and it fails at
 * the step that failed ahead. After a whole load ahead, the logo screen's first picture and the
 * gradient are already drawn, so the end of loading only starts the transition. The gradient
 * surface lives until the fade-in copies it into the backdrop and frees it.
 */
#include "kolvo2/screens/intro.h"

#include <cstdio>

#include "engine/graphics/zdsp_base.h"

#include "kolvo2/rules/game_sound.h"
#include "kolvo2/screens/graphics.h"
#include "kolvo2/screens/screen_module.h"

namespace {

constexpr int32_t kBarLeft = 35, kBarTop = 200, kBarRight = 285, kBarBottom = 216;

}  // namespace

void ClassIntro::Gradient(Z2DSurface& surface) {
  surface.GradientRect(nullptr, 0xA47354, 0x8E5434, 0xEEDEC6, 0xEEDEC6, 0x40);
}

void ClassIntro::LoadStepSounds(uint32_t s) {
  if (s == 10) maindata->sound->LoadSfxFiles("");
  if (s == 11) maindata->sound->LoadBgmFiles("");
}

int ClassIntro::ScriptLoad(uint32_t elapsed) {
  if (step >= STEPS) return 1;
  ClassGraphics& gfx = *maindata->gfx;
  // Resetting here, and not in Enter, restarts both the 3.5 s minimum and the splash fade whenever
  // loading begins again from step 0.
  if (step == 0) introtime = splashwait = 0;
  // After LoadAhead, steps below aheadsteps pass without loading again. The first step at or past
  // aheadsteps is the one that failed ahead, and it reports here. A complete load never reaches
  // this line past the last step, because the check above returns first.
  if (ahead ? step >= aheadsteps : !gfx.ScriptLoad(step)) {
    if (gfx.FailedPack())
      std::fprintf(stderr, "kolvo2: cannot open res/gfx.zpk: missing, or not a pack\n");
    else
      std::fprintf(stderr, "kolvo2: cannot load %s from res/gfx.zpk\n", gfx.FailedName());
    failed = true;
    return 0;
  }
  if (!ahead) LoadStepSounds(step);
  if (step == 3) {
    // The splash stays at least this long, however fast the rest loads.
    splashwait += elapsed;
    // Returning 1 without advancing holds step at 3, so each frame adds its elapsed time again.
    // With 16 ms frames, 31 frames give 496 and the 32nd gives 512, so step 3 passes on the 32nd
    // frame.
    if (splashwait < SPLASH_MS) return 1;
  }
  ++step;
  return 1;
}

void ClassIntro::LoadAhead() {
  if (!maindata || !maindata->gfx || !maindata->sound) return;
  ClassGraphics& gfx = *maindata->gfx;
  uint8_t s = 0;
  for (; s < STEPS && gfx.ScriptLoad(s); ++s) LoadStepSounds(s);
  ahead = true;
  aheadsteps = s;
  Z2DSurface* back = nullptr;
  gfx.GetBackSurface(back);
  // When a step failed or the back surface is not created, backready stays false. The loading
  // frames then report the failure or draw the logo picture themselves.
  if (s < STEPS || !back->Created()) return;
  Gradient(*back);
  ClassZDisplay* display = maindata->zcd ? maindata->zcd->display : nullptr;
  // The copy is optional: if this surface cannot be made, the fade-in paints the gradient straight
  // into the backdrop.
  if (display && display->CreateSurface(&gradient, back->GetWidth(), back->GetHeight(), 0) == Z2D_OK)
    gradient.BltFast(0, 0, back, nullptr, 0, 0);
  gfx.DrawLogo(*back, 0u);
  gfx.DrawZoltBanner(*back);
  backready = true;
}

void ClassIntro::RenderZoltLogo(Z2DSurface& bb) {
  ClassGraphics& gfx = *maindata->gfx;
  gfx.DrawBackDrop(bb);
  if (introtime < LOGO_MS) gfx.DrawLogo(bb, introtime);
  gfx.DrawZoltBanner(bb);
}

void ClassIntro::Enter() {
  step = 0;
  phase = INTRO_LOADING;
}

void ClassIntro::Manage(Z2DSurface& bb, uint32_t* next, uint32_t* status, int32_t* keys,
                        uint32_t elapsed) {
  if (!TakeStatus(*this, status, keys)) return;
  ClassGraphics& gfx = *maindata->gfx;
  Z2DSurface* back = nullptr;
  gfx.GetBackSurface(back);
  switch (phase) {
    case INTRO_LOADING:
      introtime += elapsed;
      if (!ScriptLoad(elapsed)) {
        *next = MODULE_QUIT;
        return;
      }
      // Both conditions must hold, so a fast load still shows the bar until LOADING_MS.
      if (step == STEPS && introtime >= LOADING_MS) {
        introtime = 0;
        // The same three drawing calls as LoadAhead make, done only when LoadAhead did not do
        // them.
        if (!backready) {
          Gradient(*back);
          gfx.DrawLogo(*back, 0u);
          gfx.DrawZoltBanner(*back);
        }
        gfx.Transition(bb, ClassGraphics::TRANSITION_RESET, false);
        phase = INTRO_FADEIN;
        maindata->skipnextelapsed = 1;
      }
      RenderAll(bb);
      break;
    case INTRO_FADEIN:
      if (gfx.Transition(bb, elapsed, false)) {
        Z2DSurface* backdrop = nullptr;
        gfx.GetBackDrop(backdrop);
        // The drawn-ahead gradient is used only if its size matches the backdrop. Otherwise the
        // gradient is drawn again directly.
        if (gradient.Created() && gradient.GetWidth() == backdrop->GetWidth() &&
            gradient.GetHeight() == backdrop->GetHeight())
          backdrop->BltFast(0, 0, &gradient, nullptr, 0, 0);
        else
          Gradient(*backdrop);
        gradient.Free();
        maindata->skipnextelapsed = 1;
        phase = INTRO_LOGO;
        maindata->sound->PlaySfx(5);
      }
      break;
    case INTRO_LOGO:
      introtime += elapsed;
      if (introtime >= LOGO_MS) {
        maindata->skipnextelapsed = 1;
        phase = INTRO_FADEOUT;
        // Clamping to LOGO_MS stops RenderZoltLogo from drawing the logo during the fade-out,
        // leaving only the backdrop and banner.
        introtime = LOGO_MS;
        gfx.Transition(bb, ClassGraphics::TRANSITION_RESET, false);
      }
      RenderZoltLogo(bb);
      break;
    case INTRO_FADEOUT:
      if (gfx.Transition(bb, elapsed, true)) {
        *next = 1;
        *status = MODULE_ENTER;
      }
      break;
    default:
      break;
  }
}

void ClassIntro::RenderAll(Z2DSurface& bb) {
  ClassGraphics& gfx = *maindata->gfx;
  // Before step 2 nothing is drawn from the backdrop, and the screen stays black.
  if (step < 2) {
    gfx.Clear(bb, 0);
    return;
  }
  gfx.DrawBackDrop(bb);
  // The bar's right edge grows with step. At step 8 of 16 it is 35 + 8 * 250 / 16 = 160.
  gfx.DrawBar(bb, kBarLeft, kBarTop, kBarLeft + step * (kBarRight - kBarLeft) / STEPS, kBarBottom, 0);
  gfx.DrawRectangle(bb, kBarLeft, kBarTop, kBarRight, kBarBottom, 0);
  // The splash fades in from black. At splashwait 250 the alpha is 255 - 250 * 255 / 500 = 255 -
  // 127 = 128.
  if (splashwait < SPLASH_MS)
    gfx.ScreenAlpha(bb, 0, static_cast<uint8_t>(255 - splashwait * 255 / SPLASH_MS));
}

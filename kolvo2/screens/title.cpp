// The title screen: the main menu, its fades, the options, the key assignment, the
// credits and the closing screen. The high-score view is in title_highscores.cpp.
#include "kolvo2/screens/title.h"

#include <cstdio>
#include <cstring>

#include "engine/core/zmod_input.h"
#include "engine/core/zolt_records.h"
#include "kolvo2/rules/game_config.h"
#include "kolvo2/rules/game_sound.h"
#include "kolvo2/screens/console.h"
#include "kolvo2/screens/graphics.h"
#include "kolvo2/screens/screen_module.h"

namespace {

// Items lie 20 pixels apart at x 84; the key assignment's list begins at y 46.
constexpr int32_t kItemX = 84, kItemPitch = 20, kKeysTop = 46;
constexpr uint32_t kGrey = 0x808080, kHeading = 0x2060FF;

// The top of a menu of n items (the key assignment starts higher).
int32_t MenuTop(uint32_t n) { return 136 - 10 * static_cast<int32_t>(n); }

// The order here must match the enum below, since a selected index is taken as the item.
const char* const kMainItems[] = {"Classic game", "Maniac game", "Options", "Customize controls",
                                  "View highscores", "Credits", "Quit"};
// The main menu's items in the order of kMainItems. The two games come first, in the order
// of GAMECONFIG::mode, so the item taken is the mode.
enum : int32_t {
  kMainClassic = 0,
  kMainManiac = 1,
  kMainOptions = 2,
  kMainControls = 3,
  kMainHighscores = 4,
  kMainCredits = 5,
  kMainQuit = 6,
};
// Action names in action order, then "Done" at index kKeysDone, which ProcessKeyAssign compares
// the taken item with.
const char* const kKeyItems[] = {"Move left", "Move right", "Move down", "Turn", "Turn left",
                                 "Turn right", "Fast drop", "Pause", "Done"};
// The key assignment lists the game actions, then "Done".
constexpr int32_t kKeysDone = int32_t(GAME_ACTIONS);
const char* const kToolItems[] = {"Submit online Classic", "Submit online Maniac",
                                  "Erase highscores", "Exit"};

// Indices into the options menu's texts; kOptionCount gives the menu's size and its text count.
enum : uint32_t {
  kMusic = 0,
  kSound = 1,
  kStartLevel = 2,
  kShadow = 3,
  kGrid = 4,
  kFps = 5,
  kDefaultKeys = 6,
  kDone = 7,
  kOptionCount = 8,
};

// The menu's count comes from the array's size; snprintf cuts each text to fit ITEM_TEXT.
template <size_t N>
void SetMenu(ClassTitle::MENU& menu, const char* const (&items)[N]) {
  menu.count = static_cast<uint8_t>(N);
  for (size_t i = 0; i < N; ++i) std::snprintf(menu.text[i], ClassTitle::ITEM_TEXT, "%s", items[i]);
}

}  // namespace

// ProcessCredits draws the first line, and each line that follows an empty one, as a heading; the
// "@" line becomes the logo.
const char* const ClassTitle::kCredits[CREDIT_LINES] = {
    "KOLVO 2 CREDITS",
    "",
    "Programming",
    "The kolvo2 team",
    "",
    "Graphics",
    "Drawn by our own code",
    "",
    "Music",
    "Unknown Artist",
    "",
    "Testing",
    "The kolvo2 team",
    "",
    "Used engines",
    "Qorra Sound System",
    "Zolt",
    "",
    "@",  // the game's logo, over this line and the two below
    "",
    "",
    "",
    "Thanks for playing!",
    "",
    "",
    "",
    "All rights reserved",
    "The kolvo2 team",
    "www.kolvo2.example",
};

// The options menu gets only its count here, because SettingsTexts writes its texts anew each
// frame from the configuration.
ClassTitle::ClassTitle() {
  SetMenu(menus[MAIN], kMainItems);
  menus[OPTIONS].count = kOptionCount;
  SetMenu(menus[KEYS], kKeyItems);
  SetMenu(menus[TOOLS], kToolItems);
}

ClassZInput* ClassTitle::Input() const { return InputOf(maindata); }

void ClassTitle::PlaySfx() {
  // Without a record or a sound object nothing plays.
  if (maindata && maindata->sound) maindata->sound->PlaySfx(1);
}

bool ClassTitle::PressedKey(uint8_t action, bool withRepeat) {
  return TakePress(Input(), action, withRepeat);
}

// Keys take precedence over the wheel. Manage clears wheellatch each frame; the first wheel read
// stores the scroll, or -1 when there is none, so later calls in the frame return 0 and Navigate's
// loop ends. Example: wheel +1 gives -1 (one item up) once.
int32_t ClassTitle::LastMovedV() {
  if (PressedKey(MENU_UP, true)) return -1;
  if (PressedKey(MENU_DOWN, true)) return 1;
  if (wheellatch != 0) return 0;
  ClassZInput* input = Input();
  const int32_t wheel = input ? input->GetWheelScroll() : 0;
  wheellatch = wheel ? wheel : -1;
  return wheel > 0 ? -1 : wheel < 0 ? 1 : 0;
}

int32_t ClassTitle::LastMovedH() {
  if (PressedKey(MENU_LEFT, true)) return -1;
  if (PressedKey(MENU_RIGHT, true)) return 1;
  return 0;
}

void ClassTitle::UpdateMappings() {
  ClassZInput* input = Input();
  // With no input or no configuration, the mappings stay as they are.
  if (!input || !maindata->cfg) return;
  input->ResetState();
  input->ResetEvents();
  // Every action's mappings are removed before the configured keys are added, so no key of an
  // earlier mapping remains.
  for (uint8_t a = 0; a < GAME_ACTIONS; ++a) input->RemoveActionMapping(a);
  for (uint8_t a = 0; a < GAME_ACTIONS; ++a) input->AddKeyMapping(a, CfgKey(*maindata->cfg, a));
}

void ClassTitle::Navigate(uint32_t count) {
  for (int32_t d; (d = LastMovedV()) != 0;) {
    // Adding count before the modulo keeps the index non-negative: with 7 items, 0 and a step of
    // -1 give (0 - 1 + 7) % 7 = 6.
    selection = (selection + d + static_cast<int32_t>(count)) % static_cast<int32_t>(count);
    PlaySfx();
  }
}

int32_t ClassTitle::MenuStylus(int32_t top, uint32_t count) {
  ClassZInput* input = Input();
  if (!input) return -1;
  // A y maps to its item by the 20-pixel pitch: with top 66, y 111 gives (111 - 66) / 20 = 2; y
  // outside the list gives -1.
  auto item = [&](int32_t y) {
    return y >= top && y < top + kItemPitch * static_cast<int32_t>(count) ? (y - top) / kItemPitch : -1;
  };
  int32_t x, y;
  input->GetClickPosition(x, y);
  // While the stylus is held over another item, the selection follows it, with a sound.
  if (input->ClickHold(0) && item(y) >= 0 && item(y) != selection) {
    selection = item(y);
    PlaySfx();
  }
  Z_INPUTEVENT e;
  while (input->GetClickEvent(&e)) {
    // Only events of types from ZINPUT_DOWN to ZINPUT_REPEAT that land on an item are taken; the
    // others are skipped.
    if (e.type < ZINPUT_DOWN || e.type > ZINPUT_REPEAT || item(e.y) < 0) continue;
    if (item(e.y) != selection) PlaySfx();
    selection = item(e.y);
    // A press selects: the item is returned after a second sound, and any later events stay
    // queued.
    if (e.type == ZINPUT_DOWN) {
      PlaySfx();
      return selection;
    }
  }
  return -1;
}

void ClassTitle::DrawItem(Z2DSurface& bb, int32_t x, int32_t y, const char* text, bool selected) {
  ClassGraphics& gfx = *maindata->gfx;
  // The selected item keeps the font's own colour; the others are drawn grey.
  if (selected)
    gfx.DrawGameFont(bb, x, y, text);
  else
    gfx.DrawGameFontColor(bb, x, y, text, kGrey);
}

void ClassTitle::DrawMenu(Z2DSurface& bb, const MENU& menu, int32_t top) {
  ClassGraphics& gfx = *maindata->gfx;
  const int32_t half = static_cast<int32_t>(gfx.GetFontHeight()) / 2;
  for (int32_t i = 0; i < menu.count; ++i) {
    const int32_t y = top + kItemPitch * i;
    DrawItem(bb, kItemX, y, menu.text[i], i == selection);
    // The cube's frame follows statetimer / 16, so it advances one step every 16 ms of the menu.
    if (i == selection) gfx.DrawCube(bb, -96, y + half - 120, static_cast<int32_t>(statetimer / 16));
  }
}

void ClassTitle::DrawMenuOverBackDrop(Z2DSurface& bb, const MENU& menu, int32_t top) {
  ClassGraphics& gfx = *maindata->gfx;
  // The backdrop and the items change only with the selection or a text: kept from the
  // frame that drew them, they cost one copy (six lines of keyed, subtracted and tinted
  // glyphs cost several times that). The turning cube lies left of the items' column, so
  // that drawing it after all of them rather than after its own gives the same pixels.
  uint64_t key = 1469598103934665603ull;
  auto mix = [&key](uint64_t v) { key = (key ^ v) * 1099511628211ull; };
  // The menu is identified by its index in menus.
  mix(static_cast<uint64_t>(&menu - menus));
  mix(static_cast<uint32_t>(selection));
  mix(static_cast<uint32_t>(top));
  for (int32_t i = 0; i < menu.count; ++i)
    for (const char* c = menu.text[i]; *c; ++c) mix(static_cast<uint8_t>(*c));
  // A kept picture with this key is copied back; otherwise the backdrop and items are drawn and
  // kept under the key for later frames.
  if (!gfx.DrawKept(bb, key)) {
    gfx.DrawBackDrop(bb);
    for (int32_t i = 0; i < menu.count; ++i)
      DrawItem(bb, kItemX, top + kItemPitch * i, menu.text[i], i == selection);
    gfx.Keep(bb, key);
  }
  // The cube is drawn each frame over the kept picture, and only while the selection is inside the
  // menu.
  if (selection >= 0 && selection < menu.count) {
    const int32_t half = static_cast<int32_t>(gfx.GetFontHeight()) / 2;
    gfx.DrawCube(bb, -96, top + kItemPitch * selection + half - 120, static_cast<int32_t>(statetimer / 16));
  }
}

// ---------------------------------------------------------------------------------------

void ClassTitle::Enter() {
  // A new visit begins with the fade-in on the first item, the game's key mappings and the title's
  // backdrop and music.
  statetimer = 0;
  state = TITLE_FADEIN;
  selection = 0;
  UpdateMappings();
  maindata->gfx->LoadBackDrop("title.bmp");
  maindata->sound->PlayBgm(1);
}

void ClassTitle::Manage(Z2DSurface& bb, uint32_t* next, uint32_t* status, int32_t* keys,
                        uint32_t elapsed) {
  // Only under MODULE_RUN does the frame go on; attach and enter are taken by TakeStatus.
  if (!TakeStatus(*this, status, keys)) return;
  // The wheel may be read once again this frame (see LastMovedV).
  wheellatch = 0;
  // The fades count their own time (the closing screen begins with one).
  if (state != TITLE_FADEIN && state != TITLE_TOGAME && state != TITLE_TOCLOSING && state != TITLE_CLOSING)
    statetimer += elapsed;
  switch (state) {
    case TITLE_FADEIN:
      if (ProcessFadeIn(bb, elapsed)) state = TITLE_MENU;
      break;
    case TITLE_MENU:
      TakeMainItem(ProcessOptionSelect(bb));
      break;
    case TITLE_TOGAME:
      if (ProcessFadeOut(bb, elapsed)) {
        *next = 2;
        *status = MODULE_ENTER;
      }
      break;
    case TITLE_TOCLOSING:
      if (ProcessFadeOut(bb, elapsed)) OpenClosing();
      break;
    case TITLE_CLOSING:
      // The next module becomes MODULE_QUIT, the game's own quit, once the closing screen is left.
      if (ProcessClosing(bb, elapsed)) *next = MODULE_QUIT;
      break;
    case TITLE_OPTIONS:
      TakeOption(ProcessSettings(bb));
      break;
    case TITLE_KEYS:
      // ProcessKeyAssign returns 1 on "Done": the main menu comes back with "Customize controls"
      // selected.
      if (ProcessKeyAssign(bb) == 1) BackToMenu(kMainControls);
      break;
    case TITLE_HIGHSCORES:
      TakeHighscoresChoice(ProcessHighscores(bb));
      break;
    case TITLE_CREDITS:
      ProcessCredits(bb);
      break;
    default:
      break;
  }
}

void ClassTitle::BackToMenu(int32_t item) {
  // The main menu returns with the item that opened the sub-screen selected.
  selection = item;
  state = TITLE_MENU;
}

void ClassTitle::TakeMainItem(uint32_t item) {
  ClassZInput* input = Input();
  switch (item) {
    case kMainClassic:
    case kMainManiac:
      // The first two items equal the game modes, so the item's number is stored as the mode.
      maindata->cfg->mode = static_cast<uint8_t>(item);
      state = TITLE_TOGAME;
      statetimer = 0;
      break;
    case kMainControls:
      if (input) input->ResetState();
      // The key assignment opens with "Done" selected.
      selection = kKeysDone;
      state = TITLE_KEYS;
      break;
    case kMainHighscores:
      if (input) input->ResetState();
      // Codes are encoded before the view opens, on its first table with the first entry selected.
      EncodeCodes();
      hstab = 0;
      selection = 0;
      state = TITLE_HIGHSCORES;
      break;
    case kMainCredits:
      state = TITLE_CREDITS;
      statetimer = 0;
      break;
    case kMainQuit:
      // The music stops, and the fade-out leads to the closing screen.
      state = TITLE_TOCLOSING;
      statetimer = 0;
      maindata->sound->StopBgm();
      break;
    default:
      break;
  }
}

void ClassTitle::OpenClosing() {
  maindata->gfx->LoadBackDrop("upcoming.bmp");
  // The frame-rate text is hidden from here on, and statetimer starts at 0 for the closing
  // screen's fade-in.
  maindata->hidefps = 1;
  statetimer = 0;
  state = TITLE_CLOSING;
}

bool ClassTitle::ProcessClosing(Z2DSurface& bb, uint32_t elapsed) {
  // Input is looked at only once the fade-in has finished; a select key or a press of the stylus
  // leaves.
  if (!ProcessFadeIn(bb, elapsed)) return false;
  ClassZInput* input = Input();
  bool leave = PressedKey(MENU_SELECT, false) || PressedKey(MENU_SELECT2, false);
  Z_INPUTEVENT e;
  while (input && !leave && input->GetClickEvent(&e)) leave = e.type == ZINPUT_DOWN;
  return leave;
}

void ClassTitle::TakeOption(uint32_t item) {
  GAMECONFIG& cfg = *maindata->cfg;
  ClassZInput* input = Input();
  switch (item) {
    case kStartLevel:
      // The start level cycles: at CFG_START_LEVEL_MAX it goes back to 1, otherwise up by one.
      cfg.startlevel = static_cast<uint8_t>(cfg.startlevel >= CFG_START_LEVEL_MAX ? 1 : cfg.startlevel + 1);
      break;
    case kShadow:
    case kGrid:
    case kFps: {
      // Grid is stored as gridoff, so toggling it flips the "off" flag.
      uint8_t& flag = item == kShadow ? cfg.shadow : item == kGrid ? cfg.gridoff : cfg.showfps;
      flag = flag ? 0 : 1;
      break;
    }
    case kDefaultKeys:
      if (input) input->ResetState();
      // Only the question opens here; ProcessSettings sets the default keys when the console
      // answers yes.
      maindata->console->AskConfirm("Reset key mappings?");
      break;
    case kDone:
      if (input) input->ResetState();
      BackToMenu(kMainOptions);
      // Leaving the options asks the shell to save at its next frame.
      maindata->saverequest = 1;
      break;
    default:
      break;
  }
}

void ClassTitle::TakeHighscoresChoice(uint32_t choice) {
  switch (choice) {
    case HS_BACK:
    case HS_EXIT:
      BackToMenu(kMainHighscores);
      break;
    case HS_SUBMIT_CLASSIC:
    case HS_SUBMIT_MANIAC:
      // A table whose best score has no code has nothing to submit.
      if (codes[selection][0]) maindata->console->AskConfirm("Open internet?");
      break;
    case HS_ERASE:
      // Erasing only asks here; the answer is left to the console.
      maindata->console->AskConfirm("Are you sure?");
      break;
    default:
      break;
  }
}

bool ClassTitle::ProcessFadeIn(Z2DSurface& bb, uint32_t elapsed) {
  return maindata->gfx->FadeInBackDrop(bb, statetimer, elapsed);
}

bool ClassTitle::ProcessFadeOut(Z2DSurface& bb, uint32_t elapsed) {
  return maindata->gfx->FadeOutBackDrop(bb, statetimer, elapsed);
}

// Returns the main item taken this frame, or MENU_NONE; "Options" is handled here and never
// returned.
uint32_t ClassTitle::ProcessOptionSelect(Z2DSurface& bb) {
  const MENU& menu = menus[MAIN];
  const int32_t top = MenuTop(menu.count);
  Navigate(menu.count);
  int32_t taken = -1;
  // A select key is taken before a tap, but MenuStylus still runs so its click events are read
  // this frame.
  if (PressedKey(MENU_SELECT, false)) {
    PlaySfx();
    taken = selection;
  }
  const int32_t tapped = MenuStylus(top, menu.count);
  if (taken < 0 && tapped >= 0) taken = tapped;
  DrawMenuOverBackDrop(bb, menu, top);
  if (taken == kMainOptions) {
    // The input state is reset only when the stylus chose "Options".
    if (tapped == kMainOptions)
      if (ClassZInput* input = Input()) input->ResetState();
    state = TITLE_OPTIONS;
    // The options screen opens on its first line.
    selection = 0;
    return MENU_NONE;
  }
  return taken < 0 ? MENU_NONE : static_cast<uint32_t>(taken);
}

void ClassTitle::SettingsTexts() {
  const GAMECONFIG& cfg = *maindata->cfg;
  MENU& menu = menus[OPTIONS];
  auto onoff = [](bool on) { return on ? "enabled" : "disabled"; };
  // Texts are rebuilt from the configuration, so each change shows in the frame that made it.
  VolumeText(menu.text[kMusic], ITEM_TEXT, "Music: ", cfg.musicvolume);
  VolumeText(menu.text[kSound], ITEM_TEXT, "Sound: ", cfg.sfxvolume);
  std::snprintf(menu.text[kStartLevel], ITEM_TEXT, "Start level: %u", cfg.startlevel);
  std::snprintf(menu.text[kShadow], ITEM_TEXT, "Shadow: %s", onoff(cfg.shadow));
  // The grid reads "enabled" when gridoff is 0.
  std::snprintf(menu.text[kGrid], ITEM_TEXT, "Grid: %s", onoff(!cfg.gridoff));
  std::snprintf(menu.text[kFps], ITEM_TEXT, "FPS: %s", onoff(cfg.showfps));
  std::snprintf(menu.text[kDefaultKeys], ITEM_TEXT, "Default keys");
  std::snprintf(menu.text[kDone], ITEM_TEXT, "Done");
}

uint32_t ClassTitle::ProcessSettings(Z2DSurface& bb) {
  ClassGraphics& gfx = *maindata->gfx;
  ClassConsole& console = *maindata->console;
  GAMECONFIG& cfg = *maindata->cfg;
  const MENU& menu = menus[OPTIONS];
  const int32_t top = MenuTop(kOptionCount);
  SettingsTexts();
  gfx.DrawBackDrop(bb);
  auto draw = [&] {
    for (int32_t i = 0; i < menu.count; ++i) gfx.DrawGameFont(bb, kItemX, top + kItemPitch * i, menu.text[i]);
    DrawMenu(bb, menu, top);
  };
  // While the console is busy the menu takes no input and is only drawn; a yes to "Reset key
  // mappings?" gives each action its default key, applies them and frees the console, and any
  // other answer leaves the console as it is.
  if (console.Busy() != CONSOLE_IDLE) {
    if (console.Busy() == CONSOLE_YES) {
      for (uint8_t a = 0; a < GAME_ACTIONS; ++a) CfgKey(cfg, a) = CfgDefaultKey(a, maindata->buttons);
      UpdateMappings();
      console.SetIdle();
    }
    draw();
    return MENU_NONE;
  }
  Navigate(kOptionCount);
  int32_t taken = MenuStylus(top, kOptionCount);
  // Left and right change the line's value: music, sound (with a sample so it can be heard) or
  // start level, which stays from 1 to CFG_START_LEVEL_MAX; at 1, a step left is ignored.
  if (const int32_t d = LastMovedH()) {
    if (selection == kMusic) {
      ChangeVolume(*maindata, true, d);
    } else if (selection == kSound) {
      ChangeVolume(*maindata, false, d);
      PlaySfx();
    } else if (selection == kStartLevel) {
      const int32_t level = cfg.startlevel + d;
      if (level >= 1 && level <= static_cast<int32_t>(CFG_START_LEVEL_MAX)) {
        cfg.startlevel = static_cast<uint8_t>(level);
        PlaySfx();
      }
    }
  }
  // A tap this frame wins over the select key.
  if (taken < 0 && PressedKey(MENU_SELECT, false)) {
    PlaySfx();
    taken = selection;
  }
  uint32_t result = MENU_NONE;
  // Taking music or sound calls ChangeVolume with a step of 0 instead of passing the item to
  // TakeOption.
  if (taken == kMusic || taken == kSound)
    ChangeVolume(*maindata, taken == kMusic, 0);
  else if (taken >= 0)
    result = static_cast<uint32_t>(taken);
  SettingsTexts();
  draw();
  return result;
}

// Returns 1 when "Done" is taken, otherwise 0. While the console is busy, after OpenSetkey, the
// next key pressed goes to the selected action.
uint32_t ClassTitle::ProcessKeyAssign(Z2DSurface& bb) {
  ClassGraphics& gfx = *maindata->gfx;
  ClassConsole& console = *maindata->console;
  GAMECONFIG& cfg = *maindata->cfg;
  ClassZInput* input = Input();
  uint32_t result = 0;
  gfx.DrawBackDrop(bb);
  if (console.Busy() != CONSOLE_IDLE) {
    const uint32_t key = input ? input->GetLastKey() : 0;
    if (selection >= 0 && selection < static_cast<int32_t>(GAME_ACTIONS) && key != 0) {
      // The key moves to the chosen action; an action that had it takes the old key.
      const uint8_t chosen = static_cast<uint8_t>(selection);
      const uint32_t old = CfgKey(cfg, chosen);
      for (uint8_t a = 0; a < GAME_ACTIONS; ++a)
        if (a != chosen && CfgKey(cfg, a) == key) CfgKey(cfg, a) = old;
      CfgKey(cfg, chosen) = key;
      console.SetIdle();
    }
  } else {
    Navigate(menus[KEYS].count);
    int32_t taken = MenuStylus(kKeysTop, menus[KEYS].count);
    if (taken < 0 && PressedKey(MENU_SELECT, false)) taken = selection;
    if (taken >= 0 && taken < static_cast<int32_t>(GAME_ACTIONS)) {
      console.OpenSetkey(static_cast<uint8_t>(taken));
      PlaySfx();
    } else if (taken == kKeysDone) {
      // "Done" applies the new keys to the input and asks for a save.
      UpdateMappings();
      maindata->saverequest = 1;
      PlaySfx();
      result = 1;
    }
  }
  DrawMenu(bb, menus[KEYS], kKeysTop);
  // The keys' names start at the width of this label text beyond the item column, after a ":".
  const int32_t w = static_cast<int32_t>(gfx.GetFontWidth("Up = Rotate "));
  for (uint8_t a = 0; a < GAME_ACTIONS; ++a) {
    char name[32] = "";
    // Each name is cut to the 32-byte buffer; without input the name stays empty.
    if (input) input->GetKeyName(static_cast<int32_t>(CfgKey(cfg, a)), name, sizeof name);
    const int32_t y = kKeysTop + kItemPitch * a;
    DrawItem(bb, kItemX + w, y, ":", a == selection);
    DrawItem(bb, kItemX + 8 + w, y, name, a == selection);
  }
  return result;
}

void ClassTitle::ProcessCredits(Z2DSurface& bb) {
  ClassGraphics& gfx = *maindata->gfx;
  ClassZInput* input = Input();
  // H is the font height plus 2; lines follow each other H - 2 pixels apart.
  const int32_t H = static_cast<int32_t>(gfx.GetFontHeight()) + 2;
  // One pass scrolls through every line plus a 240-pixel screen, one pixel per 32 ms: with a font
  // 10 high and 29 lines, 29 * 10 + 240 = 530 pixels, about 17 s, after which it starts from below
  // again.
  const uint32_t length = static_cast<uint32_t>(CREDIT_LINES * (H - 2) + 240);
  if (statetimer / 32 >= length) statetimer = 0;  // from below again
  const int32_t scroll = static_cast<int32_t>(statetimer / 32);

  gfx.DrawBackDrop(bb);
  gfx.PrepareCreditMask(bb);
  tagRECT window, all;
  SetRect(&window, 0, 64, 320, 224);
  bb.GetClipper(&all);
  bb.SetClipper(&window);
  for (uint32_t j = 0; j < CREDIT_LINES; ++j) {
    // Each line starts at y 240, under the screen, and rises as scroll grows.
    const int32_t y = 240 + static_cast<int32_t>(j) * (H - 2) - scroll;
    // Lines wholly outside the 64 to 224 window are skipped; the upper bound allows three lines
    // above it for the logo's height.
    if (y <= 64 - 3 * H || y >= 224) continue;
    const char* line = kCredits[j];
    if (line[0] == '@')
      gfx.DrawLogo(bb, 80, y);
    else if (j == 0 || kCredits[j - 1][0] == 0)
      gfx.DrawGameFontColor(bb, 80, y, line, kHeading);
    else
      gfx.DrawGameFont(bb, 80, y, line);
  }
  bb.SetClipper(&all);
  gfx.BlendCreditMask(bb);
  // The bottom strip of (3H - 6) / 2 rows is overlaid with bars whose alpha falls from 255 at y
  // 239 to 0 at the top row; with H 12 that is 15 rows, and rows 1 avoids a division by zero.
  const int32_t rows = (3 * H - 6) / 2;
  for (int32_t j = 0; j < rows; ++j)
    gfx.DrawAlphaBar(bb, 0, 239 - j, 320, 240 - j, 0,
                     static_cast<uint8_t>(255 - j * 255 / (rows > 1 ? rows - 1 : 1)));
  const char* version = "Version: 1.30";
  // The version text is centred on x 160, near the bottom.
  gfx.DrawGameFont(bb, 160 - static_cast<int32_t>(gfx.GetFontWidth(version)) / 2, 242 - H, version);

  if (!input) return;
  bool leave = false;
  Z_INPUTEVENT e;
  // A stylus press leaves and resets the input state; otherwise a key press leaves. Events are
  // read until one leaves.
  while (input->GetClickEvent(&e))
    if (e.type == ZINPUT_DOWN) {
      input->ResetState();
      leave = true;
      break;
    }
  while (!leave && input->GetKeyEvent(&e)) leave = e.type == ZINPUT_DOWN;
  if (leave) state = TITLE_MENU;
}

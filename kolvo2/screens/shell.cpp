/*
 * The game's application object on the Zolt framework and the program's entry. The framework calls
 * OnCreate for the window settings, OnPluginLoad for the image loaders, OnInit to wire every
 * object into the MAINDATA record and attach the screen modules, and OnDisplayInit to load the
 * configuration and start sound and graphics. OnNextFrame then drives each frame: a pending save,
 * the online submission's step, the current module, the console overlay, the key timers, the music
 * and the frame-rate text. The configuration is written on a screen's request, when the modules
 * end and in OnExit, and cfgsaved keeps the last two from both writing it.
 */
#include "kolvo2/screens/shell.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/zmod_devptr.h"
#include "engine/core/zmod_std.h"
#include "engine/core/zmod_vtimer.h"
#include "engine/graphics/zldr_3ds.h"
#include "engine/graphics/zldr_bmp.h"
#include "engine/graphics/zldr_png.h"
#include "engine/net/zmod_connect.h"
#include "seam/gp2x_seam.h"

// The configuration holds ResetCfg's values from construction on, before OnDisplayInit reads the
// file, so it is complete even when no file can be used.
ClassMain::ClassMain(const ZOLTDATA* data) : ClassZolt(data) { ResetCfg(cfg, nullptr); }

int ClassMain::OnCreate(ZOLTCONFIG* config, ZOLTDATA* data) {
  config->fps = 60;
  config->flags = 0;
  config->width = ClassGraphics::SCREEN_W;
  config->height = ClassGraphics::SCREEN_H;
  config->depth = 32;
  config->rotation = 0;
  config->shortsleep = 0;
  config->reserved17 = config->reserved18 = config->reserved19 = 0;
  config->fullscreen = 0;
  config->reserved21 = 1;
  config->reserved22 = 0;
  // With no start data the command line counts as empty, and the window stays windowed.
  const char* command = data ? data->commandline : "";
  // Only a command line equal to "-f" or "-fullscreen", as StrEqual compares them with its third
  // argument false, turns full screen on.
  if (ClassZStd::StrEqual(command, "-f", false) || ClassZStd::StrEqual(command, "-fullscreen", false))
    config->fullscreen = 1;
  return 0;
}

int ClassMain::OnPluginLoad(ClassZDisplay* d) {
  // A loader the display registers stays with it; one it refuses is deleted here, so none is left
  // unowned.
  ClassZLoaderBase* loaders[] = {new ZLoader_BMP, new ZLoader_PNG, new ZLoader_3DS};
  for (ClassZLoaderBase* l : loaders)
    if (!d->RegisterLoader(l)) delete l;
  return 0;
}

// Each wrapper casts the main pointer back to this object and hands the frame to its screen; the
// module table holds only these plain function pointers.
void ClassMain::WManageIntro(void* main, Z2DSurface& bb, uint32_t* next, uint32_t* status,
                             int32_t* keys, uint32_t elapsed) {
  static_cast<ClassMain*>(main)->intro.Manage(bb, next, status, keys, elapsed);
}
void ClassMain::WManageTitle(void* main, Z2DSurface& bb, uint32_t* next, uint32_t* status,
                             int32_t* keys, uint32_t elapsed) {
  static_cast<ClassMain*>(main)->title.Manage(bb, next, status, keys, elapsed);
}
void ClassMain::WManageLevel(void* main, Z2DSurface& bb, uint32_t* next, uint32_t* status,
                             int32_t* keys, uint32_t elapsed) {
  static_cast<ClassMain*>(main)->level.Manage(bb, next, status, keys, elapsed);
}

// The table's order fixes the module indices the screens switch to: 0 intro, 1 title, 2 level.
void ClassMain::AttachModules() {
  modules.table[0] = WManageIntro;
  modules.table[1] = WManageTitle;
  modules.table[2] = WManageLevel;
  Z2DSurface empty;
  // Under MODULE_ATTACH each screen's TakeStatus keeps the MAINDATA record that arrives in place
  // of the keys.
  uint32_t status = MODULE_ATTACH;
  modules.Attach(this, empty, &maindata, &status);
  // The console is attached the same way as the screens, with the record passed through the keys
  // pointer.
  console.Manage(nullptr, nullptr, &status, reinterpret_cast<int32_t*>(&maindata), 0);
}

// Every pointer of maindata is set before AttachModules, because the screens keep that record at
// attachment and reach all shared objects through it.
int ClassMain::OnInit(int) {
  maindata.net = &net;
  maindata.gfx = &gfx;
  maindata.sound = &sound;
  maindata.console = &console;
  maindata.stats = &stats;
  maindata.buttons = &buttonlist;
  maindata.cfg = &cfg;
  maindata.zcd = &zcd;
  maindata.random = &random;
  maindata.hidefps = 0;
  maindata.saverequest = 0;
  // Seeding from the real-time counter gives each run its own sequence.
  random.Seed(ClassZRTimer::Count());
  AttachModules();
  return 0;
}

int ClassMain::LoadCfg() {
  // A nonzero result means the file was read; cfgloaded is set either way, so SaveCfg can later
  // write the defaults.
  const int used = ::LoadCfg(cfg, &buttonlist, CFG_FILENAME, *cfgcalls);
  cfgloaded = true;
  struct stat st;
  // The load failed although something of that name exists: a damaged file, a folder or another
  // kind of entry, and the message names which.
  if (!used && stat(CFG_FILENAME, &st) == 0) {
    // The game starts from the defaults and will write them over the file at its next
    // save: the player's old scores and settings go aside first, where they can be had back.
    // Something else of the name (a folder, a FIFO) goes aside too: the save could not
    // replace it.
    const char* what = S_ISREG(st.st_mode) ? "cannot be used (damaged, cut short or unreadable)"
                       : S_ISDIR(st.st_mode) ? "is a folder, not a file"
                                             : "is not a regular file (a FIFO, a device or a socket)";
    std::string kept;
    // On success kept holds the name the old file now has, which the message shows.
    if (KeepCfgAside(CFG_FILENAME, kept, *cfgcalls)) {
      std::fprintf(stderr, "kolvo2: %s %s: the game starts from the defaults; the old file is kept as %s\n",
                   CFG_FILENAME, what, kept.c_str());
    } else {
      // A save would write the defaults over the only copy of the player's scores: this
      // run's are the ones lost instead.
      std::fprintf(stderr,
                   "kolvo2: %s %s: the game starts from the defaults and saves nothing this run, so as not "
                   "to write over it (it cannot be set aside: %s)\n",
                   CFG_FILENAME, what, std::strerror(errno));
      // From here on SaveCfg writes nothing this run.
      cfgleftalone = true;
    }
  }
  return used;
}

int ClassMain::SaveCfg() {
  // Returns 0 without writing until LoadCfg has run, and for the whole run once an unusable file
  // could not be set aside.
  if (!cfgloaded || cfgleftalone) return 0;
  // On a failure the game plays on; the player learns why the scores and settings will be
  // gone next time. A folder that cannot be synced (some file systems cannot sync one at
  // all) is said once, not at every save.
  static constexpr replace_words kCfgWords = {"kolvo2", CFG_FILENAME, "the record", "nothing", nullptr};
  // say_replace_result reports the save's outcome on standard error using these words and cfgtold,
  // and its answer becomes 1 or 0.
  return say_replace_result(::SaveCfg(cfg, CFG_FILENAME, *cfgcalls), kCfgWords, cfgtold) ? 1 : 0;
}

int ClassMain::OnDisplayInit(int, ClassZDisplay* d) {
  // The configuration is loaded first, because the sound's start below takes its volumes and its
  // all-off setting from it.
  LoadCfg();
  // Sound starts only once: a sound that is already open, or that failed to open, is left as it
  // is.
  if (!sound.IsOpen() && !sound.IsFailed())
    sound.Initialize(cfg.alloff != 0, cfg.sfxvolume, cfg.musicvolume, &zcd);
  gfx.Init(d, &maindata);
  intro.LoadAhead();
  gfx.Preload();
  return 0;
}

void ClassMain::CheckInputRates(int32_t* words, uint32_t elapsed) { KeyWordsStep(words, elapsed); }

int ClassMain::OnNextFrame(ClassZDisplay* d, uint32_t elapsed) {
  // Setting skipnextelapsed here lets the check below take it in this same frame, so a frame that
  // saves runs with elapsed 0.
  if (maindata.saverequest) {
    SaveCfg();
    maindata.skipnextelapsed = 1;
    maindata.saverequest = 0;
  }
  if (maindata.skipnextelapsed) {
    maindata.skipnextelapsed = 0;
    elapsed = 0;
  }
  // The submission's step runs every frame, before the end check, so its connection is opened,
  // sent or cleaned up even on the frame the game ends.
  SubmissionFrame(maindata, this);
  // When the modules have ended, the configuration is saved and cfgsaved set, so OnExit does not
  // write it again.
  if (modules.Ended()) {
    SaveCfg();
    cfgsaved = true;
    Quit();
    return 0;
  }
  // The frame rate is read before the frame's work, and is drawn at its end.
  const uint32_t fps = GetFPS();
  Z2DSurface& bb = d->backbuffer;
  modules.Run(this, bb, keys, elapsed);
  // The console runs after the module, so its overlay lies over the screen; it gets the module
  // index and status by pointer, so it can change them.
  console.Manage(&bb, &modules.index, &modules.status, keys, elapsed);
  CheckInputRates(keys, elapsed);
  sound.Update(cfg.alloff != 0);
  // No frame-rate text on the intro (index 0), nor while a screen has set hidefps.
  if (cfg.showfps && !maindata.hidefps && modules.index != 0) gfx.Flip(bb, fps);
  if (modules.TakeMinimizeRequest()) Minimize();
  // The last key code is cleared at the frame's end, so each code is seen during a single frame
  // only.
  keys[KEYWORD_LASTCODE] = 0;
  return 0;
}

int ClassMain::OnMinimize() {
  // Minimising during the intro quits the game; on other screens the sound is suspended until
  // OnRestore.
  if (modules.index == 0)
    Quit();
  else
    sound.Suspend();
  return 0;
}

int ClassMain::OnRestore() {
  // All key words are cleared, so no key or stylus state held before minimising stays pressed
  // afterwards.
  std::memset(keys, 0, sizeof keys);
  modules.Restore(this, display.backbuffer, keys);
  sound.Resume();
  return 0;
}

void ClassMain::OnExit(int) {
  // A quit the system asked for comes here without passing the game's own quit.
  if (!cfgsaved) SaveCfg();
  cfgsaved = true;
  sound.Cleanup();
}

void ClassMain::OnButtonDown(uint32_t code, ZBUTTONLIST* list) {
  // An event without a button list changes no key word.
  if (list) KeyWordsButton(keys, cfg, *list, code, true);
}

void ClassMain::OnButtonUp(uint32_t code, ZBUTTONLIST* list) {
  if (list) KeyWordsButton(keys, cfg, *list, code, false);
}

// The wheel word takes this event's steps, replacing any earlier value.
void ClassMain::OnWheel(int32_t steps) { keys[KEYWORD_WHEEL] = steps; }

void ClassMain::OnStylusDown(tagPOINT p) {
  keys[KEYWORD_STYLUSX] = p.x;
  keys[KEYWORD_STYLUSY] = p.y;
  // Down sets the position and the stylus flag; up keeps the last position and clears the flag; a
  // move changes only the position.
  keys[KEYWORD_STYLUS] = 1;
}

void ClassMain::OnStylusUp(tagPOINT p) {
  keys[KEYWORD_STYLUSX] = p.x;
  keys[KEYWORD_STYLUSY] = p.y;
  keys[KEYWORD_STYLUS] = 0;
}

void ClassMain::OnStylusDouble(tagPOINT) {}

void ClassMain::OnStylusMove(tagPOINT p) {
  keys[KEYWORD_STYLUSX] = p.x;
  keys[KEYWORD_STYLUSY] = p.y;
}

// ---------------------------------------------------------------------------------------

void HandOverToMenu() {
  gp2x::chdir("/usr/gp2x");
  // execl returns only when it fails; on success this process is replaced by the menu program.
  gp2x::execl("gp2xmenu", "gp2xmenu", static_cast<char*>(nullptr));
}

ClassZolt* ZoltMain(ZOLTDATA* data) {
  ClassMain* app = new ClassMain(data);
  // Start runs the application until it ends and returns the object; the caller deletes it.
  return app->Start();
}

int Kolvo2Main(HANDOVER handover) {
  bool started = false;
  // HandleDevicePtr with false opens the console's devices, with true closes them again.
  if (HandleDevicePtr(false)) {
    ZOLTDATA data;
    ZRecord_StartData(&data, "Untitled", "");
    ClassZolt* app = ZoltMain(&data);
    // StartFailed is read before the delete, while the object's status and intro state still
    // exist.
    started = !static_cast<ClassMain*>(app)->StartFailed();
    delete app;
    HandleDevicePtr(true);
  } else {
    std::fprintf(stderr, "kolvo2: cannot open the console's devices\n");
  }
  // The seam learns of a failed start before the hand-over, which follows in both cases.
  if (!started) gp2x::start_failed();
  // A null hand-over is skipped, and the function then returns its result.
  if (handover) handover();
  return started ? 0 : 1;
}

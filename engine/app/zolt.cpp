/*
 * Runs the framework's life cycle. The constructor takes the start-up record and points the
 * context record at the member services. StartFramework then runs OnCreate, the configuration
 * check, the display loaders and Open, OnInit and OnDisplayInit in that order, stopping at the
 * first non-zero result, and calls MainLoop until Quit moves the status past minimised. Status
 * changes after construction go only through ChangeAppStatus, which also suspends and resumes the
 * virtual timer and the display. Each frame reads the buttons from the register window and
 * compares them with the previous poll to raise the button hooks, and Log appends to log.txt in
 * the application folder.
 */
#include "engine/app/zolt.h"

#include <cstring>

#include "engine/core/zmod_devptr.h"
#include "engine/core/zmod_platform.h"
#include "engine/core/zmod_std.h"
#include "engine/net/zmod_connect.h"
#include "seam/gp2x_machine.h"
#include "seam/gp2x_seam.h"

namespace {

namespace buttons = gp2x::machine::buttons;

// Button registers in the register window (byte offsets of 16-bit registers, a pressed
// button reads 0).
enum : uint32_t {
  kRegStick = gp2x::machine::reg::kPortM,    // low byte: the eight stick contacts
  kRegButtons = gp2x::machine::reg::kPortC,  // high byte: Start, Select, L, R, A, B, X, Y
  kRegExtra = gp2x::machine::reg::kPortD,    // volume down, volume up, stick push
};

// The framework's word is the console's button word, and a button's code is the index of
// its bit there plus one.
constexpr bool CodeIsBit(uint32_t code, uint32_t bit) { return bit == 1u << (code - 1); }
// CheckInput turns bit n of the pressed word into code n + 1, so these checks stop the build if a
// code and its bit part. For example, code 1 must be bit 1 << 0.
static_assert(CodeIsBit(ZBUTTON_UP, buttons::kUp) && CodeIsBit(ZBUTTON_UPLEFT, buttons::kUpLeft) &&
              CodeIsBit(ZBUTTON_LEFT, buttons::kLeft) && CodeIsBit(ZBUTTON_DOWNLEFT, buttons::kDownLeft) &&
              CodeIsBit(ZBUTTON_DOWN, buttons::kDown) && CodeIsBit(ZBUTTON_DOWNRIGHT, buttons::kDownRight) &&
              CodeIsBit(ZBUTTON_RIGHT, buttons::kRight) && CodeIsBit(ZBUTTON_UPRIGHT, buttons::kUpRight));
static_assert(CodeIsBit(ZBUTTON_START, buttons::kStart) && CodeIsBit(ZBUTTON_SELECT, buttons::kSelect) &&
              CodeIsBit(ZBUTTON_L, buttons::kL) && CodeIsBit(ZBUTTON_R, buttons::kR) &&
              CodeIsBit(ZBUTTON_A, buttons::kA) && CodeIsBit(ZBUTTON_B, buttons::kB) &&
              CodeIsBit(ZBUTTON_X, buttons::kX) && CodeIsBit(ZBUTTON_Y, buttons::kY));
static_assert(CodeIsBit(ZBUTTON_VOLDOWN, buttons::kVolDown) && CodeIsBit(ZBUTTON_VOLUP, buttons::kVolUp) &&
              CodeIsBit(ZBUTTON_STICK, buttons::kPush));

enum : uint32_t {
  kIdleMicros = 100000,       // one pass while paused or minimised
  kShortSleepMicros = 1000,
  kLockWrap = 10000000,       // the lock's clocks are kept below ten seconds
  kSampleMs = 500,
};

// The offsets count bytes, so the window is stepped as bytes; adding an offset to a 16-bit pointer
// would move twice as far.
uint16_t ReadRegister(uint32_t offset) {
  const volatile uint8_t* window = reinterpret_cast<const volatile uint8_t*>(zdevicereg_ptr16);
  return gp2x::peek16(window + offset);
}

// A single diagonal contact closes the two directions beside it.
uint32_t SplitDiagonal(uint32_t stick) {
  switch (stick) {
    case 0xFD: return 0xFA;  // up-left: up and left
    case 0xF7: return 0xEB;  // down-left: left and down
    case 0xDF: return 0xAF;  // down-right: down and right
    case 0x7F: return 0xBE;  // up-right: right and up
    default: return stick;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction

ClassZolt::ClassZolt(const ZOLTDATA* startdata)
    : zcd{}, zoltdata(&data), window(nullptr), buttonlist{}, tilt{}, config{}, data{},
      connect{}, errortext{}, buttonstate(0xFFFFFFFFu), fps100(0), framecount(0),
      lastsample(0), locktarget(0), lockremainder(0), lockelapsed(0),
      status(ZSTATUS_STOPPED), reservedword(0) {
  // A given record is copied byte for byte; without one, ZRecord_StartData fills data with the
  // defaults.
  if (startdata)
    std::memcpy(&data, startdata, sizeof data);
  else
    ZRecord_StartData(&data, nullptr, nullptr);
  // StartFramework calls Init again, so the context wiring and the defaults are set once more
  // before OnCreate.
  Init();
}

ClassZolt::~ClassZolt() {
  for (ClassZConnect*& c : connect) {
    delete c;
    c = nullptr;
  }
  // The surfaces allocate from the memory service, which goes before the display does.
  display.Close();
  display.FreeSurfaces();
}

void ClassZolt::Init() {
  locktarget = lockremainder = lockelapsed = 0;
  fps100 = framecount = lastsample = 0;
  window = nullptr;
  ChangeAppStatus(ZSTATUS_STOPPED);
  zcd.reserved = &reservedword;
  zcd.display = &display;
  zcd.input = &input;
  zcd.vtimer = &vtimer;
  zcd.file = &file;
  zcd.ini = &ini;
  zcd.memory = &memory;
  zcd.math = &math;
  zcd.device = &device;
  zcd.console = &console;
  // The slots stay null until StartFramework publishes the first config.connections of them.
  for (uint32_t i = 0; i < ZCD_CONNECTIONS; ++i) zcd.connect[i] = nullptr;
  zcd.config = &config;
  // The defaults go in before OnCreate, which receives config and may change any of them.
  ZRecord_ConfigDefaults(&config);
  tilt = ZTILTSETTINGS{};
  // Every bit starts as set, so the first CheckInput treats each bit that is clear in its first
  // poll as a change from pressed.
  buttonstate = 0xFFFFFFFFu;
}

void ClassZolt::SetButtonList() { ZRecord_ButtonDefaults(&buttonlist); }

// ---------------------------------------------------------------------------------------
// Default hooks

int ClassZolt::OnCreate(ZOLTCONFIG*, ZOLTDATA*) { return 0; }
// A zero from the start-up hooks lets StartFramework go on, so an application overrides only the
// hooks it needs.
int ClassZolt::OnInit(int) { return 0; }
int ClassZolt::OnMinimize() { return 0; }
int ClassZolt::OnRestore() { return 0; }
int ClassZolt::OnPluginLoad(ClassZDisplay*) { return 0; }
int ClassZolt::OnDisplayInit(int, ClassZDisplay*) { return 0; }
int ClassZolt::OnNextFrame(ClassZDisplay*, uint32_t) { return 0; }
void ClassZolt::OnExit(int) {}
void ClassZolt::OnButtonDown(uint32_t, ZBUTTONLIST*) {}
void ClassZolt::OnButtonUp(uint32_t, ZBUTTONLIST*) {}
void ClassZolt::OnWheel(int32_t) {}
void ClassZolt::OnStylusUp(tagPOINT) {}
void ClassZolt::OnStylusDown(tagPOINT) {}
void ClassZolt::OnStylusDouble(tagPOINT) {}
void ClassZolt::OnStylusMove(tagPOINT) {}
void ClassZolt::OnDeviceTilt(int32_t, int32_t) {}
int ClassZolt::OnMessage(int*, uint32_t, int32_t, int32_t) { return 0; }

// ---------------------------------------------------------------------------------------
// Start-up and the frame loop

ClassZolt* ClassZolt::Start() {
  // The result is dropped. A failure shows only in the error text, where a step set one, and in
  // the status left at 3.
  StartFramework(0);
  return this;
}

int ClassZolt::StartFramework(int) {
  Init();
  int result = OnCreate(&config, &data);
  if (result) return result;

  // For example, 20 requested connections become ZCD_CONNECTIONS. Objects left from an earlier run
  // are reused, with only their ID set again.
  if (config.connections > ZCD_CONNECTIONS) config.connections = ZCD_CONNECTIONS;
  for (uint32_t i = 0; i < config.connections; ++i) {
    if (!connect[i]) connect[i] = new ClassZConnect();
    connect[i]->SetConnectID(uint8_t(i));
    zcd.connect[i] = connect[i];
  }

  // Check runs on the size as configured, before the swap, and it may replace rotation 4 with the
  // system's rotation. Both sides are then multiples of 4, so the swap keeps that.
  result = Check();
  if (result) return result;
  // Rotations 1 and 3 are quarter turns: 320 by 240 becomes 240 by 320.
  if (config.rotation == 1 || config.rotation == 3) {
    const uint32_t w = config.width;
    config.width = config.height;
    config.height = w;
  }
  SetButtonList();

  RegisterDisplayLoaders(&display);
  result = OnPluginLoad(&display);
  if (result) return result;

  // Results 4, 3 and 1 leave a message. Result 2, or any other non-zero result, fails with the
  // error text unchanged.
  result = display.Open(window, &zcd, config.depth, config.width, config.height, true);
  switch (result) {
    case 0: break;
    case 4: SetErrorMsg("Display has received invalid parameters"); break;
    case 3: SetErrorMsg("The requested display mode is not supported by the hardware"); break;
    case 1: SetErrorMsg("Couldn't open the display device"); break;
    default: break;
  }
  if (result) return result;

  SetStatusMsg("Initializing application...");
  math.Init();
  input.SetDefaultMappings();
  result = OnInit(data.startvalue);
  SetStatusMsg("Initializing display...");
  // OnDisplayInit is skipped when OnInit failed. The timer is reset in either case, after the
  // initialisation hooks, so their time lies before the reset.
  if (!result) result = OnDisplayInit(data.startvalue, &display);
  vtimer.Reset();
  vtimer.SetSpeed(ClassZVTimer::REALTIME);
  if (result) return result;

  SetStatusMsg("Running Zolt...");
  ChangeAppStatus(ZSTATUS_RUNNING);
  // The tilt settings are stored scaled by 32, so y becomes 21600.
  if (!(config.flags & ZCONFIG_NOTILT)) StartTiltEmulator(0, 675, true, 7000, false, 3000);

  // Quit is accepted from states 0 to 3 and sets 4, which ends the loop at its next test.
  while (status <= ZSTATUS_MINIMIZED) {
    // The system asks the program to end (SIGTERM, or the PC's window closed): it leaves
    // the way the game's own quit does, so OnExit still keeps what it saves.
    if (gp2x::quit_requested()) Quit();
    else MainLoop(false);
  }
  // Coming from 4, this calls OnExit and closes the display.
  ChangeAppStatus(ZSTATUS_ENDED);
  return 0;
}

int ClassZolt::Check() {
  if (config.rotation == 4) config.rotation = display.GetSystemRotation();
  const char* refusal = nullptr;
  // The first failing test wins. An fps of 0 means unlocked, and 5 or more locks the rate.
  if (config.rotation > 3)
    refusal = "Unknown display rotation";
  else if (config.width % 4)
    refusal = "Wrong display size: width not divisible by 4";
  else if (config.height % 4)
    refusal = "Wrong display size: height not divisible by 4";
  else if (config.width < 10 || config.height < 10 || config.width > 2000 || config.height > 2000)
    refusal = "Obscure display sizes not supported";
  else if (config.fps >= 1 && config.fps <= 4)
    refusal = "Locking FPS below 5 is disabled";
  if (refusal) {
    SetErrorMsg(refusal);
    return 1;
  }
  // Fullscreen is forced on only when every test passed.
  config.fullscreen = 1;
  return 0;
}

int ClassZolt::MainLoop(bool) {
  // A paused program keeps running frames unless pauseidles is set. A minimised one always idles.
  const bool runs = status == ZSTATUS_RUNNING || (status == ZSTATUS_PAUSED && !config.pauseidles);
  if (!runs) {
    ZPlatform_Sleep(kIdleMicros);
    return 0;
  }
  vtimer.SetSpeed(ClassZVTimer::REALTIME);
  vtimer.Update();
  LockFPS();
  CalculateFPS();

  // The count is read again after every call: a hook may change it. Only 16 slots exist.
  for (uint32_t i = 0; i < config.connections && i < ZCD_CONNECTIONS; ++i)
    if (connect[i]) connect[i]->CheckSockets(window);

  const uint32_t delta = vtimer.RetrieveDelta();
  input.CheckRepeat(delta);
  OnNextFrame(&display, delta);
  // The events are cleared after OnNextFrame and before the poll, so the button events raised in
  // this pass reach the next frame's OnNextFrame.
  input.ResetEvents();
  CheckInput();
  if (!(config.flags & ZCONFIG_NOFLIP)) display.Flip(false);
  return 0;
}

void ClassZolt::LockFPS() {
  // With fps 0 the target follows the elapsed time, and only this short sleep, or none, paces the
  // loop.
  uint32_t wait = config.shortsleep ? uint32_t(kShortSleepMicros) : 0u;
  if (config.fps == 0) {
    locktarget = lockelapsed;
  } else {
    // The delta is in milliseconds, so it is turned into microseconds. The sleep itself is counted
    // in the next frame's delta.
    lockelapsed += vtimer.RetrieveDelta() * 1000u;
    // The remainder carries the fraction. At 60 fps, the first frame adds 16666 µs and keeps 40,
    // and the next adds 1000040 / 60 = 16667 and keeps 20.
    const uint32_t n = lockremainder + 1000000u;
    locktarget += n / config.fps;
    lockremainder = n % config.fps;
    // A late frame moves the target to now, so the lost time is not made up.
    if (locktarget <= lockelapsed) {
      locktarget = lockelapsed;
    } else {
      // Only whole milliseconds are slept: a gap of 2500 µs sleeps 2000. A gap under 1000 µs
      // leaves the short sleep.
      const uint32_t gap = (locktarget - lockelapsed) / 1000u;
      if (gap > 0) wait = gap * 1000u;
    }
  }
  ZPlatform_Sleep(wait);
  // Both clocks are reduced together once both reach ten seconds, so that neither overflows its 32
  // bits.
  if (lockelapsed >= kLockWrap && locktarget >= kLockWrap) {
    lockelapsed %= kLockWrap;
    locktarget %= kLockWrap;
  }
}

void ClassZolt::CalculateFPS() {
  const uint32_t now = ClassZRTimer::Count();
  // The unsigned subtraction still gives the span when the millisecond counter wraps.
  const uint32_t span = now - lastsample;
  if (span > kSampleMs) {
    // Wide: an unlocked loop can count more frames than 32 bits allow after * 100000.
    fps100 = uint32_t(uint64_t(framecount) * 100000u / span);
    lastsample = now;
    framecount = 0;
  }
  // The frame is counted after a sample, so the new window starts at 1.
  ++framecount;
}

void ClassZolt::GetFPS(uint32_t& whole, uint32_t& hundredths) const {
  whole = fps100 / 100;
  hundredths = fps100 % 100;
}

void ClassZolt::CheckInput() {
  uint32_t pressed = 0;
  // Without a register window nothing is pressed.
  if (zdevicereg_ptr16) {
    const uint32_t stick = SplitDiagonal(ReadRegister(kRegStick) & buttons::kStick);
    pressed = buttons::pressed(uint16_t(stick), ReadRegister(kRegButtons), ReadRegister(kRegExtra));
  }
  const uint32_t before = buttonstate;
  buttonstate = pressed;
  // Each changed bit is reported in order of its bit, first to VirtualDPad and then to the
  // application hook and the input service.
  for (uint32_t bit = 0; bit < 32; ++bit) {
    const uint32_t mask = 1u << bit;
    const bool now = pressed & mask, was = before & mask;
    if (now == was) continue;
    uint32_t code = bit + 1;
    display.VirtualDPad(code, &buttonlist);
    if (now) {
      OnButtonDown(code, &buttonlist);
      input.OnKeyDown(code);
    } else {
      OnButtonUp(code, &buttonlist);
      input.OnKeyUp(code);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Status

void ClassZolt::ChangeAppStatus(uint8_t next) {
  const uint8_t old = status;
  switch (next) {
    case ZSTATUS_RUNNING:
      // VirtualDPad and OnRestore run only when leaving a state that suspended the timer:
      // minimised always, paused only with pauseidles.
      if (old == ZSTATUS_PAUSED || old == ZSTATUS_MINIMIZED) {
        status = next;
        display.Resume();
        input.ResetState();
        if (old == ZSTATUS_MINIMIZED || config.pauseidles) {
          vtimer.Resume();
          OnRestore();
        }
      } else if (old == ZSTATUS_STOPPED) {
        // Any other state asking to run, including running itself, is ignored.
        status = next;
      }
      break;
    case ZSTATUS_PAUSED:
      if (old == ZSTATUS_RUNNING) {
        status = next;
        if (config.pauseidles) {
          // The pause is left out of virtual time, as a minimise is.
          vtimer.Suspend();
          display.Suspend();
        }
      }
      break;
    case ZSTATUS_MINIMIZED:
      if (old == ZSTATUS_RUNNING || old == ZSTATUS_PAUSED) {
        status = next;
        OnMinimize();
        vtimer.Suspend();
        display.Suspend();
      }
      break;
    case ZSTATUS_STOPPED:
      status = next;
      break;
    case ZSTATUS_QUIT:
      // The quit is taken from running, paused, minimised or stopped, never once the program has
      // ended.
      if (old <= ZSTATUS_STOPPED) status = next;
      break;
    case ZSTATUS_ENDED:
      // Only a loop that ended through a quit gets OnExit. A failed start-up ends from 3 without
      // it.
      if (old == ZSTATUS_QUIT) {
        status = next;
        OnExit(data.startvalue);
        display.Close();
      } else if (old == ZSTATUS_STOPPED) {
        status = next;
      }
      break;
    default:
      break;
  }
}

int ClassZolt::Quit() {
  // The status changes at once, but the loop tests it only after the current pass.
  ChangeAppStatus(ZSTATUS_QUIT);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Messages and log

void ClassZolt::SetErrorMsg(const char* text) {
  // Clearing first means a null text leaves an empty message. Longer texts are cut at 255
  // characters plus the terminator.
  errortext[0] = 0;
  if (text) ClassZStd::StrCpy(errortext, text, ZOLT_ERRORSIZE);
}

void ClassZolt::SetErrorMsg(const uint16_t* text) {
  errortext[0] = 0;
  if (text) ClassZStd::StrCpy(errortext, text, ZOLT_ERRORSIZE);
}

void ClassZolt::StartTiltEmulator(int16_t x, int16_t y, bool active, uint32_t value1, bool flag2,
                                  uint32_t value2) {
  tilt.x = int32_t(x) * 32;
  tilt.y = int32_t(y) * 32;
  tilt.active = active;
  tilt.value1 = value1;
  tilt.flag2 = flag2;
  tilt.value2 = value2;
}

bool ClassZolt::LogFileName(uint16_t* out, uint32_t size) const {
  static const char kName[] = "log.txt";
  const uint32_t folder = ClassZStd::StrLen(data.folder, ZOLTDATA_FOLDERSIZE - 1);
  // sizeof kName counts the terminator, 8 units. A 10-character folder needs 18, and the callers'
  // buffers always hold the longest folder.
  if (folder + sizeof kName > size) return false;
  ClassZStd::StrCpy(out, data.folder, int32_t(folder + 1));
  // The name starts on the folder's terminator, directly after the folder's last character.
  ClassZStd::StrCpy(out + folder, kName, int32_t(sizeof kName));
  return true;
}

void ClassZolt::NewLogFile() {
  uint16_t name[ZOLTDATA_FOLDERSIZE + 8];
  if (!LogFileName(name, ZOLTDATA_FOLDERSIZE + 8)) return;
  ClassZFile log;
  if (log.New(name)) log.Close();
}

void ClassZolt::Log(const char* text, bool newline) {
  uint16_t name[ZOLTDATA_FOLDERSIZE + 8];
  if (!text || !LogFileName(name, ZOLTDATA_FOLDERSIZE + 8)) return;
  ClassZFile log;
  // An existing log is opened for update; otherwise a new one is created. The seek to its size
  // makes every write an append.
  if (!log.Open(name, ZFILE_MODE_UPDATE) && !log.New(name)) return;
  log.Seek(log.Size());
  const uint32_t length = ClassZStd::StrLen(text, ZSTD_MAXLEN);
  if (length) log.Write(text, length);
  if (newline) log.Write("\r\n", 2);
  log.Close();
}

void ClassZolt::Log(const uint16_t* text, bool newline) {
  if (!text) return;
  const uint32_t length = ClassZStd::StrLen(text, ZSTD_MAXLEN);
  char small[256];
  char* narrow = small;
  if (length >= sizeof small) {
    narrow = static_cast<char*>(ClassZMemory::Alloc(length + 1));
    // Without memory the first 255 characters still go in.
    if (!narrow) narrow = small;
  }
  // The room is the full stack buffer or the allocated length plus the terminator, so the copy
  // never runs past either.
  const uint32_t room = narrow == small ? sizeof small : length + 1;
  ClassZStd::StrCpy(narrow, text, int32_t(room));
  Log(narrow, newline);
  if (narrow != small) ClassZMemory::DeAlloc(narrow);
}

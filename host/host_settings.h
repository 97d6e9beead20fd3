// Settings of the host layer: what the environment (GP2X_* variables) or a test asks for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gp2x::host {

// A setting read from the environment, as a row of host/host_settings.txt describes it (its
// header says what each column means). play.sh's option reader reads the same table.
enum class SettingKind { kFlag, kWords, kNumber, kList, kPath, kText };
struct SettingRow {
  const char* variable;
  SettingKind kind;
  uint64_t min;       // number, list: the numbers taken
  uint64_t max;
  const char* words;  // flag, words, number: the words taken, separated by commas
  const char* what;   // number, list: what a number is, as a message names it
};

// The table's rows, in its order, which is the order settings_from_env reads them in.
inline constexpr SettingRow kSettingRows[] = {
#include "host/host_settings_rows.inc"
};

// The row of a variable. Used in a constant expression, a variable the table lacks does not
// compile (the search runs past the end of the table).
constexpr const SettingRow& setting_row(std::string_view variable) {
  size_t i = 0;
  while (variable != kSettingRows[i].variable) ++i;
  return kSettingRows[i];
}

// The window's largest whole scale: the largest GP2X_SCALE takes.
constexpr int kMaxScale = static_cast<int>(setting_row("GP2X_SCALE").max);

struct Settings {
  bool headless = true;        // no window; input from a script, pictures as PNG files
  bool virtual_clock = true;   // time moves only with the main thread (host_clock.h)
  int scale = 0;               // window: whole scale of the 320x240 picture, 1 to kMaxScale;
                               // 0: the largest that fits the display

  uint32_t timer_start = 0;              // hardware timer count at time 0
  int64_t epoch_seconds = 1767225600;    // virtual clock: wall time at time 0 (2026-01-01)
  uint32_t poll_ns = 2000;               // virtual time one spinning register read costs
  uint32_t blocked_ms = 3000;            // the turn's window: processor time, or real time
                                         // blocked outside the seam, a thread may keep its
                                         // turn before the run ends (host_thread_watch.h)
  uint16_t battery = 1000;               // "/dev/batt" reading (900 and above: full)
  int blit_busy_polls = 2;               // reads of the 2D engine status that see it busy

  int fb_bpp = 16;             // framebuffer format as the ioctls report it
  int fb_green_length = 6;     // 16 bpp: 6 = RGB565, 5 = RGB555
  int fb_xres_virtual = 320;

  bool dsp = true;                    // false: "/dev/dsp" cannot be opened
  uint32_t dsp_fragment_size = 4096;  // OSS buffer when the program asks for none
  uint32_t dsp_fragments = 4;
  std::string audio;           // "sdl", "wav", "null" or (tests) "capture"; empty: sdl with a
                               // window, wav with a wav_path, else null
  std::string wav_path;        // recorded audio (implies audio "wav" unless audio is set)

  std::string script_path;     // headless button script
  std::string shots_dir;       // headless screenshots
  std::vector<uint32_t> shot_at_ms;
  uint32_t shot_every_ms = 0;
  int64_t until_ms = -1;       // end the run at this time (ms), -1: never
  std::string exec_program;    // run this instead of ending on a program hand-over
  uint8_t mem940_fill = 0;     // initial bytes of the second core's memory
  uint32_t core_idle_ms = 50;  // real clock: the longest an idle second core waits before it
                               // looks for work again unprompted; 0: only when prompted
  uint32_t quit_guard_ms = 2000;  // real time a program has to end after a request to
                                  // quit; 0: no limit
  bool lock_folder = false;    // a program with a screen locks its working folder
                               // (host_folder_lock.h). Every start from the environment
                               // does; a test's record does not, as tests run many
                               // programs in one folder at once.
};

// Reads the GP2X_* environment variables, for a start that locks its folder (a game's). On
// a bad value returns false with a message that names the setting as the user gave it (see
// setting_name) and the values it takes.
bool settings_from_env(Settings* out, std::string* error);

// How the user named a setting: the play.sh option that set the variable (listed in
// GP2X_OPTION_NAMES as "GP2X_SCALE=--scale ..."), else the variable itself.
std::string setting_name(const std::string& variable);

}  // namespace gp2x::host

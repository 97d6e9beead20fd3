/*
 * Keeps the high-score table of three-letter initials and scores. load_high_scores fills it from
 * pellax.dat at start-up, or falls back to defaults. insert_high_score places a new score and
 * returns its row. run_high_score_screen draws the table each frame and lets the stick edit that
 * row's initials in place, so a later save_high_scores stores what was typed. The file is a
 * little-endian 4-byte count followed by 8 bytes per entry, 4 bytes of initials and a 4-byte
 * score.
 */
#include "pellax/game/play/high_scores.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/regular_file.h"
#include "files/replace_file.h"
#include "pellax/game/core/run_state.h"
#include "pellax/game/play/messages.h"
#include "pellax/game/render/stroke_font.h"
#include "pellax/platform/audio.h"
#include "pellax/platform/input.h"

high_score_table_t high_score_table;
// Which of the three letters the stick edits, 0 to 2.
int32_t initials_cursor = 0;
// Counts the frames that draw the edited row. The stick is read on every eighth one.
int32_t initials_tick = 0;
// Starts at 1. The first frame that draws the edited row switches the music and clears it, and
// this file never sets it again.
int32_t hiscore_music_pending = 1;

namespace {

constexpr const char* kScoreFile = "pellax.dat";
constexpr replace_words kScoreWords = {"pellax", kScoreFile, "the table", "no high scores", "the high scores"};
// What stays true for the whole run is said once; a failure, at every save.
replace_told score_told;
// 39 characters that the initials step through, wrapping at both ends; the terminating NUL is left
// out of the length.
constexpr char kCycle[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-. ";
constexpr int kCycleLength = sizeof kCycle - 1;

// All four bytes are cleared first, so shorter initials are zero-padded and byte 3 always ends the
// string.
void set_entry(int i, const char* initials, int32_t score) {
  std::memset(high_score_table.initials[i], 0, 4);
  for (int k = 0; k < 3 && initials[k]; ++k) high_score_table.initials[i][k] = initials[k];
  high_score_table.scores[i] = score;
}

// Little-endian whatever the host. 60000 (0xEA60) is stored as 60 EA 00 00, and get32 reverses
// this.
void put32(unsigned char* p, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int k = 0; k < 4; ++k) p[k] = uint8_t(u >> (8 * k));
}

int32_t get32(const unsigned char* p) {
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= uint32_t(p[k]) << (8 * k);
  return int32_t(u);
}

}  // namespace

int32_t score_qualifies(int32_t score) {
  // A table with five or fewer entries takes any score. A fuller one needs more than entry 5, so a
  // tie with the last score is refused.
  if (high_score_table.count <= 5) return 1;
  return score > high_score_table.scores[5] ? 1 : 0;
}

int32_t insert_high_score(const char* initials, int32_t score) {
  high_score_table_t& t = high_score_table;
  if (t.count < 0) t.count = 0;
  if (t.count > kScoreEntries) t.count = kScoreEntries;
  // A score that does not make the table would overwrite its last entry: it is refused.
  if (!score_qualifies(score)) return -1;
  int s = -1;
  // The first entry strictly lower wins, so a new score goes below any equal ones already in the
  // table.
  for (int i = 0; i < t.count; ++i) {
    if (t.scores[i] < score) {
      s = i;
      break;
    }
  }
  // When no entry is lower, the score is appended while there is room; otherwise slot 5 is
  // overwritten.
  if (s < 0) {
    if (t.count <= 5) {
      s = t.count++;
    } else {
      s = 5;
    }
    set_entry(s, initials, score);
    return s;
  }
  // The last slot is replaced outright and its old entry dropped.
  if (s == 5) {
    set_entry(5, initials, score);
    return 5;
  }
  // Entries s to 4 move down one and the old entry 5 drops off. For s = 2: 4 to 5, 3 to 4, then 2
  // to 3.
  for (int i = 5; i > s; --i) {
    std::memcpy(t.initials[i], t.initials[i - 1], 4);
    t.scores[i] = t.scores[i - 1];
  }
  set_entry(s, initials, score);
  if (t.count <= 5) ++t.count;
  return s;
}

void load_high_scores() {
  high_score_table_t& t = high_score_table;
  std::FILE* f = fopen_regular_file(kScoreFile, "rb");
  if (!f) {
    // Only a missing file is the first run's; anything else there is said. The next save
    // replaces a file it cannot read, and leaves a folder, FIFO or device as it is.
    if (errno != ENOENT)
      std::fprintf(stderr, "pellax: cannot read the high scores (%s): %s; the default table is used\n",
                   kScoreFile, regular_file_error(errno));
    // With no readable file, six entries from 60000 down to 10000 in steps of 10000 are used.
    static const char* const names[kScoreEntries] = {"KWO", "TAM", "RUV", "LIB", "NOX", "FEP"};
    t.count = kScoreEntries;
    for (int i = 0; i < kScoreEntries; ++i) set_entry(i, names[i], 60000 - 10000 * i);
    return;
  }
  unsigned char word[4];
  const bool got_count = std::fread(word, 1, 4, f) == 4;
  const int32_t count = got_count ? get32(word) : 0;
  // A count that is unreadable or out of range gives a one-entry table of 100000.
  if (count < 1 || count > kScoreEntries) {
    t.count = 1;
    set_entry(0, "KWO", 100000);
  } else {
    t.count = count;
    for (int i = 0; i < count; ++i) {
      unsigned char entry[8];
      const size_t n = std::fread(entry, 1, 8, f);
      // A short file leaves what it does not hold as it was.
      if (n >= 4) std::memcpy(t.initials[i], entry, 4);
      if (n == 8) t.scores[i] = get32(entry + 4);
      if (n < 8) break;
    }
    // File bytes need not end in NUL, so byte 3 is forced to zero in every slot.
    for (int i = 0; i < kScoreEntries; ++i) t.initials[i][3] = '\0';
  }
  std::fclose(f);
}

int32_t save_high_scores(const file_calls& calls) {
  const high_score_table_t& t = high_score_table;
  // The count is clamped to at least one entry, and the file is 4 + 8 * count bytes, for example
  // 52 bytes for six entries.
  const int32_t count = t.count < 1 ? 1 : t.count > kScoreEntries ? kScoreEntries : t.count;
  unsigned char data[4 + 8 * kScoreEntries];
  put32(data, count);
  for (int i = 0; i < count; ++i) {
    std::memcpy(data + 4 + 8 * i, t.initials[i], 4);
    data[4 + 8 * i + 3] = 0;
    put32(data + 8 + 8 * i, t.scores[i]);
  }
  const int result = replace_file(kScoreFile, data, size_t(4 + 8 * count), calls);
  // Returns 0 when say_replace_result reports success, else -1. score_told keeps the once-a-run
  // messages from repeating.
  return say_replace_result(result, kScoreWords, score_told) ? 0 : -1;
}

char step_initial(char c, int32_t direction) {
  for (int i = 0; i < kCycleLength; ++i) {
    if (kCycle[i] != c) continue;
    // Adding kCycleLength keeps the index positive for a direction of -1: 'A' going back gives '
    // ', and ' ' going forward gives 'A'. A character not in the cycle is returned unchanged.
    return kCycle[(i + direction + kCycleLength) % kCycleLength];
  }
  return c;
}

void reset_initials_entry() {
  initials_cursor = 0;
  initials_tick = 0;
}

void run_high_score_screen(uint16_t* surface, int32_t show_prompt) {
  const int32_t vx = px(camera_x), vy = px(camera_y);
  draw_text_glow(surface, "HIGH SCORES", vx + 77, vy + 10, 1280, 1, 120, 0xF650);
  high_score_table_t& t = high_score_table;
  const int32_t count = t.count < 0 ? 0 : t.count > kScoreEntries ? kScoreEntries : t.count;
  for (int32_t i = 0; i < count; ++i) {
    char text[24];
    format_score(text, sizeof text, t.scores[i]);
    int32_t w, h;
    text_extent_fx(text, 1024, &w, &h);
    const int32_t y = vy + 50 + (h + 8) * i;
    if (i != new_score_slot) {
      char initials[4];
      std::memcpy(initials, t.initials[i], 4);
      initials[3] = '\0';
      draw_text_glow(surface, initials, vx + 60, y, 1024, 1, 120, 0xF650);
      draw_text_glow(surface, text, vx + 260 - w, y, 1024, 1, 120, 0xF650);
      continue;
    }
    if (hiscore_music_pending == 1) {
      music_off();
      music_load("qss.lvl");
      music_on();
      hiscore_music_pending = 0;
    }
    // The pre-increment means the first read comes on the eighth call.
    if (++initials_tick % 8 == 0) {
      const int32_t code = read_stick_direction();
      // Edits the table's own bytes. Up steps back through the cycle and down steps forward, and
      // left or right move the cursor with wrap (left from 0 goes to 2).
      char& c = t.initials[i][initials_cursor];
      switch (code) {
        case kStickUp: case kStickUpTowardLeft: case kStickUpTowardRight: c = step_initial(c, -1); break;
        case kStickDownTowardLeft: case kStickDown: case kStickDownTowardRight: c = step_initial(c, 1); break;
        case kStickLeftTowardUp: case kStickLeft: case kStickLeftTowardDown:
          initials_cursor = (initials_cursor + 2) % 3;
          break;
        case kStickRightTowardDown: case kStickRight: case kStickRightTowardUp:
          initials_cursor = (initials_cursor + 1) % 3;
          break;
        default: break;
      }
    }
    for (int k = 0; k < 3; ++k) {
      const char letter[2] = {t.initials[i][k], '\0'};
      draw_text_glow(surface, letter, vx + 60 + 12 * k, y, 1024, 1, 120, k == initials_cursor ? 0xF09E : 0x378A);
    }
    draw_text_glow(surface, text, vx + 260 - w, y, 1024, 1, 120, 0x378A);
  }
  // The prompt shows only when the caller asks for it and a row is being edited; the loading
  // screen passes 0.
  if (show_prompt && new_score_slot >= 0) {
    draw_text_glow(surface, "CONGRATULATIONS!", vx + 10, vy + 200, 768, 1, 120, 0x378A);
    draw_text_glow(surface, "SELECT INITIALS WITH JOYSTICK", vx + 10, vy + 220, 768, 1, 120, 0x378A);
  }
}

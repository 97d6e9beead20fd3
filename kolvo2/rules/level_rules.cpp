// The rules half of the level screen: everything that happens in the well.
#include <cstring>

#include "engine/core/zmod_input.h"
#include "engine/core/zolt_records.h"
#include "kolvo2/rules/game_config.h"
#include "kolvo2/rules/game_random.h"
#include "kolvo2/rules/game_sound.h"
#include "kolvo2/rules/level.h"

namespace {

// Positions in the effect pack, counted from 1 as ClassSound numbers them.
enum : uint16_t { SFX_TURN = 1, SFX_HARDDROP = 2, SFX_ROWS = 3, SFX_LOCK = 4 };

// Score for the rows one lock completes (no piece spans more than four).
constexpr uint32_t kRowBonus[] = {0, 10, 40, 100, 200, 250};
// Each lock scores the level, up to 10: +3 at level 3, +10 at level 15.
constexpr uint32_t kLockBonusMax = 10;
constexpr uint32_t kLinesPerLevel = 20;
// FallInterval examples: level 1 gives 1140 ms, level 4 gives 390, level 9 gives 251, and level 10
// and above give 140; level 0 is treated as level 1.
constexpr uint32_t kFastestLevel = 10;
constexpr uint32_t kFastestInterval = 140;

// Stylus geometry: a field cell (column c, row r) covers x 14c - 26 .. 14c - 13 and
// y 14r - 98 .. 14r - 85.
constexpr int32_t kCell = 14;
// With these edges, column 4 (the well's left column) starts at x 30, and row 7 starts at y 0.
constexpr int32_t kLeftEdge = -26;
constexpr int32_t kTopEdge = -98;
// Down steps while held come after 250, 200, 150 and 100 ms, then every 40 ms; side steps come at
// once, then after 300 ms, then every 150 ms.
constexpr uint32_t kStylusFirst = 300;  // ms: the step after the first
constexpr uint32_t kStylusSideRepeat = 150;
constexpr uint32_t kStylusMaxSteps = 5;
constexpr uint32_t kStylusDownFastest = 40;
constexpr uint32_t kStylusDownFaster = 50;  // each down step comes this much sooner

// Keeps falltimer from wrapping: 4294967000 + 500 gives UINT32_MAX.
uint32_t AddCapped(uint32_t a, uint32_t b) { return b > UINT32_MAX - a ? UINT32_MAX : a + b; }

}  // namespace

// The field stays all zero, with no walls, until NewGame fills it.
ClassLevel::ClassLevel() {
  for (uint8_t p = 0; p < PIECES; ++p) TurnBlock(p, 0);
  std::memset(rowclear, ROW_IDLE, sizeof(rowclear));
}

uint32_t ClassLevel::FallInterval(uint32_t level) {
  if (level >= kFastestLevel) return kFastestInterval;
  return 1000 / (level ? level : 1) + kFastestInterval;
}

// Without a random source every draw is 0, so every mode picks piece 0.
uint32_t ClassLevel::Random() {
  return maindata && maindata->random ? maindata->random->Next() : 0;
}

void ClassLevel::PlaySfx(uint16_t effect) {
  if (maindata && maindata->sound) maindata->sound->PlaySfx(effect);
}

// maindata, with its stats and cfg, must be set: they are dereferenced without a check.
void ClassLevel::NewGame() {
  redraw = 1;
  for (uint32_t r = 0; r < FIELD_ROWS; ++r)
    for (uint32_t c = 0; c < FIELD_COLUMNS; ++c)
      field[r][c] = r < PLAY_ROWS && c >= PLAY_LEFT && c < PLAY_LEFT + PLAY_WIDTH ? 0 : 1;
  std::memset(rowclear, ROW_IDLE, sizeof(rowclear));
  std::memset(effects, 0, sizeof(effects));
  GAMESTATS& stats = *maindata->stats;
  stats.level = maindata->cfg->startlevel;
  stats.score = 0;
  stats.lines = 0;
  row = NO_PIECE;
  column = piece = orientation = 0;
  statetimer = 0;
  falltimer = 0;
  maniaccounter = maniacphase = 0;
  // Drawn after the Maniac counters are reset, so the first piece already follows the fresh run.
  nextpiece = GetNext();
}

bool ClassLevel::BlockCollide() const {
  const uint8_t* m = matrix[piece];
  for (uint32_t i = 0; i < PIECE_SIZE; ++i)
    for (uint32_t j = 0; j < PIECE_SIZE; ++j) {
      if (!m[i * PIECE_SIZE + j]) continue;
      const uint32_t r = row + i, c = column + j;
      // Outside the field counts as solid, like the walls around it.
      if (r >= FIELD_ROWS || c >= FIELD_COLUMNS || field[r][c]) return true;
    }
  return false;
}

void ClassLevel::TurnBlock(uint8_t which, uint8_t turn) {
  if (which >= PIECES) return;
  // turn & 3 keeps the orientation index within the table's four entries, and an unknown piece is
  // ignored.
  std::memcpy(matrix[which], tblockmtx[which][turn & 3].data(), sizeof(matrix[which]));
}

uint8_t ClassLevel::GetNext() {
  // Every draw is a call of its own, in the order written.
  switch (maindata->cfg->mode) {
    case 0:
      return static_cast<uint8_t>(Random() % CLASSIC_PIECES);
    case 1: {
      maniaccounter += (Random() / 100) % 3 + 1;
      if (maniacphase == 0 && maniaccounter > 7) {
        maniacphase = 1;
        maniaccounter = 0;
      } else if (maniacphase == 1 && maniaccounter > 2) {
        maniacphase = 0;
        maniaccounter = 0;
      }
      if (maniacphase == 0) return static_cast<uint8_t>(Random() % CLASSIC_PIECES);
      if (Random() % 100 >= 50) return static_cast<uint8_t>(15 + Random() % 20);
      return static_cast<uint8_t>(7 + Random() % 8);
    }
    default:
      return static_cast<uint8_t>(Random() % PIECES);
  }
}

bool ClassLevel::PressedKey(uint8_t action, bool repeat) {
  return TakePress(InputOf(maindata), action, repeat);
}

void ClassLevel::TryRotate(bool clockwise) {
  if (!PieceInPlay()) return;
  const uint8_t oldcolumn = column, oldorientation = orientation;
  // Adding 3 modulo 4 is one step the other way: orientation 0 becomes 3.
  orientation = (orientation + (clockwise ? 1 : 3)) & 3;
  TurnBlock(piece, orientation);
  if (BlockCollide()) {
    bool fits = false;
    // Kicks are tried only away from column 0: a piece there gets neither the left nor the right
    // kick.
    if (oldcolumn > 0) {
      column = oldcolumn - 1;
      fits = !BlockCollide();
      if (!fits) {
        column = oldcolumn + 1;
        fits = !BlockCollide();
      }
    }
    if (!fits) {
      column = oldcolumn;
      orientation = oldorientation;
      TurnBlock(piece, orientation);
      return;
    }
  }
  PlaySfx(SFX_TURN);
}

// The preview piece becomes current at the spawn point, turned to orientation 0, and a new preview
// is drawn at once.
void ClassLevel::Spawn() {
  piece = nextpiece;
  column = SPAWN_COLUMN;
  row = SPAWN_ROW;
  orientation = 0;
  TurnBlock(piece, 0);
  nextpiece = GetNext();
  falltimer = 0;
  redraw = 1;
  // The piece stays where it is, over the stack.
  if (BlockCollide()) {
    // Game over is left to the screen: no further piece spawns while the state is not play.
    state = LEVEL_GAMEOVER;
    statetimer = 0;
  }
}

void ClassLevel::Shift(int direction) {
  if (direction < 0) {
    if (column == 0) return;
    --column;
    if (BlockCollide()) ++column;
  } else {
    // Column 12 may still move to 13; the bound keeps the uint8 column inside the field, and a
    // collision undoes the step.
    if (column > 12) return;
    ++column;
    if (BlockCollide()) --column;
  }
}

// The effect copies the piece's position at this moment; when all 32 slots are busy it is dropped.
void ClassLevel::AddEffect(uint8_t kind, uint32_t remaining) {
  for (LEVELEFFECT& e : effects) {
    if (e.kind != LEVELFX_FREE) continue;
    e = LEVELEFFECT{remaining, column, row, piece, orientation, kind};
    return;
  }
}

bool ClassLevel::Drop() {
  // The gravity timer restarts whether the step moved the piece or locked it.
  falltimer = 0;
  ++row;
  if (!BlockCollide()) return true;
  --row;
  AddEffect(LEVELFX_FLASH, FLASH_MS);
  Lock(false);
  return false;
}

void ClassLevel::HardDrop() {
  falltimer = 0;
  // Each row passed leaves a trail that lasts longer: n = 1 lasts 32 ms and n = 3 lasts 96 ms. The
  // floor rows and the out-of-field check end the loop.
  for (uint32_t n = 1;; ++n) {
    ++row;
    if (BlockCollide()) break;
    AddEffect(LEVELFX_TRAIL, TRAIL_STEP_MS * n);
  }
  --row;
  Lock(true);
}

void ClassLevel::Lock(bool harddrop) {
  GAMESTATS& stats = *maindata->stats;
  const uint8_t* m = matrix[piece];
  for (uint32_t i = 0; i < PIECE_SIZE; ++i)
    for (uint32_t j = 0; j < PIECE_SIZE; ++j) {
      const uint32_t r = row + i, c = column + j;
      // Only empty cells inside the field are written.
      if (m[i * PIECE_SIZE + j] && r < FIELD_ROWS && c < FIELD_COLUMNS && !field[r][c])
        field[r][c] = m[i * PIECE_SIZE + j] - 1;
    }
  // This uses the level before any advance from this lock.
  stats.score += stats.level < kLockBonusMax ? stats.level : kLockBonusMax;
  row = NO_PIECE;
  redraw = 1;

  uint32_t completed = 0;
  // Full rows are only marked at 0 ms here; AgeRows removes them later, and until then no new
  // piece spawns.
  for (uint32_t r = 0; r < PLAY_ROWS; ++r) {
    bool full = true;
    for (uint32_t c = PLAY_LEFT; c < PLAY_LEFT + PLAY_WIDTH && full; ++c) full = field[r][c] != 0;
    if (!full) continue;
    rowclear[r] = 0;
    ++stats.lines;
    ++completed;
  }
  // The index is clamped to the table's last entry; four rows score 200. The level check that
  // follows: from start level 3, 20 lines give 3 - 3 + 1 = 1 < 2, so the level becomes 4.
  const uint32_t last = sizeof(kRowBonus) / sizeof(kRowBonus[0]) - 1;
  stats.score += kRowBonus[completed < last ? completed : last];
  // One level per 20 lines counted from the start level, at most one per lock.
  if (static_cast<int64_t>(stats.level) - maindata->cfg->startlevel + 1 <
      static_cast<int64_t>(stats.lines / kLinesPerLevel) + 1)
    ++stats.level;
  // Row clearing sounds over a hard drop, and a hard drop over a plain lock.
  PlaySfx(completed ? SFX_ROWS : harddrop ? SFX_HARDDROP : SFX_LOCK);
}

void ClassLevel::AgeEffects(uint32_t elapsed) {
  for (LEVELEFFECT& e : effects) {
    if (e.kind != LEVELFX_TRAIL && e.kind != LEVELFX_FLASH) continue;
    if (e.remaining > elapsed)
      e.remaining -= elapsed;
    else
      e.kind = LEVELFX_FREE;
  }
}

// The age is kept in a uint8: 250 fits below the idle mark 255, which the first test skips.
// Example: a row at 200 goes to 230 after 30 ms, while 60 ms reach 250 and clear it.
bool ClassLevel::AgeRows(uint32_t elapsed) {
  bool clearing = false;
  // Top first: a row that collapses moves only the rows above it, so a lower full row is
  // still where it was when its turn comes.
  for (uint32_t r = 0; r < PLAY_ROWS; ++r) {
    if (rowclear[r] >= ROW_CLEAR_MS) continue;
    clearing = true;
    if (elapsed < ROW_CLEAR_MS - rowclear[r]) {
      rowclear[r] = static_cast<uint8_t>(rowclear[r] + elapsed);
      continue;
    }
    rowclear[r] = ROW_IDLE;
    std::memset(&field[r][PLAY_LEFT], 0, PLAY_WIDTH);
    // Row 0 keeps its cells: no piece ever reaches that high.
    for (uint32_t above = r; above >= 1; --above)
      std::memcpy(&field[above][PLAY_LEFT], &field[above - 1][PLAY_LEFT], PLAY_WIDTH);
  }
  return clearing;
}

// Hit test against the filled cells of the matrix only, in screen pixels.
bool ClassLevel::OnPiece(int32_t x, int32_t y) const {
  if (!PieceInPlay()) return false;
  const uint8_t* m = matrix[piece];
  for (int32_t i = 0; i < static_cast<int32_t>(PIECE_SIZE); ++i)
    for (int32_t j = 0; j < static_cast<int32_t>(PIECE_SIZE); ++j) {
      if (!m[i * PIECE_SIZE + j]) continue;
      const int32_t left = kCell * (column + j) + kLeftEdge;
      const int32_t top = kCell * (row + i) + kTopEdge;
      if (x >= left && x < left + kCell && y >= top && y < top + kCell) return true;
    }
  return false;
}

// Only directions with a nonzero step count steer. Left means x at or left of the matrix's first
// column, right means x at or right of its fourth column (index 3), and down means y below its
// fourth row; pointing elsewhere re-arms the timer at 300 ms.
void ClassLevel::Steer(int32_t x, int32_t y, uint32_t elapsed) {
  for (uint32_t d = MOVE_LEFT; d <= MOVE_DOWN; ++d) {
    if (stylussteps[d] == 0) continue;
    const int32_t col = column, top = row;
    const bool pointed = d == MOVE_LEFT    ? x < kCell * col - 12
                         : d == MOVE_RIGHT ? x >= kCell * col + 16
                                           : y >= kCell * (top + 4) + kTopEdge;
    if (!pointed) {
      stylustimer[d] = kStylusFirst;
      continue;
    }
    stylustimer[d] = stylustimer[d] > elapsed ? stylustimer[d] - elapsed : 0;
    if (stylustimer[d] != 0) continue;
    if (d != MOVE_DOWN) {
      stylustimer[d] = stylussteps[d] == 1 ? kStylusFirst : kStylusSideRepeat;
      if (stylussteps[d] < kStylusMaxSteps) ++stylussteps[d];
      if (PieceInPlay()) Shift(d == MOVE_LEFT ? -1 : 1);
    } else {
      // steps 1 to 4 give waits of 250, 200, 150 and 100 ms; after that the wait is 40 ms, and the
      // count holds at 6.
      if (stylussteps[d] < kStylusMaxSteps) {
        stylustimer[d] = kStylusFirst - kStylusDownFaster * stylussteps[d];
        ++stylussteps[d];
      } else {
        stylustimer[d] = kStylusDownFastest;
        stylussteps[d] = kStylusMaxSteps + 1;
      }
      // Only a request: ProcessAI makes the soft step, after gravity and the drop keys.
      stylusdown = true;
    }
  }
}

void ClassLevel::Stylus(uint32_t elapsed) {
  ClassZInput* input = InputOf(maindata);
  if (!input) return;
  // The position held down acts as an event of its own before the queued ones.
  int32_t x, y;
  input->GetClickPosition(x, y);
  // Once released, the timers and counts are zeroed, so the next press steps at once.
  if (input->ClickHold(0)) {
    if (!OnPiece(x, y)) Steer(x, y, elapsed);
  } else {
    std::memset(stylustimer, 0, sizeof(stylustimer));
    std::memset(stylussteps, 0, sizeof(stylussteps));
  }
  Z_INPUTEVENT e;
  while (input->GetClickEvent(&e)) {
    if (e.type != ZINPUT_DOWN && e.type != ZINPUT_DOUBLE && e.type != ZINPUT_REPEAT) continue;
    const bool on = OnPiece(e.x, e.y);
    if (e.type == ZINPUT_DOWN) {
      if (on) {
        TryRotate(true);
        continue;
      }
      // A press beside the piece arms all three directions; Steer then moves only where the
      // pointer is.
      for (uint32_t& s : stylussteps) s = 1;
      Steer(e.x, e.y, elapsed);
    } else if (!on) {
      Steer(e.x, e.y, elapsed);
    }
  }
}

void ClassLevel::ProcessAI(uint32_t elapsed) {
  GAMESTATS& stats = *maindata->stats;
  // Cleared before the stylus runs, so a soft-step request lasts one frame.
  stylusdown = false;
  Stylus(elapsed);
  AgeEffects(elapsed);
  // While rows clear nothing else moves: no input, no gravity, no new piece.
  if (AgeRows(elapsed)) return;

  if (!PieceInPlay()) {
    // The spawn takes the whole frame: the new piece neither falls nor takes input until the next
    // one.
    Spawn();
  } else {
    falltimer = AddCapped(falltimer, elapsed);
    const uint32_t interval = FallInterval(stats.level);
    // Every queued press of the frame is served; a gravity step or a lock ends it.
    for (;;) {
      if (PressedKey(ACTION_FASTDROP, true)) {
        HardDrop();
        break;
      }
      // A due gravity step is taken before the soft drops and ends the loop; Drop resets the
      // timer.
      if (falltimer >= interval) {
        Drop();
        break;
      }
      if (PressedKey(ACTION_MOVEDOWN, true)) {
        // Soft drops go on until the queue is empty or one locks the piece.
        if (!Drop()) break;
        continue;
      }
      if (stylusdown) {
        stylusdown = false;
        if (!Drop()) break;
        continue;
      }
      break;
    }
    // A piece locked above takes no shifts or turns this frame.
    if (PieceInPlay()) {
      while (PressedKey(ACTION_MOVELEFT, true)) Shift(-1);
      while (PressedKey(ACTION_MOVERIGHT, true)) Shift(1);
      if (ClassZInput* input = InputOf(maindata)) {
        const int32_t wheel = input->GetWheelScroll();
        // One column per frame, whatever the size of the scroll.
        if (wheel != 0) Shift(wheel < 0 ? -1 : 1);
      }
      // At most one turn a frame; when TURN has a press, TURNRIGHT's queue is left for later
      // frames.
      if (PressedKey(ACTION_TURN, true) || PressedKey(ACTION_TURNRIGHT, true))
        TryRotate(true);
      else if (PressedKey(ACTION_TURNLEFT, true))
        TryRotate(false);
    }
  }
  // Each statistic is capped at 999999 once a frame, after all the scoring.
  if (stats.level > STAT_MAX) stats.level = STAT_MAX;
  if (stats.score > STAT_MAX) stats.score = STAT_MAX;
  if (stats.lines > STAT_MAX) stats.lines = STAT_MAX;
}

// The MOD row and tick engine of qssMusicChannel. Deliberately simple: a 7,159,090 Hz
// period clock, integer tempo, no interpolation, paired panning; effects 7, 8 and E0-E5,
// E7-E9, EF are ignored.
#include <algorithm>

#include "sound/qssBytes.h"
#include "sound/qssChannel.h"
#include "sound/qssData.h"
#include "sound/qssSpeaker.h"
#include "sound/qssTables.h"

namespace {

// Flat view of amiganote as 16 finetune rows of 84 notes, so an index is 84 x finetune + note.
const uint16_t* const kNotes = &amiganote[0][0];
constexpr int32_t kNoteCount = 16 * 84;

int32_t noteAt(int32_t index) { return kNotes[std::clamp(index, 0, kNoteCount - 1)]; }

// Same finetune row, `semitones` higher, kept inside the row.
int32_t noteAbove(int32_t index, int32_t semitones) {
  // Example: index 332 (row 3, note 80) plus 5 semitones stays at note 83 of row 3, index 335,
  // rather than spilling into row 4.
  int32_t rowStart = index / 84 * 84;
  return noteAt(rowStart + std::min(index % 84 + semitones, 83));
}

}  // namespace

// Periods are clamped into the table, so a negative period gives step 0 and the track stands
// still.
uint32_t qssMusicChannel::stepFor(int32_t period) const {
  return static_cast<uint32_t>(speaker->stepTable[std::clamp(period, 0, QSS_MAX_PERIOD)]);
}

// Sample lengths and loops are kept in bytes shifted left by 12, matching the 20.12 steps of
// stepTable.
bool qssMusicChannel::bind(const qssMusic* music) {
  if (!music || !music->image()) return false;
  uint32_t n = music->tracks();
  if (n < 1 || n > QSS_MAX_TRACKS) return false;
  const uint8_t* image = music->image();
  const size_t size = music->size();
  data = image;
  patternData = image + QSS_MOD_HEADER;
  orders = image + 952;
  songLength = music->songLength();
  tracks = n;

  // Sample data follows the patterns; what the image lacks at its end is cut off.
  size_t at = QSS_MOD_HEADER + static_cast<size_t>(n) * music->patterns() * 256;
  samples[0] = qssModSample();
  for (int k = 1; k < 32; ++k) {
    const uint8_t* h = image + 20 + 30 * (k - 1);
    qssModSample& s = samples[k];
    s = qssModSample();
    uint32_t bytes = 2u * qssBe16(h + 22);
    if (bytes == 0) continue;
    // A sample cut short keeps only the bytes present: 1000 declared with 600 left gives length
    // 600 << 12. `at` still advances by the full 1000, so later samples find no data.
    size_t present = at < size ? std::min<size_t>(bytes, size - at) : 0;
    s.length = static_cast<uint32_t>(present) << 12;
    s.loopStart = (2u * qssBe16(h + 26)) << 12;
    uint32_t repeat = qssBe16(h + 28);
    // A repeat under 2 words means no loop.
    s.loopLength = repeat < 2 ? 0 : (2u * repeat) << 12;
    s.volume = std::min<int32_t>(h[25], 64);
    s.finetune = h[24] & 0x0F;
    s.data = present ? reinterpret_cast<const int8_t*>(image + at) : nullptr;
    at += bytes;
  }

  baseRate = music->baseRate();
  frequency_ = music->frequency();
  speed_ = music->speed();
  ticksPerSecond = 50;
  dirty = true;
  ticksPerRow = 6;
  // tick starts equal to ticksPerRow, so the first advance reads row 0 at once.
  tick = 6;
  frameInTick = 0;
  order = 0;
  row = 0;
  pattern = orders[0];
  uint32_t r = image[951];
  // A restart byte of 127, or one past the song, restarts at order 0.
  restart = (r == 127 || r >= songLength) ? 0 : r;
  jumpOrder = jumpRow = QSS_NO_JUMP;
  patternDelay = 0;
  songEnded = false;
  return true;
}

void qssMusicChannel::computeSamplesPerTick() {
  // At frequency_ 44100 and 50 ticks per second, perTick = 12800. With a rate of 44100 this gives
  // ((44100 << 16) / 12800) >> 8 = 882 frames per tick.
  uint64_t perTick = static_cast<uint64_t>(frequency_) * 256 / 44100 * ticksPerSecond;
  // A tiny frequency or tempo must not stop the clock with a division by zero.
  if (perTick == 0) perTick = 1;
  uint64_t spt = ((static_cast<uint64_t>(speaker->rate) << 16) / perTick) >> 8;
  samplesPerTick = static_cast<uint32_t>(std::min<uint64_t>(spt, UINT32_MAX));
  dirty = false;
}

bool qssMusicChannel::advanceTick() {
  // At a row boundary, a pending pattern delay repeats the row without reading it. A noted song
  // end stops the channel here, one row after it was noted.
  if (tick == ticksPerRow) {
    if (patternDelay > 0) {
      --patternDelay;
    } else if (songEnded) {
      paused_ = false;
      stopped_ = true;
      return false;
    } else {
      readRow();
      advancePosition();
    }
    tick = 0;
  } else if (frameInTick < samplesPerTick) {
    ++frameInTick;
  } else {
    frameInTick = 0;
    ++tick;
    // Tick effects run on ticks 1 to ticksPerRow - 1; the row tick only reads the row.
    if (tick != ticksPerRow)
      for (uint32_t t = 0; t < tracks; ++t) tickEffects(track[t]);
  }
  return true;
}

void qssMusicChannel::readRow() {
  const uint8_t* cell = patternData + (static_cast<size_t>(pattern) * 64 + row) * tracks * 4;
  for (uint32_t i = 0; i < tracks; ++i, cell += 4) {
    qssTrack& t = track[i];
    // Each cell has 4 bytes. For example, 0x10 0xD6 0x3C 0x20 gives sample 19, period 214, effect
    // C and parameter 0x20.
    uint32_t sampleNumber = (cell[0] & 0xF0) | (cell[2] >> 4);
    int32_t cellPeriod = ((cell[0] & 0x0F) << 8) | cell[1];
    t.effect = cell[2] & 0x0F;
    t.parameter = cell[3];
    t.x = cell[3] >> 4;
    t.y = cell[3] & 0x0F;

    // Numbers past the 31 samples a module holds name no sample.
    if (sampleNumber != 0 && sampleNumber < 32) {
      t.sample = sampleNumber;
      t.volume = samples[sampleNumber].volume;
      t.cut = false;
    }
    const uint32_t finetune = samples[t.sample].finetune;
    const bool delayed = t.effect == 0xE && t.x == 13;
    // Portamento keeps the current period and only sets a target below; a note delay keeps its
    // period for tickEffects.
    if (cellPeriod != 0 && t.effect != 3 && t.effect != 5 && !delayed) {
      t.noteIndex = speaker->noteTable[std::min(cellPeriod, QSS_MAX_PERIOD)] + 84 * finetune;
      t.period = noteAt(t.noteIndex);
      t.samplePos = 0;
    }
    // Recomputed every row, so steps changed by arpeggio or vibrato fall back to the plain period.
    if (t.sample != 0) t.step = stepFor(t.period);

    switch (t.effect) {
      // The three steps are computed once per row; tickEffects cycles through them.
      case 0x0:
        if (t.parameter != 0) {
          t.arpTick = 0;
          t.arpBase = t.step;
          t.arpStep1 = stepFor(noteAbove(t.noteIndex, t.x));
          t.arpStep2 = stepFor(noteAbove(t.noteIndex, t.y));
        }
        break;
      case 0x1:
      case 0x2:
        t.slidePeriod = t.period;
        break;
      case 0x3:
        if (cellPeriod != 0)
          t.portaTarget =
              noteAt(84 * finetune + speaker->noteTable[std::min(cellPeriod, QSS_MAX_PERIOD)]);
        else if (t.portaTarget == 0)
          t.portaTarget = noteAt(t.noteIndex);
        // A zero parameter keeps the previous speed.
        if (t.parameter != 0) t.portaSpeed = t.parameter;
        break;
      case 0x4:
        if (t.parameter != 0) {
          t.vibPos = 0;
          t.vibSpeed = t.x;
          t.vibDepth = t.y;
        }
        break;
      case 0x5:
      case 0x6:
      case 0xA:
        // x slides up and wins over y: A30 gives +3, A05 gives -5.
        t.slide = t.parameter == 0 ? 0 : (t.x != 0 ? t.x : -t.y);
        break;
      case 0x9:
        // The offset is the parameter x 256 bytes, in 20.12 units. A zero parameter reuses the
        // last offset, and the position is set even without a note.
        if (t.parameter != 0) t.sampleOffset = static_cast<uint32_t>(t.parameter) * 256 << 12;
        t.samplePos = t.sampleOffset;
        break;
      case 0xB:
        // A backward jump is taken only when looping; otherwise songLength marks the end for
        // advancePosition.
        if (loop_ || t.parameter > order) {
          jumpOrder = t.parameter;
          jumpRow = 0;
        } else {
          jumpOrder = songLength;
        }
        break;
      case 0xC:
        // Deliberately unclamped: C above 64 plays louder.
        t.volume = t.parameter;
        t.cut = false;
        break;
      case 0xD: {
        // The row is two decimal digits: D32 gives row 32, and rows above 63 become 0.
        uint32_t r = 10u * t.x + t.y;
        if (r > 63) r = 0;
        if (order + 1 < songLength) {
          jumpOrder = order + 1;
          jumpRow = r;
        } else if (loop_) {
          jumpOrder = restart;
          jumpRow = r;
        } else {
          jumpOrder = songLength;
        }
        break;
      }
      case 0xE:
        switch (t.x) {
          case 6:
            // loopState is 0xF0 plus the repeats left. E63 plays the section four times in all: it
            // jumps back with 3, 2 and 1 left, and at 0 clears the state.
            if (t.loopState == 0) {
              if (t.y == 0) {
                t.loopStart = static_cast<uint8_t>(row);
              } else {
                t.loopState = static_cast<uint8_t>(0xF0 + t.y);
                jumpOrder = order;
                jumpRow = t.loopStart;
              }
            } else if (t.y > 0) {
              uint32_t left = (t.loopState & 0x0F) - 1;
              if (left == 0) {
                t.loopState = 0;
              } else {
                t.loopState = static_cast<uint8_t>(0xF0 + left);
                jumpOrder = order;
                jumpRow = t.loopStart;
              }
            }
            break;
          case 10:
            t.volume = std::min(t.volume + t.y, 64);
            t.cut = false;
            break;
          case 11:
            t.volume = std::max(t.volume - t.y, 0);
            t.cut = false;
            break;
          case 12:
            t.cutCount = t.y;
            break;
          case 13:
            t.delayPeriod = cellPeriod;
            t.delayCount = t.y - 1;
            break;
          case 14:
            // The row is repeated y more times without being read again.
            patternDelay = t.y;
            break;
          default:
            break;
        }
        break;
      case 0xF:
        // Parameters above 32 set the tempo (7D, 125, gives 50 ticks per second); smaller nonzero
        // ones set ticks per row.
        if (t.parameter > 32) {
          ticksPerSecond = t.parameter * 2u / 5;
          computeSamplesPerTick();
        } else if (t.parameter != 0) {
          ticksPerRow = t.parameter;
        }
        break;
      default:
        break;
    }
  }
}

// The end of a song without loop is noted here and acted on at the next row, so the last
// row plays for its full length like every other.
void qssMusicChannel::advancePosition() {
  // Without a jump, playback moves to the next row, then the next order, then the restart order
  // when looping, and otherwise notes the end.
  if (jumpOrder == QSS_NO_JUMP) {
    if (row < 63) {
      ++row;
    } else if (order + 1 < songLength) {
      row = 0;
      pattern = orders[++order];
    } else if (loop_) {
      row = 0;
      order = restart;
      pattern = orders[order];
    } else {
      songEnded = true;
    }
    return;
  }
  // A jump to songLength or beyond is the end-of-song mark used by effects B and D.
  if (jumpOrder >= songLength) {
    songEnded = true;
    jumpOrder = QSS_NO_JUMP;
    return;
  }
  order = jumpOrder;
  pattern = orders[order];
  row = jumpRow;
  jumpOrder = QSS_NO_JUMP;
}

void qssMusicChannel::tickEffects(qssTrack& t) {
  auto portamento = [&] {
    if (t.portaTarget == 0) return;
    // Example: period 428, target 400, speed 16 goes to 412, then stops at 400.
    if (t.period > t.portaTarget) {
      t.period -= t.portaSpeed;
      if (t.period < t.portaTarget || t.period < 0) t.period = t.portaTarget;
    } else if (t.period < t.portaTarget) {
      t.period = std::min(t.period + t.portaSpeed, t.portaTarget);
    }
    t.step = stepFor(t.period);
  };
  auto vibrato = [&] {
    // vibPos runs 0..63: the first half adds the sine value and the second half subtracts it.
    int32_t d = t.vibDepth * sine[t.vibPos & 31] / 128;
    t.step = stepFor(t.vibPos < 32 ? t.period + d : t.period - d);
    t.vibPos += t.vibSpeed;
    if (t.vibPos > 63) t.vibPos -= 64;
  };
  auto volumeSlide = [&] {
    // Clamped to 0..64, unlike effect C.
    t.volume = std::clamp(t.volume + t.slide, 0, 64);
    t.cut = false;
  };

  switch (t.effect) {
    case 0x0:
      if (t.parameter != 0) {
        if (t.arpTick == 0) {
          t.step = t.arpStep1;
          t.arpTick = 1;
        } else if (t.arpTick == 1) {
          t.step = t.arpStep2;
          t.arpTick = 2;
        } else {
          t.step = t.arpBase;
          t.arpTick = 0;
        }
      }
      break;
    case 0x1:
      // Slides work on slidePeriod, floored at 13 and capped at QSS_MAX_PERIOD.
      t.slidePeriod = std::max(t.slidePeriod - t.parameter, 13);
      t.period = t.slidePeriod;
      t.step = stepFor(t.period);
      break;
    case 0x2:
      t.slidePeriod = std::min(t.slidePeriod + t.parameter, QSS_MAX_PERIOD);
      t.period = t.slidePeriod;
      t.step = stepFor(t.period);
      break;
    case 0x3:
      portamento();
      break;
    case 0x4:
      vibrato();
      break;
    case 0x5:
      portamento();
      volumeSlide();
      break;
    case 0x6:
      vibrato();
      volumeSlide();
      break;
    case 0xA:
      volumeSlide();
      break;
    case 0xE:
      if (t.x == 12) {
        // EC0 cuts on tick 1 and ECy on tick y. A y of ticksPerRow or more never cuts within the
        // row.
        if (t.cutCount == 0 || --t.cutCount == 0) t.cut = true;
      } else if (t.x == 13) {
        // ED3 sets delayCount 2, which reaches -1 after three ticks, so the note applies on tick
        // 4. QSS_NO_JUMP then marks the delay as done.
        if (t.delayCount == -1) {
          // A delay without a note keeps the period it has.
          if (t.delayPeriod != 0) t.period = std::min(t.delayPeriod, QSS_MAX_PERIOD);
          t.step = stepFor(t.period);
          t.delayCount = static_cast<int32_t>(QSS_NO_JUMP);
        } else if (t.delayCount != static_cast<int32_t>(QSS_NO_JUMP)) {
          --t.delayCount;
        }
      }
      break;
    default:
      break;
  }
}

/*
 * Owns the output driver and the channel arrays. open creates a qssGP2X driver and records the
 * output format. It then opens the driver with audioCallback and this speaker as user, builds the
 * period tables and allocates the music and sound channels. Only after that does it resume the
 * driver and publish `opened`, which the mixer reads with acquire. Play, stop and pause calls
 * change channels inside the driver's lock, which its writer holds around each callback. Channel
 * indices put the musics first and the sounds after them, and close joins the writer before the
 * arrays are freed.
 */
#include "sound/qssSpeaker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sound/qssGP2X.h"
#include "sound/qssTables.h"

qssSpeaker::qssSpeaker() {}

qssSpeaker::~qssSpeaker() { close(); }

// nothrow: a failed allocation gives null, which open turns into QSS_ERR_NO_DRIVER.
qssDriver* qssSpeaker::createDriver() { return new (std::nothrow) qssGP2X; }

// Only takes effect at the next open, where it sizes the driver's buffer: 60 ms at 22050 Hz asks
// for 1323 frames.
int qssSpeaker::bufferLength(int ms) {
  if (isOpen()) return QSS_ERR_ALREADY_OPEN;
  if (ms < 60) return QSS_ERR_BUFFER_TOO_SHORT;
  bufferLength_ = ms;
  return 0;
}

// With no driver (before open, or after close) both lock calls do nothing.
void qssSpeaker::enterCriticalSection() {
  if (driver) driver->enterCriticalSection();
}

void qssSpeaker::leaveCriticalSection() {
  if (driver) driver->leaveCriticalSection();
}

// Nearest period in the first finetune row of amiganote, searched linearly over its 84 notes. On a
// tie the strict < keeps the lower index, and an exact match ends the search early.
uint32_t qssSpeaker::findBestNoteIndex(uint32_t period) {
  uint32_t best = 0;
  uint32_t bestDistance = UINT32_MAX;
  for (uint32_t n = 0; n < 84; ++n) {
    uint32_t p = amiganote[0][n];
    uint32_t distance = p > period ? p - period : period - p;
    if (distance < bestDistance) {
      best = n;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  return best;
}

// stepTable holds 20.12 fixed-point input frames per output frame, taking 7159090 / (2p) as the
// playback rate for period p. For example, p = 428 gives 8363 Hz, and (8363 << 12) / 44100 = 776,
// about 0.19 frames. Period 0 gets step 0, so a track on it never moves.
int qssSpeaker::createTables(uint32_t outRate) {
  if (outRate == 0) return QSS_ERR_FORMAT;
  noteTable[0] = 83;
  stepTable[0] = 0;
  for (uint32_t p = 1; p <= QSS_MAX_PERIOD; ++p) {
    noteTable[p] = static_cast<int16_t>(findBestNoteIndex(p));
    stepTable[p] = static_cast<int32_t>(((7159090ull / (2ull * p)) << 12) / outRate);
  }
  return 0;
}

int qssSpeaker::open(uint32_t outRate, uint32_t bits, bool wantStereo, uint32_t wantMusics,
                     uint32_t wantSounds) {
  if (isOpen()) return QSS_ERR_ALREADY_OPEN;
  // A driver left from an earlier failed open goes first.
  delete driver;
  driver = createDriver();
  if (!driver) return QSS_ERR_NO_DRIVER;

  AudioSpec spec = {outRate, bits == 8 ? QSS_AUDIO_U8 : QSS_AUDIO_S16, wantStereo ? 2u : 1u};
  // Computed in 64 bits and clamped to 32, so a large buffer length times the rate cannot wrap.
  uint64_t samples = static_cast<uint64_t>(bufferLength_) * outRate / 1000;
  // The writer starts inside the driver's open: it sees the format (for its silence) and
  // nothing else until `opened` is published.
  rate = spec.freq;
  bits16 = (spec.format & QSS_FORMAT_16BIT) ? 1 : 0;
  // 0 for mono, 1 for stereo; the mixer treats any nonzero value as stereo.
  stereo = spec.channels - 1;
  int r = driver->open(&spec, static_cast<uint32_t>(std::min<uint64_t>(samples, UINT32_MAX)),
                       audioCallback, this);
  if (r != 0) {
    delete driver;
    driver = nullptr;
    return r;
  }
  createTables(rate);

  // Musics are kept in 1..64 and sounds in 8..128; these are the counts the mixer's 32-bit bounds
  // assume.
  maxMusics = wantMusics == 0 ? 1 : std::min<uint32_t>(wantMusics, 64);
  maxSounds = wantSounds < 8 ? 8 : std::min<uint32_t>(wantSounds, 128);
  musics = new (std::nothrow) qssMusicChannel[maxMusics];
  playingMusics = new (std::nothrow) qssMusicChannel*[maxMusics];
  sounds = new (std::nothrow) qssSoundChannel[maxSounds];
  playingSounds = new (std::nothrow) qssSoundChannel*[maxSounds];
  // On a partial failure the driver is closed first, which joins its writer, before
  // releaseChannels deletes the arrays, some of which may be null.
  if (!musics || !playingMusics || !sounds || !playingSounds) {
    driver->close();
    delete driver;
    driver = nullptr;
    releaseChannels();
    return QSS_ERR_NO_MEMORY;
  }
  volumeMusics_ = 64;
  volumeSounds_ = 64;
  for (uint32_t i = 0; i < maxMusics; ++i) musics[i].speaker = this;
  for (uint32_t i = 0; i < maxSounds; ++i) sounds[i].speaker = this;
  // The driver's suspended flag starts true, so the writer is resumed only once the tables and
  // channels exist. The release store of `opened` then makes them visible to the mixer's acquire
  // load.
  driver->resume();
  opened.store(true, std::memory_order_release);
  return 0;
}

void qssSpeaker::releaseChannels() {
  delete[] musics;
  delete[] playingMusics;
  delete[] sounds;
  delete[] playingSounds;
  musics = nullptr;
  playingMusics = nullptr;
  sounds = nullptr;
  playingSounds = nullptr;
  // Zero counts make every loop over the channels, and channel(), touch nothing after close.
  maxMusics = maxSounds = 0;
}

void qssSpeaker::close() {
  if (driver) {
    // The driver's close joins its writer: nothing below can be in use by it.
    if (isOpen()) driver->close();
    opened.store(false, std::memory_order_release);
    delete driver;
    driver = nullptr;
  }
  // Also run when there is no driver, so the destructor and repeated calls leave the speaker
  // closed and its arrays freed.
  opened.store(false, std::memory_order_release);
  releaseChannels();
}

// Indices run through the musics, then the sounds: with 4 musics and 8 sounds, index 5 is
// sounds[1] and 12 gives null.
qssChannel* qssSpeaker::channel(int index) {
  if (index < 0) return nullptr;
  uint32_t i = static_cast<uint32_t>(index);
  if (i < maxMusics) return &musics[i];
  if (i - maxMusics < maxSounds) return &sounds[i - maxMusics];
  return nullptr;
}

uint32_t qssSpeaker::playingChannelMusics() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < maxMusics; ++i) n += musics[i].playing() ? 1 : 0;
  return n;
}

uint32_t qssSpeaker::playingChannelSounds() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < maxSounds; ++i) n += sounds[i].playing() ? 1 : 0;
  return n;
}

// Index of a free sound channel for `sound` under its playback cap, or -1.
int qssSpeaker::freeSoundChannel(const qssSound* sound) {
  // A negative cap means no limit, and the first free channel is taken. Otherwise the last free
  // channel is taken, unless the busy channels sharing this sound's data already reach the cap.
  // With a cap of 2 and two busy, the result is -1.
  if (sound->maxplaybacks() < 0) {
    for (uint32_t i = 0; i < maxSounds; ++i)
      if (sounds[i].isFree()) return static_cast<int>(i);
    return -1;
  }
  int last = -1;
  int32_t busy = 0;
  for (uint32_t i = 0; i < maxSounds; ++i) {
    if (sounds[i].isFree())
      last = static_cast<int>(i);
    else if (sounds[i].data == sound->data())
      ++busy;
  }
  return busy >= sound->maxplaybacks() ? -1 : last;
}

int qssSpeaker::playSound(qssSound* sound, uint32_t flags) {
  if (!isOpen() || !sound || !sound->data()) return QSS_ERR_CANNOT_PLAY;
  enterCriticalSection();
  int index = -1;
  if (flags & QSS_ANY_CHANNEL) {
    index = freeSoundChannel(sound);
  } else {
    // Without QSS_ANY_CHANNEL, the low 16 bits of the flags name the sound channel wanted.
    uint32_t i = flags & 0xFFFF;
    if (i < maxSounds && sounds[i].isFree()) {
      index = static_cast<int>(i);
      // The cap counts the channels playing this sound, as for any-free.
      if (sound->maxplaybacks() >= 0) {
        int32_t busy = 0;
        for (uint32_t k = 0; k < maxSounds; ++k)
          if (!sounds[k].isFree() && sounds[k].data == sound->data()) ++busy;
        if (busy >= sound->maxplaybacks()) index = -1;
      }
    }
  }
  if (index < 0) {
    leaveCriticalSection();
    return QSS_ERR_CANNOT_PLAY;
  }
  qssSoundChannel& c = sounds[index];
  c.baseRate = sound->sampleRate();
  c.frequency_ = sound->frequency();
  c.speed_ = sound->speed();
  // Makes mixFrame recompute the step from the new frequency on its first frame.
  c.dirty = true;
  c.position_ = 0;
  c.loop_ = sound->loop();
  // Positions are 24.8 fixed point, matching mixFrame's position_ >> 8.
  c.length_ = sound->frames() << 8;
  c.bits8 = sound->bits8();
  c.stereo = sound->stereo();
  c.pan_ = sound->pan();
  c.data = sound->data();
  c.volume(sound->volume());
  c.play((flags & QSS_START_PAUSED) != 0);
  leaveCriticalSection();
  // Returned in the combined index space used by channel().
  return static_cast<int>(maxMusics) + index;
}

int qssSpeaker::playMusic(qssMusic* music, uint32_t flags) {
  if (!isOpen() || !music || !music->image()) return QSS_ERR_CANNOT_PLAY;
  if (music->tracks() < 1 || music->tracks() > QSS_MAX_TRACKS) return QSS_ERR_CANNOT_PLAY;
  enterCriticalSection();
  int index = -1;
  if (flags & QSS_ANY_CHANNEL) {
    for (uint32_t i = 0; i < maxMusics && index < 0; ++i)
      if (musics[i].isFree()) index = static_cast<int>(i);
  } else {
    uint32_t i = flags & 0xFFFF;
    if (i < maxMusics && musics[i].isFree()) index = static_cast<int>(i);
  }
  if (index < 0 || !musics[index].bind(music)) {
    leaveCriticalSection();
    return QSS_ERR_CANNOT_PLAY;
  }
  qssMusicChannel& c = musics[index];
  c.pan(music->pan());
  // Effect memory of a previous song is cleared so its loops and portamento cannot carry over.
  for (qssTrack& t : c.track) {
    t.sample = 0;
    t.period = 0;
    t.vibPos = 0;
    t.sampleOffset = 0;
    t.loopState = 0;
    t.loopStart = 0;
    t.cut = false;
  }
  c.loop_ = music->loop();
  c.volume(music->volume());
  c.play((flags & QSS_START_PAUSED) != 0);
  leaveCriticalSection();
  return index;
}

namespace {
// Does nothing while closed, and holds the lock across the whole loop so one callback never mixes
// a half-changed set.
template <class C, class F>
void eachChannel(qssSpeaker& s, C* channels, uint32_t count, F f) {
  if (!s.isOpen()) return;
  s.enterCriticalSection();
  for (uint32_t i = 0; i < count; ++i) f(channels[i]);
  s.leaveCriticalSection();
}
}  // namespace

void qssSpeaker::stopSounds() { eachChannel(*this, sounds, maxSounds, [](qssChannel& c) { c.stop(); }); }
void qssSpeaker::stopMusics() { eachChannel(*this, musics, maxMusics, [](qssChannel& c) { c.stop(); }); }
void qssSpeaker::pauseSounds() { eachChannel(*this, sounds, maxSounds, [](qssChannel& c) { c.pause(); }); }
void qssSpeaker::unpauseSounds() { eachChannel(*this, sounds, maxSounds, [](qssChannel& c) { c.resume(); }); }
void qssSpeaker::pauseMusics() { eachChannel(*this, musics, maxMusics, [](qssChannel& c) { c.pause(); }); }
void qssSpeaker::unpauseMusics() { eachChannel(*this, musics, maxMusics, [](qssChannel& c) { c.resume(); }); }

void qssSpeaker::suspend() {
  if (isOpen()) driver->suspend();
}

void qssSpeaker::resume() {
  if (isOpen()) driver->resume();
}

// Reapplies each channel's stored volume so the effective volume reflects the new master level
// (0..64). Its loop is empty while closed.
void qssSpeaker::volumeMusics(uint32_t v) {
  volumeMusics_ = std::min<uint32_t>(v, 64);
  for (uint32_t i = 0; i < maxMusics; ++i) musics[i].volume(musics[i].volumeSet);
}

void qssSpeaker::volumeSounds(uint32_t v) {
  volumeSounds_ = std::min<uint32_t>(v, 64);
  for (uint32_t i = 0; i < maxSounds; ++i) sounds[i].volume(sounds[i].volumeSet);
}

void qssSpeaker::audioCallback(void* user, unsigned char* buffer, int bytes) {
  if (user) static_cast<qssSpeaker*>(user)->updateModSFX(buffer, bytes);
}

void qssSpeaker::fillSilence(unsigned char* buffer, int bytes) {
  // Silence is 0 for signed 16-bit output and 0x80 for unsigned 8-bit output.
  memset(buffer, bits16 ? 0 : 0x80, static_cast<size_t>(bytes));
}

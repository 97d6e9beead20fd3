/*
 * Applies the game thread's changes to channels that the writer thread mixes. Each setter that
 * touches state the mixer reads brackets its change with enter and leave, which take the owning
 * speaker's critical section, or do nothing before the channel has a speaker. The subclasses fold
 * the speaker's master volume into the effective volume and convert positions to their own units.
 */
#include "sound/qssChannel.h"

#include <algorithm>

#include "sound/qssSpeaker.h"
#include "sound/qssUtility.h"

// ---- qssChannel ----

qssChannel::qssChannel() {}

qssChannel::~qssChannel() {}

void qssChannel::enter() const {
  if (speaker) speaker->enterCriticalSection();
}

void qssChannel::leave() const {
  if (speaker) speaker->leaveCriticalSection();
}

void qssChannel::play(bool paused) {
  paused_ = paused;
  stopped_ = false;
}

void qssChannel::stop() {
  // Inside the section: once stop returns, the mixer no longer reads this channel's data,
  // so the caller may free or replace it.
  enter();
  paused_ = false;
  stopped_ = true;
  leave();
}

// Inside the section, so a sound that ends meanwhile is not left stopped and paused (never
// free again).
void qssChannel::pause() {
  enter();
  if (!stopped_) paused_ = true;
  leave();
}

void qssChannel::resume() {
  enter();
  if (!stopped_) paused_ = false;
  leave();
}

bool qssChannel::playing() const { return !paused_ && !stopped_; }
bool qssChannel::paused() const { return paused_; }
bool qssChannel::stopped() const { return stopped_; }
bool qssChannel::isFree() const { return stopped_ && !paused_; }

void qssChannel::volume(uint32_t v) {
  enter();
  volumeSet = std::min<uint32_t>(v, 64);
  leave();
}

void qssChannel::pan(uint32_t p) {
  enter();
  pan_ = std::min<uint32_t>(p, 255);
  leave();
}

// Frequency and speed are kept in step through qssUtility, and dirty is raised each time.
void qssChannel::frequency(uint32_t f) {
  enter();
  frequency_ = f;
  speed_ = static_cast<int32_t>(qssUtility::speedOf(f, baseRate));
  dirty = true;
  leave();
}

void qssChannel::speed(uint32_t s) {
  enter();
  speed_ = static_cast<int32_t>(s);
  frequency_ = qssUtility::frequencyOf(baseRate, s);
  dirty = true;
  leave();
}

void qssChannel::loop(bool on) {
  enter();
  loop_ = on;
  leave();
}

// ---- qssSoundChannel ----

void qssSoundChannel::volume(uint32_t v) {
  enter();
  volumeSet = v >= 65 ? 64 : v;
  // Example: own 32 with a sound master of 48 gives 32*48>>6 = 24. With no speaker the master
  // counts as 64, so the effective volume equals the own volume.
  volumeEff = volumeSet * (speaker ? speaker->volumeSounds() : 64) >> 6;
  leave();
}

uint32_t qssSoundChannel::position(uint32_t u) {
  enter();
  // For 16-bit stereo data shift() is 10, so u = 100 stores 102400, and the getter shifts it back
  // to 100.
  position_ = u << shift();
  leave();
  return u;
}

uint32_t qssSoundChannel::position() const {
  // The writer moves the position every frame.
  enter();
  uint32_t p = position_ >> shift();
  leave();
  return p;
}

uint32_t qssSoundChannel::length() const { return length_ >> shift(); }

// ---- qssMusicChannel ----

qssMusicChannel::qssMusicChannel() {}

void qssMusicChannel::volume(uint32_t v) {
  enter();
  volumeSet = v >= 65 ? 64 : v;
  volumeEff = volumeSet * (speaker ? speaker->volumeMusics() : 64) >> 6;
  leave();
}

void qssMusicChannel::pan(uint32_t p) {
  enter();
  pan_ = std::min<uint32_t>(p, 255);
  // b is 63 at pan 0, 31 at pan 128 and 0 at pan 255. Even tracks get b+64 and odd tracks get
  // 192-b as their right share. Pan 0 gives 127 and 129, and pan 255 gives 64 and 192.
  uint32_t b = ((255 - pan_) << 6) >> 8;
  for (uint32_t t = 0; t < QSS_MAX_TRACKS; t += 2) {
    track[t].rightShare = b + 64;
    track[t + 1].rightShare = 192 - b;
  }
  leave();
}

uint32_t qssMusicChannel::position(uint32_t u) {
  // u counts 64 rows per order. With songLength 3, u = 191 is order 2, row 63, while u = 192 is
  // returned unchanged without taking the lock.
  if (u / 64 + 1 > songLength) return u;
  enter();
  order = u / 64;
  row = u % 64;
  pattern = orders[order];
  songEnded = false;
  leave();
  return u;
}

uint32_t qssMusicChannel::position() const {
  enter();
  uint32_t p = order * 64 + row;
  leave();
  return p;
}

uint32_t qssMusicChannel::length() const { return songLength * 64; }

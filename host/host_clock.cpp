#include "host/host_clock.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "host/host_clock_turns.h"

namespace gp2x::host {
namespace {

void real_sleep(uint64_t ns) {
  timespec ts{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

uint64_t steady_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

// A program spinning on the timer reads it thousands of times a frame, and a 64-bit
// division is a long library call on a 32-bit CPU (the ARM build's tests under an
// emulator). So each thread carries its last count forward when the time has moved on a
// little since, which takes one 32-bit division: the count and the part of a count left
// over (in billionths) are exact either way.
uint64_t counts_in(uint64_t ns, uint64_t rate) {
  struct Last {
    uint64_t ns = 0, rate = 0, counts = 0;
    uint64_t rest = 0;  // counts * kNsPerSecond + rest == ns * rate, rest < kNsPerSecond
  };
  thread_local Last last;
  if (rate == last.rate && ns >= last.ns && ns - last.ns < (1ull << 32) && rate < (1ull << 32)) {
    const uint64_t step = (ns - last.ns) * rate;
    if (step < (1ull << 40)) {
      const uint64_t x = step + last.rest;  // below 2^41, so x >> 9 fits 32 bits
      // kNsPerSecond is 2^9 * 1953125, and whole divisions nest.
      const uint64_t q = static_cast<uint32_t>(x >> 9) / 1953125u;
      last.counts += q;
      last.rest = x - q * kNsPerSecond;
      last.ns = ns;
      return last.counts;
    }
  }
  const uint64_t part = ns % kNsPerSecond * rate;
  last = {ns, rate, ns / kNsPerSecond * rate + part / kNsPerSecond, part % kNsPerSecond};
  return last.counts;
}

uint64_t ns_for_counts(uint64_t counts, uint64_t rate) {
  uint64_t whole = counts / rate, part = counts % rate;
  return whole * kNsPerSecond + (part * kNsPerSecond + rate - 1) / rate;
}

Clock::Clock() : sync_(std::make_shared<ClockSync>()) {}
Clock::~Clock() = default;

void Clock::reset(bool is_virtual, uint32_t blocked_ms) {
  virtual_ = is_virtual;
  real_start_ns_ = steady_ns();
  sync_ = std::make_shared<ClockSync>();
  sync_->blocked_ns = static_cast<uint64_t>(std::max<uint32_t>(blocked_ms, 1)) * 1000000;
}

void Clock::end_at(uint64_t t, std::function<void()> at_end) {
  sync_->end_at = t;
  sync_->at_end = std::move(at_end);
}

uint64_t Clock::now_ns() const { return virtual_ ? sync_->now.load() : steady_ns() - real_start_ns_; }

bool Clock::on_main_thread() {
  static thread_local const bool main = syscall(SYS_gettid) == getpid();
  return main;
}

void Clock::advance(uint64_t ns) {
  if (!virtual_ || ns == 0) return;
  advance_to(later(sync_->now.load(), ns));
}

void Clock::let_run() {
  if (virtual_ && sync_->running.load() > 0 && on_main_thread()) advance_to(sync_->now.load());
}

void Clock::yield_real(uint64_t ns) {
  // Most reads of a live register yield nothing; a system call for no time at each of
  // them cost an idle window more than drawing its frames.
  if (!virtual_ && ns != 0) real_sleep(ns);
}

void Clock::advance_to(uint64_t t) {
  if (!virtual_) return;
  if (!on_main_thread()) return wait_until(t);
  sync_->main_advances_to(t);
}

void Clock::wait_until(uint64_t t, const std::function<bool()>& cancelled) {
  if (!virtual_) {
    if (!cancelled) {
      if (const uint64_t now = now_ns(); now < t) real_sleep(t - now);
      return;
    }
    // Woken by cancel_waits(), not by looking every few milliseconds: each wake-up costs
    // the processor, in a virtual machine many microseconds.
    const std::shared_ptr<ClockSync> sync = sync_;
    std::unique_lock<std::mutex> lock(sync->mutex);
    for (uint64_t now = now_ns(); now < t && !cancelled(); now = now_ns())
      sync->cancel.wait_for(lock, std::chrono::nanoseconds(t - now));
    return;
  }
  if (on_main_thread()) return advance_to(t);
  Participant* self = current();
  (self ? *self->sync : *sync_).thread_waits_until(self, std::min(t, kEndOfTime), cancelled);
}

void Clock::cancel_waits() { sync_->cancel_waits(); }

int Clock::waiting_threads() const { return sync_->waiting.load(); }

}  // namespace gp2x::host

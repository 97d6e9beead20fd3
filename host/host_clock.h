// The one clock of the host layer, and the program's threads in step with it: the face that
// the rest of the layer uses.
//
// Real: steady time since the layer started; threads run as they will. Virtual (headless):
// time moves only when the program's main thread sleeps, waits or polls a live register, and
// every other thread of the program moves in lock-step with it.
//
// The virtual clock has two halves, each with its half of the contract at its top:
// - the turns (host_clock_turns.h): which thread runs and in what order, when time moves,
//   the hand-overs of locks and joins, the waits, and the run's end time;
// - the watch on threads (host_thread_watch.h): what the kernel says of each thread's
//   processor time and state, the rule that a thread whose turn it is gives the turn up
//   soon, the dead-lock finder, and the faults that end a run (exit code 70, kFaultExit)
//   with their words.
// The rest of the layer uses this header alone; the halves are the clock's own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace gp2x::host {

constexpr uint64_t kNsPerSecond = 1000000000ull;
// The last moment of the clock's range, about 292 years from the start: past any run, and
// far enough below the top of 64 bits that a time plus a period, or a time that stands for
// "never", stays above it.
constexpr uint64_t kEndOfTime = static_cast<uint64_t>(INT64_MAX);
// ns after t, or the end of the range.
constexpr uint64_t later(uint64_t t, uint64_t ns) {
  return t >= kEndOfTime || ns >= kEndOfTime - t ? kEndOfTime : t + ns;
}
// The exit code of a run the program's threads cannot go on with (sysexits' EX_SOFTWARE).
constexpr int kFaultExit = 70;

struct ClockSync;    // the shared state of a clock and its threads (host_clock_turns.h)
struct Participant;  // one thread of the program that takes part (host_clock_turns.h)

class Clock {
 public:
  Clock();
  ~Clock();

  // Starts again at time 0. Only when no other thread uses the clock.
  void reset(bool is_virtual, uint32_t blocked_ms = 3000);

  // Virtual: the main thread's time stops at t once, inside whichever wait takes it past t,
  // and at_end is called there (it ends the run) before time goes on.
  void end_at(uint64_t t, std::function<void()> at_end);

  bool is_virtual() const { return virtual_; }
  uint64_t now_ns() const;

  // The main thread takes virtual time forward, in lock-step (host_clock_turns.h); on
  // another thread these wait for the time instead. Real: nothing.
  void advance(uint64_t ns);
  void advance_to(uint64_t t);
  // On the main thread of a virtual clock: waits until the threads that run have waited,
  // blocked or ended (after it starts a thread or unlocks). Nothing elsewhere.
  void let_run();
  // Real: the calling thread gives the processor up for ns (a spin on a register yields).
  // Virtual: nothing, so a yield never moves the program's time.
  void yield_real(uint64_t ns);

  // The calling thread waits until time t (the main thread of a virtual clock takes time
  // there itself). Returns early once cancelled() is true, looked at when the wait begins
  // and at each cancel_waits().
  void wait_until(uint64_t t, const std::function<bool()>& cancelled = nullptr);
  // Each waiting thread whose cancel condition now holds stops waiting (on a virtual clock
  // counted running from this call on). Call it after making a condition hold.
  void cancel_waits();
  // How many threads wait for a time now (the main thread never does).
  int waiting_threads() const;

  // The seam's threads on a PC (host_seam.cpp), defined with the turns (host_clock_turns.cpp),
  // whose contract they follow. A thread about to be started with this role:
  // running from now on (null on a real clock, where nothing is counted). The new thread calls
  // thread_begins first and thread_ends last; thread_ends also undoes a start that failed.
  std::shared_ptr<Participant> thread_starting(const char* role);
  static void thread_begins(Participant* self);
  static void thread_ends(Participant* self);
  // Before the system's join: waits until the thread has ended (a main thread moves time
  // meanwhile).
  static void join(Participant* thread);
  // The calling thread as this clock knows it: a thread it counts, or the main thread of a
  // virtual clock; null for others.
  std::shared_ptr<Participant> caller() const;
  // The calling thread, when it is one the clock counts; null for the main thread and others.
  static Participant* current();
  // A thread of caller() blocks in the call `on`, waiting for `holder` (null: a thread the
  // clock does not know) to release it; again while blocked, it names a new holder. unblock
  // counts it running again; release_awaited then returns on its thread (a main thread moves
  // time meanwhile). Nothing for null.
  static void block(Participant* self, const char* on, Participant* holder);
  static void unblock(Participant* thread);
  static void release_awaited(Participant* self);
  // It goes outside, and comes back. Nothing for null.
  static void go_outside(Participant* self);
  static void come_back(Participant* self);

  // True on the thread that drives virtual time: the program's main thread.
  static bool on_main_thread();

 private:
  bool virtual_ = true;
  uint64_t real_start_ns_ = 0;
  std::shared_ptr<ClockSync> sync_;
};

// Marks a seam call on the calling thread, at its start and its end, for the watch
// (host_thread_watch.h): progress, and the call it was last seen in. Cheap on a thread the
// clock does not count (the main thread's register reads).
class SeamCall {
 public:
  explicit SeamCall(const char* name);
  ~SeamCall();
  SeamCall(const SeamCall&) = delete;
  SeamCall& operator=(const SeamCall&) = delete;

 private:
  Participant* self_;
};

// For its lifetime the calling thread waits for work of the layer's own (the emulated second
// core's passes): the watch never takes it for blocked, however long that takes.
class LayerWork {
 public:
  LayerWork();
  ~LayerWork();
  LayerWork(const LayerWork&) = delete;
  LayerWork& operator=(const LayerWork&) = delete;

 private:
  Participant* self_;
};

// The time (ns) a thread of this process (tid; 0: the main thread) has spent waiting for a
// processor, as the kernel counts it; 0 where the kernel does not say. Safe in a signal
// handler for the main thread. The watch's (host_thread_watch.cpp).
uint64_t waited_for_processor_ns(long tid);

// Whole counts of a rate (per second) in ns nanoseconds, without overflow.
uint64_t counts_in(uint64_t ns, uint64_t rate);
// The first time (ns) at which `counts` counts of the rate have passed.
uint64_t ns_for_counts(uint64_t counts, uint64_t rate);

}  // namespace gp2x::host

// The one clock of the host layer, and the program's threads in step with it.
//
// Real: steady time since the layer started; threads run as they will. Virtual (headless):
// time moves only when the program's main thread sleeps, waits or polls a live register, and
// every other thread of the program moves in lock-step with it. The contract:
// - The program starts each other thread through the seam (gp2x::Thread), which registers it
//   here as running before it runs. From then until it ends it is running, waiting for a time
//   (a sleep, a device write, a read of the clock or of a live register), blocked on another
//   thread (gp2x::Mutex, a join) or outside (gp2x::OutsideWait: waiting on the world, such as
//   a name server).
// - Whoever ends a wait or a block (the main thread reaching the time, the unlock, the end
//   joined) counts the thread running again before it goes on, so there is never a gap.
// - The main thread moves time only while no thread runs, and stops it at each moment a
//   thread is due. The threads woken together run one at a time, in the order they were
//   started, each until it waits again, blocks or ends. So a run comes out the same however
//   the machine schedules its threads. A sleep of 0 only lets the running threads get to
//   their next wait.
// - The main thread's place in that order is last: it goes on only once no other thread
//   runs, after it starts a thread, hands a lock over, or is let go by a join or a lock.
//   (First, it would hold up every thread while it spins on a flag that one of them sets.)
// - A main thread that joins a thread, or locks a gp2x::Mutex another thread holds, moves
//   time from due to due until that thread ends or lets the lock go.
// - Another thread's read of the clock costs it the time of a register read (GP2X_POLL_NS),
//   waited for in lock-step; the main thread's costs nothing.
// - A sleep or a time past the clock's range ends at its end (kEndOfTime); nothing wraps.
//   The run's end time (end_at) ends the run inside whichever wait takes time past it.
// - A program thread whose turn it is must give the turn up (wait for a time, block or end)
//   soon: the threads behind it, and time, wait for it. The rule, with a window of
//   blocked_ms (three seconds):
//   - it spins or computes: its own processor time in the turn reaches the window;
//   - it is blocked outside the seam (a lock of its own, a system call): the real time in
//     which it sleeps in the kernel, makes no seam call, and neither runs nor waits for a
//     processor, reaches the window.
//   A thread that a busy machine keeps off the processor, and a stopped process (kill
//   -STOP, a debugger), add to neither.
// - Faults of the program end the run with exit code 70 (kFaultExit) and a message on
//   stderr naming the thread and the seam call it was last seen in: a thread that breaks
//   that rule (the message says whether it spun on seam calls that take no time, computed
//   without a seam call, or was blocked outside the seam), a thread not started through the
//   seam that waits for time, and a wait of the main thread that nothing can end (a lock
//   whose holder has ended, or a cycle of locks and joins back to it). The layer's own work
//   (the emulated second core's passes for a sound write) is waited for however long it
//   takes.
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

struct ClockSync;    // the shared state of a clock and its threads (host_clock.cpp)
struct Participant;  // one thread of the program that takes part (host_clock.cpp)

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

  // The main thread takes virtual time forward, in lock-step (see above); on another thread
  // these wait for the time instead. Real: nothing.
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

  // The seam's threads on a PC (host_seam.cpp). A thread about to be started with this role:
  // running from now on (null on a real clock, where nothing is counted). The new thread calls
  // thread_begins first and thread_ends last; thread_ends also undoes a start that failed.
  std::shared_ptr<Participant> thread_starting(const char* role);
  static void thread_begins(Participant* self);
  static void thread_ends(Participant* self);
  // Before the system's join: waits until the thread has ended (see the contract).
  static void join(Participant* thread);
  // The calling thread as this clock knows it: a thread it counts, or the main thread of a
  // virtual clock; null for others.
  std::shared_ptr<Participant> caller() const;
  // The calling thread, when it is one the clock counts; null for the main thread and others.
  static Participant* current();
  // A thread of caller() blocks in the call `on`, waiting for `holder` (null: a thread the
  // clock does not know) to release it; again while blocked, it names a new holder. unblock
  // counts it running again; release_awaited then returns on its thread (a main thread moves
  // time meanwhile, see above). Nothing for null.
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

// Marks a seam call on the calling thread, at its start and its end: progress, and the call
// it was last seen in. Cheap on a thread the clock does not count (the main thread's register
// reads).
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
// core's passes): never taken for blocked, however long that takes.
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
// handler for the main thread.
uint64_t waited_for_processor_ns(long tid);

// Whole counts of a rate (per second) in ns nanoseconds, without overflow.
uint64_t counts_in(uint64_t ns, uint64_t rate);
// The first time (ns) at which `counts` counts of the rate have passed.
uint64_t ns_for_counts(uint64_t counts, uint64_t rate);

}  // namespace gp2x::host

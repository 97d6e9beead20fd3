// The watch on threads: the half of the virtual clock that tells when the program breaks the
// rules of the turns, and ends the run with words that say how. host_clock.h is the clock's
// face; host_clock_turns.h is the other half. Only the clock's own files include this.
//
// What the watch promises:
// - The rule of the turn. A program thread whose turn it is must give the turn up (wait for a
//   time, block or end) soon: the threads behind it, and time, wait for it. With a window of
//   blocked_ms (three seconds), the thread breaks the rule when:
//   - it spins or computes: its own processor time in the turn reaches the window;
//   - it is blocked outside the seam (a lock of its own, a system call): the real time in
//     which it sleeps in the kernel, makes no seam call, and neither runs nor waits for a
//     processor, reaches the window.
//   A thread that a busy machine keeps off the processor, and a stopped process (kill
//   -STOP, a debugger), add to neither. The layer's own work (LayerWork: the emulated second
//   core's passes for a sound write) starts the record afresh, so it is waited for however
//   long it takes.
// - Faults of the program end the run with exit code 70 (kFaultExit) and a message on
//   stderr naming the thread and the seam call it was last seen in: a thread that breaks
//   that rule (the message says whether it spun on seam calls that take no time, computed
//   without a seam call, or was blocked outside the seam), a thread not started through the
//   seam that waits for time, and a wait of the main thread that nothing can end (a lock
//   whose holder has ended, or a cycle of locks and joins back to it). A call into the
//   watch returns only while the program keeps the rules.
// - What it knows of a thread comes from the thread's own processor clock and the kernel's
//   files for it (/proc/self/task/TID/stat and schedstat). It allocates nothing unless the
//   run ends, as the main thread looks in steady play.
//
// What it asks of the turns (host_clock_turns.h):
// - While the main thread waits for a thread that runs, look at the thread whose turn it is
//   (ThreadWatch::look) about every look_every() of real time, under the turns' lock, with
//   the real time since the look before.
// - Tell the thread's record each time the thread is given the turn (ThreadWatch::restart):
//   giving the turn up is progress.
// - Before time moves in a wait of the main thread, ask whether anything can still end that
//   wait (end_if_main_wait_endless), under the turns' lock, with each thread's state, role
//   and what it waits for up to date. The watch reads these and never changes them.
//
// What it asks of the threads: each thread the turns count calls ThreadWatch::begins on
// itself before its first turn; every seam call is marked (SeamCall), and so is the layer's
// own work (LayerWork), both in host_clock.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

namespace gp2x::host {

struct ClockSync;

// How often (ns of real time) the main thread looks at the thread whose turn it is, for a
// window of `window_ns`.
uint64_t look_every(uint64_t window_ns);

// What the watch keeps of one thread that the turns count: who it is to the kernel, what
// the looks measured of its turn, and the marks the thread leaves itself.
class ThreadWatch {
 public:
  // On the thread itself, before its first turn.
  void begins();
  // The thread was given the turn: the record of its turn starts afresh.
  void restart() { seen_ = false; }
  // A look at the thread whose turn it is (named `role` in messages), `interval` ns of real
  // time after the look before: ends the run when it broke the rule of the turn.
  void look(const std::string& role, uint64_t interval, uint64_t window_ns);

  // Marks written by the thread itself: a seam call starts and ends, the layer's own work
  // starts and ends.
  void call_starts(const char* name) {
    last_call_.store(name, std::memory_order_relaxed);
    calls_.fetch_add(1, std::memory_order_relaxed);
  }
  void call_ends() { calls_.fetch_add(1, std::memory_order_relaxed); }
  void layer_work_starts() { in_layer_work_.fetch_add(1); }
  void layer_work_ends() { in_layer_work_.fetch_sub(1); }

 private:
  bool cpu_known_ = false;
  clockid_t cpu_{};
  long tid_ = 0;
  // What the main thread measured of its turn, under the turns' lock. Progress is giving the
  // turn up, which starts the record afresh.
  bool seen_ = false;
  uint32_t turn_calls_ = 0;
  uint64_t turn_cpu_ = 0, turn_real_ = 0, asleep_ns_ = 0;
  uint64_t seen_cpu_ = 0, seen_delay_ = 0;
  uint32_t seen_calls_ = 0;
  bool seen_asleep_ = false;
  // Written by the thread itself at every seam call, and around the layer's own work.
  std::atomic<const char*> last_call_{"its start"};
  std::atomic<uint32_t> calls_{0};
  std::atomic<int> in_layer_work_{0};
};

// What the main thread's wait waits for, followed from thread to thread: ends the run when
// nothing can ever end it (the lock's holder has ended, or the chain comes back to the main
// thread). A thread the clock does not know may release it in its own time. Under the
// turns' lock.
void end_if_main_wait_endless(const ClockSync& s);

// Ends the run: a thread that the clock does not count (not started with gp2x::Thread)
// waits for virtual time.
[[noreturn]] void end_for_uncounted_wait();

}  // namespace gp2x::host

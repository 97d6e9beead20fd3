// The turns: the half of the virtual clock that keeps the program's threads in lock-step with
// the main thread's time. host_clock.h is the clock's face; host_thread_watch.h is the other
// half. Only the clock's own files include this.
//
// What the turns promise:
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
// - A sleep or a time past the clock's range ends at its end (kEndOfTime); nothing wraps.
//   The run's end time (end_at) ends the run inside whichever wait takes time past it.
//
// What they ask of callers (the seam's threads and locks in host_seam.cpp, the devices):
// - The program starts each other thread through the seam (gp2x::Thread), which registers it
//   here as running before it runs. From then until it ends it is running, waiting for a time
//   (a sleep, a device write, a read of the clock or of a live register), blocked on another
//   thread (gp2x::Mutex, a join) or outside (gp2x::OutsideWait: waiting on the world, such as
//   a name server).
// - Whoever ends a wait or a block (the main thread reaching the time, the unlock, the end
//   joined) counts the thread running again before it goes on, so there is never a gap.
// - Another thread's read of the clock costs it the time of a register read (GP2X_POLL_NS),
//   waited for in lock-step; the main thread's costs nothing.
//
// What they ask of the watch (host_thread_watch.h): to tell, at the looks and checks that
// its header asks for, whether the program broke a rule, and to end the run then. The turns
// give it each thread's state, role and what it waits for, kept up to date under their lock.
// A thread that keeps its turn holds up time and every thread behind it; only the watch
// ends that.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/host_clock.h"
#include "host/host_thread_watch.h"

namespace gp2x::host {

// The thread's own record: null on the main thread and on a thread the clock does not
// count. Read directly at every seam call (SeamCall), so it is not behind a call.
extern thread_local Participant* t_self;

// Real time (ns) on the system's steady clock; only differences mean anything.
uint64_t steady_ns();

enum class State { kRunning, kWaiting, kBlocked, kOutside, kEnded };

struct Participant : std::enable_shared_from_this<Participant> {
  std::string role;
  std::shared_ptr<ClockSync> sync;  // the clock it was started on, kept for its whole life
  // Under sync->mutex.
  State state = State::kRunning;
  uint64_t due = 0;                                  // waiting: the time it waits for
  const std::function<bool()>* cancelled = nullptr;  // waiting: its cancel condition
  const char* blocked_on = "";                       // blocked: the call it blocks in
  Participant* waits_for = nullptr;                  // blocked: the thread that releases it
  Participant* joiner = nullptr;                     // blocked until this thread ends
  std::condition_variable runs;                      // it may run: its turn came
  ThreadWatch watch;                                 // what the watch keeps of it
};

// A clock's time and threads. It outlives the clock for a thread that still runs after the
// layer started again.
struct ClockSync {
  std::mutex mutex;
  std::condition_variable settled;  // a thread changed state (the main thread waits on it)
  std::condition_variable cancel;   // real clock: cancel_waits() was called
  std::atomic<uint64_t> now{0};
  // For a look without the lock: the earliest time a thread waits for, and how many run.
  std::atomic<uint64_t> next{UINT64_MAX};
  std::atomic<int> running{0};
  std::atomic<int> waiting{0};
  uint64_t blocked_ns = 3 * kNsPerSecond;  // the watch's window
  // The run's end: the main thread's time stops there once, inside whatever wait it is in,
  // and calls at_end. Only the main thread reads and changes these.
  uint64_t end_at = UINT64_MAX;
  std::function<void()> at_end;
  std::vector<Participant*> threads;  // those not ended, in the order they were started
  // The one running thread that may go on; the others that run wait for it to wait again,
  // block or end. Null when none runs.
  Participant* turn = nullptr;
  // The main thread, while it waits for a lock or a join. Not in `threads`, never counted:
  // it goes on only once no thread runs.
  Participant main;

  ClockSync();

  // The one way a thread's state changes; under the mutex the caller holds, as for
  // await_turn, main_waits and the private helpers.
  void become(Participant& p, State to);
  // On the thread itself, once it is counted running: until it may go on.
  void await_turn(std::unique_lock<std::mutex>& lock, Participant* self);
  // The main thread takes time to t (at most kEndOfTime) in lock-step. Takes the mutex
  // itself, as the two below do, but for the usual case of a register poll: nobody runs
  // and nobody is due by then, which costs no lock and no call.
  void main_advances_to(uint64_t t) {
    t = std::min(t, kEndOfTime);
    if (running.load() == 0 && (waiting.load() == 0 || next.load() > t) && t <= end_at) {
      if (t > now.load()) now.store(t);
      return;
    }
    main_advances_in_step(t);
  }
  // Another thread (self; null: one the clock does not count) waits until time t, or until
  // cancelled() holds, looked at when the wait begins and at each cancel_waits().
  void thread_waits_until(Participant* self, uint64_t t, const std::function<bool()>& cancelled);
  // Each waiting thread whose cancel condition now holds is counted running.
  void cancel_waits();
  // The main thread, blocked, until it is let go and no thread runs: time moves from due to
  // due meanwhile.
  void main_waits(std::unique_lock<std::mutex>& lock);

 private:
  void main_advances_in_step(uint64_t t);
  void give_turn(Participant* p);
  void move_to(uint64_t t);
  void settle(std::unique_lock<std::mutex>& lock);
  void main_moves_to(std::unique_lock<std::mutex>& lock, uint64_t t);
  void reach_end(std::unique_lock<std::mutex>& lock);
};

}  // namespace gp2x::host

#include "host/host_clock_turns.h"

#include <algorithm>
#include <chrono>

namespace gp2x::host {

thread_local Participant* t_self = nullptr;

ClockSync::ClockSync() {
  main.role = "the main thread";
  main.sync = std::shared_ptr<ClockSync>(std::shared_ptr<ClockSync>(), this);  // not an owner
}

// A main thread that looks without the lock must never see a thread neither running nor
// due: a thread is counted running before its time leaves the list, and its time is in the
// list before it stops counting.
void ClockSync::become(Participant& p, State to) {
  const State from = p.state;
  if (from == to) return;
  p.state = to;
  if (&p == &main) return settled.notify_all();
  if (to == State::kRunning) {
    running.fetch_add(1);
    if (!turn) give_turn(&p);
  }
  if (from == State::kWaiting || to == State::kWaiting) {
    waiting.fetch_add(to == State::kWaiting ? 1 : -1);
    uint64_t t = UINT64_MAX;
    for (const Participant* q : threads)
      if (q->state == State::kWaiting) t = std::min(t, q->due);
    next.store(t);
  }
  if (from == State::kRunning) {
    if (turn == &p) {
      // The first started of those that run goes on.
      const auto first = std::find_if(threads.begin(), threads.end(),
                                      [](const Participant* q) { return q->state == State::kRunning; });
      give_turn(first == threads.end() ? nullptr : *first);
    }
    running.fetch_sub(1);
  }
  settled.notify_all();
}

void ClockSync::give_turn(Participant* p) {
  turn = p;
  if (!p) return;
  p->watch.restart();
  p->runs.notify_all();
}

void ClockSync::await_turn(std::unique_lock<std::mutex>& lock, Participant* self) {
  self->runs.wait(lock, [this, self] { return turn == self; });
}

// Time moves to t (never back); each thread due by then runs before the lock is released.
void ClockSync::move_to(uint64_t t) {
  if (t > now.load()) now.store(t);
  for (Participant* p : threads)
    if (p->state == State::kWaiting && p->due <= t) become(*p, State::kRunning);
}

// The main thread waits while a thread runs, and the watch looks now and then at the thread
// whose turn it is.
void ClockSync::settle(std::unique_lock<std::mutex>& lock) {
  const uint64_t every = look_every(blocked_ns);
  uint64_t looked = steady_ns();
  while (running.load() > 0) {
    settled.wait_for(lock, std::chrono::nanoseconds(every));
    const uint64_t at = steady_ns();
    if (running.load() == 0 || at - looked < every) continue;
    if (turn) turn->watch.look(turn->role, at - looked, blocked_ns);
    looked = at;
  }
}

// The main thread takes time to t, from due to due, each time once no thread runs.
void ClockSync::main_moves_to(std::unique_lock<std::mutex>& lock, uint64_t t) {
  for (;;) {
    settle(lock);
    if (waiting.load() == 0 || next.load() > t) break;
    move_to(next.load());
  }
  move_to(t);
}

// Time has reached the run's end inside a wait of the main thread (no thread runs).
void ClockSync::reach_end(std::unique_lock<std::mutex>& lock) {
  if (now.load() < end_at) now.store(end_at);
  end_at = UINT64_MAX;
  if (!at_end) return;
  lock.unlock();
  at_end();
  lock.lock();
}

void ClockSync::main_advances_in_step(uint64_t t) {
  std::unique_lock<std::mutex> lock(mutex);
  if (t > end_at) {
    main_moves_to(lock, end_at);
    reach_end(lock);
  }
  main_moves_to(lock, t);
}

void ClockSync::thread_waits_until(Participant* self, uint64_t t, const std::function<bool()>& cancelled) {
  if (now.load() >= t) return;
  if (!self) end_for_uncounted_wait();
  std::unique_lock<std::mutex> lock(mutex);
  if (now.load() >= t || (cancelled && cancelled())) return;
  self->due = t;
  self->cancelled = cancelled ? &cancelled : nullptr;
  become(*self, State::kWaiting);
  await_turn(lock, self);
  self->cancelled = nullptr;
}

void ClockSync::cancel_waits() {
  std::lock_guard<std::mutex> lock(mutex);
  cancel.notify_all();
  for (Participant* p : threads)
    if (p->state == State::kWaiting && p->cancelled && (*p->cancelled)()) become(*p, State::kRunning);
}

void ClockSync::main_waits(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    settle(lock);
    if (main.state == State::kRunning) return;
    end_if_main_wait_endless(*this);
    if (waiting.load() > 0) {
      if (next.load() > end_at) {
        reach_end(lock);
        continue;
      }
      move_to(next.load());
    } else {
      // A thread outside the program, or one the clock does not know, may release it at any time.
      settled.wait_for(lock, std::chrono::nanoseconds(look_every(blocked_ns)));
    }
  }
}

// The calls about the program's threads, of the clock's face (host_clock.h): only a virtual
// clock counts threads, so each is the turns' alone.

std::shared_ptr<Participant> Clock::thread_starting(const char* role) {
  if (!virtual_) return nullptr;
  auto p = std::make_shared<Participant>();
  p->role = role ? role : "unnamed";
  p->sync = sync_;
  std::lock_guard<std::mutex> lock(sync_->mutex);
  p->state = State::kEnded;  // not yet counted
  sync_->threads.push_back(p.get());
  sync_->become(*p, State::kRunning);  // running from birth
  return p;
}

void Clock::thread_begins(Participant* self) {
  t_self = self;
  if (!self) return;
  std::unique_lock<std::mutex> lock(self->sync->mutex);
  self->watch.begins();
  self->sync->await_turn(lock, self);
}

void Clock::thread_ends(Participant* self) {
  if (t_self == self) t_self = nullptr;
  if (!self) return;
  ClockSync& s = *self->sync;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (self->joiner) s.become(*self->joiner, State::kRunning);
  self->joiner = nullptr;
  s.threads.erase(std::find(s.threads.begin(), s.threads.end(), self));
  s.become(*self, State::kEnded);
}

void Clock::join(Participant* thread) {
  if (!thread) return;
  ClockSync& s = *thread->sync;
  Participant* self = on_main_thread() ? &s.main : t_self;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (thread->state == State::kEnded) return;
  if (!self) return s.settled.wait(lock, [thread] { return thread->state == State::kEnded; });
  thread->joiner = self;
  self->blocked_on = "gp2x::Thread::join";
  self->waits_for = thread;
  s.become(*self, State::kBlocked);
  lock.unlock();
  release_awaited(self);
}

std::shared_ptr<Participant> Clock::caller() const {
  if (t_self) return t_self->shared_from_this();
  if (virtual_ && on_main_thread()) return std::shared_ptr<Participant>(sync_, &sync_->main);
  return nullptr;
}

Participant* Clock::current() { return t_self; }

void Clock::block(Participant* self, const char* on, Participant* holder) {
  if (!self) return;
  std::lock_guard<std::mutex> lock(self->sync->mutex);
  self->blocked_on = on;
  self->waits_for = holder;
  self->sync->become(*self, State::kBlocked);
}

void Clock::unblock(Participant* thread) {
  if (!thread) return;
  std::lock_guard<std::mutex> lock(thread->sync->mutex);
  thread->sync->become(*thread, State::kRunning);
}

void Clock::release_awaited(Participant* self) {
  if (!self) return;
  ClockSync& s = *self->sync;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (self == &s.main) return s.main_waits(lock);
  s.await_turn(lock, self);
}

void Clock::go_outside(Participant* self) {
  if (!self) return;
  std::lock_guard<std::mutex> lock(self->sync->mutex);
  self->sync->become(*self, State::kOutside);
}

void Clock::come_back(Participant* self) {
  unblock(self);
  release_awaited(self);
}

}  // namespace gp2x::host

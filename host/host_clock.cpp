#include "host/host_clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace gp2x::host {
namespace {

uint64_t steady_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

void real_sleep(uint64_t ns) {
  timespec ts{static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "gp2x host: %s; the run ends\n", what.c_str());
  std::fflush(nullptr);
  _exit(kFaultExit);
}

}  // namespace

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
  bool cpu_known = false;
  clockid_t cpu{};
  long tid = 0;
  // What the main thread measured of its turn (see look_at_turn). Progress is giving the turn
  // up, which starts the record afresh.
  bool seen = false;
  uint32_t turn_calls = 0;
  uint64_t turn_cpu = 0, turn_real = 0, asleep_ns = 0;
  uint64_t seen_cpu = 0, seen_delay = 0;
  uint32_t seen_calls = 0;
  bool seen_asleep = false;
  // Written by the thread itself at every seam call, and around the layer's own work.
  std::atomic<const char*> last_call{"its start"};
  std::atomic<uint32_t> calls{0};
  std::atomic<int> in_layer_work{0};
};

namespace {

thread_local Participant* t_self = nullptr;
thread_local const char* t_call = "no seam call";

std::string name_of(const Participant& p, const Participant& main) {
  return &p == &main ? p.role : "thread \"" + p.role + "\"";
}

// What the system says of a thread: its processor time and its time spent waiting for a
// processor (ns), and whether it sleeps in the kernel now. The main thread reads this for
// the thread whose turn it is, without allocating.
struct Measured {
  uint64_t cpu = 0, delay = 0;
  bool state_known = false, asleep = false;
};

// A small file of the kernel's, read whole into `text` and NUL-ended: its length, or 0 where
// it cannot be read or is empty. It allocates and formats nothing, as a signal handler calls
// it (through waited_for_processor_ns).
template <size_t N>
size_t read_small_file(const char* path, char (&text)[N]) {
  static_assert(N > 1, "room for at least one character and the NUL");
  text[0] = '\0';
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, text, N - 1);
  ::close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  return static_cast<size_t>(n);
}

bool read_task_file(long tid, const char* name, char (&text)[512]) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%ld/%s", tid, name);
  return read_small_file(path, text) != 0;
}

Measured measure(const Participant& p) {
  Measured m;
  timespec ts{};
  if (p.cpu_known && clock_gettime(p.cpu, &ts) == 0)
    m.cpu = static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
  m.delay = waited_for_processor_ns(p.tid);
  char text[512];
  if (read_task_file(p.tid, "stat", text)) {  // "tid (name) state ...": the name may hold ')'
    const char* close = std::strrchr(text, ')');
    if (close && close[1] == ' ' && close[2] != '\0') {
      m.state_known = true;
      m.asleep = close[2] == 'S' || close[2] == 'D';
    }
  }
  return m;
}

uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

uint64_t waited_for_processor_ns(long tid) {
  char path[64] = "/proc/self/schedstat";
  if (tid != 0) std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", tid);
  char text[128];  // processor time, time runnable, slices
  const size_t n = read_small_file(path, text);
  size_t i = 0;
  while (i < n && text[i] != ' ') ++i;
  uint64_t value = 0;
  for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  return value;
}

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
  uint64_t blocked_ns = 3 * kNsPerSecond;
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

  ClockSync() {
    main.role = "the main thread";
    main.sync = std::shared_ptr<ClockSync>(std::shared_ptr<ClockSync>(), this);  // not an owner
  }

  // The one way a thread's state changes; under the mutex, as every call below. A main
  // thread that looks without the lock must never see a thread neither running nor due: a
  // thread is counted running before its time leaves the list, and its time is in the list
  // before it stops counting.
  void become(Participant& p, State to) {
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

  void give_turn(Participant* p) {
    turn = p;
    if (!p) return;
    p->seen = false;
    p->runs.notify_all();
  }

  // On the thread itself, once it is counted running: until it may go on.
  void await_turn(std::unique_lock<std::mutex>& lock, Participant* self) {
    self->runs.wait(lock, [this, self] { return turn == self; });
  }

  // Time moves to t (never back); each thread due by then runs before the lock is released.
  void move_to(uint64_t t) {
    if (t > now.load()) now.store(t);
    for (Participant* p : threads)
      if (p->state == State::kWaiting && p->due <= t) become(*p, State::kRunning);
  }

  uint64_t look_every() const { return std::max<uint64_t>(blocked_ns / 4, 1000000); }

  // The main thread waits while a thread runs, looking now and then at the thread whose turn
  // it is.
  void settle(std::unique_lock<std::mutex>& lock) {
    uint64_t looked = steady_ns();
    while (running.load() > 0) {
      settled.wait_for(lock, std::chrono::nanoseconds(look_every()));
      const uint64_t at = steady_ns();
      if (running.load() == 0 || at - looked < look_every()) continue;
      look_at_turn(at - looked);
      looked = at;
    }
  }

  // The rule of the turn (host_clock.h), from what each look measures since the one before.
  // The thread's own processor time tells a thread that spins or computes; a starved thread
  // or a stopped process adds none. Real time counts only where the thread sleeps in the
  // kernel, outside the seam: asleep at two looks in a row with no seam call between (a wait
  // in the seam gives the turn up), less its time on and waiting for a processor; and not
  // across a look that came far later than asked, which means the whole process stood still
  // (stopped, or in a debugger).
  void look_at_turn(uint64_t interval) {
    Participant* p = turn;
    if (!p || p->tid == 0) return;  // a thread not begun yet waits for the system to start it
    if (p->in_layer_work.load() != 0) {  // the layer's own work starts the record afresh
      p->seen = false;
      return;
    }
    const Measured m = measure(*p);
    const uint32_t calls = p->calls.load();
    const bool asleep = m.state_known ? m.asleep : p->cpu_known && p->seen && m.cpu == p->seen_cpu;
    if (!p->seen) {
      p->seen = true;
      p->turn_calls = calls;
      p->turn_cpu = m.cpu;
      p->turn_real = 0;
      p->asleep_ns = 0;
    } else {
      p->turn_real += interval;
      if (asleep && p->seen_asleep && calls == p->seen_calls && interval <= 4 * look_every())
        p->asleep_ns += minus(interval, minus(m.cpu, p->seen_cpu) + minus(m.delay, p->seen_delay));
    }
    p->seen_asleep = asleep;
    p->seen_cpu = m.cpu;
    p->seen_delay = m.delay;
    p->seen_calls = calls;
    const uint64_t cpu = minus(m.cpu, p->turn_cpu);
    if (cpu < blocked_ns && p->asleep_ns < blocked_ns) return;
    const auto s = [](uint64_t ns) { return static_cast<double>(ns) / kNsPerSecond; };
    char text[480];
    // Each seam call counts twice (it starts, it ends); the call the thread was let go from
    // may still end in its turn.
    if (cpu >= blocked_ns && calls - p->turn_calls >= 2) {
      std::snprintf(text, sizeof text,
                    "thread \"%s\" spun on seam calls that take no time for %.1f s of its processor time "
                    "(%.1f s in all) while virtual time waited for it: a thread must wait (sleep, lock, "
                    "join) within %.1f s (last seen in %s)",
                    p->role.c_str(), s(cpu), s(p->turn_real), s(blocked_ns), p->last_call.load());
    } else if (cpu >= blocked_ns) {
      std::snprintf(text, sizeof text,
                    "thread \"%s\" computed for %.1f s of its processor time (%.1f s in all) without a "
                    "seam call while virtual time waited for it: it spins on a flag or works outside the "
                    "seam, and a thread must wait (sleep, lock, join) within %.1f s (last seen in %s)",
                    p->role.c_str(), s(cpu), s(p->turn_real), s(blocked_ns), p->last_call.load());
    } else {
      std::snprintf(text, sizeof text,
                    "thread \"%s\" was blocked outside the seam for %.1f s (%.1f s in all) while virtual "
                    "time waited for it: a thread must wait in the seam (sleep, lock, join) within %.1f s "
                    "(last seen in %s)",
                    p->role.c_str(), s(p->asleep_ns), s(p->turn_real), s(blocked_ns), p->last_call.load());
    }
    fault(text);
  }

  // What the main thread's wait waits for, followed from thread to thread: a message when
  // nothing can ever end it (the lock's holder has ended, or the chain comes back), else
  // empty. A thread the clock does not know may release it in its own time. The main thread
  // waits for locks in steady play: nothing is allocated unless the run ends.
  std::string deadlock() const {
    const auto known = [this](const Participant* q) { return q && q->sync.get() == this; };
    const Participant* p = main.waits_for;
    size_t steps = 0;  // more than there are threads: the chain came back
    for (; known(p) && p != &main && p->state == State::kBlocked && steps <= threads.size(); ++steps)
      p = p->waits_for;
    const bool ended = known(p) && p->state == State::kEnded;
    if (!ended && p != &main && steps <= threads.size()) return "";
    std::string text = "the main thread";
    std::vector<const Participant*> chain{&main};
    for (const Participant* q = &main;; q = q->waits_for) {
      if (q != &main) text += ", which";
      text += " waits in " + std::string(q->blocked_on) + " for " + name_of(*q->waits_for, main);
      if (std::find(chain.begin(), chain.end(), q->waits_for) != chain.end()) return text + ": a deadlock";
      if (q->waits_for->state == State::kEnded)
        return text + ", which has ended holding the lock: nothing can let it go";
      chain.push_back(q->waits_for);
    }
  }

  // The main thread takes time to t, from due to due, each time once no thread runs.
  void main_moves_to(std::unique_lock<std::mutex>& lock, uint64_t t) {
    for (;;) {
      settle(lock);
      if (waiting.load() == 0 || next.load() > t) break;
      move_to(next.load());
    }
    move_to(t);
  }

  // Time has reached the run's end inside a wait of the main thread (no thread runs).
  void reach_end(std::unique_lock<std::mutex>& lock) {
    if (now.load() < end_at) now.store(end_at);
    end_at = UINT64_MAX;
    if (!at_end) return;
    lock.unlock();
    at_end();
    lock.lock();
  }

  // The main thread, blocked, until it is let go and no thread runs: time moves from due to
  // due meanwhile.
  void main_waits(std::unique_lock<std::mutex>& lock) {
    for (;;) {
      settle(lock);
      if (main.state == State::kRunning) return;
      const std::string fault_text = deadlock();
      if (!fault_text.empty()) fault(fault_text);
      if (waiting.load() > 0) {
        if (next.load() > end_at) {
          reach_end(lock);
          continue;
        }
        move_to(next.load());
      } else {
        // A thread outside the program, or one the clock does not know, may release it at any time.
        settled.wait_for(lock, std::chrono::nanoseconds(look_every()));
      }
    }
  }
};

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
  t = std::min(t, kEndOfTime);
  ClockSync& s = *sync_;
  // Nobody runs and nobody is due by then: the usual case, a register poll, costs no lock.
  if (s.running.load() == 0 && (s.waiting.load() == 0 || s.next.load() > t) && t <= s.end_at) {
    if (t > s.now.load()) s.now.store(t);
    return;
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  if (t > s.end_at) {
    s.main_moves_to(lock, s.end_at);
    s.reach_end(lock);
  }
  s.main_moves_to(lock, t);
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
  t = std::min(t, kEndOfTime);
  Participant* self = t_self;
  ClockSync& s = self ? *self->sync : *sync_;
  if (s.now.load() >= t) return;
  if (!self) {
    fault(std::string("a thread not started with gp2x::Thread waits for virtual time (in ") + t_call +
          "): time cannot know when it runs");
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.now.load() >= t || (cancelled && cancelled())) return;
  self->due = t;
  self->cancelled = cancelled ? &cancelled : nullptr;
  s.become(*self, State::kWaiting);
  s.await_turn(lock, self);
  self->cancelled = nullptr;
}

void Clock::cancel_waits() {
  ClockSync& s = *sync_;
  std::lock_guard<std::mutex> lock(s.mutex);
  s.cancel.notify_all();
  for (Participant* p : s.threads)
    if (p->state == State::kWaiting && p->cancelled && (*p->cancelled)()) s.become(*p, State::kRunning);
}

int Clock::waiting_threads() const { return sync_->waiting.load(); }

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
  self->cpu_known = pthread_getcpuclockid(pthread_self(), &self->cpu) == 0;
  self->tid = static_cast<long>(syscall(SYS_gettid));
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

SeamCall::SeamCall(const char* name) : self_(t_self) {
  t_call = name;
  if (!self_) return;
  self_->last_call.store(name, std::memory_order_relaxed);
  self_->calls.fetch_add(1, std::memory_order_relaxed);
}

SeamCall::~SeamCall() {
  if (self_) self_->calls.fetch_add(1, std::memory_order_relaxed);
}

LayerWork::LayerWork() : self_(t_self) {
  if (self_) self_->in_layer_work.fetch_add(1);
}

LayerWork::~LayerWork() {
  if (self_) self_->in_layer_work.fetch_sub(1);
}

}  // namespace gp2x::host

#include "host/host_thread_watch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "host/host_clock_turns.h"

namespace gp2x::host {
namespace {

// The seam call a thread was last seen in, for a thread the clock does not count.
thread_local const char* t_call = "no seam call";

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "gp2x host: %s; the run ends\n", what.c_str());
  std::fflush(nullptr);
  _exit(kFaultExit);
}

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

Measured measure(bool cpu_known, clockid_t cpu, long tid) {
  Measured m;
  timespec ts{};
  if (cpu_known && clock_gettime(cpu, &ts) == 0)
    m.cpu = static_cast<uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<uint64_t>(ts.tv_nsec);
  m.delay = waited_for_processor_ns(tid);
  char text[512];
  if (read_task_file(tid, "stat", text)) {  // "tid (name) state ...": the name may hold ')'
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

uint64_t look_every(uint64_t window_ns) { return std::max<uint64_t>(window_ns / 4, 1000000); }

void ThreadWatch::begins() {
  cpu_known_ = pthread_getcpuclockid(pthread_self(), &cpu_) == 0;
  tid_ = static_cast<long>(syscall(SYS_gettid));
}

// The rule of the turn (see the top of the header), from what each look measures since the
// one before. The thread's own processor time tells a thread that spins or computes; a
// starved thread or a stopped process adds none. Real time counts only where the thread
// sleeps in the kernel, outside the seam: asleep at two looks in a row with no seam call
// between (a wait in the seam gives the turn up), less its time on and waiting for a
// processor; and not across a look that came far later than asked, which means the whole
// process stood still (stopped, or in a debugger).
void ThreadWatch::look(const std::string& role, uint64_t interval, uint64_t window_ns) {
  if (tid_ == 0) return;  // a thread not begun yet waits for the system to start it
  if (in_layer_work_.load() != 0) {  // the layer's own work starts the record afresh
    seen_ = false;
    return;
  }
  const Measured m = measure(cpu_known_, cpu_, tid_);
  const uint32_t calls = calls_.load();
  const bool asleep = m.state_known ? m.asleep : cpu_known_ && seen_ && m.cpu == seen_cpu_;
  if (!seen_) {
    seen_ = true;
    turn_calls_ = calls;
    turn_cpu_ = m.cpu;
    turn_real_ = 0;
    asleep_ns_ = 0;
  } else {
    turn_real_ += interval;
    if (asleep && seen_asleep_ && calls == seen_calls_ && interval <= 4 * look_every(window_ns))
      asleep_ns_ += minus(interval, minus(m.cpu, seen_cpu_) + minus(m.delay, seen_delay_));
  }
  seen_asleep_ = asleep;
  seen_cpu_ = m.cpu;
  seen_delay_ = m.delay;
  seen_calls_ = calls;
  const uint64_t cpu = minus(m.cpu, turn_cpu_);
  if (cpu < window_ns && asleep_ns_ < window_ns) return;
  const auto s = [](uint64_t ns) { return static_cast<double>(ns) / kNsPerSecond; };
  char text[480];
  // Each seam call counts twice (it starts, it ends); the call the thread was let go from
  // may still end in its turn.
  if (cpu >= window_ns && calls - turn_calls_ >= 2) {
    std::snprintf(text, sizeof text,
                  "thread \"%s\" spun on seam calls that take no time for %.1f s of its processor time "
                  "(%.1f s in all) while virtual time waited for it: a thread must wait (sleep, lock, "
                  "join) within %.1f s (last seen in %s)",
                  role.c_str(), s(cpu), s(turn_real_), s(window_ns), last_call_.load());
  } else if (cpu >= window_ns) {
    std::snprintf(text, sizeof text,
                  "thread \"%s\" computed for %.1f s of its processor time (%.1f s in all) without a "
                  "seam call while virtual time waited for it: it spins on a flag or works outside the "
                  "seam, and a thread must wait (sleep, lock, join) within %.1f s (last seen in %s)",
                  role.c_str(), s(cpu), s(turn_real_), s(window_ns), last_call_.load());
  } else {
    std::snprintf(text, sizeof text,
                  "thread \"%s\" was blocked outside the seam for %.1f s (%.1f s in all) while virtual "
                  "time waited for it: a thread must wait in the seam (sleep, lock, join) within %.1f s "
                  "(last seen in %s)",
                  role.c_str(), s(asleep_ns_), s(turn_real_), s(window_ns), last_call_.load());
  }
  fault(text);
}

// The main thread waits for locks in steady play: nothing is allocated unless the run ends.
void end_if_main_wait_endless(const ClockSync& s) {
  const Participant& main = s.main;
  const auto known = [&s](const Participant* q) { return q && q->sync.get() == &s; };
  const Participant* p = main.waits_for;
  size_t steps = 0;  // more than there are threads: the chain came back
  for (; known(p) && p != &main && p->state == State::kBlocked && steps <= s.threads.size(); ++steps)
    p = p->waits_for;
  const bool ended = known(p) && p->state == State::kEnded;
  if (!ended && p != &main && steps <= s.threads.size()) return;
  std::string text = "the main thread";
  std::vector<const Participant*> chain{&main};
  for (const Participant* q = &main;; q = q->waits_for) {
    if (q != &main) text += ", which";
    text += " waits in " + std::string(q->blocked_on) + " for " + name_of(*q->waits_for, main);
    if (std::find(chain.begin(), chain.end(), q->waits_for) != chain.end()) fault(text + ": a deadlock");
    if (q->waits_for->state == State::kEnded)
      fault(text + ", which has ended holding the lock: nothing can let it go");
    chain.push_back(q->waits_for);
  }
}

void end_for_uncounted_wait() {
  fault(std::string("a thread not started with gp2x::Thread waits for virtual time (in ") + t_call +
        "): time cannot know when it runs");
}

SeamCall::SeamCall(const char* name) : self_(t_self) {
  t_call = name;
  if (self_) self_->watch.call_starts(name);
}

SeamCall::~SeamCall() {
  if (self_) self_->watch.call_ends();
}

LayerWork::LayerWork() : self_(t_self) {
  if (self_) self_->watch.layer_work_starts();
}

LayerWork::~LayerWork() {
  if (self_) self_->watch.layer_work_ends();
}

}  // namespace gp2x::host

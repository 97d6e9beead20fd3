#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "host/host_clock.h"
#include "seam/gp2x_machine.h"
#include "tests/host/host_fixture.h"

namespace {

using namespace gp2x;  // host:: and the register accessors

TEST_F(HostTest, SleepsMoveVirtualTime) {
  EXPECT_EQ(host::now_ns(), 0u);
  gp2x::usleep(1500);
  EXPECT_EQ(host::now_ns(), 1500000u);
  timespec ts{1, 5};
  EXPECT_EQ(gp2x::nanosleep(&ts, nullptr), 0);
  EXPECT_EQ(host::now_ns(), 1001500005u);
  timespec bad{0, 1000000000};
  EXPECT_EQ(gp2x::nanosleep(&bad, nullptr), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(host::now_ns(), 1001500005u);
}

TEST_F(HostTest, WallClockFollowsVirtualTime) {
  settings_.epoch_seconds = 1000000000;
  reconfigure();
  gp2x::usleep(2500000);
  timeval tv{};
  ASSERT_EQ(gp2x::gettimeofday(&tv), 0);
  EXPECT_EQ(tv.tv_sec, 1000000002);
  EXPECT_EQ(tv.tv_usec, 500000);
  time_t t = 0;
  EXPECT_EQ(gp2x::time(&t), 1000000002);
  EXPECT_EQ(t, 1000000002);
}

uint64_t ms(uint64_t n) { return n * 1000000; }

// Threads that each sleep their period again and again, from a first sleep of their own, and
// note every time they wake, while the main thread sleeps through 100 ms in steps. The log
// is the times each period reaches, merged (no two threads are ever due together): time
// stopped where each was due until it had run, however the main thread stepped.
TEST_F(HostTest, ThreadsWakeExactlyWhenDueInLockStep) {
  struct Sleeper {
    uint64_t first_ms, period_ms;
  };
  const Sleeper even{4, 4}, odd{1, 6};
  struct Case {
    const char* what;
    std::vector<Sleeper> sleepers;
    uint32_t main_step_us;
  };
  const Case cases[] = {
      {"one thread, the main thread in 1 ms steps", {even}, 1000},
      {"one thread, the main thread in one sleep", {even}, 100000},
      {"two threads, the main thread in 2.5 ms steps", {even, odd}, 2500},
      {"two threads, the main thread in one sleep", {even, odd}, 100000},
  };
  constexpr uint64_t kEnd = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int run = 0; run < 3; ++run) {
      reconfigure();
      gp2x::Mutex log_lock;
      std::vector<std::pair<uint64_t, size_t>> log, expected;
      std::vector<std::unique_ptr<gp2x::Thread>> threads;
      for (size_t i = 0; i < c.sleepers.size(); ++i) {
        const Sleeper s = c.sleepers[i];
        for (uint64_t t = s.first_ms; t <= kEnd; t += s.period_ms) expected.push_back({ms(t), i});
        threads.push_back(std::make_unique<gp2x::Thread>());
        ASSERT_TRUE(threads.back()->start("sleeper", [&log_lock, &log, s, i] {
          for (uint64_t t = s.first_ms; t <= kEnd; t += s.period_ms) {
            gp2x::usleep(static_cast<uint32_t>((t == s.first_ms ? s.first_ms : s.period_ms) * 1000));
            std::lock_guard<gp2x::Mutex> hold(log_lock);
            log.push_back({host::now_ns(), i});
          }
        }));
      }
      std::sort(expected.begin(), expected.end());
      for (uint64_t us = 0; us < kEnd * 1000; us += c.main_step_us) gp2x::usleep(c.main_step_us);
      EXPECT_EQ(host::now_ns(), ms(kEnd));
      EXPECT_EQ(log, expected);  // complete: the last to wake ran to its end first
      for (auto& t : threads) t->join();
    }
  }
}

// Spins for `ms` of real time without coming into the seam.
void busy_for(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  volatile uint64_t n = 0;
  while (std::chrono::steady_clock::now() < until) n = n + 1;
}

// A thread that time woke is waited for while it computes, coming to the seam now and then,
// until it ends: within the window for a thread that keeps its turn.
TEST_F(HostTest, TimeWaitsForAWokenThreadAtWorkUntilItEnds) {
  settings_.blocked_ms = 3000;
  reconfigure();
  std::atomic<uint64_t> ended_at{0};
  gp2x::Thread worker;
  ASSERT_TRUE(worker.start("worker", [&] {
    gp2x::usleep(1000);  // time wakes it at 1 ms
    for (int i = 0; i < 20; ++i) {
      busy_for(50);
      (void)gp2x::quit_requested();
    }
    ended_at = host::now_ns();
  }));
  gp2x::usleep(2000);  // past the worker's wake-up
  EXPECT_EQ(ended_at.load(), ms(1));
  EXPECT_EQ(host::now_ns(), ms(2));
  worker.join();
}

// Computes until the calling thread has used `ms` of processor time: the same work on a busy
// machine as on an idle one.
void compute_for(int ms) {
  const auto used = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  };
  const int64_t until = used() + static_cast<int64_t>(ms) * 1000000;
  volatile uint64_t n = 0;
  while (used() < until) n = n + 1;
}

// Stops this whole process for `ms` from a child process, as kill -STOP and kill -CONT from a
// shell do. Returns once the process has gone on again.
void stop_this_process_for(int ms) {
  void* page = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* stopped = new (page) std::atomic<int>(0);
  const pid_t parent = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // only calls that are safe after a fork
    kill(parent, SIGSTOP);
    stopped->store(1);
    const timespec stop{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&stop, nullptr);
    kill(parent, SIGCONT);
    _exit(0);
  }
  // Both waits give the processor up at each look instead of blocking: the caller may be a
  // thread in its turn, and on a busy machine the child may wait long for a processor, which
  // a wait blocked outside the seam would be held against the caller for.
  while (stopped->load() == 0) sched_yield();
  while (waitpid(child, nullptr, WNOHANG) == 0) sched_yield();
  ::munmap(page, sizeof(std::atomic<int>));
}

// Starts a thread that sleeps 1 ms, then waits for `lock`, which the calling thread takes.
template <class Lock>
void lock_after_a_nap(gp2x::Thread& thread, const char* role, Lock& lock) {
  lock.lock();
  thread.start(role, [&lock] {
    gp2x::usleep(1000);
    std::lock_guard<Lock> wait(lock);
  });
}

// A program thread that cannot go on, or that the clock does not know, ends the run with
// a message that names it and the call it was last seen in, within a bounded real time.
TEST_F(HostTest, AThreadTimeCannotWaitForEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  settings_.blocked_ms = 200;
  reconfigure();
  struct Case {
    const char* what;
    std::function<void()> run;  // in the child of the death test
    const char* message;
  };
  const Case cases[] = {
      {"it blocks on a lock outside the seam",
       [] {
         std::mutex lock;
         gp2x::Thread t;
         lock_after_a_nap(t, "locker", lock);
         gp2x::usleep(2000);
       },
       "thread \"locker\" was blocked outside the seam for [0-9.]+ s \\([0-9.]+ s in all\\) while virtual time "
       "waited for it: a thread must wait in the seam \\(sleep, lock, join\\) within 0.2 s \\(last seen in "
       "gp2x::usleep\\); the run ends"},
      {"it sleeps outside the seam",
       [] {
         gp2x::Thread t;
         t.start("napper", [] {
           const timespec nap{0, 50000};
           gp2x::nanosleep(&nap, nullptr);
           ::sleep(60);
         });
         gp2x::usleep(2000);
       },
       "thread \"napper\" was blocked outside the seam .* \\(last seen in gp2x::nanosleep\\)"},
      {"it was not started through the seam",
       [] {
         std::thread t([] { gp2x::usleep(1000); });
         t.join();
       },
       "a thread not started with gp2x::Thread waits for virtual time \\(in gp2x::usleep\\)"},
      {"the main thread joins it while holding the lock it waits for",
       [] {
         gp2x::Mutex lock;
         gp2x::Thread t;
         lock_after_a_nap(t, "waiter", lock);
         t.join();
       },
       "the main thread waits in gp2x::Thread::join for thread \"waiter\", which waits in gp2x::Mutex::lock for "
       "the main thread: a deadlock; the run ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(host::kFaultExit), c.message);
  }
}

// Every wait of a program over the seam alone ends as it would on the console, at the same
// virtual moment on every run, or ends the run with a message naming the threads: a lock the
// main thread waits for, a thread that polls the clock, a thread that never comes to the
// seam, a lock nobody can release, sleeps past the clock's range, many threads due together.
TEST_F(HostTest, EveryWaitEndsOnTimeOrEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    uint32_t poll_ns;
    std::function<uint64_t()> run;  // the virtual time of its outcome
    uint64_t at;                    // expected of run
    const char* fault;              // instead: the run ends with kFaultExit and this message
  };
  const auto poll_until_a_millisecond = [] {
    std::atomic<uint64_t> ended_at{0};
    gp2x::Thread poller;
    poller.start("poller", [&ended_at] {
      gp2x::usleep(1000);
      timeval from{}, now{};
      gp2x::gettimeofday(&from);
      do {
        gp2x::gettimeofday(&now);
      } while ((now.tv_sec - from.tv_sec) * 1000000 + (now.tv_usec - from.tv_usec) < 1000);
      ended_at = host::now_ns();
    });
    poller.join();
    return ended_at.load();
  };
  const auto poll_until_the_next_second = [] {
    std::atomic<uint64_t> ended_at{0};
    gp2x::Thread poller;
    poller.start("poller", [&ended_at] {
      const time_t from = gp2x::time(nullptr);
      while (gp2x::time(nullptr) == from) {
      }
      ended_at = host::now_ns();
    });
    gp2x::usleep(5000000);
    poller.join();
    return ended_at.load();
  };
  const auto lock_held_by_a_sleeper = [] {
    gp2x::Mutex lock;
    gp2x::Thread holder;
    holder.start("holder", [&lock] {
      std::lock_guard<gp2x::Mutex> hold(lock);
      gp2x::usleep(5000);
    });
    gp2x::usleep(1000);
    lock.lock();
    const uint64_t at = host::now_ns();
    lock.unlock();
    holder.join();
    return at;
  };
  // The longest sleep five times over: past the range however wide time_t is.
  const auto sleeps_past_the_end = [] {
    const auto sleep_longest = [] {
      const timespec longest{std::numeric_limits<time_t>::max(), 999999999};
      for (int i = 0; i < 5; ++i) gp2x::nanosleep(&longest, nullptr);
    };
    gp2x::Thread sleeper;
    sleeper.start("sleeper", sleep_longest);
    gp2x::usleep(1000);
    sleep_longest();
    gp2x::usleep(1000);
    sleeper.join();
    return host::now_ns();
  };
  // 64 threads wake at the same moments and each logs under one lock.
  const auto many_due_together = [] {
    constexpr int kThreads = 64, kRounds = 3;
    gp2x::Mutex lock;
    std::vector<int> log, expected;
    std::vector<std::unique_ptr<gp2x::Thread>> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.push_back(std::make_unique<gp2x::Thread>());
      threads.back()->start("logger", [&lock, &log, i] {
        for (int round = 0; round < kRounds; ++round) {
          gp2x::usleep(1000);
          std::lock_guard<gp2x::Mutex> hold(lock);
          log.push_back(i);
        }
      });
    }
    gp2x::usleep(10000);
    for (auto& t : threads) t->join();
    for (int round = 0; round < kRounds; ++round)
      for (int i = 0; i < kThreads; ++i) expected.push_back(i);
    EXPECT_EQ(log, expected);
    return host::now_ns();
  };
  const auto spin_on_a_flag = [] {
    std::atomic<bool> flag{false};
    gp2x::Thread spinner;
    spinner.start("spinner", [&flag] {
      gp2x::usleep(500);
      while (!flag) {
      }
    });
    gp2x::usleep(1000);
    flag = true;
    spinner.join();
    return host::now_ns();
  };
  // It comes to the seam all the time, but never waits: the setter behind it never runs.
  const auto spin_on_calls_that_take_no_time = [] {
    std::atomic<bool> flag{false};
    gp2x::Thread spinner, setter;
    spinner.start("spinner", [&flag] {
      while (!flag) gp2x::quit_requested();
    });
    setter.start("setter", [&flag] {
      gp2x::usleep(1000);
      flag = true;
    });
    gp2x::usleep(2000);
    spinner.join();
    setter.join();
    return host::now_ns();
  };
  const auto lock_whose_holder_ended = [] {
    gp2x::Mutex lock;
    gp2x::Thread ticker, holder;
    ticker.start("ticker", [] {
      for (;;) gp2x::usleep(1000);
    });
    holder.start("holder", [&lock] { lock.lock(); });
    holder.join();
    lock.lock();
    return host::now_ns();
  };
  const auto locks_in_a_cycle = [] {
    gp2x::Mutex first, second;
    gp2x::Thread ticker, other;
    ticker.start("ticker", [] {
      for (;;) gp2x::usleep(1000);
    });
    std::lock_guard<gp2x::Mutex> hold(first);
    other.start("other", [&first, &second] {
      std::lock_guard<gp2x::Mutex> hold_second(second);
      gp2x::usleep(1000);
      std::lock_guard<gp2x::Mutex> hold_first(first);
    });
    gp2x::usleep(2000);
    second.lock();
    return host::now_ns();
  };
  const Case cases[] = {
      // First the faults: a death test runs the rows before its own again.
      {"a thread spins on a flag the main thread sets", 0, spin_on_a_flag, 0,
       "thread \"spinner\" computed for [0-9.]+ s of its processor time \\([0-9.]+ s in all\\) without a seam "
       "call while virtual time waited for it: it spins on a flag or works outside the seam, and a thread must "
       "wait \\(sleep, lock, join\\) within 0.2 s \\(last seen in gp2x::usleep\\); the run ends"},
      {"a thread spins on seam calls that take no time, waiting for a thread behind it", 0,
       spin_on_calls_that_take_no_time, 0,
       "thread \"spinner\" spun on seam calls that take no time for [0-9.]+ s of its processor time \\([0-9.]+ "
       "s in all\\) while virtual time waited for it: a thread must wait \\(sleep, lock, join\\) within 0.2 s "
       "\\(last seen in gp2x::quit_requested\\); the run ends"},
      {"the main thread locks a lock whose holder has ended", 0, lock_whose_holder_ended, 0,
       "the main thread waits in gp2x::Mutex::lock for thread \"holder\", which has ended holding the lock: "
       "nothing can let it go; the run ends"},
      {"the main thread locks a lock held by a thread that waits for one it holds", 0, locks_in_a_cycle, 0,
       "the main thread waits in gp2x::Mutex::lock for thread \"other\", which waits in gp2x::Mutex::lock for the "
       "main thread: a deadlock; the run ends"},
      {"the main thread locks a lock that a sleeping thread holds", 0, lock_held_by_a_sleeper, ms(5), nullptr},
      {"a thread polls gettimeofday until 1 ms has passed", 2000, poll_until_a_millisecond, ms(2) + 2000, nullptr},
      {"a thread polls time until the next second", 1000000, poll_until_the_next_second, ms(1000), nullptr},
      {"sleeps past the clock's range", 0, sleeps_past_the_end, host::kEndOfTime, nullptr},
      {"64 threads due together", 0, many_due_together, ms(10), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.poll_ns = c.poll_ns;
    settings_.blocked_ms = c.fault ? 200 : 3000;
    if (c.fault) {
      reconfigure();
      EXPECT_EXIT(c.run(), testing::ExitedWithCode(host::kFaultExit), c.fault);
      continue;
    }
    for (int run = 0; run < 3; ++run) {
      reconfigure();
      EXPECT_EQ(c.run(), c.at) << "run " << run;
    }
  }
}

// Threads let go together run one at a time in the order they were started, and the main
// thread goes on only once none runs: after it starts a thread, after it hands a lock over,
// and when a join or a lock lets it go while threads run. So a program whose shared state is
// under seam locks logs the same on every run, and a thread started from a thread takes its
// place in the order from the program.
TEST_F(HostTest, ThreadsTakeTurnsInAnOrderTheProgramFixes) {
  struct Case {
    const char* what;
    std::function<std::string()> run;  // the log
    const char* log;
  };
  // t1 holds the lock until 1 ms; t2 wakes at 1 ms and logs under it; the main thread waits
  // for the lock, lets it go, takes it again and logs.
  const auto main_waits_for_a_lock = [] {
    gp2x::Mutex lock;
    std::string log;
    gp2x::Thread t1, t2;
    t1.start("t1", [&lock] {
      std::lock_guard<gp2x::Mutex> hold(lock);
      gp2x::usleep(1000);
    });
    t2.start("t2", [&lock, &log] {
      gp2x::usleep(1000);
      std::lock_guard<gp2x::Mutex> hold(lock);
      log += '2';
    });
    lock.lock();
    lock.unlock();
    lock.lock();
    log += '0';
    lock.unlock();
    t1.join();
    t2.join();
    return log;
  };
  // The main thread starts A and B; A starts C at once; each sleeps 1 ms and logs.
  const auto a_thread_starts_a_thread = [] {
    gp2x::Mutex lock;
    std::string log;
    const auto nap_and_log = [&lock, &log](char name) {
      gp2x::usleep(1000);
      std::lock_guard<gp2x::Mutex> hold(lock);
      log += name;
    };
    gp2x::Thread a, b;
    a.start("A", [&nap_and_log] {
      gp2x::Thread c;
      c.start("C", [&nap_and_log] { nap_and_log('C'); });
      nap_and_log('A');
      c.join();
    });
    b.start("B", [&nap_and_log] { nap_and_log('B'); });
    a.join();
    b.join();
    return log;
  };
  const Case cases[] = {
      {"the main thread waits for a lock that a thread behind it also wants", main_waits_for_a_lock, "20"},
      {"a thread starts a thread", a_thread_starts_a_thread, "ACB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int run = 0; run < 200; ++run) {
      reconfigure();
      ASSERT_EQ(c.run(), c.log) << "run " << run;
    }
  }
}

// A thread that the processor is taken from keeps its turn however long that lasts: a stop
// of the whole process (kill -STOP, then -CONT), or a machine too busy to run it. Only the
// thread's own work counts against the window.
TEST_F(HostTest, AThreadWithoutTheProcessorIsNotTakenForAFaultyOne) {
  settings_.blocked_ms = 200;
  struct Case {
    const char* what;
    std::function<void()> work;  // the thread's, in its turn
  };
  const auto starved = [] {
    // A busy thread of the test's own on the thread's processor, and the thread at the lowest
    // priority: it waits for the processor far longer than the window lasts.
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof here, &here), 0);
    // The hog is let go rather than joined: a join would block this thread outside the
    // seam until the hog, itself short of a processor on a busy machine, gets one to end.
    struct Hog {
      std::atomic<bool> stop{false}, ended{false};
    };
    const auto hog = std::make_shared<Hog>();
    std::thread([hog, here] {
      pthread_setaffinity_np(pthread_self(), sizeof here, &here);
      while (!hog->stop) {
      }
      hog->ended = true;
    }).detach();
    const sched_param lowest{};
    ASSERT_EQ(pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest), 0);
    compute_for(5);
    hog->stop = true;
    while (!hog->ended) sched_yield();
  };
  const Case cases[] = {
      {"the process stops for 1 s while the thread computes",
       [] {
         stop_this_process_for(1000);
         compute_for(20);
       }},
      {"the thread gets next to no processor", starved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reconfigure();
    gp2x::Thread worker;
    ASSERT_TRUE(worker.start("worker", [&c] {
      gp2x::usleep(1000);
      c.work();
      gp2x::usleep(1000);
    }));
    gp2x::usleep(1500);
    stop_this_process_for(1000);  // while the main thread works between two waits
    gp2x::usleep(1500);
    EXPECT_EQ(host::now_ns(), ms(3));
    worker.join();
  }
}

// The run's end time ends the run inside whichever wait of the main thread takes time past
// it, however long that wait is: a sleep past the clock's range, a join of a thread that
// never ends, or a spin on the timer that never sees its count, while a thread sleeps 1 ms
// again and again.
TEST_F(HostTest, TheRunsEndTimeEndsItInsideAnyWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  settings_.until_ms = 5;
  settings_.poll_ns = 2000;  // each read of the timer moves time
  struct Case {
    const char* what;
    std::function<void(gp2x::Thread&)> wait;
  };
  const Case cases[] = {
      {"a sleep past the clock's range",
       [](gp2x::Thread&) {
         const timespec longest{std::numeric_limits<time_t>::max(), 999999999};
         gp2x::nanosleep(&longest, nullptr);
       }},
      {"a join of a thread that never ends", [](gp2x::Thread& ticker) { ticker.join(); }},
      {"a read of the timer, again and again",
       [this](gp2x::Thread&) {
         const uint8_t* regs = registers();
         for (int i = 0; i < 10000; ++i) (void)peek32(regs + gp2x::machine::reg::kTimer);  // 20 ms
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reconfigure();
    EXPECT_EXIT(
        {
          gp2x::Thread ticker;
          ticker.start("ticker", [] {
            for (;;) gp2x::usleep(1000);
          });
          c.wait(ticker);
        },
        testing::ExitedWithCode(0), "run ended at 5 ms");
  }
}

// Joining a thread that waits for time moves time from due to due until it ends; joined by
// another thread, it lets that thread go at its end before time can move on.
TEST_F(HostTest, AJoinMovesTimeToTheEndOfTheThreadJoined) {
  const auto naps = [] {
    for (int i = 0; i < 50; ++i) gp2x::usleep(1000);
  };
  {
    SCOPED_TRACE("joined by the main thread");
    reconfigure();
    gp2x::Thread t;
    ASSERT_TRUE(t.start("napper", naps));
    t.join();
    EXPECT_EQ(host::now_ns(), ms(50));
  }
  {
    SCOPED_TRACE("joined by another thread");
    reconfigure();
    std::atomic<uint64_t> joined_at{0};
    gp2x::Thread joiner;
    ASSERT_TRUE(joiner.start("joiner", [&] {
      gp2x::Thread t;
      t.start("napper", naps);
      t.join();
      joined_at = host::now_ns();
      gp2x::usleep(1000);
    }));
    gp2x::usleep(100000);
    EXPECT_EQ(joined_at.load(), ms(50));
    joiner.join();
    EXPECT_EQ(host::now_ns(), ms(100));
  }
}

// The unlock hands the lock to the thread waiting for it and counts that thread running at
// once: time cannot slip past the moment it got the lock, even though the holder sleeps
// again right after. The lock nests.
TEST_F(HostTest, AMutexHandsOverWithoutAGap) {
  for (int run = 0; run < 20; ++run) {
    reconfigure();
    gp2x::Mutex lock;
    std::atomic<uint64_t> got_at{0};
    gp2x::Thread holder, waiter;
    ASSERT_TRUE(holder.start("holder", [&lock] {
      lock.lock();
      lock.lock();
      gp2x::usleep(5000);
      lock.unlock();
      lock.unlock();
      gp2x::usleep(1000);
    }));
    ASSERT_TRUE(waiter.start("waiter", [&lock, &got_at] {
      gp2x::usleep(1000);
      std::lock_guard<gp2x::Mutex> hold(lock);
      got_at = host::now_ns();
    }));
    gp2x::usleep(20000);
    ASSERT_EQ(got_at.load(), ms(5)) << "run " << run;
    holder.join();
    waiter.join();
  }
}

// A thread that waits on the world outside (a name server) is not waited for, nor taken for
// blocked however long it takes; a join waits for it to come back.
TEST_F(HostTest, AThreadOutsideIsNeitherWaitedForNorBlocked) {
  settings_.blocked_ms = 50;
  reconfigure();
  std::promise<void> answer;
  std::atomic<bool> answered{false};
  gp2x::Thread asker;
  ASSERT_TRUE(asker.start("asker", [&answer, &answered] {
    {
      gp2x::OutsideWait outside;
      answer.get_future().wait();
    }
    answered = true;
  }));
  gp2x::usleep(10000);
  gp2x::usleep(300000);
  EXPECT_FALSE(answered.load());
  EXPECT_EQ(host::now_ns(), ms(310));
  answer.set_value();
  asker.join();
  EXPECT_TRUE(answered.load());

  gp2x::Thread slow;
  ASSERT_TRUE(slow.start("slow asker", [] {
    gp2x::OutsideWait outside;
    ::usleep(300000);  // far longer than the window
  }));
  slow.join();  // no deadlock: it comes back
  EXPECT_EQ(host::now_ns(), ms(310));
}

// A thread other than the main one that spins on the timer pays for each read as the main
// thread does, in lock-step: it sees time pass.
TEST_F(HostTest, ThreadSpinningOnTheTimerSeesTimePass) {
  settings_.poll_ns = 2000;
  reconfigure();
  uint8_t* regs = registers();
  std::atomic<bool> done{false};
  gp2x::Thread spinner;
  ASSERT_TRUE(spinner.start("spinner", [regs, &done] {
    gp2x::usleep(1000);
    const uint32_t mark = peek32(regs + 0xA00);
    while (peek32(regs + 0xA00) - mark < 7372800 / 200) {
    }
    done = true;
  }));
  while (!done) gp2x::usleep(1000);
  spinner.join();
  EXPECT_GE(host::now_ns(), ms(6));
}

TEST_F(HostTest, RegistersAreSafeToShareBetweenThreads) {
  uint8_t* regs = registers();
  gp2x::Thread audio;
  ASSERT_TRUE(audio.start("audio", [&] {
    for (int i = 0; i < 1000; ++i) {
      poke16(regs + 0x0904, static_cast<uint16_t>(peek16(regs + 0x0904) | 1));
      poke16(regs + 0x3B48, 0x83);
      (void)peek32(regs + 0xA00);
    }
  }));
  for (int i = 0; i < 1000; ++i) {
    (void)peek16(regs + 0x1184);
    gp2x::usleep(10);
  }
  audio.join();
  EXPECT_EQ(host::second_core_writes().size(), 2000u);
}

// The timer's count and the sound device's bytes come from counts_in at every read; it
// carries each thread's last count forward, which must give what the whole sum gives
// whatever came before: steps across seconds, a rate changed between reads, time going
// back, long jumps, a run past 40 minutes, rates from 0 to the largest.
TEST(CountsIn, EqualsTheWholeSumAtEveryRead) {
  using host::counts_in;
  using host::kNsPerSecond;
  const auto whole = [](uint64_t ns, uint64_t rate) {
    return ns / kNsPerSecond * rate + ns % kNsPerSecond * rate / kNsPerSecond;
  };
  struct Read {
    uint64_t from, step;
    int reads;
    uint64_t rate;
  };
  const Read cases[] = {
      {999'990'000, 2000, 20000, 7372800},      // the timer polled across a second's end
      {5, 1, 3000, 7372800},                    // every nanosecond
      {1'000'000'000, 22676, 500, 176400},      // the sound device's bytes
      {123'456'789, 2000, 10, 7372800},         // back in time after the rows above
      {0, 1ull << 33, 40, 7372800},             // jumps past what one step carries
      {2'500ull * kNsPerSecond, 2000, 5000, 7372800},  // 41 minutes on
      {7, 3, 100, 0},
      {7, 3, 100, 1},
      {3'000'000'000, 999, 2000, 0xFFFFFFFFull},
  };
  for (int round = 0; round < 2; ++round)  // the second time each row starts from the row before's state
    for (const Read& r : cases) {
      uint64_t ns = r.from;
      for (int i = 0; i < r.reads; ++i, ns += r.step) {
        ASSERT_EQ(counts_in(ns, r.rate), whole(ns, r.rate)) << "ns " << ns << " rate " << r.rate;
        if (i % 7 == 3) {  // another rate between
          ASSERT_EQ(counts_in(ns + 11, 44100), whole(ns + 11, 44100));
        }
      }
    }
}

}  // namespace

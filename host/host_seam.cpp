// The device seam on a PC: device paths go to the emulated devices, everything else to the
// real system calls; time comes from the layer's one clock, which also keeps the program's
// threads in step (host_clock.h). Every call marks itself on the calling thread (SeamCall).
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "seam/gp2x_seam.h"
#include "host/host_folder_lock.h"
#include "host/host_registers.h"
#include "host/host_runtime.h"

namespace gp2x {

using host::runtime;

int open(const char* path, int flags, int mode) {
  host::SeamCall call("gp2x::open");
  if (!path) {
    errno = EFAULT;
    return -1;
  }
  host::Runtime& rt = runtime();
  bool is_device = false;
  auto device = rt.open_device(path, flags, &is_device);
  if (!is_device) return ::open(path, flags, mode);
  host::take_quit_signals();
  host::lock_working_folder(path, rt.settings().lock_folder);
  if (!device) return -1;
  const int fd = rt.devices().add(device);
  if (fd < 0) device->closed();  // no descriptor: the device is free for the next open
  return fd;
}

int close(int fd) {
  host::SeamCall call("gp2x::close");
  if (runtime().devices().remove(fd)) return 0;
  return ::close(fd);
}

int ioctl(int fd, unsigned long request, void* arg) {
  host::SeamCall call("gp2x::ioctl");
  if (auto device = runtime().devices().find(fd)) return device->ioctl(request, arg);
  return ::ioctl(fd, request, arg);
}

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  host::SeamCall call("gp2x::mmap");
  if (fd >= 0) {
    if (auto device = runtime().devices().find(fd)) {
      void* p = device->mmap(length, offset);
      return p ? p : MAP_FAILED;
    }
  }
  return ::mmap(addr, length, prot, flags, fd, offset);
}

int munmap(void* addr, size_t length) {
  host::SeamCall call("gp2x::munmap");
  // Emulated memory lives as long as the program: unmapping it only ends the caller's use.
  if (host::is_emulated_memory(addr, length)) return 0;
  return ::munmap(addr, length);
}

ssize_t read(int fd, void* buffer, size_t count) {
  host::SeamCall call("gp2x::read");
  if (auto device = runtime().devices().find(fd)) return device->read(buffer, count);
  return ::read(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  host::SeamCall call("gp2x::write");
  if (auto device = runtime().devices().find(fd)) return device->write(buffer, count);
  return ::write(fd, buffer, count);
}

namespace {

// Another thread pays for its read of the virtual clock as for a register's, in lock-step,
// so that one polling the clock sees time pass.
void clock_read(host::Runtime& rt) {
  if (rt.clock().is_virtual() && !host::Clock::on_main_thread()) rt.poll();
}

}  // namespace

int gettimeofday(struct timeval* tv) {
  host::SeamCall call("gp2x::gettimeofday");
  host::Runtime& rt = runtime();
  if (!rt.clock().is_virtual()) return ::gettimeofday(tv, nullptr);
  if (!tv) {
    errno = EFAULT;
    return -1;
  }
  clock_read(rt);
  const uint64_t us = rt.clock().now_ns() / 1000;
  tv->tv_sec = static_cast<time_t>(rt.settings().epoch_seconds + static_cast<int64_t>(us / 1000000));
  tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
  return 0;
}

int usleep(uint32_t microseconds) {
  host::SeamCall call("gp2x::usleep");
  runtime().sleep_ns(static_cast<uint64_t>(microseconds) * 1000);
  return 0;
}

int nanosleep(const struct timespec* request, struct timespec* remain) {
  host::SeamCall call("gp2x::nanosleep");
  if (!request) {
    errno = EFAULT;
    return -1;
  }
  if (request->tv_sec < 0 || request->tv_nsec < 0 || request->tv_nsec >= 1000000000) {
    errno = EINVAL;
    return -1;
  }
  const uint64_t seconds = static_cast<uint64_t>(request->tv_sec);
  runtime().sleep_ns(seconds > host::kEndOfTime / host::kNsPerSecond
                         ? host::kEndOfTime
                         : host::later(seconds * host::kNsPerSecond, static_cast<uint64_t>(request->tv_nsec)));
  if (remain) *remain = timespec{0, 0};
  return 0;
}

time_t time(time_t* out) {
  host::SeamCall call("gp2x::time");
  host::Runtime& rt = runtime();
  clock_read(rt);
  time_t t = rt.clock().is_virtual()
                 ? static_cast<time_t>(rt.settings().epoch_seconds +
                                       static_cast<int64_t>(rt.clock().now_ns() / 1000000000ull))
                 : ::time(nullptr);
  if (out) *out = t;
  return t;
}

int chdir(const char* path) {
  host::SeamCall call("gp2x::chdir");
  if (!path) {
    errno = EFAULT;
    return -1;
  }
  // The console's own folders are not on this machine: the change is kept, not made.
  if (!std::strcmp(path, "/usr/gp2x") || !std::strncmp(path, "/usr/gp2x/", 10)) {
    runtime().record_chdir(path);
    return 0;
  }
  return ::chdir(path);
}

int execl(const char* path, const char* arg0, ...) {
  host::SeamCall call("gp2x::execl");
  std::vector<char*> argv{const_cast<char*>(arg0)};
  va_list args;
  va_start(args, arg0);
  while (const char* a = va_arg(args, const char*)) argv.push_back(const_cast<char*>(a));
  va_end(args);
  argv.push_back(nullptr);

  host::Runtime& rt = runtime();
  std::fprintf(stderr, "gp2x host: program hands over to \"%s\"\n", path ? path : "");
  if (rt.settings().exec_program.empty()) rt.end_run(rt.start_failed() ? 1 : 0);
  rt.finish();
  std::fflush(nullptr);
  const std::string& program = rt.settings().exec_program;
  argv[0] = const_cast<char*>(program.c_str());
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "gp2x host: cannot start \"%s\": %s\n", program.c_str(), std::strerror(errno));
  return -1;
}

void start_failed() { runtime().mark_start_failed(); }

void frame_complete() {
  host::SeamCall call("gp2x::frame_complete");
  runtime().frame_complete();
}

bool quit_requested() {
  host::SeamCall call("gp2x::quit_requested");
  return host::quit_requested();
}

uint16_t peek16(const volatile void* address) {
  host::SeamCall call("gp2x::peek16");
  return runtime().registers().read16(address);
}
uint32_t peek32(const volatile void* address) {
  host::SeamCall call("gp2x::peek32");
  return runtime().registers().read32(address);
}
void poke16(volatile void* address, uint16_t value) {
  host::SeamCall call("gp2x::poke16");
  runtime().registers().write16(address, value);
}
void poke32(volatile void* address, uint32_t value) {
  host::SeamCall call("gp2x::poke32");
  runtime().registers().write32(address, value);
}

// Threads: the clock counts each from before it runs to its end.
struct Thread::Impl {
  std::thread thread;
  std::shared_ptr<host::Participant> counted;  // null on a real clock
};

Thread::~Thread() { detach(); }

bool Thread::start(const char* role, std::function<void()> body) {
  host::SeamCall call("gp2x::Thread::start");
  if (impl_) return false;
  auto impl = std::make_unique<Impl>();
  host::Runtime& rt = runtime();
  impl->counted = rt.clock().thread_starting(role);
  host::Participant* self = impl->counted.get();
  rt.thread_starts();
  try {
    // The thread keeps its own reference: a detached one outlives its Thread. The start of
    // the layer it belongs to stays until it ends (configure waits for it).
    impl->thread = std::thread([counted = impl->counted, body = std::move(body), &rt] {
      host::Clock::thread_begins(counted.get());
      body();
      host::Clock::thread_ends(counted.get());
      rt.thread_ends();
    });
  } catch (const std::exception&) {
    host::Clock::thread_ends(self);  // it never ran
    rt.thread_ends();
    return false;
  }
  impl_ = impl.release();
  runtime().clock().let_run();  // the main thread goes on once the new thread waits
  return true;
}

void Thread::join() {
  host::SeamCall call("gp2x::Thread::join");
  if (!impl_) return;
  host::Clock::join(impl_->counted.get());
  impl_->thread.join();
  delete std::exchange(impl_, nullptr);
  runtime().take_shots_end_run_serve_window();  // the main thread may have moved time to let it end
}

void Thread::detach() {
  if (impl_) impl_->thread.detach();  // it keeps its own count
  delete std::exchange(impl_, nullptr);
}

// A recursive lock that hands itself over: the unlock gives it to the first thread waiting
// and counts that thread running before it returns, so the clock never sees a gap. The clock
// is told whom each waiting thread waits for, so that it can tell a lock that is never released.
struct Mutex::Impl {
  struct Waiter {
    std::thread::id id;
    std::shared_ptr<host::Participant> known;  // as the clock knows it; null: not known
    bool given = false;
    Waiter* next = nullptr;
  };
  std::mutex mutex;
  std::condition_variable given;
  std::thread::id owner;
  std::shared_ptr<host::Participant> holder;  // the owner as the clock knows it
  int depth = 0;
  Waiter* first = nullptr;
  Waiter* last = nullptr;
};

Mutex::Mutex() : impl_(new Impl) {}
Mutex::~Mutex() { delete impl_; }

void Mutex::lock() {
  host::SeamCall call("gp2x::Mutex::lock");
  host::Runtime& rt = runtime();
  const std::thread::id me = std::this_thread::get_id();
  std::shared_ptr<host::Participant> known = rt.clock().caller();
  std::unique_lock<std::mutex> lock(impl_->mutex);
  if (impl_->depth == 0 || impl_->owner == me) {
    if (impl_->depth++ == 0) {
      impl_->owner = me;
      impl_->holder = std::move(known);
    }
    return;
  }
  Impl::Waiter waiter{me, std::move(known)};
  (impl_->last ? impl_->last->next : impl_->first) = &waiter;
  impl_->last = &waiter;
  host::Participant* self = waiter.known.get();
  if (!self) return impl_->given.wait(lock, [&waiter] { return waiter.given; });
  host::Clock::block(self, "gp2x::Mutex::lock", impl_->holder.get());
  lock.unlock();
  const uint64_t before = rt.clock().now_ns();
  host::Clock::release_awaited(self);
  if (rt.clock().now_ns() != before) rt.take_shots_end_run_serve_window();  // the main thread moved time to get it
}

void Mutex::unlock() {
  host::SeamCall call("gp2x::Mutex::unlock");
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (--impl_->depth > 0) return;
    Impl::Waiter* next = impl_->first;
    if (!next) {
      impl_->holder.reset();
      return;
    }
    impl_->first = next->next;
    if (!impl_->first) impl_->last = nullptr;
    impl_->owner = next->id;
    impl_->holder = next->known;
    impl_->depth = 1;
    next->given = true;
    host::Clock::unblock(next->known.get());
    for (Impl::Waiter* w = impl_->first; w; w = w->next)
      host::Clock::block(w->known.get(), "gp2x::Mutex::lock", impl_->holder.get());
    impl_->given.notify_all();
  }
  runtime().clock().let_run();  // the main thread goes on once the thread it let in waits
}

OutsideWait::OutsideWait() {
  host::SeamCall call("gp2x::OutsideWait");
  host::Clock::go_outside(host::Clock::current());
}

OutsideWait::~OutsideWait() { host::Clock::come_back(host::Clock::current()); }

}  // namespace gp2x

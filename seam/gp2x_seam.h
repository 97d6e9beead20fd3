// The device seam: every call the console code makes to the operating system for its
// devices, clock, threads and program hand-over goes through these functions. On the console
// they are the plain system calls (console/); on a PC the host layer (host/) routes
// "/dev/fb0", "/dev/fb1", "/dev/mem", "/dev/dsp" and "/dev/batt" to emulated devices and
// passes every other path to the real calls.
//
// On a PC, a call in which the program's time may move does not always return. On the main
// thread, such a call ends the run once the run's end time has come (GP2X_UNTIL, which
// headless runs use; exit code 0), or when a screenshot that has come due cannot be written
// (exit code 2). These calls are: a read of a live register (peek16 or peek32 of the timer,
// vertical sync, the buttons or the 2D engine's status), usleep and nanosleep, a write to
// "/dev/dsp" that waits for room, the question for its free space (SNDCTL_DSP_GETOSPACE),
// frame_complete, Thread::join, and a Mutex::lock during which time moved. On the virtual
// clock (a headless run's), a call that waits for time or for another thread also ends the
// run (exit code 70) when the program's threads break the clock's rules (host/README.md,
// "Time"). On the console, each of these calls returns as the system's own call does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <sys/time.h>
#include <sys/types.h>

namespace gp2x {

int open(const char* path, int flags, int mode = 0);
int close(int fd);
int ioctl(int fd, unsigned long request, void* arg);
void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset);
int munmap(void* addr, size_t length);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);

// Time: one clock for everything (virtual when headless).
int gettimeofday(struct timeval* tv);
int usleep(uint32_t microseconds);
int nanosleep(const struct timespec* request, struct timespec* remain);
time_t time(time_t* out);

// Program hand-over ("/usr/gp2x/gp2xmenu", the ending programs).
int chdir(const char* path);
int execl(const char* path, const char* arg0, ...);
// Said by a program that could not start (and has said why) before it hands over: on a PC
// that hand-over then ends the run with exit code 1, not 0; on the console the menu takes
// over as always.
void start_failed();

// True once the system asked the program to end (SIGINT, SIGTERM; on a PC also the window
// closed). The program leaves through its own quit path at its next frame, saving what it
// keeps, and ends as it always does (the hand-over to the menu).
bool quit_requested();

// Said by the program each time it completes a frame (its flip): a PC shows the frame and
// holds each press read during it to the frame's end. Nothing on the console.
void frame_complete();

// Threads of the program. Every thread the console code starts is started here, and every
// place it can block is a seam call: a device, a sleep, a gp2x::Mutex, a join, or an
// OutsideWait. On the console they are plain threads and locks; on a PC a headless run's
// virtual clock keeps each thread in step with the main thread (host/host_clock.h), which
// makes the run repeat exactly.
class Thread {
 public:
  Thread() = default;
  // A thread neither joined nor detached is left to end on its own.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs body on a new thread; `role` names it in the PC layer's messages ("sound writer").
  // false, with nothing started, when no thread can be made or this one is still joinable.
  bool start(const char* role, std::function<void()> body);
  bool joinable() const { return impl_ != nullptr; }
  // Waits until the thread has ended (nothing when not joinable).
  void join();
  // The thread ends on its own; nobody waits for it.
  void detach();

 private:
  struct Impl;  // each side's own
  Impl* impl_ = nullptr;
};

// A lock between the program's threads, for use with std::lock_guard. Recursive: the thread
// that holds it may lock it again, and unlocks it as often.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void lock();
  void unlock();

 private:
  struct Impl;
  Impl* impl_;
};

// For its lifetime the calling thread waits on the world outside the program (a name lookup
// asks a server), however long that takes: a PC's virtual clock goes on without it and does
// not take it for blocked. Nothing on the console.
class OutsideWait {
 public:
  OutsideWait();
  ~OutsideWait();
  OutsideWait(const OutsideWait&) = delete;
  OutsideWait& operator=(const OutsideWait&) = delete;
};

// Hardware registers: on the console plain volatile accesses into a mapping of "/dev/mem";
// on a PC reads are live and writes act on the emulated hardware, and a read of a live
// register may end the run (above).
uint16_t peek16(const volatile void* address);
uint32_t peek32(const volatile void* address);
void poke16(volatile void* address, uint16_t value);
void poke32(volatile void* address, uint32_t value);

}  // namespace gp2x

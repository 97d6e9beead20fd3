// Real time that a busy machine does not stretch, for tests that bound how long something
// takes on the calling thread: steady time less the time the thread spent waiting for a
// processor (the kernel's count, /proc/thread-self/schedstat). A call that waits for
// something (a peer, a name lookup, a sleep) still shows its whole wait; a call held up by
// other programs does not. Where the kernel keeps no such count, it is plain steady time.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

// Nanoseconds on the calling thread's unstarved clock; only differences mean anything.
inline int64_t UnstarvedNowNs() {
  const int64_t steady = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  char text[128];
  const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);  // on a processor, waiting, slices
  if (fd < 0) return steady;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return steady;
  text[n] = '\0';
  char* end = nullptr;
  std::strtoll(text, &end, 10);
  return steady - std::strtoll(end, nullptr, 10);
}

// Milliseconds on the calling thread's unstarved clock since `start` (from UnstarvedNowNs).
inline int64_t UnstarvedMsSince(int64_t start) { return (UnstarvedNowNs() - start) / 1000000; }

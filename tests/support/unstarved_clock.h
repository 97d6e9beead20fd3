// Real time that a busy machine does not stretch, for tests that bound how long something
// takes on the calling thread: steady time less the time the thread spent waiting for a
// processor (the kernel's count, /proc/thread-self/schedstat). A call that waits for
// something (a peer, a name lookup, a sleep) still shows its whole wait; a call held up by
// other programs does not. Where the kernel keeps no such count, it is plain steady time.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "host/host_clock.h"

// Nanoseconds on the calling thread's unstarved clock; only differences mean anything.
inline int64_t UnstarvedNowNs() {
  const int64_t steady = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
  return steady - static_cast<int64_t>(gp2x::host::waited_for_processor_ns(static_cast<long>(::syscall(SYS_gettid))));
}

// Milliseconds on the calling thread's unstarved clock since `start` (from UnstarvedNowNs).
inline int64_t UnstarvedMsSince(int64_t start) { return (UnstarvedNowNs() - start) / 1000000; }

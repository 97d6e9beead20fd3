// Emulated device files: what an open of "/dev/fb0", "/dev/fb1", "/dev/mem", "/dev/dsp" or
// "/dev/batt" gives, and the table from descriptors to them. The runtime makes each device
// with what it uses (host_runtime.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unordered_map>

#include "host/host_framebuffer.h"

namespace gp2x::host {

class Device {
 public:
  virtual ~Device() = default;
  virtual int ioctl(unsigned long request, void* arg);
  virtual ssize_t read(void* buffer, size_t count);
  virtual ssize_t write(const void* buffer, size_t count);
  // The memory for a mapping, or null with errno set.
  virtual void* mmap(size_t length, off_t offset);
  // The descriptor was closed (a thread may still be inside write or read).
  virtual void closed() {}
};

// What a device or a register calls back when the program's time moves: the runtime that
// made it.
class TimeKeeper {
 public:
  // A read that programs spin on: it costs a little time (Settings::poll_ns), waited for
  // in lock-step on another thread than the main one.
  virtual void poll() = 0;
  // The main thread after time moved: due screenshots, the run's end (it does not return
  // then), the window.
  virtual void take_shots_end_run_serve_window() = 0;

 protected:
  ~TimeKeeper() = default;
};

// The devices, each made with what it uses. A framebuffer reports `format`; the battery
// reads `reading`; "/dev/mem" maps the emulated memory.
std::shared_ptr<Device> make_framebuffer_device(int index, const FbFormat& format);
std::shared_ptr<Device> make_battery_device(const std::atomic<uint16_t>& reading);
std::shared_ptr<Device> make_memory_device();

class AudioSink;
class Clock;
// What "/dev/dsp" uses (host_dsp.cpp): it drains on the clock, costs a poll through `time`,
// and hands what is written to `sink`. `enabled` false: the device cannot be opened (a
// test's Settings::dsp); `open` keeps it to one open at a time.
struct DspParts {
  Clock& clock;
  TimeKeeper& time;
  AudioSink* sink;
  bool enabled;
  uint32_t fragment_size, fragments;
  std::atomic<bool>& open;
};
// The device, or null with errno set: EINVAL for a read-only open, ENODEV when not
// enabled, EBUSY while it is open.
std::shared_ptr<Device> make_dsp_device(int flags, const DspParts& parts);

// Descriptors of open devices. Each is a real descriptor (of "/dev/null"), so its number
// never collides with a real file's.
class DeviceTable {
 public:
  ~DeviceTable() { close_all(); }
  void close_all();
  int add(std::shared_ptr<Device> device);
  std::shared_ptr<Device> find(int fd);
  std::shared_ptr<Device> remove(int fd);

 private:
  std::mutex mutex_;
  std::unordered_map<int, std::shared_ptr<Device>> devices_;
};

}  // namespace gp2x::host

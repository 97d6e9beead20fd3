/*
 * Emulates device files: the base Device fails every call with an errno, and each device overrides
 * only what it emulates. The framebuffer, memory and battery devices hand their work to the
 * framebuffer, physical map and a shared reading. DeviceTable pairs each open device with a real
 * descriptor. On a close, it drops the entry under its lock and calls closed() and close() after
 * releasing it.
 */
#include "host/host_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <type_traits>
#include <unistd.h>

#include "host/host_registers.h"

namespace gp2x::host {

// Unemulated calls fail as a plain file would: ENOTTY for ioctl, EINVAL for read and write, ENODEV
// for mmap.
int Device::ioctl(unsigned long, void*) {
  errno = ENOTTY;
  return -1;
}
ssize_t Device::read(void*, size_t) {
  errno = EINVAL;
  return -1;
}
ssize_t Device::write(const void*, size_t) {
  errno = EINVAL;
  return -1;
}
void* Device::mmap(size_t, off_t) {
  errno = ENODEV;
  return nullptr;
}

namespace {

class FramebufferDevice : public Device {
 public:
  FramebufferDevice(int index, const FbFormat& format) : index_(index), format_(format) {}
  int ioctl(unsigned long request, void* arg) override {
    return framebuffer_ioctl(index_, format_, request, arg);
  }
  void* mmap(size_t length, off_t offset) override {
    // The size is rounded up to a 4096-byte page; for example, 76800 bytes gives 77824. Any length
    // up to that is accepted, at offset 0 only.
    const size_t size = (format_.size() + 4095) & ~size_t{4095};
    if (offset != 0 || length == 0 || length > size) {
      errno = EINVAL;
      return nullptr;
    }
    return framebuffer_memory(index_);
  }

 private:
  int index_;
  // A reference: the FbFormat must outlive the device.
  const FbFormat& format_;
};

class MemoryDevice : public Device {
 public:
  void* mmap(size_t length, off_t offset) override {
    // The offset is a physical address: the register window (machine::kRegisterPhys) is
    // negative in a 32-bit off_t, and the system call maps it all the same.
    return physical_map(static_cast<std::make_unsigned_t<off_t>>(offset), length);
  }
};

class BatteryDevice : public Device {
 public:
  explicit BatteryDevice(const std::atomic<uint16_t>& reading) : reading_(reading) {}
  ssize_t read(void* buffer, size_t count) override {
    const uint16_t value = reading_.load();
    // A read copies at most the value's two bytes; a shorter count gets its first byte in memory
    // order.
    const size_t n = count < sizeof value ? count : sizeof value;
    std::memcpy(buffer, &value, n);
    return static_cast<ssize_t>(n);
  }

 private:
  // Held by reference, so each read sees the latest reading.
  const std::atomic<uint16_t>& reading_;
};

}  // namespace

std::shared_ptr<Device> make_framebuffer_device(int index, const FbFormat& format) {
  return std::make_shared<FramebufferDevice>(index, format);
}
std::shared_ptr<Device> make_battery_device(const std::atomic<uint16_t>& reading) {
  return std::make_shared<BatteryDevice>(reading);
}
std::shared_ptr<Device> make_memory_device() { return std::make_shared<MemoryDevice>(); }

void DeviceTable::close_all() {
  std::unordered_map<int, std::shared_ptr<Device>> devices;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The devices leave the table under the lock, but closed() runs without it.
    devices.swap(devices_);
  }
  for (auto& entry : devices) {
    entry.second->closed();
    ::close(entry.first);
  }
}

int DeviceTable::add(std::shared_ptr<Device> device) {
  int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // The programs take a descriptor of 0 for a failed open (on the console 0 is always
  // taken): with standard input closed, move ours above the standard three.
  if (fd >= 0 && fd < 3) {
    // The lowest free descriptor of 3 or above; if that fails, high is -1 and add returns -1.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = high;
  }
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  devices_[fd] = std::move(device);
  return fd;
}

std::shared_ptr<Device> DeviceTable::find(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = devices_.find(fd);
  return it == devices_.end() ? nullptr : it->second;
}

std::shared_ptr<Device> DeviceTable::remove(int fd) {
  std::shared_ptr<Device> device;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(fd);
    if (it == devices_.end()) return nullptr;
    device = std::move(it->second);
    devices_.erase(it);
  }
  // The caller gets the device back, since another thread may still be inside its read or write.
  device->closed();
  ::close(fd);
  return device;
}

}  // namespace gp2x::host

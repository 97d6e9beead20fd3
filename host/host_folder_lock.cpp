#include "host/host_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host_runtime.h"

namespace gp2x::host {

namespace {

bool SameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The descriptor play.sh handed over, when it is one of this folder: its lock (taken again
// by the same open file, which never conflicts with itself) is the program's.
bool TakeHandedOver(const struct stat& here) {
  const char* text = std::getenv(kFolderLockVariable);
  if (!text || !*text) return false;
  char* end = nullptr;
  const long fd = std::strtol(text, &end, 10);
  struct stat st;
  if (*end || fd < 0 || fd > 65535 || ::fstat(static_cast<int>(fd), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || !SameFolder(st, here)) return false;
  return ::flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

void lock_working_folder(const char* device, bool lock_folder) {
  // A game is a program with a screen. The sound player (no screen) takes no lock.
  static std::atomic<bool> taken{false};
  if (!lock_folder || std::strncmp(device, "/dev/fb", 7) != 0 || taken.exchange(true)) return;
  struct stat here;
  if (::stat(".", &here) != 0 || TakeHandedOver(here)) return;
  // Never closed: the lock lasts as long as the program.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) {
    char* folder = ::getcwd(nullptr, 0);
    const std::string name = folder ? folder : ".";
    std::free(folder);
    fail("a game already runs in " + name +
         ", and two in one folder would write over each other's saves; to play apart, give this one a folder "
         "of its own (./play.sh GAME --headless --dir DIR, or start the program in another folder)");
  }
  ::close(fd);
}

}  // namespace gp2x::host

#include "files/set_aside.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

enum class Aside { kMoved, kTaken, kRefused };

// Moves `from` to the name `to` unless a file stands there, in the first way the system and
// the file system allow; none of them replaces a file kept before. kRefused with errno (of
// the last way tried) leaves `from` where it was and nothing of ours at `to`.
Aside MoveAside(const char* from, const char* to, const file_calls& calls) {
  // One step where there is one. An old kernel lacks it; some file systems cannot; a
  // system-call filter may refuse it (EPERM) where the calls below are let through.
  if (calls.rename_noreplace(from, to) == 0) return Aside::kMoved;
  if (errno == EEXIST) return Aside::kTaken;
  // A link fails on a name that is taken.
  if (calls.link(from, to) == 0) {
    // Both names now hold the file: the next save replaces the old name, the kept one stays.
    calls.unlink(from);
    return Aside::kMoved;
  }
  if (errno == EEXIST) return Aside::kTaken;
  // FAT (the console's own card) and some FUSE file systems have neither: the name is
  // claimed with an exclusive create, and the plain rename that every file system has
  // replaces only that empty file, which is ours.
  const int fd = calls.open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? Aside::kTaken : Aside::kRefused;
  struct stat claimed;
  const bool known = calls.fstat(fd, &claimed) == 0;
  int error = errno;
  calls.close(fd);
  // Without knowing the claimed file again nothing may be renamed onto it: a failure
  // could not be told from a move whose reply was lost.
  if (known) {
    if (calls.rename(from, to) == 0) return Aside::kMoved;
    error = errno;  // a folder will not go over a file, for one
  }
  // The empty file goes again, unless what stands there now is something else: the file
  // itself, moved after all, or another program's.
  struct stat now;
  if (calls.lstat(to, &now) == 0 && S_ISREG(now.st_mode) && now.st_size == 0 &&
      (!known || (now.st_dev == claimed.st_dev && now.st_ino == claimed.st_ino)))
    calls.unlink(to);
  errno = error;
  return Aside::kRefused;
}

}  // namespace

int set_aside(const char* name, const char* suffix, uint32_t names, std::string& kept, const file_calls& calls) {
  kept.clear();
  if (!name || !*name || !suffix) {
    errno = EINVAL;
    return 0;
  }
  const std::string base = std::string(name) + suffix;
  for (uint32_t n = 0; n < names; ++n) {
    const std::string to = n == 0 ? base : base + "." + std::to_string(n);
    switch (MoveAside(name, to.c_str(), calls)) {
      case Aside::kMoved:
        kept = to;
        return 1;
      case Aside::kTaken:
        continue;
      case Aside::kRefused:
        return 0;
    }
  }
  errno = EEXIST;
  return 0;
}

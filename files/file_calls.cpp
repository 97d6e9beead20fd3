#include "files/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "files/regular_file.h"

namespace {

int RenameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  // A C library without the call: the caller goes on in its other ways.
  (void)from;
  (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

const file_calls& system_file_calls() {
  static const file_calls calls = {
      // A FIFO or device of the name would hold the program in the open.
      [](const char* path, int flags, mode_t mode) {
        return flags & O_DIRECTORY ? ::open(path, flags | O_CLOEXEC, mode) : open_regular_file(path, flags, mode);
      },
      ::write,
      ::fsync,
      ::close,
      [](int fd, struct stat* st) { return ::fstat(fd, st); },
      ::fchmod,
      ::rename,
      ::unlink,
      [](const char* path, struct stat* st) { return ::lstat(path, st); },
      ::readlink,
      ::link,
      ::linkat,
      RenameNoReplace};
  return calls;
}

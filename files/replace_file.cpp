#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/regular_file.h"

namespace {

// The links followed at most, as the kernel does, before a chain counts as a loop.
constexpr uint32_t kMostLinks = 40;
// The temporary names tried when those taken are left alone.
constexpr uint32_t kTemporaryNames = 1000;

// The folder part of a name, with its last '/': "" for a name in the working folder.
std::string FolderOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The file a replacement writes: the name itself, or the file its links lead to, with what
// lstat says of it. False with errno on a link that cannot be read or a loop; a name that
// leads nowhere is a file still to be made (exists false).
bool FileToWrite(const std::string& name, const file_calls& calls, std::string& file, bool& exists,
                 struct stat& st) {
  file = name;
  for (uint32_t links = 0;; ++links) {
    if (calls.lstat(file.c_str(), &st) != 0) {
      exists = false;
      return errno == ENOENT;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return true;
    }
    if (links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    char target[PATH_MAX];
    const ssize_t n = calls.readlink(file.c_str(), target, sizeof target);
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= sizeof target) {
      errno = ENAMETOOLONG;
      return false;
    }
    file = target[0] == '/' ? std::string(target, n) : FolderOf(file) + std::string(target, n);
  }
}

// Open for reading too: a caller may read back what it wrote (a pack checks its own table).
constexpr int kNewFile = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The temporary file, made anew at "_tmp" after whatever stood there went.
int OpenCleared(const std::string& temporary, const file_calls& calls) {
  const bool cleared = calls.unlink(temporary.c_str()) == 0 || errno == ENOENT;
  const int unlinkerror = errno;
  const int fd = calls.open(temporary.c_str(), kNewFile, 0666);
  // What stands there and would not go (a folder, say) tells more than "File exists".
  if (fd < 0 && !cleared && errno == EEXIST) errno = unlinkerror;
  return fd;
}

// The temporary file at the first free name; a link at a name counts as taken.
int OpenFree(std::string& temporary, const file_calls& calls) {
  const std::string base = temporary;
  for (uint32_t attempt = 1; attempt <= kTemporaryNames; ++attempt) {
    temporary = attempt == 1 ? base : base + std::to_string(attempt);
    const int fd = calls.open(temporary.c_str(), kNewFile, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno EEXIST
}

}  // namespace

int begin_replace(file_replacement& r, const char* name, temporary_name temporary, const file_calls& calls) {
  r = file_replacement();
  r.calls = &calls;
  if (!name || !*name) {
    errno = EINVAL;
    return REPLACE_FAILED;
  }
  bool exists = false;
  struct stat st;
  if (!FileToWrite(name, calls, r.file, exists, st)) return REPLACE_FAILED;
  if (exists && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return REPLACE_FAILED;
  }
  if (exists && !(st.st_mode & S_IWUSR)) return REPLACE_READONLY;
  r.temporary = r.file + "_tmp";
  r.fd = temporary == temporary_name::cleared ? OpenCleared(r.temporary, calls) : OpenFree(r.temporary, calls);
  if (r.fd < 0) return REPLACE_FAILED;
  // The file system may keep no permissions (FAT): then there are none to keep.
  if (exists) ::fchmod(r.fd, st.st_mode & 07777);
  return REPLACE_BEGUN;
}

int finish_replace(file_replacement& r, bool written) {
  if (r.fd < 0 || !r.calls) {
    errno = EBADF;
    return REPLACE_FAILED;
  }
  const file_calls& calls = *r.calls;
  const int fd = r.fd;
  r.fd = -1;
  // The reason is the step that failed first, not that of the clean-up after it.
  int error = errno;  // the caller's, when it could not write
  bool ok = written;
  if (ok && calls.fsync(fd) != 0) ok = false, error = errno;
  if (calls.close(fd) != 0 && ok) ok = false, error = errno;
  if (ok && calls.rename(r.temporary.c_str(), r.file.c_str()) != 0) ok = false, error = errno;
  if (!ok) {
    calls.unlink(r.temporary.c_str());
    errno = error;
    return REPLACE_FAILED;
  }

  // The rename lives in the folder: until the folder is on the disk, a power loss may bring
  // the old name back.
  const std::string folder = FolderOf(r.file);
  const int dir = calls.open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir < 0) return REPLACE_SAVED_UNSYNCED;
  const bool synced = calls.fsync(dir) == 0;
  error = errno;
  calls.close(dir);
  errno = error;
  return synced ? REPLACE_SAVED : REPLACE_SAVED_UNSYNCED;
}

int replace_file(const char* name, const void* data, size_t size, const file_calls& calls) {
  file_replacement r;
  const int begun = begin_replace(r, name, temporary_name::cleared, calls);
  if (begun != REPLACE_BEGUN) return begun;
  // A short write goes on with the rest.
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = calls.write(r.fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves nothing sets no errno, and the result promises one.
    if (n == 0) errno = EIO;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return finish_replace(r, done == size);
}

bool say_replace_result(int result, const replace_words& words, replace_told& told) {
  const int error = errno;
  switch (result) {
    case REPLACE_SAVED:
      return true;
    case REPLACE_SAVED_UNSYNCED:
      if (!told.unsynced)
        std::fprintf(stderr, "%s: %s is saved, but its folder could not be synced to the disk (%s): a power "
                     "loss soon after a save may bring back %s before it\n",
                     words.program, words.file, std::strerror(error), words.contents);
      told.unsynced = true;
      return true;
    case REPLACE_READONLY:
      if (!told.readonly)
        std::fprintf(stderr, "%s: %s is read-only: the game saves %s to it this run\n", words.program, words.file,
                     words.unsaved);
      told.readonly = true;
      return false;
    default:
      if (words.failed)
        std::fprintf(stderr, "%s: cannot save %s (%s): %s\n", words.program, words.failed, words.file,
                     regular_file_error(error));
      else
        std::fprintf(stderr, "%s: cannot save %s: %s\n", words.program, words.file, regular_file_error(error));
      return false;
  }
}

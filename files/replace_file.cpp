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
// The longest name of a folder's entry that the file systems allow, in bytes (Linux's own,
// and FAT's long names in ASCII).
constexpr size_t kLongestName = 255;
// The ends of the temporary file's two names: the first, and the one that serves while
// something that cannot be removed stands at the first.
constexpr const char* kTemporaryEnds[] = {".saving", ".saving.1"};
// What a hash of the name takes in a name cut short: "~" and eight hex digits.
constexpr size_t kHashLength = 9;
// Open for reading too: a caller may read back what it wrote (a pack checks its own table).
constexpr int kNewFile = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// The folder part of a name, with its last '/': "" for a name in the working folder.
std::string FolderOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// FNV-1a: two long names that begin alike still get temporary names of their own.
uint32_t NameHash(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return hash;
}

// The temporary file's name with the given end, beside `file`: hidden, and cut short with
// a hash of the file's name where it would be too long.
std::string TemporaryName(const std::string& file, const char* end) {
  const std::string folder = FolderOf(file);
  const std::string own = file.substr(folder.size());
  const size_t endlength = std::strlen(end);
  if (1 + own.size() + endlength <= kLongestName) return folder + "." + own + end;
  // A character cut in two is a name that some file systems refuse (FAT's, in UTF-8).
  size_t keep = kLongestName - 1 - kHashLength - endlength;
  while (keep > 0 && (static_cast<uint8_t>(own[keep]) & 0xC0) == 0x80) --keep;
  char hash[kHashLength + 1];
  std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(NameHash(own)));
  return folder + "." + own.substr(0, keep) + hash + end;
}

// The file a replacement writes: the name itself, or the file its links lead to, with what
// lstat says of it. False with errno on a link that cannot be read or a loop; a name that
// leads nowhere is a file still to be made (exists false), and so is a link that is to be
// replaced itself.
bool FileToWrite(const std::string& name, name_link link, const file_calls& calls, std::string& file,
                 bool& exists, struct stat& st) {
  file = name;
  for (uint32_t links = 0;; ++links) {
    if (calls.lstat(file.c_str(), &st) != 0) {
      exists = false;
      return errno == ENOENT;
    }
    exists = !S_ISLNK(st.st_mode);
    if (exists || link == name_link::replaced) return true;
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

// Takes the first temporary name of the file that is free. Cleared, both are cleared
// first: what a killed save left, a link or a FIFO goes; what will not go (a folder) stays,
// and the next name serves. Kept, nothing is removed. False with errno when the folder
// lets nothing go (EACCES, EROFS, ...) or when neither name is free (EEXIST).
bool TakeTemporaryName(file_replacement& r, temporary_name temporary) {
  const file_calls& calls = *r.calls;
  r.temporary.clear();
  for (const char* end : kTemporaryEnds) {
    const std::string name = TemporaryName(r.file, end);
    struct stat st;
    const bool free = temporary == temporary_name::cleared
                          ? calls.unlink(name.c_str()) == 0 || errno == ENOENT
                          : calls.lstat(name.c_str(), &st) != 0 && errno == ENOENT;
    if (free) {
      if (r.temporary.empty()) r.temporary = name;
    } else if (temporary == temporary_name::cleared && errno != EISDIR && errno != EPERM) {
      return false;
    }
  }
  if (!r.temporary.empty()) return true;
  errno = EEXIST;
  return false;
}

// The path through which the system names a file by its descriptor.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The temporary file, open for reading and writing: without a name where the system and
// the file system can make one so, at its name otherwise (r.named).
int OpenTemporary(file_replacement& r) {
  const file_calls& calls = *r.calls;
#ifdef O_TMPFILE
  const std::string folder = FolderOf(r.file);
  const int fd = calls.open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) {
    // Only the system's folder of descriptors can name it at the end.
    struct stat link;
    if (calls.lstat(DescriptorPath(fd).c_str(), &link) == 0) {
      r.named = false;
      return fd;
    }
    calls.close(fd);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    // The folder's own fault (not there, not writable, full): a named file would meet it
    // too. A kernel without unnamed files takes the flag for a folder opened to write
    // (EISDIR); a file system without them says EOPNOTSUPP.
    return -1;
  }
#endif
  r.named = true;
  return calls.open(r.temporary.c_str(), kNewFile, 0666);
}

// Closes the temporary file and removes it, keeping errno.
void GiveUp(file_replacement& r, int fd) {
  const int error = errno;
  r.calls->close(fd);
  if (r.named) r.calls->unlink(r.temporary.c_str());
  errno = error;
}

// Whether the temporary name holds the very file written: false with errno otherwise
// (EEXIST for another file, a link or anything else put there since).
bool HoldsTheFileWritten(const file_replacement& r) {
  const file_calls& calls = *r.calls;
  struct stat st;
  if (calls.lstat(r.temporary.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode) && st.st_dev == r.device && st.st_ino == r.inode) return true;
  errno = EEXIST;
  return false;
}

}  // namespace

int begin_replace(file_replacement& r, const char* name, const file_calls& calls, name_link link,
                  temporary_name temporary) {
  r = file_replacement();
  r.calls = &calls;
  if (!name || !*name) {
    errno = EINVAL;
    return REPLACE_FAILED;
  }
  bool exists = false;
  struct stat st;
  if (!FileToWrite(name, link, calls, r.file, exists, st)) return REPLACE_FAILED;
  if (exists && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return REPLACE_FAILED;
  }
  if (exists && !(st.st_mode & S_IWUSR)) {
    errno = EACCES;
    return REPLACE_READONLY;
  }
  if (!TakeTemporaryName(r, temporary)) return REPLACE_FAILED;
  const int fd = OpenTemporary(r);
  if (fd < 0) return REPLACE_FAILED;
  struct stat made;
  if (calls.fstat(fd, &made) != 0) {
    GiveUp(r, fd);
    return REPLACE_FAILED;
  }
  r.device = made.st_dev;
  r.inode = made.st_ino;
  // A file system that keeps no permissions, or not these (FAT), refuses them: the file
  // then has those that the file system gives every file.
  if (exists && calls.fchmod(fd, st.st_mode & 07777) != 0 && errno != EPERM && errno != EOPNOTSUPP) {
    GiveUp(r, fd);
    return REPLACE_FAILED;
  }
  r.fd = fd;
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
  // A link fails on a name taken since the start: the file is not put over anything.
  if (ok && !r.named) {
    if (calls.linkat(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, r.temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
      r.named = true;
    else
      ok = false, error = errno;
  }
  // The file stays open until it is renamed: a file closed and removed by another program
  // could give its inode to a file put in its place, which the check would take for it.
  if (ok && !HoldsTheFileWritten(r)) ok = false, error = errno;
  if (ok && calls.rename(r.temporary.c_str(), r.file.c_str()) != 0) ok = false, error = errno;
  if (!ok) {
    GiveUp(r, fd);
    errno = error;
    return REPLACE_FAILED;
  }
  // The contents are on the disk already: a close that fails now changes nothing.
  calls.close(fd);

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

int replace_file(const char* name, const void* data, size_t size, const file_calls& calls, name_link link) {
  file_replacement r;
  const int begun = begin_replace(r, name, calls, link);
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

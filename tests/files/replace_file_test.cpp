// Replacing a file whole: what stands at the file's name, at the end of its links and at
// the temporary name, and what the folder and the disk allow, each with the one result the
// caller gets and what the two folders of the test hold afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "files/replace_file.h"
#include "tests/engine/core/file_size_limit.h"
#include "tests/support/folder_sync_calls.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What a folder holds, by name (sub-folders walked, links not followed): the kind and
// permissions, and the bytes of a file or the text of a link.
using Listing = std::map<std::string, std::string>;

void ListFolder(const std::string& folder, const std::string& prefix, Listing& listing) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = prefix + entry.path().filename().string();
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    std::string& what = listing[name];
    what = std::to_string(st.st_mode) + " ";
    if (S_ISLNK(st.st_mode)) {
      what += "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      const Bytes bytes = ReadWholeFile(entry.path());
      what += std::string(bytes.begin(), bytes.end());
    } else if (S_ISDIR(st.st_mode)) {
      ListFolder(entry.path(), name + "/", listing);
    }
  }
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// A character device like the system's null device, made inside the test's folder: the
// routine must refuse it, never replace it. Without the right to make one (not root), a
// link to the system's own stands in: no one but root could replace that one anyway, and
// the refusal's errno tells it from a rename the system refused.
std::string Device(const std::string& folder) {
  const std::string made = folder + "/null";
  if (mknod(made.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 || errno == EEXIST) return made;
  return geteuid() == 0 ? std::string() : std::string("/dev/null");
}

TEST(ReplaceFile, WhatStandsAtTheNamesDecidesWhatIsWritten) {
  TempDir dir, elsewhere;
  const std::string d = dir.path(), e = elsewhere.path();
  const Bytes old{'o', 'l', 'd'};
  const std::string next = "the new contents";
  const struct Case {
    const char* what;
    std::function<void()> lay;  // after "dir/file" was made with the old contents, 0644
    int result;
    int error;             // the errno of a result other than REPLACE_SAVED
    const char* written;   // the file that gets the new contents, as "dir/..." or "elsewhere/..."
    mode_t mode;           // its permissions after
    const char* synced;    // the folder synced, the same way; null: none
    int refusesync = 0;    // the errno of the folder's sync; 0: the system's
    rlim_t disk = 0;       // the bytes a file may take; 0: no limit
    temporary_name temporary = temporary_name::cleared;
  } cases[] = {
      {"a plain file", [] {}, REPLACE_SAVED, 0, "dir/file", 0644, "dir"},
      {"a file's permissions are kept", [&] { chmod((d + "/file").c_str(), 0604); }, REPLACE_SAVED, 0, "dir/file",
       0604, "dir"},
      {"no file yet", [&] { unlink((d + "/file").c_str()); }, REPLACE_SAVED, 0, "dir/file", 0666 & ~CurrentUmask(),
       "dir"},
      // The temporary name: whatever stands there goes, and is never followed.
      {"a link at the temporary name to a file elsewhere",
       [&] {
         WriteWholeFile(e + "/notes.txt", Bytes{'n'});
         symlink((e + "/notes.txt").c_str(), (d + "/file_tmp").c_str());
       },
       REPLACE_SAVED, 0, "dir/file", 0644, "dir"},
      {"a link at the temporary name to nothing",
       [&] { symlink((e + "/planted").c_str(), (d + "/file_tmp").c_str()); }, REPLACE_SAVED, 0, "dir/file", 0644,
       "dir"},
      {"a FIFO at the temporary name", [&] { mkfifo((d + "/file_tmp").c_str(), 0644); }, REPLACE_SAVED, 0,
       "dir/file", 0644, "dir"},
      {"a folder at the temporary name",
       [&] {
         mkdir((d + "/file_tmp").c_str(), 0755);
         mkdir((d + "/file_tmp/x").c_str(), 0755);
       },
       REPLACE_FAILED, EISDIR, nullptr, 0, nullptr},
      {"what stands at the temporary names left alone",
       [&] {
         WriteWholeFile(d + "/file_tmp", Bytes{'x'});
         symlink((e + "/planted").c_str(), (d + "/file_tmp2").c_str());
       },
       REPLACE_SAVED, 0, "dir/file", 0644, "dir", 0, 0, temporary_name::free},
      // The file's name: links are followed to the file they lead to.
      {"a read-only file", [&] { chmod((d + "/file").c_str(), 0444); }, REPLACE_READONLY, 0, nullptr, 0, nullptr},
      {"a link to a file elsewhere",
       [&] {
         rename((d + "/file").c_str(), (e + "/kept").c_str());
         symlink((e + "/kept").c_str(), (d + "/file").c_str());
       },
       REPLACE_SAVED, 0, "elsewhere/kept", 0644, "elsewhere"},
      {"relative links, one to another",
       [&] {
         mkdir((d + "/saves").c_str(), 0755);
         rename((d + "/file").c_str(), (d + "/saves/real").c_str());
         symlink("../saves/real", (d + "/saves/current").c_str());
         symlink("saves/current", (d + "/file").c_str());
       },
       REPLACE_SAVED, 0, "dir/saves/real", 0644, "dir/saves"},
      {"a link to a read-only file",
       [&] {
         rename((d + "/file").c_str(), (e + "/kept").c_str());
         chmod((e + "/kept").c_str(), 0444);
         symlink((e + "/kept").c_str(), (d + "/file").c_str());
       },
       REPLACE_READONLY, 0, nullptr, 0, nullptr},
      {"a link to a file not made yet",
       [&] {
         unlink((d + "/file").c_str());
         symlink((e + "/later").c_str(), (d + "/file").c_str());
       },
       REPLACE_SAVED, 0, "elsewhere/later", 0666 & ~CurrentUmask(), "elsewhere"},
      {"a link into a folder not there",
       [&] {
         unlink((d + "/file").c_str());
         symlink((e + "/none/later").c_str(), (d + "/file").c_str());
       },
       REPLACE_FAILED, ENOENT, nullptr, 0, nullptr},
      {"a link to itself",
       [&] {
         unlink((d + "/file").c_str());
         symlink("file", (d + "/file").c_str());
       },
       REPLACE_FAILED, ELOOP, nullptr, 0, nullptr},
      {"a loop of two links",
       [&] {
         unlink((d + "/file").c_str());
         symlink((e + "/back").c_str(), (d + "/file").c_str());
         symlink((d + "/file").c_str(), (e + "/back").c_str());
       },
       REPLACE_FAILED, ELOOP, nullptr, 0, nullptr},
      // Only a regular file is replaced: any other node stays.
      {"a FIFO as the file",
       [&] {
         unlink((d + "/file").c_str());
         mkfifo((d + "/file").c_str(), 0644);
       },
       REPLACE_FAILED, ENXIO, nullptr, 0, nullptr},
      {"a link to a FIFO",
       [&] {
         mkfifo((e + "/fifo").c_str(), 0644);
         unlink((d + "/file").c_str());
         symlink((e + "/fifo").c_str(), (d + "/file").c_str());
       },
       REPLACE_FAILED, ENXIO, nullptr, 0, nullptr},
      {"a link to a device",
       [&] {
         unlink((d + "/file").c_str());
         symlink(Device(e).c_str(), (d + "/file").c_str());
       },
       REPLACE_FAILED, ENXIO, nullptr, 0, nullptr},
      {"a link to a folder",
       [&] {
         mkdir((e + "/saves").c_str(), 0755);
         unlink((d + "/file").c_str());
         symlink((e + "/saves").c_str(), (d + "/file").c_str());
       },
       REPLACE_FAILED, EISDIR, nullptr, 0, nullptr},
      // The folder and the disk.
      {"a folder that cannot be synced", [] {}, REPLACE_SAVED_UNSYNCED, EINVAL, "dir/file", 0644, "dir", EINVAL},
      {"a full disk", [] {}, REPLACE_FAILED, EFBIG, nullptr, 0, nullptr, 0, 8},
  };
  // Both folders in one listing, as "dir/..." and "elsewhere/...".
  auto listing = [&] {
    Listing both;
    ListFolder(d, "dir/", both);
    ListFolder(e, "elsewhere/", both);
    return both;
  };
  auto inode = [&](const std::string& folder) {
    const std::string full = folder.rfind("dir", 0) == 0 ? d + folder.substr(3) : e + folder.substr(9);
    struct stat st;
    stat(full.c_str(), &st);
    return std::pair{st.st_dev, st.st_ino};
  };
  if (Device(e).empty()) std::printf("no device can be made here: that case is left out\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Clear();
    elsewhere.Clear();
    if (std::string(c.what) == "a link to a device" && Device(e).empty()) continue;
    ASSERT_TRUE(WriteWholeFile(d + "/file", old));
    ASSERT_EQ(chmod((d + "/file").c_str(), 0644), 0);
    c.lay();
    Listing expected = listing();
    if (c.written)
      expected[c.written] = std::to_string(S_IFREG | c.mode) + " " + next;
    // A temporary file of the routine's own is never left; what it replaced went with it.
    if (c.written && c.temporary == temporary_name::cleared) expected.erase("dir/file_tmp");
    const file_calls calls = FolderSyncCalls::Calls(c.refusesync);
    int result;
    errno = 0;
    {
      const FileSizeLimit disk(c.disk ? c.disk : RLIM_INFINITY);
      if (c.temporary == temporary_name::cleared) {
        result = replace_file((d + "/file").c_str(), next.data(), next.size(), calls);
      } else {
        // Contents written in pieces, through the descriptor given.
        file_replacement r;
        result = begin_replace(r, (d + "/file").c_str(), c.temporary, calls);
        ASSERT_EQ(result, REPLACE_BEGUN) << std::strerror(errno);
        EXPECT_EQ(r.temporary, d + "/file_tmp3");
        const bool written = write(r.fd, next.data(), 4) == 4 && write(r.fd, next.data() + 4, next.size() - 4) > 0;
        result = finish_replace(r, written);
      }
    }
    const int error = errno;
    EXPECT_EQ(result, c.result) << std::strerror(error);
    if (c.result != REPLACE_SAVED) {
      EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    EXPECT_EQ(listing(), expected);
    std::vector<std::pair<dev_t, ino_t>> synced;
    if (c.synced) synced.push_back(inode(c.synced));
    EXPECT_EQ(FolderSyncCalls::synced, synced);
  }
}

// The system's calls with one step made to fail: `fail_at` counts the steps of a
// replacement (the temporary file's open, every write, the sync, the close, the rename,
// then the folder's sync and close) from 0. Writes move at most `chunk` bytes each, as a
// device may.
struct FaultyCalls {
  static inline int fail_at = -1;
  static inline int steps = 0;
  static inline size_t chunk = SIZE_MAX;
  static bool Fails() { return steps++ == fail_at; }
  static int Open(const char* p, int flags, mode_t mode) {
    if ((flags & O_ACCMODE) != O_RDONLY && Fails()) return errno = EIO, -1;
    return system_file_calls().open(p, flags, mode);
  }
  static ssize_t Write(int fd, const void* b, size_t n) {
    if (Fails()) return errno = ENOSPC, -1;
    return ::write(fd, b, std::min(n, chunk));
  }
  static int Fsync(int fd) { return Fails() ? (errno = EIO, -1) : ::fsync(fd); }
  static int Close(int fd) {
    const int r = ::close(fd);  // the descriptor is gone either way
    return Fails() ? (errno = EIO, -1) : r;
  }
  static int Rename(const char* a, const char* b) { return Fails() ? (errno = EIO, -1) : ::rename(a, b); }
  static file_calls Calls() {
    file_calls calls = system_file_calls();
    calls.open = Open;
    calls.write = Write;
    calls.fsync = Fsync;
    calls.close = Close;
    calls.rename = Rename;
    return calls;
  }
};

// Until the rename, a step that fails leaves the old file whole, says the step's own reason
// and leaves no temporary file; after it, only the folder's sync counts. Whole writes, and
// writes of a few bytes each (three of 5 and a last one of 1).
TEST(ReplaceFile, EveryFailingStepLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string name = dir / "file";
  const Bytes old{'o', 'l', 'd'};
  const std::string next = "the new contents";
  const file_calls calls = FaultyCalls::Calls();
  for (const size_t chunk : {SIZE_MAX, size_t{5}}) {
    SCOPED_TRACE(chunk);
    FaultyCalls::chunk = chunk;
    const int writes = chunk == SIZE_MAX ? 1 : 4;
    const int renamed = 4 + writes;  // open, the writes, sync, close, rename
    int fail_at = 0;
    for (;; ++fail_at) {
      ASSERT_LT(fail_at, 100);
      ASSERT_TRUE(WriteWholeFile(name, old));
      FaultyCalls::fail_at = fail_at;
      FaultyCalls::steps = 0;
      const int result = replace_file(name.c_str(), next.data(), next.size(), calls);
      const int error = errno;
      const bool injected = FaultyCalls::steps > fail_at;
      const int expected = !injected            ? REPLACE_SAVED
                           : fail_at < renamed  ? REPLACE_FAILED
                           : fail_at == renamed ? REPLACE_SAVED_UNSYNCED
                                                : REPLACE_SAVED;  // a folder's close that fails
      EXPECT_EQ(result, expected) << "step " << fail_at;
      EXPECT_TRUE(expected == REPLACE_SAVED || error == EIO || error == ENOSPC)
          << "step " << fail_at << ": " << std::strerror(error);
      const Bytes after = ReadWholeFile(name);
      EXPECT_EQ(std::string(after.begin(), after.end()), expected == REPLACE_FAILED ? "old" : next)
          << "step " << fail_at;
      EXPECT_FALSE(std::filesystem::exists(name + "_tmp")) << "step " << fail_at;
      if (!injected) break;
    }
    EXPECT_EQ(fail_at, renamed + 2) << "and the folder's sync and close";
  }
  FaultyCalls::fail_at = -1;
  FaultyCalls::chunk = SIZE_MAX;
}

// A failed write given to finish_replace leaves nothing of the replacement, and the
// caller's reason stays errno.
TEST(ReplaceFile, AReplacementGivenUpLeavesTheOldFile) {
  TempDir dir;
  const std::string name = dir / "file";
  ASSERT_TRUE(WriteWholeFile(name, Bytes{'o', 'l', 'd'}));
  file_replacement r;
  ASSERT_EQ(begin_replace(r, name.c_str()), REPLACE_BEGUN);
  ASSERT_EQ(write(r.fd, "half", 4), 4);
  errno = ENOSPC;
  EXPECT_EQ(finish_replace(r, false), REPLACE_FAILED);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(r.fd, -1);
  EXPECT_EQ(ReadWholeFile(name), (Bytes{'o', 'l', 'd'}));
  EXPECT_FALSE(std::filesystem::exists(dir / "file_tmp"));
  EXPECT_EQ(replace_file(nullptr, "x", 1), REPLACE_FAILED);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace

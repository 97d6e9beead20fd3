// Replacing a file whole: what stands at the file's name, at the end of its links and at
// the temporary names, and what the folder and the disk allow, each with the one result
// the caller gets and what the two folders of the test hold afterwards; every step made to
// fail, a file planted before the rename, saves killed, and the longest names. Each runs
// both ways of making the temporary file: without a name (where this system can) and at
// its name, as on a file system without unnamed files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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

#include "files/file_calls.h"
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

// The two ways of making the temporary file.
enum class Way { kUnnamed, kNamed };
constexpr Way kWays[] = {Way::kUnnamed, Way::kNamed};

const char* WayName(Way way) { return way == Way::kUnnamed ? "a temporary file without a name" : "a named one"; }

bool AsksUnnamed(int flags) {
#ifdef O_TMPFILE
  return (flags & O_TMPFILE) == O_TMPFILE;
#else
  (void)flags;
  return false;
#endif
}

// Whether this system makes unnamed files in the folder that can be named later: only then
// does the unnamed way run without a name (elsewhere it makes a named one, as the other).
bool UnnamedFilesIn(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st;
  const bool nameable = lstat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &st) == 0;
  close(fd);
  return nameable;
#else
  (void)folder;
  return false;
#endif
}

// The calls given, with unnamed files refused in the named way, as a file system without
// them refuses them (FAT, the console's card).
struct NoUnnamedFiles {
  static inline int (*open)(const char*, int, mode_t) = nullptr;
  static int Open(const char* path, int flags, mode_t mode) {
    if (AsksUnnamed(flags)) return errno = EOPNOTSUPP, -1;
    return open(path, flags, mode);
  }
};

file_calls ForWay(file_calls calls, Way way) {
  if (way == Way::kNamed) {
    NoUnnamedFiles::open = calls.open;
    calls.open = NoUnnamedFiles::Open;
  }
  return calls;
}

// A change of permissions refused, as a file system that keeps none refuses it.
struct RefusedMode {
  static inline int error = 0;
  static int Fchmod(int fd, mode_t mode) { return error ? (errno = error, -1) : ::fchmod(fd, mode); }
};

TEST(ReplaceFile, WhatStandsAtTheNamesDecidesWhatIsWritten) {
  TempDir dir, elsewhere;
  const std::string d = dir.path(), e = elsewhere.path();
  const std::string first = d + "/.file.saving", second = d + "/.file.saving.1";
  const Bytes old{'o', 'l', 'd'};
  const std::string next = "the new contents";
  const mode_t made = 0666 & ~CurrentUmask();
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
    int refusemode = 0;    // the errno of the change of permissions; 0: the system's
    name_link link = name_link::followed;
  } cases[] = {
      {"a plain file", [] {}, REPLACE_SAVED, 0, "dir/file", 0644, "dir"},
      {"a file's permissions are kept", [&] { chmod((d + "/file").c_str(), 0604); }, REPLACE_SAVED, 0, "dir/file",
       0604, "dir"},
      {"a file system that keeps no permissions", [&] { chmod((d + "/file").c_str(), 0604); }, REPLACE_SAVED, 0,
       "dir/file", made, "dir", 0, 0, EPERM},
      {"no file yet", [&] { unlink((d + "/file").c_str()); }, REPLACE_SAVED, 0, "dir/file", made, "dir"},
      // The temporary names: whatever stands there goes, and is never followed.
      {"what a killed save left", [&] { WriteWholeFile(first, Bytes{'h', 'a', 'l', 'f'}); }, REPLACE_SAVED, 0,
       "dir/file", 0644, "dir"},
      {"what a killed save left at the second name", [&] { WriteWholeFile(second, Bytes{'h'}); }, REPLACE_SAVED,
       0, "dir/file", 0644, "dir"},
      {"a link at the temporary name to a file elsewhere",
       [&] {
         WriteWholeFile(e + "/notes.txt", Bytes{'n'});
         symlink((e + "/notes.txt").c_str(), first.c_str());
       },
       REPLACE_SAVED, 0, "dir/file", 0644, "dir"},
      {"a link at the temporary name to nothing", [&] { symlink((e + "/planted").c_str(), first.c_str()); },
       REPLACE_SAVED, 0, "dir/file", 0644, "dir"},
      {"a FIFO at the temporary name", [&] { mkfifo(first.c_str(), 0644); }, REPLACE_SAVED, 0, "dir/file", 0644,
       "dir"},
      // A folder does not go: the second name serves, and the folder stays.
      {"a folder at the temporary name",
       [&] {
         mkdir(first.c_str(), 0755);
         mkdir((first + "/x").c_str(), 0755);
       },
       REPLACE_SAVED, 0, "dir/file", 0644, "dir"},
      {"a folder at the temporary name and a link at the second",
       [&] {
         mkdir(first.c_str(), 0755);
         WriteWholeFile(e + "/notes.txt", Bytes{'n'});
         symlink((e + "/notes.txt").c_str(), second.c_str());
       },
       REPLACE_SAVED, 0, "dir/file", 0644, "dir"},
      {"folders at both temporary names",
       [&] {
         mkdir(first.c_str(), 0755);
         mkdir(second.c_str(), 0755);
       },
       REPLACE_FAILED, EEXIST, nullptr, 0, nullptr},
      // Other names are the user's, however many stand there.
      {"the names an older save used, all taken",
       [&] {
         mkdir((d + "/file_tmp").c_str(), 0755);
         mkdir((d + "/file_tmp/x").c_str(), 0755);
         symlink((e + "/planted").c_str(), (d + "/file_tmp2").c_str());
         for (int n = 3; n <= 1000; ++n) WriteWholeFile(d + "/file_tmp" + std::to_string(n), Bytes{'u'});
       },
       REPLACE_SAVED, 0, "dir/file", 0644, "dir"},
      // The file's name: links are followed to the file they lead to.
      {"a read-only file", [&] { chmod((d + "/file").c_str(), 0444); }, REPLACE_READONLY, EACCES, nullptr, 0, nullptr},
      {"a link to a file elsewhere",
       [&] {
         rename((d + "/file").c_str(), (e + "/kept").c_str());
         symlink((e + "/kept").c_str(), (d + "/file").c_str());
       },
       REPLACE_SAVED, 0, "elsewhere/kept", 0644, "elsewhere"},
      {"a link replaced itself, when asked",
       [&] {
         rename((d + "/file").c_str(), (e + "/kept").c_str());
         symlink((e + "/kept").c_str(), (d + "/file").c_str());
       },
       REPLACE_SAVED, 0, "dir/file", made, "dir", 0, 0, 0, name_link::replaced},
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
       REPLACE_READONLY, EACCES, nullptr, 0, nullptr},
      {"a link to a file not made yet",
       [&] {
         unlink((d + "/file").c_str());
         symlink((e + "/later").c_str(), (d + "/file").c_str());
       },
       REPLACE_SAVED, 0, "elsewhere/later", made, "elsewhere"},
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
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      dir.Clear();
      elsewhere.Clear();
      if (std::string(c.what) == "a link to a device" && Device(e).empty()) continue;
      ASSERT_TRUE(WriteWholeFile(d + "/file", old));
      ASSERT_EQ(chmod((d + "/file").c_str(), 0644), 0);
      c.lay();
      Listing expected = listing();
      if (c.written) {
        expected[c.written] = std::to_string(S_IFREG | c.mode) + " " + next;
        // The temporary names are cleared by a save; a folder there stays.
        for (const std::string& name : {first, second}) {
          struct stat st;
          if (lstat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) expected.erase("dir" + name.substr(d.size()));
        }
      }
      file_calls calls = FolderSyncCalls::Calls(c.refusesync);
      RefusedMode::error = c.refusemode;
      calls.fchmod = RefusedMode::Fchmod;
      calls = ForWay(calls, way);
      int result;
      errno = 0;
      {
        const FileSizeLimit disk(c.disk ? c.disk : RLIM_INFINITY);
        result = replace_file((d + "/file").c_str(), next.data(), next.size(), calls, c.link);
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
}

// Every call of a replacement, named by what it is done to (a name inside the test's
// folder without the folder), one of them made to fail: `fail_at` counts them from 0.
// Writes move at most `chunk` bytes each, as a device may. Without unnamed files the open
// of one is refused, as a file system without them refuses it.
struct StepCalls {
  static inline std::string folder;  // with its last '/'
  static inline std::vector<std::string> steps;
  static inline int fail_at = -1;
  static inline size_t chunk = SIZE_MAX;
  static inline bool unnamed_files = true;
  // Notes the step; true when it is the one to fail.
  static bool Fails(const std::string& step) {
    steps.push_back(step);
    return static_cast<int>(steps.size()) - 1 == fail_at;
  }
  static std::string Name(const char* path) {
    const std::string p = path;
    if (p.rfind("/proc/self/fd/", 0) == 0) return "/proc/self/fd";
    return p.rfind(folder, 0) == 0 ? p.substr(folder.size()) : p;
  }
  static int Open(const char* p, int flags, mode_t mode) {
    const bool unnamed = AsksUnnamed(flags);
    if (Fails("open " + (unnamed ? std::string("unnamed") : flags & O_DIRECTORY ? std::string("folder") : Name(p))))
      return errno = EIO, -1;
    if (unnamed && !unnamed_files) return errno = EOPNOTSUPP, -1;
    return system_file_calls().open(p, flags, mode);
  }
  static ssize_t Write(int fd, const void* b, size_t n) {
    return Fails("write") ? (errno = ENOSPC, -1) : ::write(fd, b, std::min(n, chunk));
  }
  static int Fsync(int fd) { return Fails("fsync") ? (errno = EIO, -1) : ::fsync(fd); }
  static int Close(int fd) {
    const int r = ::close(fd);  // the descriptor is gone either way
    return Fails("close") ? (errno = EIO, -1) : r;
  }
  static int Fstat(int fd, struct stat* st) { return Fails("fstat") ? (errno = EIO, -1) : ::fstat(fd, st); }
  static int Fchmod(int fd, mode_t mode) { return Fails("fchmod") ? (errno = EIO, -1) : ::fchmod(fd, mode); }
  static int Rename(const char* a, const char* b) {
    return Fails("rename " + Name(a)) ? (errno = EIO, -1) : ::rename(a, b);
  }
  static int Unlink(const char* p) { return Fails("unlink " + Name(p)) ? (errno = EIO, -1) : ::unlink(p); }
  static int Lstat(const char* p, struct stat* st) {
    return Fails("lstat " + Name(p)) ? (errno = EIO, -1) : ::lstat(p, st);
  }
  static int Linkat(int fromfolder, const char* from, int tofolder, const char* to, int flags) {
    return Fails("linkat " + Name(to)) ? (errno = EIO, -1) : ::linkat(fromfolder, from, tofolder, to, flags);
  }
  static file_calls Calls() {
    file_calls calls = system_file_calls();
    calls.open = Open;
    calls.write = Write;
    calls.fsync = Fsync;
    calls.close = Close;
    calls.fstat = Fstat;
    calls.fchmod = Fchmod;
    calls.rename = Rename;
    calls.unlink = Unlink;
    calls.lstat = Lstat;
    calls.linkat = Linkat;
    return calls;
  }
};

// Each step is one call, in this order, and any of them may fail. Until the rename a step
// that fails leaves the old file whole, says the step's own reason and leaves nothing
// beside the file; after it, only the folder's open and sync count. A descriptor that
// cannot be named later has the file made at its name instead. Whole writes, and writes of a few
// bytes each (three of 5 and a last one of 1).
TEST(ReplaceFile, EveryStepIsOneCallThatMayFail) {
  TempDir dir;
  const std::string name = dir / "file";
  StepCalls::folder = dir.path() + "/";
  const std::string next = "the new contents";
  const file_calls calls = StepCalls::Calls();
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    if (way == Way::kUnnamed && !UnnamedFilesIn(dir.path())) {
      std::printf("no unnamed files here: the way without a name is left out\n");
      continue;
    }
    StepCalls::unnamed_files = way == Way::kUnnamed;
    for (const size_t chunk : {SIZE_MAX, size_t{5}}) {
      SCOPED_TRACE(chunk);
      StepCalls::chunk = chunk;
      std::vector<std::string> expected = {"lstat file", "unlink .file.saving", "unlink .file.saving.1",
                                           "open unnamed"};
      if (way == Way::kUnnamed)
        expected.insert(expected.end(), {"lstat /proc/self/fd", "fstat", "fchmod"});
      else
        expected.insert(expected.end(), {"open .file.saving", "fstat", "fchmod"});
      expected.insert(expected.end(), chunk == SIZE_MAX ? 1 : 4, "write");
      expected.push_back("fsync");
      if (way == Way::kUnnamed) expected.push_back("linkat .file.saving");
      expected.insert(expected.end(), {"lstat .file.saving", "rename .file.saving", "close", "open folder", "fsync",
                                       "close"});
      const int renamed = static_cast<int>(expected.size()) - 5;
      for (int fail_at = -1; fail_at < static_cast<int>(expected.size()); ++fail_at) {
        const std::string step = fail_at < 0 ? "none" : expected[fail_at];
        SCOPED_TRACE("step " + std::to_string(fail_at) + " fails: " + step);
        ASSERT_TRUE(WriteWholeFile(name, Bytes{'o', 'l', 'd'}));
        StepCalls::fail_at = fail_at;
        StepCalls::steps.clear();
        const int result = replace_file(name.c_str(), next.data(), next.size(), calls);
        const int error = errno;
        if (fail_at < 0) {
          EXPECT_EQ(StepCalls::steps, expected);
        }
        // After the rename, only the folder's open and sync count; the closes do not.
        const int want = fail_at < 0 || step == "lstat /proc/self/fd" ? REPLACE_SAVED
                         : fail_at <= renamed                         ? REPLACE_FAILED
                         : step == "close"                            ? REPLACE_SAVED
                                                                      : REPLACE_SAVED_UNSYNCED;
        EXPECT_EQ(result, want);
        if (want == REPLACE_FAILED) {
          EXPECT_TRUE(error == EIO || error == ENOSPC) << std::strerror(error);
        }
        const Bytes after = ReadWholeFile(name);
        EXPECT_EQ(std::string(after.begin(), after.end()), want == REPLACE_FAILED ? "old" : next);
        EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"file"});
      }
    }
  }
  StepCalls::fail_at = -1;
  StepCalls::chunk = SIZE_MAX;
}

// The system's calls, with something put at the temporary name just before the check that
// comes before the rename: what another program of the same user could do at any moment
// between the temporary file's making and the rename.
struct PlantingCalls {
  static inline std::string temporary;
  static inline std::function<void()> plant;
  static int Lstat(const char* path, struct stat* st) {
    if (plant && temporary == path) {
      const std::function<void()> now = std::move(plant);
      plant = nullptr;
      now();
    }
    return ::lstat(path, st);
  }
};

// What is renamed over the file is the file written: a file or link put at the temporary
// name meanwhile is never installed. The save fails (EEXIST), the file stays as it was,
// nothing elsewhere is written through, and what was put there goes.
TEST(ReplaceFile, WhatIsPutAtTheTemporaryNameIsNeverInstalled) {
  TempDir dir, elsewhere;
  const std::string d = dir.path(), e = elsewhere.path();
  const std::string temporary = d + "/.file.saving";
  const struct {
    const char* what;
    std::function<void()> plant;  // in place of what stands at the temporary name
  } plantings[] = {
      {"a link to a file elsewhere", [&] { symlink((e + "/notes").c_str(), temporary.c_str()); }},
      {"a link to nothing", [&] { symlink((e + "/none").c_str(), temporary.c_str()); }},
      {"another file", [&] { WriteWholeFile(temporary, Bytes{'p'}); }},
      {"another name of a file elsewhere", [&] { link((e + "/notes").c_str(), temporary.c_str()); }},
      {"a FIFO", [&] { mkfifo(temporary.c_str(), 0644); }},
  };
  PlantingCalls::temporary = temporary;
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    for (const auto& p : plantings) {
      SCOPED_TRACE(p.what);
      dir.Clear();
      elsewhere.Clear();
      ASSERT_TRUE(WriteWholeFile(d + "/file", Bytes{'o', 'l', 'd'}));
      ASSERT_TRUE(WriteWholeFile(e + "/notes", Bytes{'n'}));
      Listing before;
      ListFolder(d, "dir/", before);
      ListFolder(e, "elsewhere/", before);
      PlantingCalls::plant = [&] {
        unlink(temporary.c_str());
        p.plant();
      };
      file_calls calls = system_file_calls();
      calls.lstat = PlantingCalls::Lstat;
      const std::string next = "the new contents";
      EXPECT_EQ(replace_file((d + "/file").c_str(), next.data(), next.size(), ForWay(calls, way)), REPLACE_FAILED);
      EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
      EXPECT_FALSE(PlantingCalls::plant) << "nothing was put there";
      Listing after;
      ListFolder(d, "dir/", after);
      ListFolder(e, "elsewhere/", after);
      EXPECT_EQ(after, before);
    }
  }
}

// A save killed before its rename, again and again: the old file stays whole, at most one
// temporary file stands beside it (none where it had no name), and the next save clears it.
TEST(ReplaceFile, ASaveKilledLeavesAtMostOneTemporaryFileThatTheNextSaveClears) {
  TempDir dir;
  const std::string name = dir / "file";
  const bool unnamed_here = UnnamedFilesIn(dir.path());
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    dir.Clear();
    ASSERT_TRUE(WriteWholeFile(name, Bytes{'o', 'l', 'd'}));
    const file_calls calls = ForWay(system_file_calls(), way);
    const std::vector<std::string> left = way == Way::kUnnamed && unnamed_here
                                              ? std::vector<std::string>{"file"}
                                              : std::vector<std::string>{".file.saving", "file"};
    for (int kill = 0; kill < 3; ++kill) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        file_replacement r;
        if (begin_replace(r, name.c_str(), calls) == REPLACE_BEGUN && write(r.fd, "half", 4) == 4) raise(SIGKILL);
        _exit(1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child could not begin its save";
      EXPECT_EQ(FolderNames(dir.path()), left) << "after kill " << kill;
      EXPECT_EQ(ReadWholeFile(name), (Bytes{'o', 'l', 'd'}));
    }
    const std::string next = "the new contents";
    EXPECT_EQ(replace_file(name.c_str(), next.data(), next.size(), calls), REPLACE_SAVED);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"file"});
    EXPECT_EQ(ReadWholeFile(name), Bytes(next.begin(), next.end()));
  }
}

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A file whose own name is as long as a file system allows (255 bytes) is saved, and so
// are names around the lengths where a temporary name no longer fits whole, with a folder
// in the way of the first temporary name or not. The temporary name is never longer than
// 255 bytes and never cuts a character in two; two long names that begin alike get
// temporary names of their own.
TEST(ReplaceFile, NamesAsLongAsAFileSystemAllowsAreSaved) {
  TempDir dir;
  const std::string d = dir.path();
  std::string accented;
  while (accented.size() + 2 < 255) accented += "\xC3\xA9";  // é
  const std::string names[] = {std::string(245, 'n'), std::string(246, 'n'), std::string(247, 'n'),
                               std::string(248, 'n'), std::string(255, 'n'), "x" + accented};
  const std::string next = "the new contents";
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    const file_calls calls = ForWay(system_file_calls(), way);
    for (const std::string& own : names) {
      for (const bool folder : {false, true}) {
        SCOPED_TRACE(std::to_string(own.size()) + (folder ? " bytes, a folder in the way" : " bytes"));
        dir.Clear();
        const std::string name = d + "/" + own;
        ASSERT_TRUE(WriteWholeFile(name, Bytes{'o', 'l', 'd'}));
        file_replacement r;
        std::vector<std::string> after = {own};
        if (folder) {
          ASSERT_EQ(begin_replace(r, name.c_str(), calls), REPLACE_BEGUN) << std::strerror(errno);
          finish_replace(r, false);
          ASSERT_EQ(mkdir(r.temporary.c_str(), 0755), 0) << std::strerror(errno);
          after.push_back(r.temporary.substr(d.size() + 1));
          std::sort(after.begin(), after.end());
        }
        ASSERT_EQ(begin_replace(r, name.c_str(), calls), REPLACE_BEGUN) << std::strerror(errno);
        const std::string temporary = r.temporary.substr(d.size() + 1);
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_TRUE(ValidUtf8(temporary)) << temporary;
        ASSERT_EQ(write(r.fd, next.data(), next.size()), static_cast<ssize_t>(next.size()));
        EXPECT_EQ(finish_replace(r, true), REPLACE_SAVED) << std::strerror(errno);
        EXPECT_EQ(ReadWholeFile(name), Bytes(next.begin(), next.end()));
        EXPECT_EQ(FolderNames(d), after);
      }
    }
  }
  file_replacement a, b;
  ASSERT_EQ(begin_replace(a, (d + "/" + std::string(250, 'n') + "a").c_str()), REPLACE_BEGUN);
  ASSERT_EQ(begin_replace(b, (d + "/" + std::string(250, 'n') + "b").c_str()), REPLACE_BEGUN);
  EXPECT_NE(a.temporary, b.temporary);
  finish_replace(a, false);
  finish_replace(b, false);
}

// A failed write given to finish_replace leaves nothing of the replacement, and the
// caller's reason stays errno.
TEST(ReplaceFile, AReplacementGivenUpLeavesTheOldFile) {
  TempDir dir;
  const std::string name = dir / "file";
  for (const Way way : kWays) {
    SCOPED_TRACE(WayName(way));
    ASSERT_TRUE(WriteWholeFile(name, Bytes{'o', 'l', 'd'}));
    const file_calls calls = ForWay(system_file_calls(), way);  // kept while the replacement is under way
    file_replacement r;
    ASSERT_EQ(begin_replace(r, name.c_str(), calls), REPLACE_BEGUN);
    ASSERT_EQ(write(r.fd, "half", 4), 4);
    errno = ENOSPC;
    EXPECT_EQ(finish_replace(r, false), REPLACE_FAILED);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(r.fd, -1);
    EXPECT_EQ(ReadWholeFile(name), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"file"});
  }
  EXPECT_EQ(replace_file(nullptr, "x", 1), REPLACE_FAILED);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace

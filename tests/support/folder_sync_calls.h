// The system's calls of a replacement (files/replace_file.h), with the folders synced told
// apart: a folder's sync can be refused, as some file systems do, and is noted either way.
// A file's sync is the system's own.
//
//   file_calls calls = FolderSyncCalls::Calls(EINVAL);  // every folder's sync refused
//   CFGFILECALLS cfg = FolderSyncCalls::With(CfgSystemCalls(), EINVAL);  // a wider set
//   FolderSyncCalls::synced                              // the folders it was asked to sync
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "files/replace_file.h"

struct FolderSyncCalls {
  static inline int refuse = 0;  // the errno of a folder's sync; 0: the system's
  static inline std::vector<std::pair<dev_t, ino_t>> synced;
  static int Fsync(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return ::fsync(fd);
    synced.emplace_back(st.st_dev, st.st_ino);
    return refuse ? (errno = refuse, -1) : ::fsync(fd);
  }
  // The calls given (file_calls, or a set that adds to it), their fsync this one's; starts
  // over with no folder synced.
  template <class Calls>
  static Calls With(Calls calls, int refusal) {
    refuse = refusal;
    synced.clear();
    calls.fsync = Fsync;
    return calls;
  }
  static file_calls Calls(int refusal) { return With(system_file_calls(), refusal); }
};

// The system calls of the file library: a save (replace_file.h) and a set-aside
// (set_aside.h) reach the file system only through these, each step one call, so that a
// test can make any of them fail, or do something else at that moment.
//
//   system_file_calls  the real calls. Their open takes only a regular file
//                      (open_regular_file), or a folder when asked for one (O_DIRECTORY,
//                      to sync it or to make an unnamed file in it). rename_noreplace fails
//                      with ENOSYS where the system has no such rename.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct file_calls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*fchmod)(int fd, mode_t mode);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*lstat)(const char* path, struct stat* st);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  // A plain link (the set-aside's), and one that names an unnamed file through the
  // system's folder of descriptors (a save's, AT_SYMLINK_FOLLOW).
  int (*link)(const char* from, const char* to);
  int (*linkat)(int fromfolder, const char* from, int tofolder, const char* to, int flags);
  // A rename that fails with EEXIST rather than replace its target; EINVAL or ENOSYS where
  // the system or the file system cannot do that in one step.
  int (*rename_noreplace)(const char* from, const char* to);
};

const file_calls& system_file_calls();

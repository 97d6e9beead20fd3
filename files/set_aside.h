// Setting a file aside under a new name, so that a file a program cannot use is kept for
// its user instead of being replaced. Plain POSIX, for both machines.
//
//   set_aside  moves NAME (the file, or whatever stands at the name) to the first free
//              name of NAME+SUFFIX, NAME+SUFFIX+".1", NAME+SUFFIX+".2", ..., trying at most
//              `names` of them. A file set aside before is never replaced, on any file
//              system. Each name is tried three ways, each of which fails on a name that
//              is taken (then the next name is tried), so a kept file, even one that
//              appears meanwhile, is never replaced: the one-step rename that keeps its
//              target; where that is missing or refused, a link under the new name and an
//              unlink of the old; where links are refused too (FAT, some FUSE file
//              systems), an exclusive create of the new name and a plain rename over that
//              empty file. 1 with the new name in `kept`. 0 with errno when every way was
//              refused (the last way's reason), when no name was free (EEXIST), or for an
//              empty NAME (EINVAL): the file stays at its name, and an empty file claimed
//              is removed again while it is still the one made (a plain rename reported as
//              failed that moved the file after all leaves it under the new name).
#pragma once

#include <cstdint>
#include <string>

#include "files/file_calls.h"

int set_aside(const char* name, const char* suffix, uint32_t names, std::string& kept,
              const file_calls& calls = system_file_calls());

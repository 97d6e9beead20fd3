// Replacing a data file whole, so that a save never leaves it half-written. Every save of
// the programs goes through here: the games' files, the engine's packs and extractions,
// the screenshots. Plain POSIX, for both machines.
//
// The promise, for a file of name NAME:
// - The new contents go to a temporary file in the file's folder, are synced to the disk,
//   and the temporary file is renamed over the file. Until the rename the old file is
//   untouched: a failure before it leaves the old file as it was, and no temporary file.
// - Where the system and the file system can make a file without a name (Linux's
//   O_TMPFILE, with /proc mounted), the temporary file has none while it is written: a
//   save killed then leaves nothing. It gets its name only for the rename. Elsewhere (FAT,
//   the console's card; an old kernel) it is made under its name, by an exclusive create
//   that follows no link.
// - Its name is the routine's own: ".NAME.saving" in the file's folder, or ".NAME.saving.1"
//   while something that cannot be removed (a folder) stands at the first. Whatever else
//   stands at these two names (what a killed save left, a link, a FIFO) is removed at the
//   start of a save, never followed or opened. So killed saves leave at most one temporary
//   file beside a file, the next save of it clears it, and no name left in the folder
//   makes a save fail. A caller whose own files may stand at these names (an extraction
//   that writes the entries ".x.saving" and "x") asks instead to leave them alone
//   (temporary_name::kept): then the first of the two that is free serves, and the save
//   fails (EEXIST) when neither is. Other names are never touched: a file of the user's
//   named "NAME_tmp" stays. Where a name would be longer than a file system allows (255 bytes),
//   NAME is cut in it, between characters, and "~" with eight hex digits of a hash of NAME
//   follows: a file whose own name is 255 bytes long is saved too.
// - What is renamed over the file is the file written, or the save fails (EEXIST): just
//   before the rename, the temporary name must hold a regular file, the very one written
//   (its device and inode). A file or link planted at that name is never installed.
// - A NAME that is a symbolic link is written through: the links are followed here, at
//   most 40 as the kernel does (a loop saves nothing: ELOOP); a link's text that is not
//   absolute counts from the link's own folder. The file they lead to gets the temporary
//   file beside it and is replaced; the links stay as they are. A caller that asks for it
//   (name_link::replaced) has a link at NAME replaced by the new file instead, and what the
//   link leads to is never touched.
// - The file replaced must be a regular file or one not made yet. A folder (EISDIR), or a
//   FIFO, a device or a socket (ENXIO), at NAME or at the end of its links, is refused and
//   stays as it is: a device is never turned into a file.
// - A file its owner may not write (its mode lacks the owner's write bit: 0444, say) is
//   read-only and kept as it is; the caller is told (REPLACE_READONLY). The mode decides,
//   not who runs the program: root leaves it alone too.
// - The new file gets the permission bits of the file it replaces. A file system that
//   keeps no such bits, or not those (FAT keeps one read-only flag), refuses them (EPERM,
//   EOPNOTSUPP): the save goes on, and the new file has the bits that the file system
//   gives every file. Any other failure to set them fails the save. A file made anew has
//   0666 less the umask. Its owner is the one who saves.
// - After the rename the folder is synced, so that the rename is on the disk too.
// Limits: where the rename is one step on the disk (the journalled file systems of a PC),
// a power loss leaves the old file or the new one, whole. FAT, the console's card, has no
// such rename: a power loss in the middle of it may leave the folder for a disk check. A
// folder that cannot be synced (some file systems refuse it) still gives a save
// (REPLACE_SAVED_UNSYNCED): a power loss soon after it may bring the old file back. A file
// of the user's at ".NAME.saving" or ".NAME.saving.1" is taken for one of the routine's
// and removed; with something that cannot be removed at both, the save fails (EEXIST).
// The check before the rename and the rename are two calls: a program that swaps the
// temporary name between the two is not caught. Two programs that replace one file at the
// same time are not kept apart: one of them may fail, and the last one that saves wins.
//
//   replace_file    the whole new contents at once: one of the results below.
//   begin_replace   for contents written in pieces: makes the temporary file and gives its
//                   descriptor, open for reading and writing (REPLACE_BEGUN), or says why
//                   not (REPLACE_READONLY, REPLACE_FAILED with errno), leaving nothing
//                   behind. The calls given are used until finish_replace: they must live
//                   as long.
//   finish_replace  after the caller wrote the descriptor: `written` false when a write
//                   failed, which removes the temporary file (errno as the caller left
//                   it); otherwise syncs, names the temporary file (when it had no name),
//                   checks it, renames it and closes it. Closes the descriptor in every
//                   case. One of the results below.
//   say_replace_result  tells standard error what a result means, in a program's words
//                   (replace_words), right after the replacement, errno as it left it. A
//                   failure is said at every save; a read-only file and a folder that
//                   cannot be synced stay so for the run and are said once, as the
//                   caller's replace_told keeps. True for a save (REPLACE_SAVED,
//                   REPLACE_SAVED_UNSYNCED), false otherwise.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "files/file_calls.h"

enum : int {
  REPLACE_FAILED = 0,          // nothing replaced, the old file as it was; errno tells why
                               // (EISDIR, ENXIO: refused, as above; ELOOP: a loop of links;
                               // EEXIST: something not written here at the temporary name)
  REPLACE_SAVED = 1,           // the new contents are the file, and on the disk
  REPLACE_SAVED_UNSYNCED = 2,  // the new contents are the file, but its folder could not be
                               // synced (errno tells why)
  REPLACE_READONLY = 3,        // the file is read-only and was left as it is (errno EACCES)
  REPLACE_BEGUN = 4,           // begin_replace only: the temporary file is open
};

// What a symbolic link at NAME stands for.
enum class name_link {
  followed,  // the file it leads to, which is replaced; the link stays
  replaced,  // nothing: the link itself is replaced by the new file
};

// What stands at the temporary file's two names when a replacement begins.
enum class temporary_name {
  cleared,  // what a killed save left: removed, never followed or opened
  kept,     // the caller's own: left alone, and the first free name serves
};

// A replacement under way, from begin_replace to finish_replace.
struct file_replacement {
  int fd = -1;             // the temporary file, open for reading and writing
  std::string file;        // the file replaced: NAME, or the file its links lead to
  std::string temporary;   // the temporary file's name beside it
  bool named = false;      // whether the temporary file stands at its name yet
  dev_t device = 0;        // the temporary file, as fstat knows it
  ino_t inode = 0;
  const file_calls* calls = nullptr;
};

int replace_file(const char* name, const void* data, size_t size, const file_calls& calls = system_file_calls(),
                 name_link link = name_link::followed);
int begin_replace(file_replacement& r, const char* name, const file_calls& calls = system_file_calls(),
                  name_link link = name_link::followed, temporary_name temporary = temporary_name::cleared);
int finish_replace(file_replacement& r, bool written);
// Whether a result leaves the new contents in the file (REPLACE_SAVED, REPLACE_SAVED_UNSYNCED).
inline bool replace_saved(int result) { return result == REPLACE_SAVED || result == REPLACE_SAVED_UNSYNCED; }

// The words of a program's messages about its file. The messages read:
//   "<program>: <file> is saved, but its folder could not be synced to the disk (<why>): a
//    power loss soon after a save may bring back <contents> before it"
//   "<program>: <file> is read-only: the game saves <unsaved> to it this run"
//   "<program>: cannot save <failed> (<file>): <why>", or without a failed text
//   "<program>: cannot save <file>: <why>"
struct replace_words {
  const char* program;   // "kolvo2"
  const char* file;      // the name the program gave
  const char* contents;  // what the file held before: "the record"
  const char* unsaved;   // what a read-only file gets: "nothing"
  const char* failed;    // what a failed save loses, or null to name the file alone
};

// What say_replace_result has said once already; the caller keeps it for the whole run.
struct replace_told {
  bool readonly = false;
  bool unsynced = false;
};

bool say_replace_result(int result, const replace_words& words, replace_told& told);

/*
 * Handles files, folders and names on top of stdio and POSIX calls. Names travel as 16-bit
 * strings: ZFile_CheckFileName completes each one against the current folder, and SystemName
 * narrows it to bytes before it reaches the C library; every 8-bit form widens through WideArg and
 * forwards. Each object holds one stream, and lastop records its last direction so that
 * SyncDirection can insert the seek stdio needs between a read and a write. Failures that reach
 * the system leave errno in syserror through SystemFailure. NewBeside and CommitAs wrap a
 * file_replacement so that a new version is written to a temporary file and only then made the
 * file, and Close abandons a replacement left unfinished.
 */
#include "engine/core/zmod_file.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/core/zmod_memory.h"
#include "files/regular_file.h"

namespace {

// The direction the stream moved last; OP_NONE after an open or a seek lets either direction
// follow without a positioning call.
enum : uint8_t { OP_NONE = 0, OP_READ = 1, OP_WRITE = 2 };
// The buffer size of CopyTo; a shorter copy allocates only its own length.
constexpr uint32_t COPY_CHUNK = 32768;

bool IsSeparator(uint16_t c) { return c == '/' || c == '\\'; }

// "/x", "\x" or "X:/" (and "X:\").
bool IsAbsolute(const uint16_t* name) {
  if (IsSeparator(name[0])) return true;
  // name[1] is read only when name[0] is not the terminator, and name[2] only when name[1] is ':',
  // so a short string is never read past its end. "C:/x" is absolute, while "C:x" gets the current
  // folder put in front.
  return name[0] != 0 && name[1] == ':' && IsSeparator(name[2]);
}

// Callers treat a result of ZFILE_NAME_CAPACITY as too long.
uint32_t Length16(const uint16_t* s) { return ClassZStd::StrLen(s, ZFILE_NAME_CAPACITY); }

// A full name for the C library: at most ZFILE_MAX_FULLNAME characters, each narrowed to
// its low byte.
struct SystemName {
  char text[ZFILE_MAX_FULLNAME + 1];
  bool ok;
  explicit SystemName(const uint16_t* name) {
    // Counting up to one past the maximum tells a name that is too long from one of exactly
    // ZFILE_MAX_FULLNAME characters; an empty or too-long name gives ok false and an empty text.
    uint32_t n = ClassZStd::StrLen(name, ZFILE_MAX_FULLNAME + 1);
    ok = n > 0 && n <= ZFILE_MAX_FULLNAME;
    if (!ok) n = 0;
    // A character above 0xFF loses its high byte here: 0x0141 is passed on as 0x41.
    for (uint32_t i = 0; i < n; i++) text[i] = static_cast<char>(name[i] & 0xFF);
    text[n] = 0;
  }
};

// An 8-bit argument widened for the 16-bit form; null stays null.
struct WideArg {
  uint16_t text[ZFILE_NAME_CAPACITY];
  const uint16_t* ptr;
  bool ok;
  // A null name keeps ptr null so the forwarded call sees null (Size then measures the open file);
  // ok is false only when a name does not fit.
  explicit WideArg(const char* name) : ptr(nullptr), ok(true) {
    if (!name) return;
    ok = ZFile_WidenName(text, name) != 0;
    if (ok) ptr = text;
  }
};

void ToDateTime(Z_DATETIME* out, time_t t, bool local) {
  struct tm parts;
  std::memset(&parts, 0, sizeof(parts));
  if (local) {
    localtime_r(&t, &parts);
  } else {
    gmtime_r(&t, &parts);
  }
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
  out->year = static_cast<uint32_t>(parts.tm_year + 1900);
  out->month = static_cast<uint8_t>(parts.tm_mon + 1);
  out->day = static_cast<uint8_t>(parts.tm_mday);
  out->hour = static_cast<uint8_t>(parts.tm_hour);
  out->minute = static_cast<uint8_t>(parts.tm_min);
  out->second = static_cast<uint8_t>(parts.tm_sec);
}

}  // namespace

// ---- free functions -------------------------------------------------------------------

int ZFile_WidenName(uint16_t* out, const char* name) {
  // The output is emptied first so that a failing call leaves an empty name behind.
  out[0] = 0;
  if (!name) return 0;
  // A name of ZFILE_NAME_CAPACITY characters or more leaves no room for the terminator and is
  // refused rather than cut.
  if (ClassZStd::StrLen(name, ZFILE_NAME_CAPACITY) >= ZFILE_NAME_CAPACITY) return 0;
  ClassZStd::StrCpy(out, name, ZFILE_NAME_CAPACITY);
  return 1;
}

int GetPath(uint16_t* out) {
  // out holds "/" on every return path that does not fill it; get_current_dir_name allocates the
  // string that is freed below.
  out[0] = '/';
  out[1] = 0;
  char* cwd = get_current_dir_name();
  if (!cwd) return 1;
  size_t n = std::strlen(cwd);
  int result = 0;
  // The +2 leaves room for an added '/' and the terminator: "/home/x" (7 characters) needs 9 of
  // the 512.
  if (n + 2 <= ZFILE_NAME_CAPACITY) {
    ClassZStd::StrCpy(out, cwd, ZFILE_NAME_CAPACITY);
    // A '/' is added only when missing, so the root stays "/" and not "//".
    if (n == 0 || cwd[n - 1] != '/') {
      out[n] = '/';
      out[n + 1] = 0;
    }
    result = 1;
  }
  std::free(cwd);
  return result;
}

int ZFile_CheckFileName(uint16_t* out, const uint16_t* name, const uint16_t* ownname,
                        uint16_t* currentfolder) {
  out[0] = 0;
  // With no name the own name is used, that is, the full name of the file last opened; this fails
  // only when that name is too long.
  if (!name) {
    uint32_t n = Length16(ownname);
    if (n > ZFILE_MAX_FULLNAME) return 0;
    ClassZStd::StrCpy(out, ownname, ZFILE_NAME_CAPACITY);
    return 1;
  }
  uint32_t o = 0;
  if (!IsAbsolute(name)) {
    // The current folder is filled on first use; when GetPath fails it is emptied again so the
    // next call retries.
    if (currentfolder[0] == 0 && !GetPath(currentfolder)) {
      currentfolder[0] = 0;
      return 0;
    }
    for (const uint16_t* p = currentfolder; *p; p++) {
      // The check before each store keeps o at most ZFILE_MAX_FULLNAME, so the terminator written
      // after the loop fits.
      if (o >= ZFILE_MAX_FULLNAME) return 0;
      out[o++] = *p;
    }
  }
  for (const uint16_t* p = name; *p; p++) {
    if (o >= ZFILE_MAX_FULLNAME) {
      out[0] = 0;
      return 0;
    }
    // With current folder "/a/", the name "b\c.txt" completes to "/a/b/c.txt".
    out[o++] = IsSeparator(*p) ? '/' : *p;
  }
  out[o] = 0;
  return 1;
}

uint32_t ZFile_LongFCC(const uint16_t* chars) {
  // The first character goes in the lowest byte: "ABCD" gives 0x44434241.
  return (chars[0] & 0xFFu) | (chars[1] & 0xFFu) << 8 | (chars[2] & 0xFFu) << 16 |
         static_cast<uint32_t>(chars[3] & 0xFFu) << 24;
}

uint32_t ZFile_LongFCC(const char* chars) {
  const uint8_t* c = reinterpret_cast<const uint8_t*>(chars);
  // The cast keeps the shift of a byte by 24 in unsigned arithmetic; as an int, c[3] of 0x80 or
  // more would overflow.
  return c[0] | c[1] << 8 | c[2] << 16 | static_cast<uint32_t>(c[3]) << 24;
}

// The inverse of ZFile_LongFCC; out needs room for 5 characters.
void ZFile_CharFCC(uint16_t* out, uint32_t fcc) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint16_t>((fcc >> (8 * i)) & 0xFF);
  out[4] = 0;
}

void ZFile_CharFCC(char* out, uint32_t fcc) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<char>((fcc >> (8 * i)) & 0xFF);
  out[4] = 0;
}

// ---- ClassZFile -----------------------------------------------------------------------

ClassZFile::ClassZFile()
    : stream(nullptr),
      folder(nullptr),
      packheader(),
      nameindex(nullptr),
      indexslots(0),
      fileopen(0),
      folderopen(0),
      packvalid(0),
      writable(0),
      lastop(OP_NONE),
      syserror(0) {
  // An empty curfolder means "take it from GetPath on first use".
  ownname[0] = 0;
  curfolder[0] = 0;
  curfolderc[0] = 0;
}

ClassZFile::~ClassZFile() {
  // Close also abandons any replacement that was begun but never committed.
  Close();
  CloseFolder();
}

int ClassZFile::CompleteName(uint16_t* out, const uint16_t* name) {
  return ZFile_CheckFileName(out, name, ownname, curfolder);
}

int ClassZFile::OpenStream(const uint16_t* name, const char* mode) {
  // Closing first means the object never holds two streams, and a failed open leaves it closed.
  Close();
  uint16_t full[ZFILE_NAME_CAPACITY];
  if (!CompleteName(full, name)) return 0;
  SystemName sys(full);
  if (!sys.ok) return 0;
  // A FIFO or a device where a file is expected would hold the program in the open or in
  // its first read; such a name fails here as a missing one does.
  stream = fopen_regular_file(sys.text, mode);
  if (!stream) return SystemFailure();
  fileopen = 1;
  // Only "rb" gives a read-only object; every "w" mode and every mode with '+' may change the
  // file.
  writable = mode[0] != 'r' || std::strchr(mode, '+') != nullptr;
  lastop = OP_NONE;
  // The own name is set only on success and holds the completed name, so later calls without a
  // name act on this file.
  ClassZStd::StrCpy(ownname, full, ZFILE_NAME_CAPACITY);
  return 1;
}

int ClassZFile::Open(const uint16_t* name, uint8_t mode) {
  // Indexed by the ZFILE_MODE_* values; modes 0 and 3 open alike.
  static const char* const modes[4] = {"r+b", "rb", "wb", "r+b"};
  if (mode > 3) {
    Close();
    return 0;
  }
  if (!OpenStream(name, modes[mode])) return 0;
  DetectPack();
  // Seeking after DetectPack leaves the file at offset 0 with lastop cleared, whatever the pack
  // check read.
  Seek(0);
  return 1;
}

int ClassZFile::Open(const char* name, uint8_t mode) {
  WideArg w(name);
  // A name too long to widen still closes the old file, as the 16-bit form does through
  // OpenStream.
  if (!w.ok) {
    Close();
    return 0;
  }
  return Open(w.ptr, mode);
}

int ClassZFile::New(const uint16_t* name) { return OpenStream(name, "w+b"); }

int ClassZFile::New(const char* name) {
  WideArg w(name);
  if (!w.ok) {
    Close();
    return 0;
  }
  return New(w.ptr);
}

void ClassZFile::Close() {
  if (stream) std::fclose(stream);
  // A replacement begun and never made the file leaves nothing behind.
  if (replacing.fd >= 0) finish_replace(replacing, false);
  stream = nullptr;
  fileopen = 0;
  writable = 0;
  lastop = OP_NONE;
  // This drops the pointer to the name index without freeing it.
  ForgetPack();
}

void ClassZFile::ForgetPack() {
  packvalid = 0;
  nameindex = nullptr;
  indexslots = 0;
}

// stdio requires a positioning call between a read and a following write (and back).
int ClassZFile::SyncDirection(uint8_t op) {
  // A seek to the current position meets stdio's rule; it is issued only when the direction
  // changes, e.g. a write that follows a read.
  if (lastop != OP_NONE && lastop != op && std::fseek(stream, 0, SEEK_CUR) != 0) return 0;
  lastop = op;
  return 1;
}

int ClassZFile::Read(void* buffer, uint32_t bytes) {
  if (!fileopen || bytes == 0 || !buffer || !SyncDirection(OP_READ)) return 0;
  // With the whole length as one item, fread returns 1 only when every byte arrived; an early end
  // returns 0 without touching syserror.
  if (std::fread(buffer, bytes, 1, stream) == 1) return 1;
  return std::ferror(stream) ? SystemFailure() : 0;  // else the file ended first
}

uint32_t ClassZFile::ReadSome(void* buffer, uint32_t bytes) {
  if (!fileopen || bytes == 0 || !buffer || !SyncDirection(OP_READ)) return 0;
  // With items of one byte, the count fread returns is the number of bytes read.
  return static_cast<uint32_t>(std::fread(buffer, 1, bytes, stream));
}

int ClassZFile::Write(const void* buffer, uint32_t bytes) {
  if (!fileopen || bytes == 0 || !buffer || !SyncDirection(OP_WRITE)) return 0;
  return std::fwrite(buffer, bytes, 1, stream) == 1 ? 1 : SystemFailure();
}

void ClassZFile::Seek(uint32_t offset) {
  if (!fileopen) return;
  // The fseek result is not checked; clearing lastop holds because a seek satisfies stdio's rule.
  std::fseek(stream, static_cast<long>(offset), SEEK_SET);
  lastop = OP_NONE;
}

uint32_t ClassZFile::Tell() {
  if (!fileopen) return 0;
  long p = std::ftell(stream);
  // An ftell error reads as 0, the same as the start of the file.
  return p < 0 ? 0 : static_cast<uint32_t>(p);
}

uint32_t ClassZFile::Size(const uint16_t* name) {
  uint16_t full[ZFILE_NAME_CAPACITY];
  if (name) {
    if (!CompleteName(full, name)) return 0;
  }
  // A name equal to the own name is measured through the open stream; with no file open such a
  // name falls through to a separate open below.
  if (!name || ClassZStd::StrEqual(full, ownname, true)) {
    if (!fileopen) {
      if (!name) return 0;
    } else {
      // The position is saved, the end is found, and the position is restored; lastop is cleared
      // because these were seeks.
      long pos = std::ftell(stream);
      if (pos < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
      long end = std::ftell(stream);
      std::fseek(stream, pos, SEEK_SET);
      lastop = OP_NONE;
      return end < 0 ? 0 : static_cast<uint32_t>(end);
    }
  }
  // full is already completed, so the helper object's own current folder plays no part; it closes
  // when it goes out of scope.
  ClassZFile other;
  if (!other.Open(full, ZFILE_MODE_READ)) return 0;
  return other.Size();
}

uint32_t ClassZFile::SizeC(const char* name) {
  WideArg w(name);
  return w.ok ? Size(w.ptr) : 0;
}

// Truncates through the open stream, so the file stays open in its own mode (a read-only
// file is never made writable) and no other name can slip in between.
int ClassZFile::SetSize(uint32_t size) {
  if (!fileopen) return 0;
  uint32_t pos = Tell();
  // Flushing first puts buffered bytes in the file before the truncation, so they cannot be
  // written past the new end afterwards.
  if (std::fflush(stream) != 0) return 0;
  int ok = ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
  if (pos > size) pos = size;
  Seek(pos);
  return ok;
}

int ClassZFile::MoveData(uint32_t to, uint32_t from, uint32_t length, uint32_t chunk) {
  if (!fileopen || chunk == 0) return 0;
  if (length == 0 || to == from) return 1;
  // Clamping keeps the buffer no larger than the range being moved.
  if (chunk > length) chunk = length;
  uint8_t* buffer = static_cast<uint8_t*>(ClassZMemory::Alloc(chunk));
  if (!buffer) return 0;
  // For a length of 10 and a chunk of 4: 3 pieces, the last of them 2 bytes.
  uint32_t pieces = length / chunk + (length % chunk ? 1 : 0);
  uint32_t rest = length - (pieces - 1) * chunk;  // size of the last piece
  int ok = 1;
  for (uint32_t i = 0; i < pieces && ok; i++) {
    // Forward from the start when moving down; backward from the end when moving up, so
    // that an overlapping range is read before it is overwritten.
    uint32_t piece = to < from ? i : pieces - 1 - i;
    uint32_t offset = piece * chunk;
    // Only the last piece is short, whichever direction it is taken in; when moving up it is
    // handled first.
    uint32_t n = piece == pieces - 1 ? rest : chunk;
    Seek(from + offset);
    ok = Read(buffer, n);
    if (ok) {
      Seek(to + offset);
      ok = Write(buffer, n);
    }
  }
  ClassZMemory::DeAlloc(buffer);
  // The last pieces may still sit in the stream's buffer; only written bytes count.
  return ok && std::fflush(stream) == 0 && !std::ferror(stream);
}

// stdio may hold written bytes back, and a failed write can surface only when they are
// flushed; the error flag keeps failures that an earlier seek flushed silently.
int ClassZFile::SystemFailure() {
  // Only a nonzero errno replaces syserror, so a failure that sets none keeps the previous value.
  if (errno != 0) syserror = errno;
  return 0;
}

int ClassZFile::SyncToDisk() {
  if (!fileopen) return 0;
  // fflush moves the held bytes to the descriptor, and ferror catches a write that failed earlier
  // without a report; fsync then takes them to the disk.
  if (std::fflush(stream) != 0 || std::ferror(stream)) return SystemFailure();
  return fsync(fileno(stream)) == 0 ? 1 : SystemFailure();
}

int ClassZFile::NewBeside(ClassZFile& out, const uint16_t* finalname, temporary_name temporary) {
  // Whatever out held is closed first, including any unfinished replacement.
  out.Close();
  if (!finalname) return 0;
  SystemName sys(finalname);
  if (!sys.ok) return 0;
  const int begun = begin_replace(out.replacing, sys.text, system_file_calls(), name_link::followed, temporary);
  if (begun != REPLACE_BEGUN) return out.SystemFailure();
  // The stream writes through a descriptor of its own; the replacement keeps its own to
  // sync and close when it is made the file.
  const int fd = dup(out.replacing.fd);
  out.stream = fd < 0 ? nullptr : fdopen(fd, "w+b");
  if (!out.stream) {
    // errno is saved across close so that SystemFailure records the error of dup or fdopen and not
    // the error of close.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    errno = error;
    finish_replace(out.replacing, false);
    return out.SystemFailure();
  }
  out.fileopen = 1;
  out.writable = 1;
  out.lastop = OP_NONE;
  // The own name becomes the temporary file's name, or stays empty when that name does not fit.
  if (!ZFile_WidenName(out.ownname, out.replacing.temporary.c_str())) out.ownname[0] = 0;
  return 1;
}

// The replacement knows the file it replaces (the one a link leads to), and syncs it to
// the disk itself: here the bytes stdio holds only have to reach the descriptor.
int ClassZFile::CommitAs(bool written) {
  // The bytes count as saved only when the caller says so and the stream is still open.
  int ok = written && fileopen;
  if (ok && (std::fflush(stream) != 0 || std::ferror(stream))) ok = SystemFailure();
  // fclose flushes as well; its failure is recorded only when nothing failed before, so the first
  // error stands.
  if (stream && std::fclose(stream) != 0 && ok) ok = SystemFailure();
  stream = nullptr;
  // A folder that could not be synced leaves the new file in place: a save all the same.
  const bool replaced = finish_replace(replacing, ok) != REPLACE_FAILED;
  // errno is kept across Close so that the SystemFailure below records the replacement's error.
  const int error = errno;
  Close();
  errno = error;
  // When the caller reported nothing written, 0 is returned without recording an error, since the
  // caller's own failure already stands.
  if (!replaced) return written ? SystemFailure() : 0;
  return 1;
}

int ClassZFile::CopyTo(ClassZFile& out, uint32_t from, uint32_t length) {
  if (length == 0) return 1;
  uint32_t chunk = length < COPY_CHUNK ? length : COPY_CHUNK;
  uint8_t* buffer = static_cast<uint8_t*>(ClassZMemory::Alloc(chunk));
  int ok = buffer != nullptr;
  // Reads from this file at from + done and appends at out's current position; Read and Write are
  // each all or nothing, so the loop stops at the first piece that fails.
  for (uint32_t done = 0; ok && done < length; done += chunk) {
    uint32_t piece = length - done < chunk ? length - done : chunk;
    Seek(from + done);
    ok = Read(buffer, piece) && out.Write(buffer, piece);
  }
  ClassZMemory::DeAlloc(buffer);
  return ok;
}

int ClassZFile::Delete(const uint16_t* name) {
  uint16_t full[ZFILE_NAME_CAPACITY];
  if (!name || !CompleteName(full, name)) return 0;
  SystemName sys(full);
  return sys.ok && std::remove(sys.text) == 0;
}

int ClassZFile::Delete(const char* name) {
  WideArg w(name);
  return w.ok && Delete(w.ptr);
}

int ClassZFile::Rename(const uint16_t* newname, const uint16_t* oldname) {
  uint16_t fullnew[ZFILE_NAME_CAPACITY], fullold[ZFILE_NAME_CAPACITY];
  if (!newname || !oldname) return 0;
  if (!CompleteName(fullnew, newname) || !CompleteName(fullold, oldname)) return 0;
  SystemName sysnew(fullnew), sysold(fullold);
  if (!sysnew.ok || !sysold.ok) return 0;
  return std::rename(sysold.text, sysnew.text) == 0 ? 1 : SystemFailure();
}

int ClassZFile::Rename(const char* newname, const char* oldname) {
  WideArg n(newname), o(oldname);
  return n.ok && o.ok && Rename(n.ptr, o.ptr);
}

// rename moves folders as well as files, so the file form serves here.
int ClassZFile::RenameFolder(const uint16_t* newname, const uint16_t* oldname) {
  return Rename(newname, oldname);
}

int ClassZFile::RenameFolder(const char* newname, const char* oldname) {
  return Rename(newname, oldname);
}

int ClassZFile::NewFolder(const uint16_t* name) {
  uint16_t full[ZFILE_NAME_CAPACITY];
  if (!name || !CompleteName(full, name)) return 0;
  SystemName sys(full);
  // 0700 gives access to the owner only, before the umask applies.
  return sys.ok && mkdir(sys.text, 0700) == 0;
}

int ClassZFile::NewFolder(const char* name) {
  WideArg w(name);
  return w.ok && NewFolder(w.ptr);
}

int ClassZFile::DeleteFolder(const uint16_t* name) {
  uint16_t full[ZFILE_NAME_CAPACITY];
  if (!name || !CompleteName(full, name)) return 0;
  SystemName sys(full);
  return sys.ok && rmdir(sys.text) == 0;
}

int ClassZFile::DeleteFolder(const char* name) {
  WideArg w(name);
  return w.ok && DeleteFolder(w.ptr);
}

int ClassZFile::OpenFolder(const uint16_t* name, const uint16_t* /*pattern*/) {
  CloseFolder();
  uint16_t full[ZFILE_NAME_CAPACITY];
  if (!name || !CompleteName(full, name)) return 0;
  SystemName sys(full);
  if (!sys.ok) return 0;
  folder = opendir(sys.text);
  if (!folder) return 0;
  folderopen = 1;
  return 1;
}

int ClassZFile::OpenFolder(const char* name, const char* pattern) {
  WideArg w(name), p(pattern);
  if (!w.ok) {
    CloseFolder();
    return 0;
  }
  return OpenFolder(w.ptr, p.ptr);
}

int ClassZFile::ReadFolder(uint16_t* out) {
  if (!out) return 0;
  // The output is emptied first, so the end of a listing and a failure both leave an empty name.
  out[0] = 0;
  if (!folderopen) return 0;
  // The large-file form: on a 32-bit system the plain one fails where the file system's
  // inode numbers or positions pass 32 bits.
  errno = 0;
  struct dirent64* entry = readdir64(folder);
  if (!entry) {
    // An error ends the listing as well, but is not passed off as its end.
    const int error = errno;
    CloseFolder();
    return error ? -1 : 0;
  }
  ClassZStd::StrCpy(out, entry->d_name, ZFILE_FOLDER_ENTRY);
  return 1;
}

void ClassZFile::CloseFolder() {
  if (folder) closedir(folder);
  folder = nullptr;
  folderopen = 0;
}

int ClassZFile::SetCurrentFolder(const uint16_t* name) {
  if (!name) return 0;
  // Twice the capacity holds the worst case: a current folder of 511 characters, a name of 511,
  // one added '/' and the terminator make 1024.
  uint16_t text[2 * ZFILE_NAME_CAPACITY];
  uint32_t n = 0;
  if (!IsAbsolute(name)) {
    if (curfolder[0] == 0 && !GetPath(curfolder)) {
      curfolder[0] = 0;
      return 0;
    }
    for (const uint16_t* p = curfolder; *p; p++) text[n++] = *p;
  }
  uint32_t length = Length16(name);
  // The length check precedes the copy, so a name that does not fit leaves curfolder unchanged.
  if (length >= ZFILE_NAME_CAPACITY) return 0;
  for (uint32_t i = 0; i < length; i++) text[n++] = IsSeparator(name[i]) ? '/' : name[i];
  // Ending the text with '/' guarantees that every segment stops at a '/', so the scan below stays
  // inside the text.
  if (n == 0 || text[n - 1] != '/') text[n++] = '/';
  text[n] = 0;

  // Resolve segment by segment into out; "out" always ends in '/'.
  uint16_t out[2 * ZFILE_NAME_CAPACITY];
  uint32_t o = 0;
  uint32_t i = 0;
  // A leading '/' is kept and root marks it, so ".." never climbs above it: "/a/../.." gives "/".
  if (text[0] == '/') {
    out[o++] = '/';
    i = 1;
  }
  uint32_t root = o;
  while (i < n) {
    uint32_t end = i;
    while (text[end] != '/') end++;
    uint32_t seglen = end - i;
    // Segments of "." and empty ones from "//" are skipped.
    bool dot = seglen == 1 && text[i] == '.';
    bool dotdot = seglen == 2 && text[i] == '.' && text[i + 1] == '.';
    if (dotdot) {
      if (o > root) {
        // Going up from "/a/b/" drops the '/' and then "b", leaving "/a/".
        o--;  // the '/' of the previous segment
        while (o > root && out[o - 1] != '/') o--;
      }
    } else if (!dot && seglen > 0) {
      // Copying up to and including end takes the segment together with its '/'.
      for (uint32_t k = i; k <= end; k++) out[o++] = text[k];
    }
    i = end + 1;
  }
  // A name without a leading '/' can cancel out completely: "C:/.." yields "C:/" and then nothing,
  // which becomes "/".
  if (o == 0) out[o++] = '/';
  if (o >= ZFILE_NAME_CAPACITY) return 0;
  out[o] = 0;
  ClassZStd::StrCpy(curfolder, out, ZFILE_NAME_CAPACITY);
  return 1;
}

int ClassZFile::SetCurrentFolder(const char* name) {
  WideArg w(name);
  return w.ok && SetCurrentFolder(w.ptr);
}

const uint16_t* ClassZFile::GetCurrentFolder() {
  // When GetPath fails, its "/" is emptied again so the next call retries; the caller then gets an
  // empty folder.
  if (curfolder[0] == 0 && !GetPath(curfolder)) curfolder[0] = 0;
  return curfolder;
}

const char* ClassZFile::GetCurrentFolderC() {
  // The same buffer is reused, so its text changes with the next call.
  ClassZStd::StrCpy(curfolderc, GetCurrentFolder(), ZFILE_NAME_CAPACITY);
  return curfolderc;
}

uint32_t ClassZFile::GetAttributes(const uint16_t* name) {
  // With no name, the open file is examined through its own name, which CompleteName supplies.
  if (!name && !fileopen) return ZFILE_ATTR_NONE;
  uint16_t full[ZFILE_NAME_CAPACITY];
  if (!CompleteName(full, name)) return ZFILE_ATTR_NONE;
  SystemName sys(full);
  struct stat st;
  if (!sys.ok || stat(sys.text, &st) != 0) return ZFILE_ATTR_NONE;
  if (!(st.st_mode & S_IWUSR)) return ZFILE_ATTR_READONLY;
  return S_ISDIR(st.st_mode) ? ZFILE_ATTR_FOLDER : ZFILE_ATTR_FILE;
}

uint32_t ClassZFile::GetAttributesC(const char* name) {
  WideArg w(name);
  return w.ok ? GetAttributes(w.ptr) : ZFILE_ATTR_NONE;
}

// Only ZFILE_ATTR_FOLDER (0x21) has the 0x20 bit, so a folder its owner cannot write, reported as
// 3, does not count as a folder here.
int ClassZFile::IsFolder(const uint16_t* name) {
  return (GetAttributes(name) & 0x20) != 0;
}

int ClassZFile::IsFolder(const char* name) { return (GetAttributesC(name) & 0x20) != 0; }

// Any nonzero attribute counts, read-only ones included.
int ClassZFile::Exists(const uint16_t* name) { return GetAttributes(name) != 0; }

int ClassZFile::Exists(const char* name) { return GetAttributesC(name) != 0; }

int ClassZFile::GetInformation(Z_FILEINFO* info, const uint16_t* name, bool local) {
  if (!info) return 0;
  info->attributes = GetAttributes(name);
  // GetAttributes also serves as the existence check; the name is then completed and examined
  // again to get the times.
  if (info->attributes == 0) return 0;
  uint16_t full[ZFILE_NAME_CAPACITY];
  if (!CompleteName(full, name)) return 0;
  SystemName sys(full);
  struct stat st;
  if (!sys.ok || stat(sys.text, &st) != 0) return 0;
  ToDateTime(&info->created, st.st_ctime, local);
  ToDateTime(&info->modified, st.st_mtime, local);
  return 1;
}

int ClassZFile::GetInformationC(Z_FILEINFO* info, const char* name, bool local) {
  WideArg w(name);
  return w.ok && GetInformation(info, w.ptr, local);
}

uint16_t* ClassZFile::GetFileName(uint16_t* name) {
  if (!name) return name;
  uint32_t n = ClassZStd::StrLen(name);
  uint32_t start = n;
  while (start > 0 && !IsSeparator(name[start - 1])) start--;
  // "a/b/c.txt" becomes "c.txt". The regions overlap, hence memmove, and the +1 carries the
  // terminator. A name without a separator is left unchanged.
  if (start > 0) std::memmove(name, name + start, (n - start + 1) * sizeof(uint16_t));
  return name;
}

uint16_t* ClassZFile::GetFolderName(uint16_t* name) {
  if (!name) return name;
  uint32_t n = ClassZStd::StrLen(name);
  while (n > 0 && !IsSeparator(name[n - 1])) n--;
  // "a\b\c.txt" becomes "a/b/"; a name without a separator becomes empty.
  name[n] = 0;
  for (uint32_t i = 0; i < n; i++) {
    if (name[i] == '\\') name[i] = '/';
  }
  return name;
}

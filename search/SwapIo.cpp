// The replace engine's file-system calls (see SwapIo.h).
#include "SwapIo.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>

#include "LongPath.h"
#include "LowIo.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstring>

#include "ProcText.h"
#else
#include <cstdio>
#endif

namespace {

#if defined(_WIN32)

// Every path reaches the system through WidePath: in UTF-16, at any length.
int CreateNewFile(const char* path, bool* exists) {
  // _O_EXCL makes the check for the name and the creation one step, so a file that is already
  // there is neither opened nor cut to nothing. _O_BINARY keeps the run-time from turning each LF
  // into CR LF.
  int fd = _wopen(WidePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  // A caller may pass null when it doesn't care why creation failed. On success the flag is set to
  // false, so it needs no clearing beforehand.
  if (exists) *exists = fd < 0 && (errno == EEXIST || GetLastError() == ERROR_FILE_EXISTS);
  return fd;
}
long long SeekTo(int fd, long long offset) { return _lseeki64(fd, offset, SEEK_SET); }
bool MoveTo(const char* from, const char* to) { return MoveFileW(WidePath(from).c_str(), WidePath(to).c_str()) != 0; }
bool ReplaceWith(const char* from, const char* to) {
  // MOVEFILE_COPY_ALLOWED is not given, so a move to another volume fails instead of turning into
  // a copy followed by a delete.
  return MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
bool DeletePath(const char* path) { return DeleteFileW(WidePath(path).c_str()) != 0; }
// No bit at all would mean "leave them as they are" to the file system: say "normal".
bool SetAttributesOf(const char* path, unsigned long attributes) {
  return SetFileAttributesW(WidePath(path).c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL) != 0;
}
void CopyStampTo(const char* from, int toFd) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WidePath(from).c_str(), GetFileExInfoStandard, &data)) return;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(toFd));
  // The two null arguments leave the last-access and last-write times as they are; only the
  // creation time is carried over. A failure here is not reported to the caller.
  if (h != INVALID_HANDLE_VALUE) SetFileTime(h, &data.ftCreationTime, nullptr, nullptr);
}
bool LinkTo(const char* existing, const char* newName) {
  // CreateHardLinkW takes the new name first, the reverse of this function's own order.
  return CreateHardLinkW(WidePath(newName).c_str(), WidePath(existing).c_str(), nullptr) != 0;
}
bool StampOf(const char* path, long long* size, long long* writeTime) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Size and time each arrive as two 32-bit halves: a high half of 1 and a low half of 5 give
  // 4294967301. The time counts 100-nanosecond steps, while the POSIX version counts nanoseconds,
  // so stamps compare only within one build.
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return false;
  *size = static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  *writeTime = static_cast<long long>((static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                      data.ftLastWriteTime.dwLowDateTime);
  return true;
}
// The finder holds found paths up to the system's limit.
bool FindablePath(const char* path) { return ProcWideUnits(path, std::strlen(path)) <= kLongPathUnits; }

#else

int CreateNewFile(const char* path, bool* exists) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  // errno means something only after a failure, hence the test of fd first.
  if (exists) *exists = fd < 0 && errno == EEXIST;
  return fd;
}
long long SeekTo(int fd, long long offset) { return lseek(fd, offset, SEEK_SET); }
bool MoveTo(const char* from, const char* to) {
  struct stat st;
  // rename() would silently replace an existing target, so the name is looked up first. lstat also
  // sees a symbolic link whose own target is gone. No system call has failed at this point, so
  // errno is set by hand for LastIoError to pick up.
  if (lstat(to, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from, to) == 0;
}
bool ReplaceWith(const char* from, const char* to) { return rename(from, to) == 0; }
bool DeletePath(const char* path) { return unlink(path) == 0; }
bool SetAttributesOf(const char* path, unsigned long attributes) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Only the read-only bit has an effect here. Setting it turns 0644 into 0444; clearing it gives
  // write permission back to the owner alone, so 0444 becomes 0644 but 0666 made read-only comes
  // back as 0644.
  mode = (attributes & kAttrReadOnly) ? (mode & ~0222) : (mode | S_IWUSR);
  return chmod(path, mode) == 0;
}
void CopyStampTo(const char* from, int toFd) {
  struct stat st;
  // Permissions are copied, not times. If the source cannot be looked at, the new file keeps the
  // mode it was created with.
  if (stat(from, &st) == 0) fchmod(toFd, st.st_mode & 07777);
}
bool LinkTo(const char* existing, const char* newName) { return link(existing, newName) == 0; }
bool StampOf(const char* path, long long* size, long long* writeTime) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  *size = static_cast<long long>(st.st_size);
  *writeTime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}
bool FindablePath(const char*) { return true; }

#endif

// May return fewer bytes than asked for, 0 at the end of the file and -1 on failure. The count is
// narrowed to unsigned, so size has to fit in 32 bits.
long long ReadSome(int fd, void* data, size_t size) {
  return read(fd, data, static_cast<unsigned>(size));
}
// A short count is possible without an error, so callers have to compare the result with size.
long long WriteSome(int fd, const void* data, size_t size) {
  return write(fd, data, static_cast<unsigned>(size));
}
// A failed seek yields -1, which never equals a valid offset.
bool SeekFd(int fd, long long offset) { return SeekTo(fd, offset) == offset; }
bool CloseFd(int fd) { return close(fd) == 0; }
bool Writable(const char* path) {
  long a = FileAttributesOf(path);
  return a != -1 && !(a & kAttrReadOnly);
}

}  // namespace

// The entries are matched to the fields of TSwapIo by position. Move, Replace and Link share one
// signature, so swapping them would still compile.
constexpr TSwapIo kSystemSwapIo = {CreateNewFile, OpenFileRead, ReadSome,  WriteSome,     SeekFd,
                               CloseFd,       MoveTo,       ReplaceWith, DeletePath,  FileAttributesOf,
                               SetAttributesOf, Writable,   CopyStampTo, LinkTo,     StampOf,
                               FindablePath};

// A copy made from a constant, so the table is filled before any constructor of a global object
// runs.
TSwapIo SwapIo = kSystemSwapIo;

#if defined(_WIN32)
// Read this straight after the failing call, since a later call may overwrite the code.
unsigned long LastIoError() { return GetLastError(); }
void RestoreIoError(unsigned long code) { SetLastError(code); }
#else
unsigned long LastIoError() { return static_cast<unsigned long>(errno); }
void RestoreIoError(unsigned long code) { errno = static_cast<int>(code); }
#endif

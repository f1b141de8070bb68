// The file-system calls through which the replace engine and the backup processing change
// files. They sit in one table so that a test can make exactly one of them fail (a full disk,
// a create or a rename refused) and check that nothing is lost.
//
// Portable: on Windows the calls are the Win32 and C run-time ones; natively (fuzzing) their
// POSIX counterparts. Failures leave the reason where ReportSysError finds it.
#pragma once
#include <cstddef>

struct TSwapIo {
  // Creates a new file for writing (binary); fails, with "exists" set, when the name is taken.
  int (*CreateNew)(const char* path, bool* exists);
  int (*OpenRead)(const char* path);
  long long (*Read)(int fd, void* data, size_t size);
  long long (*Write)(int fd, const void* data, size_t size);
  bool (*Seek)(int fd, long long offset);
  bool (*Close)(int fd);
  // Renames; fails when the new name exists.
  bool (*Move)(const char* from, const char* to);
  // Renames over an existing file in one step.
  bool (*Replace)(const char* from, const char* to);
  bool (*Delete)(const char* path);
  // FILE_ATTRIBUTE_* bits (natively only the read-only bit 0x1); -1 when the file is missing.
  long (*Attributes)(const char* path);
  bool (*SetAttributes)(const char* path, unsigned long attributes);
  // The file exists and may be written.
  bool (*CanWrite)(const char* path);
  // Gives the open file the creation time (Windows) or permissions (natively) of another.
  void (*CopyStamp)(const char* from, int toFd);
  // Gives a file a second name (a hard link); fails when the new name exists or the file
  // system has no links.
  bool (*Link)(const char* existing, const char* newName);
  // Size and last-write time of a file; false when it cannot be looked at.
  bool (*Stamp)(const char* path, long long* size, long long* writeTime);
  // A path under the system's limit: the finder finds it and the calls reach it.
  bool (*Findable)(const char* path);
};

constexpr unsigned long kAttrReadOnly = 0x1;

// The calls in use; tests swap single entries and put the saved table back.
extern TSwapIo SwapIo;
// The real calls.
extern const TSwapIo kSystemSwapIo;

// The reason of the last failed call (GetLastError, natively errno), and putting it back, so
// that a report made after a clean-up step still names the original failure.
unsigned long LastIoError();
void RestoreIoError(unsigned long code);

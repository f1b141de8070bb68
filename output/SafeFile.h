// An output file that is either written whole or not at all: the document goes to a temporary
// file in the target's folder, which takes the target's name only once everything was written.
// A failure is reported with the system's reason, and the temporary file is removed.
#pragma once
#include <windows.h>

#include <string>

class TSafeFile {
 public:
  explicit TSafeFile(const char* path);
  ~TSafeFile();  // removes the temporary file unless it was committed
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Makes the temporary file; false after a report.
  bool Open();
  // Appends bytes; false (reported once) after any failure.
  bool Write(const void* data, size_t size);
  bool Write(const std::string& s) { return Write(s.data(), s.size()); }
  // Writes what is buffered and puts the file in place of the target; false after a report.
  bool Commit();
  bool Failed() const { return failed_; }
  HANDLE Handle() const { return handle_; }
  const std::string& TempPath() const { return temp_; }

 private:
  bool Flush();
  void Fail(DWORD code);
  std::string path_, temp_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string buffer_;
  bool failed_ = false;
};

/*
 * Collects output in memory, spills it in blocks to a temporary file, and renames that file over
 * the target as the last step. Callers go through Open, then Write as often as needed, then
 * Commit. handle_ and temp_ record what the destructor still has to close and delete. Once failed_
 * is set, later writes and the commit return false without a second report.
 */
#include "SafeFile.h"

#include <cstdio>

#include "ErrorReport.h"
#include "LongPath.h"

namespace {
const char kProduct[] = "Vextrace";
constexpr size_t kBlock = 16384;
constexpr unsigned kTempTries = 100;  // names "vxXXXX.tmp" tried before giving up

// The folder of a path, with its separator, at any length.
std::string FolderOf(const std::string& path) {
  const std::string full = FullPathOf(path.c_str());
  const size_t cut = full.find_last_of('\\');
  return cut == std::string::npos ? std::string(".\\") : full.substr(0, cut + 1);
}
}  // namespace

TSafeFile::TSafeFile(const char* path) : path_(path ? path : "") {}

TSafeFile::~TSafeFile() {
  // Closed before the delete, because the handle was opened without sharing and would block it.
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  if (!temp_.empty()) DeleteFileW(WidePath(temp_.c_str()).c_str());
}

bool TSafeFile::Open() {
  // A name of our own rather than GetTempFileName's, which takes folders of MAX_PATH - 14
  // characters at most.
  const std::string folder = FolderOf(path_);
  const unsigned seed = GetTickCount() ^ GetCurrentProcessId();
  for (unsigned i = 0; i < kTempTries; ++i) {
    char name[16];
    // The mask keeps the name within 10 characters and wraps round: a seed ending in FFFF tries
    // vxFFFF.tmp, then vx0.tmp.
    std::snprintf(name, sizeof name, "vx%X.tmp", (seed + i) & 0xFFFFu);
    const std::string temp = folder + name;
    handle_ = CreateFileW(WidePath(temp.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) {
      temp_ = temp;
      return true;
    }
    // Only a name already taken is worth another try; other errors end the loop.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  ReportSysError("%s could not open the required output file \"%s\"", kProduct, path_.c_str());
  failed_ = true;
  return false;
}

void TSafeFile::Fail(DWORD code) {
  if (failed_) return;
  failed_ = true;
  ReportSysErrorCode(code, "%s could not write the output file \"%s\". The file was not saved", kProduct,
                     path_.c_str());
}

bool TSafeFile::Flush() {
  const char* p = buffer_.data();
  size_t left = buffer_.size();
  while (left && !failed_) {
    DWORD wrote = 0;
    DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
    // A write of zero bytes counts as a failure, or the loop would never end.
    if (!WriteFile(handle_, p, chunk, &wrote, nullptr) || wrote == 0) {
      DWORD code = GetLastError();
      Fail(code ? code : ERROR_DISK_FULL);
      break;
    }
    p += wrote;
    left -= wrote;
  }
  buffer_.clear();
  return !failed_;
}

bool TSafeFile::Write(const void* data, size_t size) {
  if (failed_ || handle_ == INVALID_HANDLE_VALUE) return false;
  buffer_.append(static_cast<const char*>(data), size);
  // With 16000 bytes held, adding 500 passes kBlock and writes out all 16500. Below that, true
  // means only buffered, so a disk error can surface in a later call.
  return buffer_.size() < kBlock || Flush();
}

bool TSafeFile::Commit() {
  if (failed_ || handle_ == INVALID_HANDLE_VALUE) return false;
  if (!Flush()) return false;
  if (!FlushFileBuffers(handle_)) {
    Fail(GetLastError());
    return false;
  }
  // The rename needs this unshared handle closed first.
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  // A read-only file is never replaced (the system would not delete it either).
  const long attributes = FileAttributesOf(path_.c_str());
  const bool readOnly = attributes != -1 && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly || !MoveFileExW(WidePath(temp_.c_str()).c_str(), WidePath(path_.c_str()).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The code is taken before the attribute query below, which may change the last error.
    DWORD code = readOnly ? ERROR_ACCESS_DENIED : GetLastError();
    failed_ = true;
    if (FileAttributesOf(path_.c_str()) != -1)
      ReportSysErrorCode(code,
                         "The file \"%s\" already exists and %s cannot delete it. Please delete it manually, or "
                         "choose another name",
                         path_.c_str(), kProduct);
    else
      ReportSysErrorCode(code, "%s could not open the required output file \"%s\"", kProduct, path_.c_str());
    return false;
  }
  // An empty name stops the destructor from deleting a file under it.
  temp_.clear();
  return true;
}

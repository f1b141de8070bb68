#include "SafeFile.h"

#include <vector>

#include "ErrorReport.h"
#include "ProcText.h"

namespace {
const char kProduct[] = "Vextrace";
constexpr size_t kBlock = 16384;
}  // namespace

TSafeFile::TSafeFile(const char* path) : path_(path ? path : "") {}

TSafeFile::~TSafeFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  if (!temp_.empty()) DeleteFileA(temp_.c_str());
}

bool TSafeFile::Open() {
  std::vector<char> full(kMaxPathBytes + 1, '\0');
  char* name = nullptr;
  DWORD n = GetFullPathNameA(path_.c_str(), kMaxPathBytes, full.data(), &name);
  std::string folder = n && n < kMaxPathBytes && name ? std::string(full.data(), name) : std::string(".\\");
  char temp[kMaxPathBytes + 1] = "";
  if (!GetTempFileNameA(folder.c_str(), "vx", 0, temp)) {
    ReportSysError("%s could not open the required output file \"%s\"", kProduct, path_.c_str());
    failed_ = true;
    return false;
  }
  temp_ = temp;
  handle_ = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    ReportSysError("%s could not open the required output file \"%s\"", kProduct, path_.c_str());
    failed_ = true;
    return false;
  }
  return true;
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
  return buffer_.size() < kBlock || Flush();
}

bool TSafeFile::Commit() {
  if (failed_ || handle_ == INVALID_HANDLE_VALUE) return false;
  if (!Flush()) return false;
  if (!FlushFileBuffers(handle_)) {
    Fail(GetLastError());
    return false;
  }
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  // A read-only file is never replaced (the system would not delete it either).
  const DWORD attributes = GetFileAttributesA(path_.c_str());
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly || !MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD code = readOnly ? ERROR_ACCESS_DENIED : GetLastError();
    failed_ = true;
    if (GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES)
      ReportSysErrorCode(code,
                         "The file \"%s\" already exists and %s cannot delete it. Please delete it manually, or "
                         "choose another name",
                         path_.c_str(), kProduct);
    else
      ReportSysErrorCode(code, "%s could not open the required output file \"%s\"", kProduct, path_.c_str());
    return false;
  }
  temp_.clear();
  return true;
}

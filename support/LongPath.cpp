/*
 * Converts code-page paths to UTF-16 for the wide file calls, switching to the extended-length
 * form only when the full path needs it. WidePath decides: short full paths and prefixed ones pass
 * through, others are measured after the system has resolved them. The other helpers obtain or
 * strip full forms, and native builds have just two POSIX equivalents.
 */
#include "LongPath.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>

#include "LowIo.h"

#if defined(_WIN32)
#include <windows.h>

#include "ProcText.h"

namespace {

bool HasPrefix(const std::wstring& path) {
  return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' && (path[2] == L'?' || path[2] == L'.') &&
         path[3] == L'\\';
}

// The system's full and normalised form of a path, at any length; empty on failure.
std::wstring SystemFullPath(const std::wstring& path) {
  // Asked with no buffer, the call returns the size with the terminator; the second call returns
  // the length without it. A second result that is not smaller means the path grew in between, for
  // example after a change of current directory.
  DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return std::wstring();
  std::wstring full(need, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), need, &full[0], nullptr);
  if (n == 0 || n >= need) return std::wstring();
  full.resize(n);
  return full;
}

}  // namespace

std::wstring ExtendedForm(const std::wstring& full) {
  if (HasPrefix(full)) return full;
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (full.size() > 2 && full[0] == L'\\' && full[1] == L'\\') return L"\\\\?\\UNC\\" + full.substr(2);
  return full;
}

std::wstring PlainForm(const std::wstring& path) {
  // This test comes first because UNC forms also begin with the shorter prefix. Position 7 is the
  // backslash after UNC, so adding one more restores the leading pair.
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

std::wstring WidePath(const std::wstring& path) {
  if (HasPrefix(path)) return path;
  // A short relative path may still name a long one: the current directory can be deep.
  const bool full = path.size() >= 3 && ((path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) ||
                                         (path[0] == L'\\' && path[1] == L'\\'));
  if (full && path.size() < kExtendedFrom) return path;
  const std::wstring normal = SystemFullPath(path);
  // A failed lookup gives an empty string and also ends here, leaving the file call to report on
  // the path as written.
  if (normal.size() < kExtendedFrom) return path;
  return ExtendedForm(normal);
}

std::wstring WidePath(const char* path) { return WidePath(ProcToWide(path, std::strlen(path))); }

std::string FullPathOf(const char* path) {
  std::wstring full = SystemFullPath(ProcToWide(path, std::strlen(path)));
  return ProcFromWide(full.data(), full.size());
}

std::string CurrentDirectoryOf() {
  DWORD need = GetCurrentDirectoryW(0, nullptr);
  if (need == 0) return std::string();
  std::wstring dir(need, L'\0');
  DWORD n = GetCurrentDirectoryW(need, &dir[0]);
  if (n == 0 || n >= need) return std::string();
  return ProcFromWide(dir.data(), n);
}

int OpenFileRead(const char* path) { return _wopen(WidePath(path).c_str(), _O_RDONLY | _O_BINARY); }

long FileAttributesOf(const char* path) {
  DWORD a = GetFileAttributesW(WidePath(path).c_str());
  return a == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<long>(a);
}

#else

int OpenFileRead(const char* path) { return open(path, O_RDONLY); }

long FileAttributesOf(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  long bits = S_ISDIR(st.st_mode) ? 0x10 : 0x80;
  // Only the owner's write bit is examined, so a folder without it yields 0x11.
  if (!(st.st_mode & S_IWUSR)) bits |= 0x1;
  return bits;
}

#endif

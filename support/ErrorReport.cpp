/*
 * Turns printf-style failure messages into text of at most 512 bytes and shows them in one kind of
 * error box. The direct reports and the exception classes share two formatters, the second
 * building on the first by adding a problem suffix and the system's words for an error code. For a
 * direct report, a positive length leads to a box, 0 stays silent, and a negative result shows
 * nothing more, an overflow having had its own box. Error codes are captured before any formatting
 * or allocation, which could change them. A static object also routes memory exhaustion to the
 * same box.
 */
#include "ErrorReport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "MsgBox.h"

#ifdef _WIN32
#include <windows.h>
#else
// Native builds (fuzzing) have no message boxes or system message table.
namespace {
constexpr unsigned MB_OK = 0x0, MB_ICONEXCLAMATION = 0x30, MB_TOPMOST = 0x40000;
unsigned long GetLastError() { return static_cast<unsigned long>(errno); }
}  // namespace
#endif

namespace {

const char kProblem[] = "\n***Problem: ";
const char kUnknownError[] = "<***Unknown Error***>";

// Appends the system's text for code into [buffer + used, buffer + limit); returns its length.
int AppendSystemText(char* buffer, int used, int limit, unsigned long code) {
  int room = limit - used;
  // With one byte left there is room only for the terminator, which the caller's copy of the
  // suffix has already put there.
  if (room <= 1) return 0;
#ifdef _WIN32
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0x400, buffer + used, static_cast<DWORD>(room),
                           nullptr);
  buffer[used + (n < static_cast<DWORD>(room) ? n : 0)] = '\0';
  return n < static_cast<DWORD>(room) ? static_cast<int>(n) : 0;
#else
  int n = std::snprintf(buffer + used, room, "%s", std::strerror(static_cast<int>(code)));
  // snprintf returns the length it wanted, so a cut text is counted as the room - 1 characters
  // stored.
  if (n >= room) n = room - 1;
  return n < 0 ? 0 : n;
#endif
}

void ShowTooBig(int limit, const char* text) {
  char box[kReportBufferSize];
  // Quoting at most 400 characters leaves space for the fixed words, so this notice fits its own
  // 512 bytes.
  std::snprintf(box, sizeof box, "Error message was too big for its buffer (limit is %d)\nMessage was: %.400s",
                limit, text);
  ShowErrorBox(box);
}

// Formats into a fresh report buffer and shows it when there is something to show.
int Report(bool withSystemText, unsigned long code, const char* format, va_list args) {
  std::unique_ptr<char[]> buffer(new char[kReportBufferSize]);
  int n = withSystemText ? FormatSysErrorText(buffer.get(), kReportBufferSize, format, args, code)
                         : FormatErrorText(buffer.get(), kReportBufferSize, format, args);
  // With the system suffix even an empty message has a positive length, so it still gets a box.
  if (n > 0) ShowErrorBox(buffer.get());
  return 0;
}

// Out-of-memory handler, in force from start-up to exit.
struct FnNewHandler {
  std::new_handler previous;
  static void OnNoMemory() {
    ShowErrorBox("Failed to allocate memory");
    // The throw is needed: operator new calls its handler again and again for as long as the
    // handler returns.
    throw std::bad_alloc();
  }
  FnNewHandler() : previous(std::set_new_handler(&OnNoMemory)) {}
  ~FnNewHandler() { std::set_new_handler(previous); }
} FnNewHandlerObj;

}  // namespace

void ShowErrorBox(const char* text) {
  VxMessageBox(nullptr, text, "Vextrace", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

int FormatErrorText(char* buffer, int limit, const char* format, va_list args) {
  if (limit <= 0) return -1;
  int n = std::vsnprintf(buffer, static_cast<size_t>(limit), format ? format : "", args);
  if (n < 0) {
    buffer[0] = '\0';
    return -1;
  }
  if (n >= limit) {  // did not fit with its terminator
    ShowTooBig(limit, buffer);
    return -1;
  }
  return n;
}

int FormatSysErrorText(char* buffer, int limit, const char* format, va_list args, unsigned long code) {
  int n = FormatErrorText(buffer, limit, format, args);
  if (n < 0) return n;
  const int suffix = static_cast<int>(sizeof kProblem) - 1;
  // The suffix is 13 characters, so with a limit of 512 a message of 498 still passes and one of
  // 499 is too big.
  if (n + suffix >= limit) {  // the suffix would not fit: as any other overflow
    ShowTooBig(limit, buffer);
    return -1;
  }
  // sizeof counts the terminator too, so the text is properly ended even if no system text
  // follows.
  std::memcpy(buffer + n, kProblem, sizeof kProblem);
  int used = n + suffix;
  if (code == 0) code = static_cast<unsigned long>(errno);
  if (code != 0) return used + AppendSystemText(buffer, used, limit, code);
  std::snprintf(buffer + used, static_cast<size_t>(limit - used), "%s", kUnknownError);
  // Measured from the buffer, because the fallback words may have been cut to fit.
  return static_cast<int>(std::strlen(buffer));
}

int ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(false, 0, format, args);
  va_end(args);
  return 0;
}

int ReportSysError(const char* format, ...) {
  unsigned long code = GetLastError();  // before anything can change it
  va_list args;
  va_start(args, format);
  Report(true, code, format, args);
  va_end(args);
  return 0;
}

int ReportSysErrorCode(unsigned long code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Report(true, code, format, args);
  va_end(args);
  return 0;
}

CException::CException(const char* format, ...) : text_(new char[kReportBufferSize]) {
  va_list args;
  va_start(args, format);
  count_ = FormatErrorText(text_, kReportBufferSize, format, args);
  va_end(args);
}

CException::~CException() { delete[] text_; }

void CException::Report() {
  if (count_ != 0 && text_) ShowErrorBox(text_);
}

// The code is read before the allocation below, which might replace the thread's last error.
CSysException::CSysException(const char* format, ...) : code_(GetLastError()) {
  text_ = new char[kReportBufferSize];
  va_list args;
  va_start(args, format);
  count_ = FormatSysErrorText(text_, kReportBufferSize, format, args, code_);
  va_end(args);
}

// The base destructor frees text_, although it was allocated by this class.
CSysException::~CSysException() = default;

// Error reports: the one way both programs tell the user about a failure.
// Every report is formatted printf-style into a 512-byte buffer and shown in the error box
// (no owner, title "Vextrace", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST) through VxMessageBox.
// Portable: builds natively too (the system text then comes from strerror).
#pragma once
#include <cstdarg>

constexpr int kReportBufferSize = 512;

// Shows the error box with the text; returns when it is closed.
void ShowErrorBox(const char* text);

// Formats and shows a report; every one returns 0. An empty text shows nothing; a text too
// long for the buffer shows only the "too big" box.
int ReportError(const char* format, ...);
int ReportSysError(const char* format, ...);                     // suffix for GetLastError()
int ReportSysErrorCode(unsigned long code, const char* format, ...);  // suffix for the given code

// Formats into buffer (limit bytes, terminator included). Returns the length, or -1 when the
// text did not fit (the "too big" box has then been shown).
int FormatErrorText(char* buffer, int limit, const char* format, va_list args);
// As FormatErrorText, then appends "\n***Problem: " and the system's text for code (errno when
// code is 0; "<***Unknown Error***>" when both are 0). Negative when the text did not fit.
int FormatSysErrorText(char* buffer, int limit, const char* format, va_list args, unsigned long code);

// A formatted report kept until it is shown or its text used elsewhere.
class CException {
 public:
  explicit CException(const char* format, ...);
  virtual ~CException();
  virtual void Report();
  int count() const { return count_; }     // text length; 0 nothing to show; -1 overflowed
  const char* text() const { return text_; }

 protected:
  CException() = default;
  int count_ = 0;
  char* text_ = nullptr;

 private:
  CException(const CException&) = delete;
  CException& operator=(const CException&) = delete;
};

// A report with the system-error suffix for the error current when it was made.
class CSysException : public CException {
 public:
  explicit CSysException(const char* format, ...);
  ~CSysException() override;
  unsigned long code() const { return code_; }

 private:
  unsigned long code_ = 0;
};

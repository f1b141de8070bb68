/*
 * Steps through text in the process code page one whole character at a time. ProcCharBytes decides
 * how long a character is, and the functions that cut or count build on it, while the conversions
 * to and from UTF-16 leave the work to the system.
 */
#include "ProcText.h"

#include <windows.h>

namespace {

bool ProcessUtf8() {
  // Asked once, as the code page does not change while the process runs.
  static const bool utf8 = GetACP() == CP_UTF8;
  return utf8;
}

// Bytes of a UTF-8 sequence from its lead byte; 1 for a byte that cannot start one, so that a
// broken sequence is stepped over byte by byte.
size_t Utf8Bytes(unsigned char lead) {
  // 0xC0 and 0xC1 could only start overlong forms, and bytes from 0xF5 up lie beyond Unicode.
  if (lead < 0xC2) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF5 ? 4 : 1;
}

}  // namespace

size_t ProcCharBytes(const char* text, size_t length) {
  if (length == 0) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t n = 1;
  if (ProcessUtf8()) {
    const size_t want = Utf8Bytes(lead);
    while (n < want && n < length && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    if (n < want) n = 1;  // a cut or broken sequence: its bytes count one by one
  } else if (IsDBCSLeadByte(lead) && length > 1) {
    n = 2;
  }
  return n;
}

// Walks from the start because a double-byte trail byte cannot be told from a lead byte by itself.
// In UTF-8, pos 2 inside a three-byte first character gives 0.
size_t ProcCharStart(const char* text, size_t length, size_t pos) {
  if (pos >= length) return length;
  size_t at = 0;
  for (;;) {
    const size_t next = at + ProcCharBytes(text + at, length - at);
    if (next > pos) return at;
    at = next;
  }
}

size_t ProcFitBytes(const char* text, size_t length, size_t maxBytes) {
  if (length <= maxBytes) return length;
  return ProcCharStart(text, length, maxBytes);
}

int ProcWideUnits(const char* text, size_t bytes) {
  if (bytes == 0) return 0;
  return MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(bytes), nullptr, 0);
}

// Rounds up to a whole character: one unit of a surrogate pair yields all four UTF-8 bytes.
size_t ProcBytesOfUnits(const char* text, size_t length, int units) {
  size_t at = 0;
  int counted = 0;
  while (at < length && counted < units) {
    const size_t n = ProcCharBytes(text + at, length - at);
    counted += ProcWideUnits(text + at, n);
    at += n;
  }
  return at;
}

std::wstring ProcToWide(const char* text, size_t length) {
  std::wstring out;
  if (length == 0) return out;
  const int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &out[0], n);
  return out;
}

std::string ProcFromWide(const wchar_t* text, size_t length) {
  std::string out;
  if (length == 0) return out;
  const int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

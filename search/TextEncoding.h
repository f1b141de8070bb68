// Text encodings of the files the program reads and writes, and conversions between the code
// pages that meet in it.
//
// Three code pages matter:
//  - the file's own encoding (TTextEncoding), found from its first bytes;
//  - the legacy code page: the system's ANSI code page, in which files without a BOM that are
//    not valid UTF-8 are written (1252 on Western systems);
//  - the process code page (CP_ACP): what every ...A call of this process takes and returns.
//    The programs declare UTF-8 as their active code page, which Windows 10 1903 and later
//    honour; on older Windows it is the legacy code page again.
// Text that reaches a window, the clipboard, a save or the printer is in the process code page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum TTextEncoding : uint8_t { teLegacy, teUtf8, teUtf16LE, teUtf16BE };

constexpr unsigned kCpUtf8 = 65001;

// The system's ANSI code page: the legacy files' encoding, whatever the process code page is.
unsigned LegacyCodePage();
// True when the process code page is UTF-8 (the manifest took effect).
bool ProcessIsUtf8();

// Converts text between two code pages through UTF-16. Bytes that are not valid in `fromCp`
// become U+FFFD; characters `toCp` cannot hold become its default character, and `lossless`
// (when given) is then false. Equal code pages return the text unchanged.
std::string ConvertCodePage(const char* text, size_t length, unsigned fromCp, unsigned toCp,
                            bool* lossless = nullptr);
// Text of a file in encoding `enc` (UTF-16 files: already read as UTF-8) in the process code page.
std::string ToProcessText(const char* text, size_t length, TTextEncoding enc);
// UTF-16 of text in code page `cp`, and back.
std::wstring ToWide(const char* text, size_t length, unsigned cp);
std::string FromWide(const wchar_t* text, size_t length, unsigned cp, bool* lossless = nullptr);

// ---- Portable pieces (TextEncoding.cpp): what the engine needs on every platform ----

// How text in the process code page is encoded: teUtf8 when that is UTF-8, else teLegacy.
TTextEncoding ProcessTextEncoding();

// The encoding a byte-order mark at the start of p[0, n) names, with the mark's length in
// *bomLength (0 and false when there is none). EF BB BF: teUtf8; FF FE: teUtf16LE; FE FF:
// teUtf16BE.
bool BomEncoding(const unsigned char* p, size_t n, TTextEncoding* enc, size_t* bomLength);

// Length of the well-formed UTF-8 sequence at p (1 for an ASCII byte); 0 when the bytes are
// ill-formed (overlong forms, surrogates and values above U+10FFFF included); -1 when n ends
// inside a sequence that is well-formed so far.
int Utf8SequenceLength(const unsigned char* p, size_t n);
// The whole text is well-formed UTF-8.
bool IsValidUtf8(const char* text, size_t length);

// A file without a byte-order mark is UTF-8 when the bytes from its first byte 0x80-0xFF on
// are well-formed UTF-8 for kDetectWindow bytes (or to the end of the file); else it is in the
// legacy code page. A file of ASCII bytes alone reads the same either way.
constexpr size_t kDetectWindow = 64 * 1024;
// p points at the first byte 0x80-0xFF; n bytes are held, and toEnd says they reach the end of
// the file. A sequence cut off by the end of the window counts as well-formed.
TTextEncoding ClassifyFromHighByte(const unsigned char* p, size_t n, bool toEnd);

// Word characters of UTF-8 text: ASCII letters, digits and '_', and every character from
// U+00C0 on except the multiplication and division signs, the punctuation, symbol and space
// blocks (U+2000-U+2BFF, U+3000-U+303F, U+FE30-U+FE4F, U+FF00-U+FF0F, U+FF1A-U+FF20,
// U+FF3B-U+FF40, U+FF5B-U+FF65), the byte-order mark and U+FFF0 on. Ill-formed bytes are not.
// The character that ends just before text[at] / begins at text[at] of text[0, length).
bool Utf8WordBefore(const unsigned char* text, int at);
bool Utf8WordAt(const unsigned char* text, int length, int at);

// UTF-16 to UTF-8 as a file is read: pieces of any size, a unit or a surrogate pair split
// between pieces is carried over. An unpaired surrogate or a final odd byte becomes U+FFFD
// and sets Lossy (the text then does not encode back to the same bytes).
struct TUtf16Decoder {
  bool BigEndian = false;
  bool Lossy = false;
  unsigned char Carry[4] = {};
  int CarryLength = 0;
  // Bytes out needs for n input bytes at most.
  static size_t OutSize(size_t n) { return n / 2 * 3 + 12; }
  // Decodes in[0, n) into out; final: no more input follows. Returns the bytes written.
  size_t Decode(const unsigned char* in, size_t n, char* out, bool final);
};

// UTF-8 back to UTF-16 as a file is written, in pieces of any size. Ill-formed UTF-8 sets
// Lossy (its bytes have no UTF-16 form).
struct TUtf16Encoder {
  bool BigEndian = false;
  bool Lossy = false;
  unsigned char Carry[4] = {};
  int CarryLength = 0;
  static size_t OutSize(size_t n) { return n * 2 + 12; }
  size_t Encode(const char* in, size_t n, unsigned char* out, bool final);
};

// The text's form in another code page: true when every character has one there (the form is
// then exact); false with *out undefined otherwise. Equal code pages copy the text.
bool TextInCodePage(const std::string& text, unsigned fromCp, unsigned toCp, std::string* out);
// The code page of text handed in by the process (the search and replacement texts).
unsigned ProcessCodePage();

// Test texts in the encodings files come in, written here from the definitions (never with the
// program's own converters, which they check).
#pragma once
#include <string>

// UTF-16 of UTF-8 text, in either byte order, with or without the byte-order mark.
inline std::string Utf16(const std::string& utf8, bool bigEndian, bool bom = true) {
  std::string out;
  auto unit = [&](unsigned u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  if (bom) unit(0xFEFF);
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    unsigned c = p[i], n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    unsigned cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (unsigned k = 1; k < n; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
    i += n;
  }
  return out;
}

// UTF-8 of Latin-1 text (one byte a character, as code page 1252 writes the Latin-1 letters).
inline std::string Latin1ToUtf8(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The encodings a file may be in, and Latin-1 text as a file in each of them.
enum class TFileForm { Legacy, Utf8, Utf8Bom, Utf16LE, Utf16BE };
constexpr TFileForm kFileForms[] = {TFileForm::Legacy, TFileForm::Utf8, TFileForm::Utf8Bom, TFileForm::Utf16LE,
                                    TFileForm::Utf16BE};
inline const char* FileFormName(TFileForm f) {
  static const char* const names[] = {"legacy.txt", "utf8.txt", "utf8bom.txt", "utf16le.txt", "utf16be.txt"};
  return names[static_cast<int>(f)];
}
inline std::string InFileForm(TFileForm f, const std::string& latin1) {
  switch (f) {
    case TFileForm::Legacy: return latin1;
    case TFileForm::Utf8: return Latin1ToUtf8(latin1);
    case TFileForm::Utf8Bom: return "\xEF\xBB\xBF" + Latin1ToUtf8(latin1);
    case TFileForm::Utf16LE: return Utf16(Latin1ToUtf8(latin1), false);
    case TFileForm::Utf16BE: return Utf16(Latin1ToUtf8(latin1), true);
  }
  return latin1;
}

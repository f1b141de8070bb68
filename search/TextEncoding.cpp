// The portable half of the text encodings: byte-order marks, UTF-8 checks and word characters,
// and the UTF-16 converters the seeker and the replace engine read and write UTF-16 files
// through. The code-page conversions themselves call Windows (CodePage.cpp); a native build
// (fuzzing) gets small stand-ins at the end of this file, with 1252 as its legacy code page.
#include "TextEncoding.h"

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstring>

namespace {

// Plain range tests instead of isalnum keep the answer independent of the C locale.
bool IsAsciiWord(unsigned c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Works by exclusion: from U+00C0 on, whatever no range below rejects is a word character. An
// unassigned code point or a letter of a rare script therefore counts as one.
bool WordCodePoint(unsigned c) {
  if (c < 0x80) return IsAsciiWord(c);
  // U+0080 to U+00BF are refused as a block, which also covers the few letter-like signs there,
  // such as U+00B5. U+00D7 and U+00F7 are the multiplication and division signs among the accented
  // letters.
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F)) return false;
  if ((c >= 0xFE30 && c <= 0xFE4F) || c == 0xFEFF) return false;
  if ((c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
      (c >= 0xFF5B && c <= 0xFF65))
    return false;
  // The second range takes out the pictographs, so U+1F600 is no word character, while an
  // ideograph such as U+20000 passes.
  if ((c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0x1F000 && c <= 0x1FAFF)) return false;
  return true;
}

// The code point of the well-formed sequence of `length` bytes at p.
unsigned DecodeSequence(const unsigned char* p, int length) {
  // No checks are made here: length has to be a positive result of Utf8SequenceLength for the same
  // bytes. E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC.
  switch (length) {
    case 1: return p[0];
    case 2: return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default: return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
  }
}

// Writes one to four bytes and returns the position after them, so the caller finds the length by
// subtraction. Surrogates are not filtered out; the decoder replaces them before it calls this.
char* PutUtf8(char* o, unsigned c) {
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | (c >> 6));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (c >> 12));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (c >> 18));
    *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

constexpr unsigned kReplacement = 0xFFFD;

}  // namespace

bool BomEncoding(const unsigned char* p, size_t n, TTextEncoding* enc, size_t* bomLength) {
  *bomLength = 0;
  *enc = teLegacy;
  // The length tests come first, so a file of one or two bytes is never read past its end.
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    *enc = teUtf8;
    *bomLength = 3;
  } else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    *enc = teUtf16LE;
    *bomLength = 2;
  } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
    *enc = teUtf16BE;
    *bomLength = 2;
  }
  return *bomLength != 0;
}

int Utf8SequenceLength(const unsigned char* p, size_t n) {
  if (n == 0) return -1;
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  int length;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the final else, as
  // do stray continuation bytes and F5 to FF.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    // After E0, a second byte below A0 would encode a value under U+0800, which has a shorter
    // form.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    // After F0, a second byte below 90 would mean a value under U+10000; after F4, one above 8F
    // would pass U+10FFFF.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (int k = 1; k < length; ++k) {
    // The bytes present are checked before the end is reported. E2 82 with n = 2 gives -1, but E2
    // 28 gives 0, as no further input could repair it.
    if (static_cast<size_t>(k) >= n) return -1;
    unsigned char b = p[k];
    if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return length;
}

bool IsValidUtf8(const char* text, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    int k = Utf8SequenceLength(p + i, length - i);
    // A sequence cut off by the end (-1) is as invalid as an ill-formed one here, because the text
    // is taken to be complete.
    if (k <= 0) return false;
    i += static_cast<size_t>(k);
  }
  return true;
}

TTextEncoding ClassifyFromHighByte(const unsigned char* p, size_t n, bool toEnd) {
  // Clipping to the window may cut a sequence in two, so the end of the data held no longer counts
  // as the end of the file.
  if (n > kDetectWindow) {
    n = kDetectWindow;
    toEnd = false;
  }
  size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    int k = Utf8SequenceLength(p + i, n - i);
    // An incomplete sequence condemns the text only at the real end of the file. Otherwise its
    // remaining bytes are simply not held yet, and the loop stops with the verdict UTF-8.
    if (k == 0 || (k < 0 && toEnd)) return teLegacy;
    if (k < 0) break;
    i += static_cast<size_t>(k);
  }
  return teUtf8;
}

bool Utf8WordBefore(const unsigned char* text, int at) {
  if (at <= 0) return false;
  int j = at - 1;
  if (text[j] < 0x80) return IsAsciiWord(text[j]);
  while (j > 0 && at - j < 4 && (text[j] & 0xC0) == 0x80) --j;
  // The loop above steps back over at most three continuation bytes. The sequence found must end
  // exactly at `at`: for E2 82 AC and at = 3, j is 0 and k is 3. With at = 2 the length is -1, and
  // for 'A' followed by a stray 80 it is 1 instead of 2, so both give false.
  int k = Utf8SequenceLength(text + j, static_cast<size_t>(at - j));
  return k == at - j && WordCodePoint(DecodeSequence(text + j, k));
}

bool Utf8WordAt(const unsigned char* text, int length, int at) {
  if (at >= length) return false;
  if (text[at] < 0x80) return IsAsciiWord(text[at]);
  int k = Utf8SequenceLength(text + at, static_cast<size_t>(length - at));
  // Ill-formed bytes (0) and a sequence cut off by length (-1) both count as no word character.
  return k > 0 && WordCodePoint(DecodeSequence(text + at, k));
}

// ---- UTF-16 to UTF-8 ----

namespace {

inline unsigned Unit(const unsigned char* p, bool be) {
  return be ? (static_cast<unsigned>(p[0]) << 8) | p[1] : (static_cast<unsigned>(p[1]) << 8) | p[0];
}
inline bool IsHigh(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLow(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

inline unsigned Ctz(unsigned v) { return static_cast<unsigned>(__builtin_ctz(v)); }

// Eight units below U+0800 (Latin, Greek, Cyrillic, Hebrew, Arabic ... and ASCII) become UTF-8
// with one byte shuffle, where the processor has one (SSSE3): each unit is laid out as its two
// UTF-8 bytes (an ASCII unit as its one), and the shuffle for the pattern of two-byte units
// closes the gaps.
struct TTwoByteShuffles {
  // Aligned to 16 because TwoByteUnits reads the rows with an aligned load. The row number has bit
  // k set when unit k needs two bytes.
  alignas(16) unsigned char order[256][16];
  bool usable;
  TTwoByteShuffles() {
    for (int m = 0; m < 256; ++m) {
      int at = 0;
      for (int k = 0; k < 8; ++k) {
        order[m][at++] = static_cast<unsigned char>(2 * k);
        // The second byte of a unit is kept only when its bit is set. Row 1 starts 0, 1, 2, 4, 6:
        // both bytes of unit 0, then the low byte of each later unit. The rest is filled with
        // 0x80, which makes the shuffle write zeros.
        if (m & (1 << k)) order[m][at++] = static_cast<unsigned char>(2 * k + 1);
      }
      while (at < 16) order[m][at++] = 0x80;
    }
    __builtin_cpu_init();
    usable = __builtin_cpu_supports("ssse3");
  }
};
// Until this constructor has run, usable is false from zero-initialization, so an earlier Decode
// would take the path without the shuffle.
const TTwoByteShuffles kShuffles;

// Converts blocks of eight units from in[0, n) while every unit of a block is below U+0800;
// returns the input bytes taken, *made the bytes written to out (16 more may be written).
__attribute__((target("ssse3"))) size_t TwoByteUnits(const unsigned char* in, size_t n, bool be, char* out,
                                                     size_t* made) {
  const __m128i zero = _mm_setzero_si128();
  // A unit is below U+0800 when none of the bits in 0xF800 is set, and ASCII when none in 0xFF80
  // is.
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xF800)), notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i c0 = _mm_set1_epi16(0x00C0), low6 = _mm_set1_epi16(0x3F), c80 = _mm_set1_epi16(0x80);
  size_t i = 0;
  char* o = out;
  for (; n - i >= 16; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // Big-endian units are byte-swapped once here, so the rest works on plain values for both
    // orders.
    if (be) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    // One larger unit ends the run with its whole block untouched. Surrogates are above the limit
    // too, so pairs never reach this code.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF) break;
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, notAscii), zero);
    // The lead byte goes to the low half of each lane and the continuation byte to the high half,
    // which is their order in memory. U+00E9 gives C3 from 0xE9 >> 6 | 0xC0, and A9 from 0x29 |
    // 0x80.
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), c0);
    const __m128i cont = _mm_slli_epi16(_mm_or_si128(_mm_and_si128(v, low6), c80), 8);
    const __m128i bytes = _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, _mm_or_si128(lead, cont)));
    // Packing squeezes the eight lane masks into eight bytes, so the low eight bits of the result
    // hold one bit per unit: the row number for the shuffle.
    const unsigned two = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(ascii, zero), zero))) & 0xFF;
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.order[two]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(bytes, order));
    // All 16 bytes are stored, but o advances only over the real ones: 8 plus one for each
    // two-byte unit. The next store overwrites the surplus.
    o += 8 + __builtin_popcount(two);
  }
  *made = static_cast<size_t>(o - out);
  return i;
}

}  // namespace

// Works in three stages: finish what Carry holds, convert the bulk of the piece, then put an
// incomplete rest back into Carry. The out buffer needs OutSize(n) bytes, since the vector stores
// write past the text they produce.
size_t TUtf16Decoder::Decode(const unsigned char* in, size_t n, char* out, bool final) {
  char* o = out;
  size_t i = 0;
  const bool be = BigEndian;
  // A unit or pair carried over from the last piece is finished first.
  while (CarryLength > 0 && CarryLength < 4 && i < n) {
    Carry[CarryLength++] = in[i++];
    if (CarryLength == 2) {
      unsigned u = Unit(Carry, be);
      // A high surrogate stays in Carry while two more bytes are collected for its partner,
      // possibly over several pieces.
      if (IsHigh(u)) continue;
      if (IsLow(u)) Lossy = true;
      o = PutUtf8(o, IsLow(u) ? kReplacement : u);
      CarryLength = 0;
    } else if (CarryLength == 4) {
      unsigned u1 = Unit(Carry, be), u2 = Unit(Carry + 2, be);
      CarryLength = 0;
      if (IsLow(u2)) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        o = PutUtf8(o, 0x10000 + ((u1 - 0xD800) << 10) + (u2 - 0xDC00));
        continue;
      }
      Lossy = true;
      o = PutUtf8(o, kReplacement);
      // The second unit was no partner, but it may open a pair of its own, so it becomes the new
      // carry. D800 D83D DE00 thus yields U+FFFD and then U+1F600. Any other unit is complete and
      // is written at once.
      if (IsHigh(u2)) {
        Carry[0] = Carry[2];
        Carry[1] = Carry[3];
        CarryLength = 2;
      } else {
        o = PutUtf8(o, u2);
      }
    }
  }
  // Eight units at a time: the ASCII units in front are copied across at once, the next one
  // is taken on its own.
  const __m128i mask = _mm_set1_epi16(static_cast<short>(be ? 0x80FF : 0xFF80));
  while (i < n) {
    if (kShuffles.usable && n - i >= 16) {
      size_t made = 0;
      // Zero taken means the very next block holds a unit from U+0800 on; the code below then
      // moves past at least one unit before the shuffle is tried again.
      if (size_t took = TwoByteUnits(in + i, n - i, be, o, &made)) {
        i += took;
        o += made;
        continue;
      }
    }
    if (n - i >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), _mm_setzero_si128())));
      if (be) v = _mm_srli_epi16(v, 8);
      // Eight bytes are stored before it is known how many are ASCII. Those beyond the ASCII run
      // are meaningless and get overwritten, because o advances by lead only.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
      if (ascii == 0xFFFF) {
        i += 16;
        o += 8;
        continue;
      }

      // A unit is ASCII when both of its bytes passed.
      unsigned lead = Ctz(~ascii & 0xFFFF) / 2;
      // Here lead is at most 7, so at least one whole unit of the block is left for the
      // single-unit code.
      i += 2 * lead;
      o += lead;
    } else if (n - i < 2) {
      break;
    }
    unsigned u = Unit(in + i, be);
    if (u < 0x80) {
      *o++ = static_cast<char>(u);
      i += 2;
      continue;
    }
    if (IsHigh(u)) {
      // The partner may come with the next piece, so the high surrogate, and an odd byte after it,
      // go to Carry below.
      if (n - i < 4) break;
      unsigned u2 = Unit(in + i + 2, be);
      if (IsLow(u2)) {
        o = PutUtf8(o, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
        i += 4;
        continue;
      }
      // Only this unit is replaced. The one after it is left in place and judged on its own in the
      // next turn.
      u = kReplacement;
      Lossy = true;
    } else if (IsLow(u)) {
      u = kReplacement;
      Lossy = true;
    }
    o = PutUtf8(o, u);
    i += 2;
  }
  while (i < n && CarryLength < 4) Carry[CarryLength++] = in[i++];
  if (final && CarryLength > 0) {
    // A lone high surrogate and/or an odd byte at the end.
    Lossy = true;
    o = PutUtf8(o, kReplacement);
    // Three bytes held are a high surrogate and an odd byte, two separate faults in the input, so
    // each gets its own U+FFFD.
    if (CarryLength == 3) o = PutUtf8(o, kReplacement);
    CarryLength = 0;
  }
  return static_cast<size_t>(o - out);
}

// ---- UTF-8 to UTF-16 ----

namespace {

unsigned char* PutUnit(unsigned char* o, unsigned u, bool be) {
  // Bytes are placed one by one, so the result doesn't depend on the processor's byte order.
  o[be ? 0 : 1] = static_cast<unsigned char>(u >> 8);
  o[be ? 1 : 0] = static_cast<unsigned char>(u & 0xFF);
  return o + 2;
}

unsigned char* PutUtf16(unsigned char* o, unsigned c, bool be) {
  if (c < 0x10000) return PutUnit(o, c, be);
  // Taking off 0x10000 leaves 20 bits, ten for each surrogate. U+1F600 leaves 0xF600, whose upper
  // ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
  c -= 0x10000;
  o = PutUnit(o, 0xD800 + (c >> 10), be);
  return PutUnit(o, 0xDC00 + (c & 0x3FF), be);
}

}  // namespace

size_t TUtf16Encoder::Encode(const char* text, size_t n, unsigned char* out, bool final) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  unsigned char* o = out;
  size_t i = 0;
  const bool be = BigEndian;
  while (CarryLength > 0 && CarryLength < 4 && i < n) {
    Carry[CarryLength++] = in[i++];
    int k = Utf8SequenceLength(Carry, static_cast<size_t>(CarryLength));
    if (k < 0) continue;
    if (k == 0) Lossy = true;
    else o = PutUtf16(o, DecodeSequence(Carry, k), be);
    CarryLength = 0;
  }
  while (i < n) {
    unsigned char c = in[i];
    if (c < 0x80) {
      o = PutUnit(o, c, be);
      ++i;
      continue;
    }
    int k = Utf8SequenceLength(in + i, n - i);
    // The piece ends inside a sequence, so at most three bytes are left to keep. E2 82 waits in
    // Carry until the next piece brings AC, and U+20AC is written then.
    if (k < 0) {
      while (i < n && CarryLength < 4) Carry[CarryLength++] = in[i++];
      break;
    }
    // One byte is skipped and nothing is written for it; decoding resumes at the next byte, which
    // may start a good sequence.
    if (k == 0) {
      Lossy = true;
      ++i;
      continue;
    }
    o = PutUtf16(o, DecodeSequence(in + i, k), be);
    i += static_cast<size_t>(k);
  }
  // An unfinished sequence at the very end has no UTF-16 form: it is dropped and only Lossy tells
  // of it. Clearing the carry leaves no old bytes for a later text, but Lossy stays set.
  if (final && CarryLength > 0) {
    Lossy = true;
    CarryLength = 0;
  }
  return static_cast<size_t>(o - out);
}

// ---- Stand-ins for a native build ----
#if !defined(_WIN32)

namespace {
// Code points of the bytes 0x80-0x9F in code page 1252 (the five it leaves open map to
// themselves, as Windows maps them).
const unsigned short k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F the byte value is the code point itself.
unsigned From1252(unsigned char c) { return c >= 0x80 && c < 0xA0 ? k1252High[c - 0x80] : c; }

bool To1252(unsigned c, char* out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    *out = static_cast<char>(c);
    return true;
  }
  // The table is searched backwards, from code point to byte: U+20AC is entry 0 and becomes 0x80.
  // U+0081 finds itself at entry 1, while U+0080 is not in the table and is refused.
  for (int k = 0; k < 32; ++k)
    if (k1252High[k] == c) {
      *out = static_cast<char>(0x80 + k);
      return true;
    }
  return false;
}
}  // namespace

unsigned LegacyCodePage() { return 1252; }
bool ProcessIsUtf8() { return true; }
unsigned ProcessCodePage() { return kCpUtf8; }
TTextEncoding ProcessTextEncoding() { return teUtf8; }

std::string ConvertCodePage(const char* text, size_t length, unsigned fromCp, unsigned toCp, bool* lossless) {
  std::string out;
  if (lossless) *lossless = true;
  if (fromCp == toCp) return std::string(text, length);
  // The text is returned even when the conversion was not exact; it then holds '?' in place of
  // what did not fit, and only lossless says so.
  bool ok = TextInCodePage(std::string(text, length), fromCp, toCp, &out);
  if (lossless) *lossless = ok;
  return out;
}

bool TextInCodePage(const std::string& text, unsigned fromCp, unsigned toCp, std::string* out) {
  out->clear();
  if (fromCp == toCp) {
    *out = text;
    return true;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  bool ok = true;
  // Just two directions exist here: from UTF-8 to 1252, and otherwise from 1252 to UTF-8. Beyond
  // the equality test above, toCp is not looked at.
  if (fromCp == kCpUtf8) {
    for (size_t i = 0; i < n;) {
      int k = Utf8SequenceLength(p + i, n - i);
      char c = '?';
      // To1252 leaves c alone when it fails, so the '?' stands. The loop goes on to the end,
      // giving the caller a full text along with false.
      if (k <= 0 || !To1252(DecodeSequence(p + i, k), &c)) ok = false;
      *out += c;
      // An ill-formed or cut-off sequence advances by one byte, so each of its bytes may add a '?'
      // of its own.
      i += k > 0 ? static_cast<size_t>(k) : 1;
    }
    return ok;
  }
  char buf[4];
  // PutUtf8 returns the end of what it wrote, and the difference from buf is the length: byte 0x80
  // becomes U+20AC and adds the three bytes E2 82 AC.
  for (size_t i = 0; i < n; ++i) out->append(buf, static_cast<size_t>(PutUtf8(buf, From1252(p[i])) - buf));
  return true;
}

std::string ToProcessText(const char* text, size_t length, TTextEncoding enc) {
  // For every encoding but teLegacy both code pages are UTF-8, so the text comes back unchanged,
  // ill-formed bytes included.
  return ConvertCodePage(text, length, enc == teLegacy ? LegacyCodePage() : kCpUtf8, kCpUtf8);
}

#endif

// Vector loops over the bytes of a UTF-16 file as they are read: its line feeds, and how long
// its text is in UTF-8 (TUtf16Decoder's output), so that a search can pass over the lines
// without a hit without converting them. Units lie at even offsets from p.
//
// FindUnit may read up to kScanPad bytes past the end: buffers handed in must be padded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

#include "ScanSse.h"

namespace scan {

// A unit as a 16-bit lane of a vector load of the file's bytes.
inline short UnitLane(unsigned unit, bool be) {
  return static_cast<short>(be ? ((unit & 0xFF) << 8) | (unit >> 8) : unit);
}

inline unsigned UnitAt(const unsigned char* p, bool be) {
  return be ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8);
}

// Offset of the first unit equal to unit in p[0, n & ~1), or n & ~1 when there is none.
inline size_t FindUnit(const unsigned char* p, size_t n, unsigned unit, bool be) {
  n &= ~size_t(1);
  const __m128i needle = _mm_set1_epi16(UnitLane(unit, be));
  for (size_t i = 0; i < n; i += 16) {
    unsigned m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), needle)));
    if (m) {
      size_t hit = i + Ctz(m);
      return hit < n ? hit : n;
    }
  }
  return n;
}

// Offset of the last unit equal to unit in p[0, n & ~1), or n & ~1 when there is none. Reads
// only inside p[0, n).
inline size_t FindUnitBack(const unsigned char* p, size_t n, unsigned unit, bool be) {
  const size_t units = n / 2;
  const __m128i needle = _mm_set1_epi16(UnitLane(unit, be));
  size_t i = units;
  while (i >= 8) {
    i -= 8;
    unsigned m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i)), needle)));
    if (m) return 2 * i + (31 - __builtin_clz(m)) - 1;
  }
  while (i > 0)
    if (UnitAt(p + 2 * --i, be) == unit) return 2 * i;
  return units * 2;
}

inline bool IsHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Line feeds in p[0, n) and the length of its UTF-8 form: 1, 2 or 3 bytes a unit, 4 for a
// surrogate pair, 3 (U+FFFD) for an unpaired surrogate or (final) an odd last byte. The bytes
// begin and end on whole characters (a line's start and a line feed, or the file's ends).
struct Utf16Tally {
  long long lineFeeds = 0;
  long long utf8Bytes = 0;
};

inline Utf16Tally TallyUtf16(const unsigned char* p, size_t n, bool be) {
  Utf16Tally t;
  const size_t units = n / 2;
  const __m128i lf = _mm_set1_epi16(UnitLane('\n', be));
  const __m128i over7F = _mm_set1_epi16(UnitLane(0xFF80, be));
  const __m128i over7FF = _mm_set1_epi16(UnitLane(0xF800, be));
  const __m128i surrogate = _mm_set1_epi16(UnitLane(0xD800, be));
  const __m128i zero = _mm_setzero_si128();
  bool surrogates = false;
  size_t i = 0;
  while (units - i >= 8) {
    // Per lane: line feeds and (3 - bytes) counted down in 16 bits for up to 4,096 rounds.
    __m128i feeds = zero, narrow = zero;
    __m128i any = zero;
    for (int r = 0; r < 4096 && units - i >= 8; ++r, i += 8) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
      feeds = _mm_sub_epi16(feeds, _mm_cmpeq_epi16(v, lf));
      narrow = _mm_sub_epi16(narrow, _mm_cmpeq_epi16(_mm_and_si128(v, over7F), zero));
      narrow = _mm_sub_epi16(narrow, _mm_cmpeq_epi16(_mm_and_si128(v, over7FF), zero));
      any = _mm_or_si128(any, _mm_cmpeq_epi16(_mm_and_si128(v, over7FF), surrogate));
    }
    alignas(16) uint16_t f[8], w[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(f), feeds);
    _mm_store_si128(reinterpret_cast<__m128i*>(w), narrow);
    for (int k = 0; k < 8; ++k) {
      t.lineFeeds += f[k];
      t.utf8Bytes -= w[k];
    }
    surrogates = surrogates || _mm_movemask_epi8(any) != 0;
  }
  t.utf8Bytes += 3LL * static_cast<long long>(i);
  for (; i < units; ++i) {
    const unsigned u = UnitAt(p + 2 * i, be);
    t.lineFeeds += u == '\n';
    t.utf8Bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    surrogates = surrogates || (u & 0xF800) == 0xD800;
  }
  if (n & 1) t.utf8Bytes += 3;
  // Each pair was counted as two units of three bytes, four in UTF-8.
  for (size_t k = 0; surrogates && k + 1 < units; ++k)
    if (IsHighSurrogate(UnitAt(p + 2 * k, be)) && IsLowSurrogate(UnitAt(p + 2 * k + 2, be))) {
      t.utf8Bytes -= 2;
      ++k;
    }
  return t;
}

}  // namespace scan

// Vector loops over the bytes of a UTF-16 file as they are read: its line feeds, so that a
// search can pass over the lines without a hit without converting them. Units lie at even
// offsets from p.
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

// Number of units equal to unit in p[0, n & ~1).
inline size_t CountUnit(const unsigned char* p, size_t n, unsigned unit, bool be) {
  const size_t units = n / 2;
  const __m128i needle = _mm_set1_epi16(UnitLane(unit, be));
  size_t total = 0, i = 0;
  while (units - i >= 8) {
    // Counted per lane in 16 bits for up to 65,535 rounds, then the lanes added up.
    __m128i acc = _mm_setzero_si128();
    for (int r = 0; r < 65535 && units - i >= 8; ++r, i += 8)
      acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i)), needle));
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    for (uint16_t c : lanes) total += c;
  }
  for (; i < units; ++i) total += UnitAt(p + 2 * i, be) == unit;
  return total;
}

}  // namespace scan

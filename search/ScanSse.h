// Byte-scanning loops of the search engine, on SSE2 (x86_64 always has it). The C run-time's
// memchr and friends are several times slower under Wine than a loop of our own.
//
// Every function may read up to kScanPad bytes past `end`: buffers handed in must be padded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <emmintrin.h>

constexpr size_t kScanPad = 64;

namespace scan {

inline unsigned Ctz(unsigned v) { return static_cast<unsigned>(__builtin_ctz(v)); }

// First byte c in [p, end), or end.
inline const char* FindByte(const char* p, const char* end, char c) {
  const __m128i needle = _mm_set1_epi8(c);
  while (p < end) {
    unsigned m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), needle)));
    if (m) {
      const char* hit = p + Ctz(m);
      return hit < end ? hit : end;
    }
    p += 16;
  }
  return end;
}

// Last byte c in [begin, end), or null. Reads only inside [begin, end).
inline const char* FindByteBack(const char* begin, const char* end, char c) {
  const __m128i needle = _mm_set1_epi8(c);
  while (end - begin >= 16) {
    end -= 16;
    unsigned m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end)), needle)));
    if (m) return end + (31 - __builtin_clz(m));
  }
  while (end > begin)
    if (*--end == c) return end;
  return nullptr;
}

// Number of bytes c in [p, end).
inline size_t CountByte(const char* p, const char* end, char c) {
  const __m128i needle = _mm_set1_epi8(c);
  size_t total = 0;
  while (end - p >= 16) {
    // Count in bytes for up to 255 rounds, then add the lanes up with psadbw.
    __m128i acc = _mm_setzero_si128();
    int rounds = 0;
    while (end - p >= 16 && rounds < 255) {
      acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), needle));
      p += 16;
      ++rounds;
    }
    __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
    total += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  for (; p < end; ++p) total += (*p == c);
  return total;
}

inline unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Compares n bytes, ASCII letters folded when fold is set.
inline bool Equal(const unsigned char* a, const unsigned char* b, size_t n, bool fold) {
  if (!fold) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  for (size_t i = 0; i < n; ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// First byte 0x80-0xFF in [p, end), or end.
inline const char* FindHighByte(const char* p, const char* end) {
  while (p < end) {
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    if (m) {
      const char* hit = p + Ctz(m);
      return hit < end ? hit : end;
    }
    p += 16;
  }
  return end;
}

// The other case of an ASCII letter, or the byte itself.
inline unsigned char OtherCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 'A' && c <= 'Z') return c + 32;
  return c;
}

// The other case of the second byte of a Latin-1 letter's UTF-8 form (C3 80-9E and C3 A0-BE,
// the multiplication and division signs C3 97 and C3 B7 excepted), or the byte itself.
inline unsigned char Latin1OtherCase(unsigned char c) {
  if (c >= 0x80 && c <= 0x9E && c != 0x97) return c + 0x20;
  if (c >= 0xA0 && c <= 0xBE && c != 0xB7) return c - 0x20;
  return c;
}

// A literal finder: first and last byte filtered 16 positions at a time, then a full compare.
// With fold, a byte of the text matches the key's byte or its other case (alt): ASCII letters,
// and with latin1 also the Latin-1 letters of UTF-8 text.
struct Literal {
  const unsigned char* key = nullptr;
  size_t len = 0;
  bool fold = false;
  std::string alt;  // with fold: the other case of each key byte
  __m128i first1, first2, last1, last2;  // the byte and, for letters with fold, its other case

  void Set(const char* text, size_t n, bool ignoreCase, bool latin1 = false) {
    key = reinterpret_cast<const unsigned char*>(text);
    len = n;
    fold = ignoreCase;
    alt.assign(text, n);
    if (fold)
      for (size_t i = 0; i < n; ++i) {
        unsigned char c = key[i];
        alt[i] = static_cast<char>(latin1 && i > 0 && key[i - 1] == 0xC3 ? Latin1OtherCase(c) : OtherCase(c));
      }
    if (n == 0) return;
    first1 = _mm_set1_epi8(static_cast<char>(key[0]));
    first2 = _mm_set1_epi8(alt[0]);
    last1 = _mm_set1_epi8(static_cast<char>(key[n - 1]));
    last2 = _mm_set1_epi8(alt[n - 1]);
  }

  // The n bytes at c equal the key's from position at on (each byte or its other case).
  bool EqualAt(const unsigned char* c, size_t at, size_t n) const {
    if (!fold) {
      for (size_t i = 0; i < n; ++i)
        if (c[i] != key[at + i]) return false;
      return true;
    }
    const auto* o = reinterpret_cast<const unsigned char*>(alt.data());
    for (size_t i = 0; i < n; ++i)
      if (c[i] != key[at + i] && c[i] != o[at + i]) return false;
    return true;
  }

  // First match start in [p, end) with the whole text inside [p, end), or null.
  const char* Find(const char* p, const char* end) const {
    if (len == 0 || static_cast<size_t>(end - p) < len) return nullptr;
    const char* lastStart = end - len;  // last valid start
    for (; p <= lastStart; p += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + len - 1));
      __m128i ma = _mm_or_si128(_mm_cmpeq_epi8(a, first1), _mm_cmpeq_epi8(a, first2));
      __m128i mb = _mm_or_si128(_mm_cmpeq_epi8(b, last1), _mm_cmpeq_epi8(b, last2));
      unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ma, mb)));
      size_t room = static_cast<size_t>(lastStart - p) + 1;
      if (room < 16) m &= (1u << room) - 1;
      while (m) {
        unsigned i = Ctz(m);
        const unsigned char* c = reinterpret_cast<const unsigned char*>(p + i);
        if (len <= 2 || EqualAt(c + 1, 1, len - 2)) return p + i;
        m &= m - 1;
      }
    }
    return nullptr;
  }
};

}  // namespace scan

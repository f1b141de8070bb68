// Byte-scanning loops of the search engine, on SSE2 (x86_64 always has it). The C run-time's
// memchr and friends are several times slower under Wine than a loop of our own.
//
// Every function may read up to kScanPad bytes past `end`: buffers handed in must be padded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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

// First byte a or b in [p, end), or end.
inline const char* FindEitherByte(const char* p, const char* end, char a, char b) {
  const __m128i na = _mm_set1_epi8(a), nb = _mm_set1_epi8(b);
  while (p < end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, na), _mm_cmpeq_epi8(v, nb))));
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

// How common each byte is in text files (source code, documentation, prose): 0 the rarest,
// 255 the most common (the space). Measured once over a mix of such files.
inline unsigned char ByteRank(unsigned char c) {
  static constexpr unsigned char kRank[256] = {
        0,   1,   2,   3,   4,   5,   6,   7,   8, 196, 241,   9,  88, 149,  10,  11,
       12,  13,  14,  15,  16,  17,  18,  19,  60,  20,  21,  22,  23,  24,  25,  26,
      255, 163, 230, 198, 164, 160, 174, 182, 225, 226, 227, 168, 221, 229, 231, 243,
      219, 217, 215, 206, 201, 191, 193, 187, 192, 194, 224, 197, 234, 222, 236, 155,
      171, 212, 184, 210, 189, 214, 188, 185, 183, 218, 167, 166, 207, 190, 208, 205,
      195, 161, 211, 216, 223, 186, 170, 178, 177, 172, 165, 200, 179, 199, 154, 237,
      202, 250, 233, 245, 244, 254, 235, 232, 240, 249, 204, 203, 246, 239, 248, 252,
      242, 169, 247, 251, 253, 238, 220, 213, 209, 228, 173, 181, 162, 180, 156,  27,
      157, 102, 143, 121,  84, 106,  90, 123, 118,  89,  68,  79, 100, 116,  80,  93,
      125,  77,  85, 109, 153,  81,  91,  73, 130, 144,  96,  98, 147, 145,  71, 148,
      175, 139, 107, 126, 129, 110, 112, 124, 115, 152,  82, 150, 111, 127, 101,  76,
      134, 122, 132, 120, 136, 133, 146,  64, 140,  72, 135, 114, 141, 131, 138,  92,
       28,  29, 176, 159, 128, 137,  69,  30,  70,  78,  62,  65,  87,  31,  74,  95,
      151, 142,  32,  33,  34,  35,  36, 108,  83,  86,  37,  38,  39,  40,  41,  54,
      113, 119, 158,  94, 104, 117, 103,  97,  99, 105,  42,  43,  56,  44,  45,  75,
       63,  46,  47,  61,  57,  48,  58,  49,  59,  50,  55,  51,  66,  67,  52,  53,
  };
  return kRank[c];
}

// A literal finder: two anchor bytes of the text, the rarest ones, filtered 16 positions at a
// time, then a full compare. With fold, a byte of the text matches the key's byte or its
// other case (alt): ASCII letters, and with latin1 also the Latin-1 letters of UTF-8 text;
// SetWithAlt takes the other cases ready made (the UTF-16 form of a text).
struct Literal {
  const unsigned char* key = nullptr;
  size_t len = 0;
  bool fold = false;
  std::string alt;  // with fold: the other case of each key byte
  size_t at1 = 0, at2 = 0;  // the anchors' positions in the key
  __m128i first1, first2, last1, last2;  // the anchor bytes and, with fold, their other case

  void Set(const char* text, size_t n, bool ignoreCase, bool latin1 = false) {
    std::string other(text, n);
    if (ignoreCase)
      for (size_t i = 0; i < n; ++i) {
        const auto* k = reinterpret_cast<const unsigned char*>(text);
        other[i] = static_cast<char>(latin1 && i > 0 && k[i - 1] == 0xC3 ? Latin1OtherCase(k[i]) : OtherCase(k[i]));
      }
    SetWithAlt(text, n, ignoreCase, other, false);
  }

  // other: the other case of each byte (with fold); wide: the key is UTF-16, whose zero bytes
  // are the most common of its file.
  void SetWithAlt(const char* text, size_t n, bool ignoreCase, const std::string& other, bool wide) {
    key = reinterpret_cast<const unsigned char*>(text);
    len = n;
    fold = ignoreCase;
    alt = fold ? other : std::string(text, n);
    if (n == 0) return;
    ChooseAnchors(wide);
    first1 = _mm_set1_epi8(static_cast<char>(key[at1]));
    first2 = _mm_set1_epi8(alt[at1]);
    last1 = _mm_set1_epi8(static_cast<char>(key[at2]));
    last2 = _mm_set1_epi8(alt[at2]);
  }

  // The two rarest bytes of the key (a letter with fold as common as its more common case),
  // the first one when there is only one.
  void ChooseAnchors(bool wide) {
    auto rank = [&](size_t i) {
      unsigned a = key[i], b = static_cast<unsigned char>(alt[i]);
      if (wide && a == 0) return 256u;
      unsigned ra = ByteRank(static_cast<unsigned char>(a)), rb = ByteRank(static_cast<unsigned char>(b));
      return ra > rb ? ra : rb;
    };
    at1 = 0;
    for (size_t i = 1; i < len; ++i)
      if (rank(i) < rank(at1)) at1 = i;
    at2 = at1;
    for (size_t i = 0; i < len; ++i)
      if (i != at1 && (at2 == at1 || rank(i) < rank(at2))) at2 = i;
    if (at2 < at1) std::swap(at1, at2);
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
    // Room for one start only (a literal tried at one place): compared as it is.
    if (static_cast<size_t>(end - p) == len) return EqualAt(reinterpret_cast<const unsigned char*>(p), 0, len) ? p : nullptr;
    const char* lastStart = end - len;  // last valid start
    for (; p <= lastStart; p += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at1));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at2));
      __m128i ma = _mm_or_si128(_mm_cmpeq_epi8(a, first1), _mm_cmpeq_epi8(a, first2));
      __m128i mb = _mm_or_si128(_mm_cmpeq_epi8(b, last1), _mm_cmpeq_epi8(b, last2));
      unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ma, mb)));
      size_t room = static_cast<size_t>(lastStart - p) + 1;
      if (room < 16) m &= (1u << room) - 1;
      while (m) {
        unsigned i = Ctz(m);
        const unsigned char* c = reinterpret_cast<const unsigned char*>(p + i);
        if (len <= 2 || EqualAt(c, 0, len)) return p + i;
        m &= m - 1;
      }
    }
    return nullptr;
  }
};

}  // namespace scan

// The built-in editor's file model: encoding, lines with their own line ends, and the merge of
// an edit back into them.
#include "BltinText.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace {

constexpr size_t kDetectWindow = 64 * 1024;  // as the search judges a file without a mark

bool Widen(UINT cp, const char* bytes, size_t n, DWORD flags, std::wstring& out) {
  out.clear();
  if (n == 0) return true;
  int len = MultiByteToWideChar(cp, flags, bytes, static_cast<int>(n), nullptr, 0);
  if (len <= 0) return false;
  out.resize(static_cast<size_t>(len));
  MultiByteToWideChar(cp, flags, bytes, static_cast<int>(n), &out[0], len);
  return true;
}

// UTF-8 to UTF-16, ASCII taken over directly (a hundred megabytes in moments, where the system's
// converter takes seconds under Wine); the stretches of other bytes go through the converter.
// No UTF-8 sequence holds an ASCII byte, so the stretches split none.
bool WidenUtf8(const char* bytes, size_t n, DWORD flags, std::wstring& out) {
  out.resize(n);  // a UTF-8 sequence never gives more units than it has bytes
  size_t at = 0;
  for (size_t i = 0; i < n;) {
    while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) out[at++] = static_cast<wchar_t>(bytes[i++]);
    size_t k = i;
    while (k < n && static_cast<unsigned char>(bytes[k]) >= 0x80) ++k;
    if (k == i) continue;
    int got = MultiByteToWideChar(CP_UTF8, flags, bytes + i, static_cast<int>(k - i), &out[at], static_cast<int>(n - at));
    if (got <= 0) return false;
    at += static_cast<size_t>(got);
    i = k;
  }
  out.resize(at);
  return true;
}

bool IsUtf16(TFileText enc) { return enc == TFileText::Utf16LE || enc == TFileText::Utf16BE; }

bool Encode(const std::wstring& text, TFileText enc, std::string& out) {
  out.clear();
  if (IsUtf16(enc)) {
    const bool le = enc == TFileText::Utf16LE;
    out.reserve(text.size() * 2 + 2);
    out = le ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t c : text) {
      const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      out += le ? lo : hi;
      out += le ? hi : lo;
    }
    return true;
  }
  const UINT cp = enc == TFileText::Legacy ? LegacyPage() : CP_UTF8;
  if (enc == TFileText::Utf8Mark) out = "\xEF\xBB\xBF";
  if (text.empty()) return true;
  BOOL lost = FALSE;
  const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* used = cp == CP_UTF8 ? nullptr : &lost;
  int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, used);
  if (n <= 0 || lost) return false;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(n));
  WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), &out[at], n, nullptr, nullptr);
  return true;
}

// A file without a mark is UTF-8 when the bytes from its first byte 0x80-0xFF on are UTF-8 for
// the detection window (a sequence cut off by the window's end counts as UTF-8).
bool LooksUtf8(const std::string& raw) {
  size_t first = 0;
  while (first < raw.size() && static_cast<unsigned char>(raw[first]) < 0x80) ++first;
  if (first == raw.size()) return true;
  size_t n = std::min(kDetectWindow, raw.size() - first);
  std::wstring ignored;
  for (size_t cut = 0; cut < 4 && cut < n; ++cut)
    if (Widen(CP_UTF8, raw.data() + first, n - cut, MB_ERR_INVALID_CHARS, ignored)) return true;
    else if (first + n == raw.size()) break;
  return false;
}

std::wstring DecodeUtf16(const std::string& raw, bool le) {
  std::wstring text;
  text.reserve(raw.size() / 2);
  for (size_t i = 2; i + 1 < raw.size(); i += 2) {
    const unsigned char a = static_cast<unsigned char>(raw[i]), b = static_cast<unsigned char>(raw[i + 1]);
    text.push_back(static_cast<wchar_t>(le ? a | b << 8 : b | a << 8));
  }
  return text;
}

// The file's text; sets the encoding and, when the bytes do not come back the same, the reason.
std::wstring Decode(const std::string& raw, TFileModel& m) {
  const bool le = raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE';
  const bool be = raw.size() >= 2 && raw[0] == '\xFE' && raw[1] == '\xFF';
  if (le || be) {
    m.encoding = le ? TFileText::Utf16LE : TFileText::Utf16BE;
    if (raw.size() % 2) m.readOnlyWhy = "a UTF-16 file of odd length";
    return DecodeUtf16(raw, le);
  }
  std::wstring text;
  const bool mark = raw.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const size_t skip = mark ? 3 : 0;
  if (mark || LooksUtf8(raw)) {
    m.encoding = mark ? TFileText::Utf8Mark : TFileText::Utf8;
    if (!WidenUtf8(raw.data() + skip, raw.size() - skip, MB_ERR_INVALID_CHARS, text)) {
      WidenUtf8(raw.data() + skip, raw.size() - skip, 0, text);
      m.readOnlyWhy = "bytes that are not valid UTF-8";
    }
    return text;
  }
  m.encoding = TFileText::Legacy;
  Widen(LegacyPage(), raw.data(), raw.size(), 0, text);
  std::string back;
  if (!Encode(text, m.encoding, back) || back != raw)
    m.readOnlyWhy = "bytes that code page " + std::to_string(LegacyPage()) + " does not define";
  return text;
}

// The end of line i's text, and where its line end stops (where the next line starts).
void LineRange(const TFileModel& m, size_t i, size_t& textEnd, size_t& next) {
  if (i + 1 >= m.starts.size()) {
    textEnd = next = m.text.size();
    return;
  }
  next = m.starts[i + 1];
  size_t e = next;
  while (e > m.starts[i] && m.text[e - 1] == L'\r') --e;  // carriage returns after the line feed
  --e;                                                       // the line feed
  while (e > m.starts[i] && m.text[e - 1] == L'\r') --e;
  textEnd = e;
}

void IndexLines(TFileModel& m) {
  m.starts.assign(1, 0);
  const std::wstring& w = m.text;
  for (size_t lf = w.find(L'\n'); lf != std::wstring::npos; lf = w.find(L'\n', lf + 1)) {
    size_t q = lf + 1;
    while (q < w.size() && w[q] == L'\r') ++q;
    m.starts.push_back(static_cast<uint32_t>(q));
    lf = q - 1;
  }
}

// The edit control's lines: a line feed ends one, with a carriage return just before it.
std::vector<std::wstring> SplitShown(const std::wstring& shown) {
  std::vector<std::wstring> out;
  size_t start = 0;
  for (;;) {
    size_t lf = shown.find(L'\n', start);
    if (lf == std::wstring::npos) {
      out.push_back(shown.substr(start));
      return out;
    }
    size_t e = lf > start && shown[lf - 1] == L'\r' ? lf - 1 : lf;
    out.push_back(shown.substr(start, e - start));
    start = lf + 1;
  }
}

// The file's most common line end (CR LF when it has none): for a line that needs one and has
// none of its own.
std::wstring CommonEnd(const TFileModel& m) {
  std::map<std::wstring_view, size_t> count;
  const std::wstring_view all(m.text);
  for (size_t i = 0, e = 0, next = 0; i + 1 < m.starts.size(); ++i) {
    LineRange(m, i, e, next);
    ++count[all.substr(e, next - e)];
  }
  std::wstring_view best = L"\r\n";
  size_t most = 0;
  for (const auto& kv : count)
    if (kv.second > most) best = kv.first, most = kv.second;
  return std::wstring(best);
}

}  // namespace

UINT LegacyPage() {
  DWORD value = 0;
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&value), sizeof value / sizeof(WCHAR)) &&
      value != 0 && value != CP_UTF8)
    return value;
  return 1252;
}

void LoadModel(const std::string& raw, TFileModel& m) {
  m.readOnlyWhy.clear();
  m.text = Decode(raw, m);
  if (m.text.find(L'\0') != std::wstring::npos && m.readOnlyWhy.empty())
    m.readOnlyWhy = IsUtf16(m.encoding) ? "a NUL character" : "NUL bytes (UTF-16 without a byte-order mark?)";
  IndexLines(m);
  m.commonEnd = CommonEnd(m);
}

size_t LineCount(const TFileModel& m) { return m.starts.size(); }

size_t LineOf(const TFileModel& m, size_t offset) {
  auto it = std::upper_bound(m.starts.begin(), m.starts.end(), offset);
  return static_cast<size_t>(it - m.starts.begin()) - 1;
}

std::vector<TTextLine> Lines(const TFileModel& m, size_t first, size_t count) {
  std::vector<TTextLine> out;
  out.reserve(count);
  for (size_t i = first, e = 0, next = 0; i < first + count; ++i) {
    LineRange(m, i, e, next);
    out.push_back({m.text.substr(m.starts[i], e - m.starts[i]), m.text.substr(e, next - e)});
  }
  return out;
}

void ReplaceLines(TFileModel& m, size_t first, size_t count, const std::vector<TTextLine>& lines) {
  const size_t from = m.starts[first];
  const size_t to = first + count < m.starts.size() ? m.starts[first + count] : m.text.size();
  std::wstring mid;
  std::vector<uint32_t> starts;
  for (const TTextLine& l : lines) {
    starts.push_back(static_cast<uint32_t>(from + mid.size()));
    mid += l.text;
    mid += l.end;
  }
  m.text.replace(from, to - from, mid);
  const auto shift = static_cast<uint32_t>(mid.size() - (to - from));  // wraps when the text shrank
  for (size_t i = first + count; i < m.starts.size(); ++i) m.starts[i] += shift;
  m.starts.erase(m.starts.begin() + static_cast<long>(first), m.starts.begin() + static_cast<long>(first + count));
  m.starts.insert(m.starts.begin() + static_cast<long>(first), starts.begin(), starts.end());
}

std::wstring DisplayText(const TFileModel& m, size_t first, size_t count) {
  std::wstring out;
  for (size_t i = first, e = 0, next = 0; i < first + count; ++i) {
    LineRange(m, i, e, next);
    if (i > first) out += L"\r\n";
    out.append(m.text, m.starts[i], e - m.starts[i]);
  }
  std::replace(out.begin(), out.end(), L'\0', L' ');
  return out;
}

std::vector<TTextLine> MergeEdit(const std::vector<TTextLine>& old, const std::wstring& shown,
                                 const std::wstring& common) {
  std::vector<std::wstring> now = SplitShown(shown);
  const size_t n = old.size(), m = now.size();
  // The last lines are matched from the end only: a line that becomes or stops being the last
  // one changes its line end.
  size_t p = 0, s = 0;
  while (p + 1 < n && p + 1 < m && now[p] == old[p].text) ++p;
  while (s + p < n && s + p < m && now[m - 1 - s] == old[n - 1 - s].text) ++s;
  const size_t k = n - p - s, mid = m - p - s;  // old lines replaced, and the new lines in their place
  std::vector<TTextLine> out;
  out.reserve(m);
  for (size_t i = 0; i < p; ++i) out.push_back(old[i]);
  for (size_t j = 0; j < mid; ++j) {
    // The first lines keep the ends of the lines they were, the last one the end of the last.
    std::wstring end;
    if (k > 0)
      end = old[p + (j + 1 == mid ? k - 1 : std::min(j, k - 1))].end;
    else if (p > 0)
      end = old[p - 1].end;
    if (end.empty() && p + j + 1 < m) end = common;
    out.push_back({now[p + j], end});
  }
  for (size_t i = n - s; i < n; ++i) out.push_back(old[i]);
  return out;
}

size_t SearchText(const std::wstring& text, const std::wstring& key, size_t from, bool matchCase) {
  if (matchCase || key.empty()) return text.find(key, from);
  std::wstring lowKey = key;
  CharLowerBuffW(&lowKey[0], static_cast<DWORD>(lowKey.size()));
  constexpr size_t kPiece = 1 << 20;  // lowered a piece at a time, overlapping by the key's length
  std::wstring piece;
  for (size_t at = from; at < text.size(); at += kPiece) {
    piece.assign(text, at, kPiece + lowKey.size() - 1);
    CharLowerBuffW(&piece[0], static_cast<DWORD>(piece.size()));
    const size_t found = piece.find(lowKey);
    if (found != std::wstring::npos) return at + found;
  }
  return std::wstring::npos;
}

bool EncodeModel(const TFileModel& m, std::string& out) { return Encode(m.text, m.encoding, out); }

const char* EncodingName(TFileText enc) {
  switch (enc) {
    case TFileText::Utf8: return "UTF-8";
    case TFileText::Utf8Mark: return "UTF-8 with BOM";
    case TFileText::Utf16LE: return "UTF-16 LE";
    case TFileText::Utf16BE: return "UTF-16 BE";
    default: return "ANSI";
  }
}

const char* LineEndStyle(const TFileModel& m) {
  const std::wstring_view all(m.text);
  std::wstring_view first;
  for (size_t i = 0, e = 0, next = 0; i + 1 < m.starts.size(); ++i) {
    LineRange(m, i, e, next);
    const std::wstring_view end = all.substr(e, next - e);
    if (!first.empty() && end != first) return "Mixed line ends";
    first = end;
  }
  if (first.empty()) return "No line end";
  if (first == L"\r\n") return "CR LF";
  if (first == L"\n") return "LF";
  return "Other line ends";
}

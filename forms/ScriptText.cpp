#include "ScriptText.h"
#include <usp10.h>
#include <vector>

namespace vx {

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  std::wstring w(text.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &w[0],
                                    static_cast<int>(w.size()));
  w.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return w;
}

namespace {

// Shaped text; null when Uniscribe refused it (the plain W calls are used then).
class TShaped {
 public:
  TShaped(HDC dc, const wchar_t* text, int length) {
    if (length > 0)
      ScriptStringAnalyse(dc, text, length, length * 3 / 2 + 16, -1, SSA_GLYPHS | SSA_FALLBACK, 0, nullptr, nullptr,
                          nullptr, nullptr, nullptr, &ssa_);
  }
  ~TShaped() {
    if (ssa_) ScriptStringFree(&ssa_);
  }
  TShaped(const TShaped&) = delete;
  TShaped& operator=(const TShaped&) = delete;
  SCRIPT_STRING_ANALYSIS Get() const { return ssa_; }
  int Width() const {
    const SIZE* size = ssa_ ? ScriptString_pSize(ssa_) : nullptr;
    return size ? size->cx : 0;
  }

 private:
  SCRIPT_STRING_ANALYSIS ssa_ = nullptr;
};

// True when the DC's font has a glyph for every character: then the text is drawn as text and
// Uniscribe is not needed.
// A printer or metafile gets the text as text, for the driver to render and files to keep.
bool FontHasAll(HDC dc, const wchar_t* text, int length) {
  const DWORD type = GetObjectType(dc);
  if (type == OBJ_ENHMETADC || type == OBJ_METADC || GetDeviceCaps(dc, TECHNOLOGY) != DT_RASDISPLAY) return true;
  std::vector<WORD> glyphs(static_cast<size_t>(length));
  if (GetGlyphIndicesW(dc, text, length, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
  for (WORD g : glyphs)
    if (g == 0xFFFF) return false;
  return true;
}

int PlainWidth(HDC dc, const wchar_t* text, int length) {
  SIZE size{};
  return length > 0 && GetTextExtentPoint32W(dc, text, length, &size) ? size.cx : 0;
}

}  // namespace

int DrawScriptText(HDC dc, int x, int y, const wchar_t* text, int length, const RECT* clip) {
  if (length <= 0) return 0;
  if (FontHasAll(dc, text, length)) {
    ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text, static_cast<UINT>(length), nullptr);
    return PlainWidth(dc, text, length);
  }
  TShaped shaped(dc, text, length);
  if (!shaped.Get() || FAILED(ScriptStringOut(shaped.Get(), x, y, clip ? ETO_CLIPPED : 0, clip, 0, 0, FALSE))) {
    ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text, static_cast<UINT>(length), nullptr);
    return PlainWidth(dc, text, length);
  }
  return shaped.Width();
}

int ScriptTextWidth(HDC dc, const wchar_t* text, int length) {
  if (length <= 0 || FontHasAll(dc, text, length)) return PlainWidth(dc, text, length);
  TShaped shaped(dc, text, length);
  return shaped.Get() ? shaped.Width() : PlainWidth(dc, text, length);
}

}  // namespace vx

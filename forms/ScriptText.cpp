#include "ScriptText.h"
#include <usp10.h>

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

int PlainWidth(HDC dc, const wchar_t* text, int length) {
  SIZE size{};
  return length > 0 && GetTextExtentPoint32W(dc, text, length, &size) ? size.cx : 0;
}

}  // namespace

int DrawScriptText(HDC dc, int x, int y, const wchar_t* text, int length, const RECT* clip) {
  if (length <= 0) return 0;
  TShaped shaped(dc, text, length);
  if (!shaped.Get() || FAILED(ScriptStringOut(shaped.Get(), x, y, clip ? ETO_CLIPPED : 0, clip, 0, 0, FALSE))) {
    ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text, static_cast<UINT>(length), nullptr);
    return PlainWidth(dc, text, length);
  }
  return shaped.Width();
}

int ScriptTextWidth(HDC dc, const wchar_t* text, int length) {
  TShaped shaped(dc, text, length);
  return shaped.Get() ? shaped.Width() : PlainWidth(dc, text, length);
}

}  // namespace vx

/*
 * Wraps a GDI font together with the LOGFONTA that describes it, so that sizes can be read back
 * and changed. The constructor and SetPointSize both end in Assign, the one place that replaces
 * the stored description and handle.
 */
#include <cstring>
#include "Handles.h"
#include "Dpi.h"

namespace vx {

TFont::TFont(const char* face, int height, int weight, bool italic, bool underline, BYTE charset) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  lstrcpynA(lf.lfFaceName, face ? face : "", LF_FACESIZE);
  Assign(lf);
}

bool TFont::Assign(const LOGFONTA& lf) {
  HFONT f = CreateFontIndirectA(&lf);
  // On failure the previous description and handle both stay, still matching each other.
  if (!f) return false;
  lf_ = lf;
  font_.reset(f);
  return true;
}

int TFont::PointSize() const {
  int h = lf_.lfHeight < 0 ? -lf_.lfHeight : lf_.lfHeight;
  return MulDiv(h, 72, ScreenDpi());
}

bool TFont::SetPointSize(int points) {
  LOGFONTA lf = lf_;
  // A negative height asks for character height without internal leading: 9 points at 96 dpi gives
  // -12.
  lf.lfHeight = -MulDiv(points, ScreenDpi(), 72);
  return Assign(lf);
}

const TFont& DefaultFormFont() {
  static const TFont font("MS Sans Serif", -11);
  return font;
}

}  // namespace vx

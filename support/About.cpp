/*
 * Shows a modal box with the program's name, version and maker. ShowAboutBox creates the one
 * instance, runs it and deletes it; the constructor makes the window, then the controls from a
 * table, then their fonts, and last fills in the texts. While the box is open, WndProc turns
 * clicks on the link labels into a call of a replaceable opener, colours the labels and has Paint
 * draw the pictures. Positions are kept in 96-dpi pixels and go through Scale when drawn, so
 * fonts, icon and drawing follow the box's dpi.
 */
#include "About.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "ErrorReport.h"
#include "ProcUtil.h"

const char* const kWebAddress = "www.marrowfen.com.au/vextrace";

TAboutBox* AboutBox = nullptr;

namespace {

constexpr const char* kProductName = "Vextrace";
constexpr const char* kCompanyName = "Marrowfen Pty Ltd";
constexpr COLORREF kLinkColour = RGB(0, 0, 255);

// Layout, 96-dpi pixels.
constexpr RECT kPanel = {8, 8, 299, 234};
constexpr POINT kIcon = {20, 20};
constexpr int kIconSize = 41;
constexpr POINT kLogo = {73, 74};
constexpr int kLogoW = 161, kLogoH = 70;

// The returned handle is no real instance, just a number: above 32 means success, and other values
// are error codes.
INT_PTR ShellOpen(HWND owner, const char* url) {
  return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, nullptr, url, nullptr, nullptr, SW_SHOWNORMAL));
}

// Never null, because SetUrlOpener puts ShellOpen in place of a null opener; lblLinkClick calls it
// unchecked.
TUrlOpener g_opener = &ShellOpen;

// ShellExecuteA's small error results as system error codes, for the report's system text.
DWORD ShellErrorCode(INT_PTR result) {
  switch (result) {
    case 0:
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
    case SE_ERR_NOASSOC: return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
    // Also takes in a result of ERROR_BAD_FORMAT itself, which ShellExecuteA returns under its
    // system value.
    default: return ERROR_BAD_FORMAT;
  }
}

// SS_NOTIFY is what makes a static control report clicks to its parent, so a label without it
// cannot work as a link. The version and company texts here are placeholders that FormCreate
// replaces.
const vx::ControlSpec kControls[] = {
    {vx::ckLabel, TAboutBox::idProductName, 72, 22, 215, 20, kProductName, nullptr},
    {vx::ckLabel, TAboutBox::idVersion, 72, 47, 215, 17, "(Version)", nullptr},
    {vx::ckLabel, TAboutBox::idCompanyName, 16, 152, 275, 20, "Company name", nullptr, vx::akLeftTop, 0, 0,
     SS_CENTER | SS_NOTIFY},
    {vx::ckLabel, TAboutBox::idEmailAddr, 16, 179, 275, 15, "Email: see link on website", nullptr, vx::akLeftTop,
     0, 0, SS_CENTER | SS_NOTIFY},
    {vx::ckLabel, TAboutBox::idWebAddress, 16, 202, 275, 17, kWebAddress, nullptr, vx::akLeftTop, 0, 0,
     SS_CENTER | SS_NOTIFY},
    {vx::ckButton, TAboutBox::idOKButton, 116, 244, 75, 25, "OK", nullptr},
};

}  // namespace

// Returns the opener in use before, so that a caller can put it back afterwards.
TUrlOpener SetUrlOpener(TUrlOpener opener) {
  TUrlOpener old = g_opener;
  g_opener = opener ? opener : &ShellOpen;
  return old;
}

TAboutBox::TAboutBox(vx::TForm* owner) : vx::TForm(owner) {
  vx::FormSpec spec;
  spec.className = "TAboutBox";
  spec.clientWidth = 307;
  spec.clientHeight = 279;
  spec.border = vx::bsDialog;
  spec.centered = true;
  // Leaves the object without a window; ShowAboutBox sees that by the null handle and gives up.
  if (!Create(spec)) return;
  CreateControls(kControls);
  // Called by hand for the first fonts and icon. The controls must exist by now, since it looks
  // each label up to set its font.
  FormDpiChanged(Dpi());
  if (auto* ok = Get<vx::TButton>(idOKButton)) ok->ModalResult = vx::mrOk;
  SetDefaultButton(idOKButton);
  SetCancelButton(idOKButton);  // Esc closes the box as OK does
  FormCreate();
}

void TAboutBox::FormDpiChanged(int) {
  // The labels' fonts of their own, and the program's picture, at the box's dpi.
  productFont_ = ScaledFont(vx::TFont("MS Sans Serif", -16, FW_BOLD));
  versionFont_ = ScaledFont(vx::TFont("MS Sans Serif", -13));
  companyFont_ = ScaledFont(vx::TFont("MS Sans Serif", -16, FW_NORMAL, false, true));
  linkFont_ = ScaledFont(vx::TFont("MS Sans Serif", -11, FW_NORMAL, false, true));
  if (auto* l = Control(idProductName)) l->SetFont(productFont_.Handle());
  if (auto* l = Control(idVersion)) l->SetFont(versionFont_.Handle());
  if (auto* l = Control(idCompanyName)) l->SetFont(companyFont_.Handle());
  if (auto* l = Control(idWebAddress)) l->SetFont(linkFont_.Handle());
  // The icon is loaded without LR_SHARED, so it belongs to this object and the old one must be
  // destroyed before its handle is overwritten. If loading fails, icon_ is null and Paint draws a
  // substitute.
  if (icon_) DestroyIcon(icon_);
  icon_ = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON, Scale(32),
                                        Scale(32), 0));
  InvalidateRect(Handle(), nullptr, TRUE);
}

TAboutBox::~TAboutBox() {
  if (icon_) DestroyIcon(icon_);
  // The test keeps the end of another box from clearing the pointer to the one on show.
  if (AboutBox == this) AboutBox = nullptr;
}

std::string TAboutBox::Text(int id) const {
  const vx::TControl* c = Control(id);
  return c ? c->Text() : std::string();
}

void TAboutBox::FormCreate() {
  char text[300];
  std::snprintf(text, sizeof text, "About %s", kProductName);
  SetCaption(text);
  if (auto* l = Control(idProductName)) l->SetText(kProductName);
  // The maker is ours whatever the version resource says.
  if (auto* l = Control(idCompanyName)) l->SetText(kCompanyName);

  char version[252];
  void* cache = nullptr;
  const char* got = GetVersionString("FileVersion", version, 251, &cache, nullptr);
  // Without a version string the label reads just "Version" and a blank; the buffer is not looked
  // at then.
  std::snprintf(text, sizeof text, "Version %s", got ? version : "");
  if (auto* l = Control(idVersion)) l->SetText(text);
  FreeVersionCache(&cache);
}

void TAboutBox::lblLinkClick() {
  std::string url = "http://";
  url += kWebAddress;
  // Cleared so that a code left by some earlier call is not reported as the cause. If the opener
  // fails without setting one, its result is translated instead: SE_ERR_NOASSOC becomes
  // ERROR_NO_ASSOCIATION.
  SetLastError(0);
  const INT_PTR result = g_opener(Handle(), url.c_str());
  // The limit of 32 is ShellExecuteA's convention, so an opener set through SetUrlOpener has to
  // return more than 32 for success.
  if (result <= 32) {
    DWORD code = GetLastError();
    ReportSysErrorCode(code ? code : ShellErrorCode(result), "Unable to start web browser");
  }
}

bool TAboutBox::IsLink(HWND w) const {
  for (int id : {idCompanyName, idEmailAddr, idWebAddress})
    if (const vx::TControl* c = Control(id))
      if (c->Handle() == w) return true;
  return false;
}

LRESULT TAboutBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // STN_CLICKED and BN_CLICKED are both 0, so the code alone does not tell a label from the OK
      // button; the window handle does.
      if (HIWORD(wp) == STN_CLICKED && IsLink(reinterpret_cast<HWND>(lp))) {
        lblLinkClick();
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (IsLink(reinterpret_cast<HWND>(wp))) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        // TRUE ends the handling of the message; otherwise the default handling would set the
        // label's own cursor again.
        return TRUE;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      HWND w = reinterpret_cast<HWND>(lp);
      // The e-mail label is clickable too but keeps the normal text colour.
      const bool blue = (Control(idCompanyName) && Control(idCompanyName)->Handle() == w) ||
                        (Control(idWebAddress) && Control(idWebAddress)->Handle() == w);
      SetTextColor(dc, blue ? kLinkColour : GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // The control fills its background with this brush. It is a system brush, so nobody has to
      // delete it.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      Paint(dc);
      EndPaint(Handle(), &ps);
      return 0;
    }
  }
  return vx::TForm::WndProc(msg, wp, lp);
}

// The panel's bevel, the program's picture and the maker's logo, all drawn here.
void TAboutBox::Paint(HDC dc) {
  auto S = [this](int v) { return Scale(v); };
  RECT panel = {S(kPanel.left), S(kPanel.top), S(kPanel.right), S(kPanel.bottom)};
  DrawEdge(dc, &panel, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);

  // Program picture: the exe's icon in a sunken frame, or a page under a magnifying glass.
  const int ix = S(kIcon.x), iy = S(kIcon.y), is = S(kIconSize);
  RECT frame = {ix, iy, ix + is, iy + is};
  if (icon_) {
    DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
    // Centres the icon in its frame: at 96 dpi (41 - 32) / 2 leaves 4 pixels to the left and
    // above.
    DrawIconEx(dc, ix + (is - S(32)) / 2, iy + (is - S(32)) / 2, icon_, S(32), S(32), 0, nullptr, DI_NORMAL);
  } else {
    // Pens and brushes are declared before the guards that select them: destruction runs in
    // reverse, so each guard ends before its object is deleted.
    vx::UniquePen outline(CreatePen(PS_SOLID, 1, RGB(64, 64, 64)));
    vx::SelectGuard p(dc, outline.get());
    vx::SelectGuard b(dc, GetStockObject(WHITE_BRUSH));
    POINT page[] = {{ix + S(4), iy + S(2)},   {ix + S(22), iy + S(2)},  {ix + S(28), iy + S(8)},
                    {ix + S(28), iy + S(37)}, {ix + S(4), iy + S(37)}};
    Polygon(dc, page, 5);
    for (int i = 0; i < 5; ++i) {
      // The third line (i = 2) spans x 8 to 18 and y 20 to 22 in red; the others reach x 24 in
      // grey.
      RECT line = {ix + S(8), iy + S(10 + 5 * i), ix + S(i == 2 ? 18 : 24), iy + S(12 + 5 * i)};
      vx::UniqueBrush ink(CreateSolidBrush(i == 2 ? RGB(220, 0, 0) : RGB(150, 150, 150)));
      FillRect(dc, &line, ink.get());
    }
    vx::UniquePen handle(CreatePen(PS_SOLID, S(5), RGB(90, 60, 30)));
    {
      vx::SelectGuard h(dc, handle.get());
      MoveToEx(dc, ix + S(33), iy + S(31), nullptr);
      LineTo(dc, ix + S(39), iy + S(38));
    }
    vx::UniquePen ring(CreatePen(PS_SOLID, S(3), RGB(20, 40, 110)));
    vx::UniqueBrush glass(CreateSolidBrush(RGB(200, 235, 250)));
    vx::SelectGuard r(dc, ring.get());
    vx::SelectGuard g(dc, glass.get());
    // Drawn after the handle, so that the glass covers the handle's inner end.
    Ellipse(dc, ix + S(17), iy + S(14), ix + S(37), iy + S(34));
  }

  // Maker's logo: a deep teal plate with the name and a gold rule.
  const int lx = S(kLogo.x), ly = S(kLogo.y), lw = S(kLogoW), lh = S(kLogoH);
  // One pixel is added because a region leaves out its right and bottom edges. SelectClipRgn works
  // on a copy, so the plate is still ours to delete below.
  HRGN plate = CreateRoundRectRgn(lx, ly, lx + lw + 1, ly + lh + 1, S(10), S(10));
  SelectClipRgn(dc, plate);
  for (int y = 0; y < lh; ++y) {
    // Runs from 0 in the first row to 255 in the last. With 70 rows, row 35 gives 129, which adds
    // 30 to both green and blue: RGB(0, 90, 110). The test avoids dividing by zero when the plate
    // is one row high.
    const int t = y * 255 / (lh > 1 ? lh - 1 : 1);
    vx::UniqueBrush band(CreateSolidBrush(RGB(0, 60 + t * 60 / 255, 80 + t * 60 / 255)));
    RECT row = {lx, ly + y, lx + lw, ly + y + 1};
    FillRect(dc, &row, band.get());
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(plate);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, RGB(255, 255, 255));
  {
    // A negative height asks for the character height rather than the cell height. The block ends
    // the guard and the font before the next font is made.
    vx::TFont name("Times New Roman", -S(30), FW_BOLD, true);
    vx::SelectGuard f(dc, name.Handle());
    RECT area = {lx, ly + S(6), lx + lw, ly + S(42)};
    DrawTextA(dc, "Marrowfen", -1, &area, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  RECT rule = {lx + S(22), ly + S(45), lx + lw - S(22), ly + S(47)};
  vx::UniqueBrush gold(CreateSolidBrush(RGB(230, 190, 80)));
  FillRect(dc, &rule, gold.get());
  {
    vx::TFont small("Arial", -S(10), FW_BOLD);
    vx::SelectGuard f(dc, small.Handle());
    SetTextColor(dc, RGB(240, 215, 140));
    const int oldExtra = SetTextCharacterExtra(dc, S(3));
    RECT area = {lx, ly + S(49), lx + lw, ly + S(65)};
    DrawTextA(dc, "SOFTWARE", -1, &area, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetTextCharacterExtra(dc, oldExtra);
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

int ShowAboutBox(vx::TForm* owner) {
  if (!AboutBox) AboutBox = new TAboutBox(owner);
  if (!AboutBox->Handle()) {
    // The destructor clears AboutBox, so the next call tries again with a new box.
    delete AboutBox;
    return vx::mrCancel;
  }
  const int result = AboutBox->ShowModal();
  delete AboutBox;  // clears AboutBox
  return result;
}

// The about box: product name, the version from the program's own version resource, the maker,
// and links that open the maker's web site in the user's browser.
//
//   ShowAboutBox(mainForm);   // creates it, shows it modally, destroys it
#pragma once
#include <windows.h>

#include "Forms.h"

// Host and path of the maker's web site, without the scheme.
extern const char* const kWebAddress;

// Opens an address with the shell's default action; returns ShellExecuteA's result.
using TUrlOpener = INT_PTR (*)(HWND owner, const char* url);
// Replaces the opener (tests); nullptr puts the shell back. Returns the previous one.
TUrlOpener SetUrlOpener(TUrlOpener opener);

class TAboutBox : public vx::TForm {
 public:
  enum : int {
    idProductName = 101,
    idVersion = 102,
    idCompanyName = 103,
    idEmailAddr = 104,
    idWebAddress = 105,
    idOKButton = 110,
  };

  explicit TAboutBox(vx::TForm* owner);
  ~TAboutBox() override;

  // Fills the labels: caption, product name, version, maker.
  void FormCreate();
  // Click on the company, e-mail or web-address label: opens the web site.
  void lblLinkClick();

  std::string Text(int id) const;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void FormDpiChanged(int oldDpi) override;

 private:
  bool IsLink(HWND w) const;
  void Paint(HDC dc);
  vx::TFont productFont_, versionFont_, companyFont_, linkFont_;
  HICON icon_ = nullptr;
};

// The about box of the program, while it is shown (null otherwise).
extern TAboutBox* AboutBox;

// Shows the about box modally (owner: the main window) and destroys it; returns the modal result.
int ShowAboutBox(vx::TForm* owner);

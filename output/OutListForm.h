// TfrmOutList: "Configure the output list". The user picks the list's font and its six
// colours on samples; OK stores what changed, Reset deletes the stored configuration and puts
// the built-in font and colours back. The caller applies the result to the list.
#pragma once
#include "CommonDialogs.h"
#include "Forms.h"
#include "OutputDraw.h"

// Control ids of the dialog (also for driving it from outside).
enum TOutListIds {
  idOutColours = 100, idOutBackgrd, idOutNormal, idOutSrchExpr, idOutReplText, idOutLocLine, idOutErrLine,
  idOutBtnBackgrd, idOutBtnNormal, idOutBtnSrchExpr, idOutBtnReplText, idOutBtnLocLine, idOutBtnErrLine,
  idOutLabelFont, idOutFont, idOutFontName, idOutOK, idOutCancel, idOutReset, idOutHelp,
};

class TfrmOutList : public vx::TForm {
 public:
  // base and colours are the main window's; formFont is the font Reset falls back to.
  TfrmOutList(vx::TForm* owner, TListFont& base, TListColours& colours, HFONT formFont);

  vx::TGroupBox* GroupBox1 = nullptr;
  vx::TEdit *edBackgrdCol = nullptr, *edNormalText = nullptr, *edSrchExpr = nullptr, *edReplText = nullptr,
            *edLocLine = nullptr, *edErrLine = nullptr;
  vx::TButton *btnBackgrdCol = nullptr, *btnNormTextCol = nullptr, *btnSrchExprCol = nullptr,
              *btnReplTextCol = nullptr, *btnLocLineCol = nullptr, *btnErrLineCol = nullptr;
  vx::TButton *btnFont = nullptr, *btnOK = nullptr, *btnCancel = nullptr, *btnReset = nullptr, *btnHelp = nullptr;
  vx::TLabel *Label7 = nullptr, *lblFontName = nullptr;

  void btnColourClick(vx::TControl& sender);
  void btnFontClick();
  void btnOKClick();
  void btnResetClick();
  void btnHelpClick();

  // What the samples show (for tests and screenshots).
  const TListColours& WorkingColours() const { return working_; }
  const TListFont& WorkingFont() const { return font_; }
  COLORREF SampleText(vx::TEdit* sample) const { return colours_.Text(sample->Handle()); }
  COLORREF SampleBack(vx::TEdit* sample) const { return colours_.Back(sample->Handle()); }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void FormKeyDown(WORD& key, unsigned shift) override;
  bool FormHelp(const HELPINFO*) override;

 private:
  void PaintSamples();
  COLORREF& WorkingOf(const vx::TControl& button);

  TListFont& base_;
  TListColours& target_;
  HFONT formFont_;
  TListColours working_;
  TListFont font_;
  bool fontChanged_ = false;
  void FormDpiChanged(int oldDpi) override;
  void SetButtonFont();  // the colour and font buttons' bold font, at the dialog's dpi
  const vx::TFont buttonDesign_{"System", -16, FW_BOLD};
  vx::TFont buttonFont_;
  vx::TFont dialogFont_{"MS Sans Serif", -13};
  TListFont sampleFont_;
  vx::TControlColours colours_;
};

// The main window's command: shows the dialog; after OK or Reset the list takes the new look.
class TMainFrm;
void ConfigureOutputList(TMainFrm& main);

/*
 * Fills the main window's hook table with the list-click and editor handlers. Each list handler
 * builds a fresh context from the form and passes it on, while the highlighted item travels from
 * click to double-click in a file-level variable.
 */
#include "EditorHooks.h"

#include "EditorOpen.h"
#include "EditorSel.h"
#include "ListClick.h"
#include "MainForm.h"

namespace {

TListContext MakeContext(TMainFrm& f) {
  TListContext c;
  vx::TOwnerDrawList* list = f.LineList;
  c.Item = [list](int index, std::string& text) {
    if (index < 0 || index >= list->Count()) return false;
    text = list->Item(index);
    return true;
  };
  c.Selected = list->ItemIndex();
  c.LineText = f.LineText;
  c.LineTextSize = kLineTextSize;
  c.LineNo = &f.LineNo;
  c.HighlightCol = &f.HighlightCol;
  c.HighlightLen = &f.HighlightLen;
  // With no current seeker the form's own one supplies the options and the key text; OwnSeeker
  // records which of the two it was.
  TGrepTextSeek* seeker = f.CurrentSeeker ? f.CurrentSeeker : &f.Seeker;
  c.Options = seeker->OptionBits;
  c.OwnSeeker = seeker == &f.Seeker;
  const char* key = seeker->KeyText();
  c.KeyText = key ? key : "";
  c.Owner = f.Handle();
  return c;
}

// The item the highlight came from, kept from the click to the double-click that follows it.
int g_highlightItem = -1;

}  // namespace

void InstallListHandlers() {
  MainFrmHooks.ListClick = [](TMainFrm& f) {
    TListContext c = MakeContext(f);
    OnLineListClick(c);
    g_highlightItem = c.HighlightItem;
  };
  MainFrmHooks.ListDblClick = [](TMainFrm& f) {
    TListContext c = MakeContext(f);
    c.HighlightItem = g_highlightItem;
    OnLineListDblClick(c, &OpenInEditor);
    // Spent here, so a second double-click without a click in between does not reuse the old item.
    g_highlightItem = -1;
  };
}

void InstallEditorHooks() {
  InstallListHandlers();
  MainFrmHooks.ChooseEditor = &ShowEditorSelection;
  MainFrmHooks.EditorCanClose = &EditorCanClose;
  MainFrmHooks.ReleaseEditor = &ReleaseEditor;
}

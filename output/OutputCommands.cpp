/*
 * Connects the main window's hooks to this folder's functions, so the window can call them without
 * naming them itself.
 */
#include "OutputCommands.h"

#include "FileFmtForm.h"
#include "MainForm.h"
#include "OutListConfig.h"
#include "OutListForm.h"
#include "PrintOut.h"

void InstallOutputCommands() {
  MainFrmHooks.ConfigOutList = &ConfigureOutputList;
  MainFrmHooks.SaveToFile = &SaveOutputToFile;
  MainFrmHooks.Print = &PrintMainList;
  MainFrmHooks.LoadListConfig = [](TMainFrm&, TOutputListStyle& style) {
    LoadListConfig(style.BaseFont, style.Colours);
  };
}

// Control identifiers of the main window. Other programs (the end-to-end tests)
// find the controls by these numbers, so they stay stable.
#pragma once

enum TMainIds : int {
  idcSearchString = 101,
  idcFileSpec = 102,
  idcStartDirs = 103,
  idcNewDir = 104,
  idcAppendDir = 105,
  idcOptions = 106,
  idcIgnoreCase = 110,
  idcWholeWord = 111,
  idcRegExpr = 112,
  idcFilenameOnly = 113,
  idcSubDirs = 114,
  idcNoTextCheck = 115,
  idcLineList = 120,
  idcToolBar = 130,
  idcLabelSearch = 140,
  idcLabelFileSpec = 141,
  idcLabelStartDirs = 142,
  idcLabelOutput = 143,
};

// Control identifiers of the location picker (TFormStartPoint). Other programs (the end-to-end
// tests) find its controls by these numbers, so they stay stable.
#pragma once

constexpr const char kStartPointClass[] = "TFormStartPoint";  // window class of the picker

enum TStartPointIds : int {
  idpLabel1 = 301,
  idpDriveComboBox = 302,
  idpLabel2 = 303,
  idpFileSpec = 304,
  idpLblDirectories = 305,
  idpDirectoryListBox = 306,
  idpLblFiles = 307,
  idpFileListBox = 308,
  idpOK = 309,
  idpCancel = 310,
  idpHelp = 311,
};

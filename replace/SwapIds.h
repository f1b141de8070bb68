// Identifiers and titles of the replace and commit dialogs. Other programs (the end-to-end
// tests) find the dialogs and their controls by these, so they stay stable.
#pragma once

enum TTextSwapIds : int {
  idcSwapStrs = 301,
  idcSrchStrLabel,
  idcSearchText,
  idcSwapStrLabel,
  idcSwapString,
  idcSwapOptions,
  idcConfirm,
  idcUseEditor,
  idcRollback,
  idcStartSwap,
  idcSwapCancel,
  idcSwapHelp,
  idcUserConfirm,
  idcConfirmSrc,
  idcLocnPrompt,
  idcLocation,
  idcSrcLine,
  idcConfirmSwap,
  idcSwapLine,
  idcReplace,
  idcSkip,
  idcContinue,
  idcAbort,
};

// The window title, filled with the product name.
constexpr const char* kTextSwapCaption = "%s - find and replace";
constexpr const char* kSwapHelpTitle = "Find and Replace window";
constexpr const char* kSwapHelpTopic = "Find_and_replace_window.htm";

enum TCommitIds : int {
  idcCommitText = 351,
  idcCommit,
  idcUndo,
  idcCommitHelp,
};

constexpr const char* kCommitCaption = "Commit/undo your changes";
constexpr const char* kCommitHelpTitle = "Commit changes window";
constexpr const char* kCommitHelpTopic = "Commit_window.htm";

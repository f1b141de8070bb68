// Most-recently-used lists of editable combo boxes, kept in the drop-down items and stored as
// one REG_MULTI_SZ value per combo box in the product key (HKCU\Software\Marrowfen\Vextrace).
#pragma once
#include <windows.h>

// Characters a stored history may take, terminators included: bytes of the legacy code page in
// an earlier build, UTF-16 units of the registry's text now (the same for every such history).
constexpr int kHistoryBufferSize = 900;
// Bytes the UTF-8 form of a stored history may take.
constexpr int kHistoryReadSize = kHistoryBufferSize * 3 + 2;
constexpr int kHistoryMaxEntries = 10;

// keyIsOpen: the caller has already opened the product key (read-only for loads, for writing
// for saves); otherwise the operation opens and closes it itself.
// buffer: caller's work space of at least kHistoryBufferSize bytes; a load that finds a stored
// history longer than kHistoryBufferSize characters reads it there, and is told it is too long.

// Appends the stored entries to the combo box's items and shows the first in its edit field;
// an empty or unreadable history clears the combo box.
void LoadHistory(HWND combo, const char* valueName, char* buffer, bool keyIsOpen);
// Stores the items in order; when they would take more than kHistoryBufferSize characters the
// oldest entries are left out.
void SaveHistory(HWND combo, const char* valueName, char* buffer, bool keyIsOpen);
// Moves the edit text to item 0 (duplicates removed, compared with or without case), keeps at
// most kHistoryMaxEntries items. An empty edit text changes nothing.
void AddToHistory(HWND combo, bool ignoreCase);

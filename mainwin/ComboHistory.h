// Most-recently-used lists of editable combo boxes, kept in the drop-down items and stored as
// one REG_MULTI_SZ value per combo box in the product key (HKCU\Software\Marrowfen\Vextrace).
#pragma once
#include <windows.h>

constexpr int kHistoryBufferSize = 900;  // bytes a stored history may take, terminators included
constexpr int kHistoryMaxEntries = 10;

// keyIsOpen: the caller has already opened the product key (read-only for loads, for writing
// for saves); otherwise the operation opens and closes it itself.
// buffer: caller's work space of at least kHistoryBufferSize bytes.

// Appends the stored entries to the combo box's items and shows the first in its edit field;
// an empty or unreadable history clears the combo box.
void LoadHistory(HWND combo, const char* valueName, char* buffer, bool keyIsOpen);
// Stores the items in order; when they would take more than kHistoryBufferSize bytes the oldest
// entries are left out.
void SaveHistory(HWND combo, const char* valueName, char* buffer, bool keyIsOpen);
// Moves the edit text to item 0 (duplicates removed, compared with or without case), keeps at
// most kHistoryMaxEntries items. An empty edit text changes nothing.
void AddToHistory(HWND combo, bool ignoreCase);

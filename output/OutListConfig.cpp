/*
 * Keeps the output list's font and colours in the registry and reads them back. Loading sets the
 * default colours first and then overlays what is stored, so the caller gets usable colours even
 * when the key cannot be opened. Reads and writes share the registry store's current key: the root
 * is chosen, the subkey opened, the values handled and the key closed. Deleting bypasses that
 * store and names the key by its full path.
 */
#include "OutListConfig.h"

#include <windows.h>
#include <shlwapi.h>

#include "ProcUtil.h"
#include "RegAcces.h"

const char kOutListKey[] = "Vextrace\\OutListDetails";
const char kOutListKeyPath[] = "Software\\Marrowfen\\Vextrace\\OutListDetails";

namespace {

struct ColourValue {
  const char* name;
  COLORREF TListColours::*field;
};

// These names must match those in TfrmOutList::btnOKClick, or a saved colour is not found at the
// next load.
const ColourValue kColourValues[] = {
    {"BackGrndColour", &TListColours::Background},   {"NormTextColour", &TListColours::NormalText},
    {"SearchExprColour", &TListColours::SearchText}, {"ReplTextColour", &TListColours::ReplText},
    {"LocationLineColour", &TListColours::LocationLine}, {"ErrorLineColour", &TListColours::ErrorLine},
};

void ReadFont(TListFont& font) {
  char name[260];
  short found = 0;
  _GetRegValueText("Name", name, sizeof name, font.Name(), &found);
  if (found) font.SetName(name);
  font.SetHeight(static_cast<int>(GetRegValueVBLong("Height", font.Height())));
  short sizeFound = 0;
  long size = GetRegValueVBLong("Size", font.Size(), &sizeFound);
  // A size outside 1 to 1999 is ignored.
  if (sizeFound && size > 0 && size < 2000) font.SetSize(static_cast<int>(size));
  font.SetCharset(static_cast<BYTE>(GetRegValueVBInteger("Charset", font.Charset())));
  font.SetPitch(GetRegValueVBInteger("Pitch", static_cast<short>(font.Pitch())));
  font.SetBold(GetRegValueVBInteger("Bold", 0) != 0);
  font.SetItalic(GetRegValueVBInteger("Italic", 0) != 0);
}

}  // namespace

void LoadListConfig(TListFont& base, TListColours& colours) {
  const TListColours defaults;
  for (const ColourValue& v : kColourValues) colours.*v.field = defaults.*v.field;
  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kOutListKey, -1, 0, 0, kRegKeyRead) == kRegOk) {
    ReadFont(base);
    // The mask clears the top byte, which is no part of an RGB value: a stored 0x120000FF becomes
    // 0x000000FF.
    for (const ColourValue& v : kColourValues)
      colours.*v.field = static_cast<COLORREF>(GetRegValueVBLong(v.name, static_cast<long>(defaults.*v.field))) &
                         0x00FFFFFF;
  }
  _CloseCurrentKey(-1);
  base.SetColour(colours.NormalText);
}

void StoreListFont(const TListFont& font) {
  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kOutListKey, 0, 0, 0) == kRegOk) {
    SetRegText("Name", font.Name());
    SetRegVBLong("Height", font.Height());
    SetRegVBLong("Size", font.Size());
    // The step through unsigned char keeps charsets above 127 positive: 204 is stored as 204, not
    // as -52.
    SetRegVBInteger("Charset", static_cast<short>(static_cast<unsigned char>(font.Charset())));
    SetRegVBInteger("Bold", font.Bold() ? -1 : 0);
    SetRegVBInteger("Italic", font.Italic() ? -1 : 0);
    SetRegVBInteger("Pitch", static_cast<short>(font.Pitch()));
  }
  _CloseCurrentKey(-1);
}

void StoreListColour(const char* name, COLORREF colour) {
  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kOutListKey, 0, 0, 0) == kRegOk) SetRegVBLong(name, static_cast<long>(colour));
  _CloseCurrentKey(-1);
}

// A key that does not exist counts as deleted, so a reset with nothing stored succeeds.
long DeleteListConfig() {
  long rc = WindowsVersionCode() == 0 ? RegDeleteKeyA(HKEY_CURRENT_USER, kOutListKeyPath)
                                      : static_cast<long>(SHDeleteKeyA(HKEY_CURRENT_USER, kOutListKeyPath));
  return rc == ERROR_FILE_NOT_FOUND ? 0 : rc;
}

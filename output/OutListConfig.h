// The output list's stored font and six colours: HKCU\Software\Marrowfen\Vextrace\OutListDetails.
// A missing key or value gives the built-in default; a value of the wrong type or size is
// reported by the registry store and gives the default too.
#pragma once
#include "OutputDraw.h"

extern const char kOutListKey[];      // "Vextrace\OutListDetails", relative to the maker root
extern const char kOutListKeyPath[];  // "Software\Marrowfen\Vextrace\OutListDetails"

// Reads the configuration into the base font (whose colour becomes the normal text colour) and
// the six colours. The font keeps what it has for every value that is not stored.
void LoadListConfig(TListFont& base, TListColours& colours);

// Writes the seven font values.
void StoreListFont(const TListFont& font);

// Writes one colour value by its registry name.
void StoreListColour(const char* name, COLORREF colour);

// Deletes the whole key; 0 when it is gone (or was never there), else the Windows error.
long DeleteListConfig();

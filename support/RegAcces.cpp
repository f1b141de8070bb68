/*
 * Keeps one current registry key per process and reads and writes typed values in it. A caller
 * picks a root with SetCurrentHKEY, opens a key with _SetCurrentSubKey, uses the get and set
 * functions, and ends with _CloseCurrentKey; opening over a key that is still open is refused
 * unless the caller asks to close it first. Writers meet in SetReg and readers in QueryValue.
 * After a read-only open that found no key, readers give the default or leave the buffer alone
 * without a box, while a wrong stored type is reported through RegMessage.
 */
#include "RegAcces.h"

#include <windows.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MsgBox.h"

namespace {

constexpr int kMessageSize = 252;  // diagnostic text, terminator included
constexpr int kTitleSize = 72;     // diagnostic title, terminator included

// Module state: one current key per process.
HKEY g_root = nullptr;             // current root key, or none
// Set only by a successful open and cleared by a successful close, so a non-null value means that
// this module still owes a RegCloseKey.
HKEY g_key = nullptr;              // the open key, or none
char* g_path = nullptr;            // full path of the key last opened below the root
// Shares the memory of g_path, so both must be replaced or cleared together.
const char* g_display = nullptr;   // points into g_path: behind the maker root, or all of it
// Stands in for an open key: reads then take their defaults, and the matching close succeeds, both
// without a box.
bool g_keyMissing = false;         // a read-only open found no such key

// Indexed by the kRegApi codes; a nonzero entry is returned in place of making the system call.
long g_failApi[kRegApiCount] = {};  // test seam: forced answers of the system calls

// The position is the index that SetCurrentHKEY takes, so a new order would send callers to
// another root: 0 is HKEY_CURRENT_USER, 3 is HKEY_CLASSES_ROOT.
const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CLASSES_ROOT};

// The diagnostic box: beep, then the formatted text titled "Function <fn>()". Both are cut to
// their buffers when too long.
void RegMessage(const char* fn, const char* format, ...) {
  char text[kMessageSize];
  char title[kTitleSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  snprintf(title, sizeof title, "Function %s()", fn);
  VxMessageBeep(0xFFFFFFFF);
  VxMessageBox(nullptr, text, title, MB_OK | MB_ICONEXCLAMATION);
}

// A null or empty name addresses the key's unnamed value, which messages show as "(Default)".
const char* ShownName(const char* valueName) {
  return (valueName && *valueName) ? valueName : "(Default)";
}

const char* PathText() { return g_path ? g_path : ""; }
const char* DisplayText() { return g_display ? g_display : ""; }

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return "(Unknown)";
  }
}

void ForgetPath() {
  free(g_path);
  g_path = nullptr;
  g_display = nullptr;
}

// Builds the full key path; false (after its own box) when memory ran out.
bool CreateNewKeyPath(const char* subKey, bool absolutePath) {
  ForgetPath();
  size_t rootLen = absolutePath ? 0 : strlen(kRegMakerRoot);
  size_t subLen = strlen(subKey);
  g_path = static_cast<char*>(malloc(rootLen + subLen + 1));
  if (!g_path) {
    VxMessageBox(nullptr, "Out of dynamic memory - aborting!", "CreateNewKeyPath() in RegAcces",
                 MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  memcpy(g_path, kRegMakerRoot, rootLen);
  memcpy(g_path + rootLen, subKey, subLen + 1);
  g_display = g_path + rootLen;
  return true;
}

// A query or write on no open key is refused here rather than handed to the system with a
// null handle, whose answer could differ between Windows versions.
LONG QueryValue(const char* name, DWORD* type, void* data, DWORD* size) {
  if (!g_key) return ERROR_INVALID_HANDLE;
  if (g_failApi[kRegApiQuery]) return g_failApi[kRegApiQuery];
  return RegQueryValueExA(g_key, name, nullptr, type, static_cast<BYTE*>(data), size);
}

void ReportAccessProblem(const char* fn, const char* api, const char* verb, const char* valueName,
                         LONG code) {
  // The verb appears only in the permission message and the API name only in the other two. For an
  // invalid handle, g_key tells whether a key was open at all.
  const char* shown = ShownName(valueName);
  if (code == ERROR_ACCESS_DENIED)
    RegMessage(fn, "You tried to %s \"%s\" in key \"%s%s\". You do not have permission", verb, shown,
               "", PathText());
  else if (code == ERROR_INVALID_HANDLE)
    RegMessage(fn, "API call %s() returned ERROR_INVALID_HANDLE for value %s. %s", api, shown,
               g_key ? "Is the key OK?" : "No key is open");
  else
    RegMessage(fn, "Error code %ld returned by API call %s() for value \"%s\"", static_cast<long>(code),
               api, shown);
}

void ReportReadError(const char* fn, const char* valueName, LONG code) {
  ReportAccessProblem(fn, "RegQueryValueEx", "read", valueName, code);
}

void ReportTypeMismatch(const char* fn, const char* valueName, DWORD expected, DWORD found) {
  RegMessage(fn,
             "Dud Registry value type found for \"%s\\%s\". Expected %s (i.e %ld), but found %s "
             "(i.e %ld). Using wrong GetXXX() function",
             PathText(), ShownName(valueName), TypeName(expected), static_cast<long>(expected),
             TypeName(found), static_cast<long>(found));
}

void ReportBadFieldType(const char* fn, int fieldType, const char* valueName) {
  RegMessage(fn, "Invalid eFieldTypes parameter (%d) passed to function for value \"%s\"", fieldType,
             ShownName(valueName));
}

void SetFound(short* found, bool yes) {
  // Flags use -1 for true and 0 for false; callers that do not need the answer pass null.
  if (found) *found = yes ? -1 : 0;
}

}  // namespace

void SetCurrentHKEY(short index) {
  if (index >= 0 && index < static_cast<short>(sizeof kRoots / sizeof kRoots[0])) {
    g_root = kRoots[index];
    return;
  }
  // A bad index leaves no root selected, so the next open is refused and cannot land under the
  // previous root.
  g_root = nullptr;
  char number[16];
  snprintf(number, sizeof number, "%d", index);
  RegMessage("SetCurrentHKEY", "Invalid new HKEY value (%s) passed to %s(). Aborting", number,
             "SetCurrentHKEY");
}

// Returns 0 with the key open, or an error code with none opened by this call. Read-only opens an
// existing key; otherwise a key that does not exist is created with the requested access.
long _SetCurrentSubKey(const char* subKey, short readOnly, short absolutePath, short closeFirst,
                       unsigned long access) {
  const char* fn = "_SetCurrentSubKey";
  if (!subKey) subKey = "";
  if (closeFirst) {
    // Quiet, as having nothing to close is normal here. If the close fails, the old key is still
    // current and the open is given up.
    long status = _CloseCurrentKey(1);
    if (status != 0) return status;
  }
  g_keyMissing = false;
  if (!g_root) {
    RegMessage(fn, "Tried to %s subkey \"%s\" when no root key was open. Aborting", "open", subKey);
    return ERROR_INVALID_HANDLE;
  }
  // Refused because overwriting g_key would lose the open handle, and because the message shows
  // which key was not closed.
  if (g_key) {
    RegMessage(fn, "Found already-open key (\"%s\") while trying to open subkey \"%s\". Aborting",
               DisplayText(), subKey);
    return kRegAlreadyOpen;
  }

  LONG code;
  HKEY key = nullptr;
  if (!CreateNewKeyPath(subKey, absolutePath != 0)) {
    code = ERROR_NOT_ENOUGH_MEMORY;
  } else if (readOnly) {
    code = g_failApi[kRegApiOpen] ? g_failApi[kRegApiOpen] : RegOpenKeyExA(g_root, g_path, 0, KEY_READ, &key);
  } else if (g_failApi[kRegApiCreate]) {
    code = g_failApi[kRegApiCreate];
  } else {
    char noClass[] = "";
    code = RegCreateKeyExA(g_root, g_path, 0, noClass, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                           nullptr);
  }
  if (code == ERROR_SUCCESS) {
    g_key = key;
    return 0;
  }

  // A missing key is expected on a first run, so there is no box. The code still goes back to the
  // caller, who may read defaults and then close as usual.
  if (readOnly && code == ERROR_FILE_NOT_FOUND) {
    g_keyMissing = true;  // the path stays recorded
    return code;
  }
  if (readOnly && code == ERROR_INVALID_PARAMETER) {
    RegMessage(fn, "An invalid path (%s) was passed to API function %s()%s", PathText(), "RegOpenKeyEx",
               strstr(PathText(), "\\\\") ? ". Contains a double backslash" : "");
  } else if (code == ERROR_ACCESS_DENIED) {
    RegMessage(fn, "You tried to open \"%s%s\" in %s mode. You do not have permission. Ignoring this key",
               "", PathText(), readOnly ? "read-only" : "read-write");
  } else if (code != ERROR_NOT_ENOUGH_MEMORY) {
    // Running out of memory is left out, since CreateNewKeyPath has already shown its own box for
    // it.
    RegMessage(fn, "Error code %ld returned by API call %s() while trying to access %s%s \"%s%s\"",
               static_cast<long>(code), readOnly ? "RegOpenKeyEx" : "RegCreateKeyEx", "", "key", "",
               PathText());
  }
  ForgetPath();
  return code;
}

// Ends the current open, whether it found a key or only set g_keyMissing. With neither, it returns
// 0 when quiet and otherwise complains.
long _CloseCurrentKey(short quiet) {
  if (g_key) {
    LONG code = g_failApi[kRegApiClose] ? g_failApi[kRegApiClose] : RegCloseKey(g_key);
    if (code != ERROR_SUCCESS) {
      char what[kMessageSize];
      snprintf(what, sizeof what, "key \"%s\"", DisplayText());
      RegMessage("_CloseCurrentKey", "Error code %ld returned by API call RegCloseKey() while closing %s",
                 static_cast<long>(code), what);
      // Returns before the state is cleared, so the key stays current and the close can be tried
      // again.
      return code;
    }
  } else if (g_keyMissing) {
    // No handle was opened, so only the flag and the recorded path have to go.
    g_keyMissing = false;
  } else if (quiet) {
    return 0;
  } else {
    RegMessage("_CloseCurrentKey", "Tried to close an unopened or already-closed sub-key");
    return ERROR_INVALID_HANDLE;
  }
  g_key = nullptr;
  ForgetPath();
  return 0;
}

// Returns -1 when no key was left open, and 0 after reporting one and trying to close it.
short CheckAllRegKeysClosed() {
  if (g_key && g_root) {
    RegMessage("CheckAllRegKeysClosed", "There is a still-open sub-key (\"%s\")", PathText());
    _CloseCurrentKey(0);
    return 0;
  }
  return -1;
}

// Turns the field type into a registry type, a byte count and a data pointer, then writes them in
// one place. Only ftBinary uses length; the other types work out their own size.
long SetReg(const char* valueName, const void* data, int fieldType, unsigned long length) {
  DWORD type;
  DWORD size;
  DWORD dword;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  switch (fieldType) {
    case ftVBInteger:
      // Sign-extended: -1 is stored as 0xFFFFFFFF.
      dword = static_cast<DWORD>(static_cast<LONG>(*static_cast<const short*>(data)));
      // A short holds two bytes but REG_DWORD needs four, so the widened copy is written in place
      // of the caller's data.
      bytes = reinterpret_cast<const BYTE*>(&dword);
      type = REG_DWORD;
      size = 4;
      break;
    case ftVBLong:
      type = REG_DWORD;
      size = 4;
      break;
    case ftText:
      if (!bytes) bytes = reinterpret_cast<const BYTE*>("");
      type = REG_SZ;
      // The stored size includes the terminating zero.
      size = static_cast<DWORD>(strlen(reinterpret_cast<const char*>(bytes)) + 1);
      break;
    case ftVBSingle:
      type = REG_BINARY;
      size = 4;
      break;
    case ftVBDouble:
      type = REG_BINARY;
      size = 8;
      break;
    case ftBinary:
      type = REG_BINARY;
      size = length;
      break;
    case ftMultiText: {
      // With two zeros the loop below stops after one step and gives size 2, an empty list.
      static const char kEmptyList[2] = {0, 0};
      if (!bytes) bytes = reinterpret_cast<const BYTE*>(kEmptyList);
      // Up to and including the zero byte that ends the list (an empty text ends it).
      const char* p = reinterpret_cast<const char*>(bytes);
      // Each step skips one text and its zero. For "a", "b" and the final zero, p goes to offset 2
      // and then 4, where the list ends, so the size is 5. The caller's list must end with that
      // extra zero.
      for (;;) {
        p += strlen(p) + 1;
        if (*p == '\0') break;
      }
      type = REG_MULTI_SZ;
      size = static_cast<DWORD>(p + 1 - reinterpret_cast<const char*>(bytes));
      break;
    }
    default:
      ReportBadFieldType("SetReg", fieldType, valueName);
      return ERROR_INVALID_DATA;
  }
  // The open key is checked first, so a forced answer cannot hide that none is open.
  LONG code = !g_key                 ? ERROR_INVALID_HANDLE
              : g_failApi[kRegApiSet] ? g_failApi[kRegApiSet]
                                      : RegSetValueExA(g_key, valueName, 0, type, bytes, size);
  if (code != ERROR_SUCCESS) ReportAccessProblem("SetReg", "RegSetValueEx", "write to", valueName, code);
  return code;
}

long SetRegText(const char* name, const char* text) { return SetReg(name, text, ftText); }
long SetRegMultiText(const char* name, const char* list) { return SetReg(name, list, ftMultiText); }
long SetRegVBInteger(const char* name, short value) { return SetReg(name, &value, ftVBInteger); }
long SetRegVBLong(const char* name, long value) { return SetReg(name, &value, ftVBLong); }
long SetRegVBDouble(const char* name, double value) { return SetReg(name, &value, ftVBDouble); }
long SetRegBinary(const char* name, const void* data, unsigned long length) {
  return SetReg(name, data, ftBinary, length);
}

// Reads a REG_DWORD into a short or a long. out is written only on success, and a nonzero return
// makes the wrappers below use their default.
long GetBinaryReg(const char* valueName, void* out, int fieldType, short* found) {
  const char* fn = "GetBinaryReg";
  SetFound(found, false);
  if (g_keyMissing) return ERROR_FILE_NOT_FOUND;
  if (fieldType != ftVBInteger && fieldType != ftVBLong) {
    ReportBadFieldType(fn, fieldType, valueName);
    return ERROR_INVALID_DATA;
  }
  DWORD value = 0;
  DWORD type = REG_NONE;
  DWORD size = sizeof value;
  LONG code = QueryValue(valueName, &type, &value, &size);
  if (code == ERROR_SUCCESS && type == REG_DWORD) {
    // Keeping the low 16 bits undoes the sign extension done by SetReg: 0xFFFFFFFF reads back as
    // -1. A larger number is cut, so 70000 becomes 4464.
    if (fieldType == ftVBInteger)
      *static_cast<short*>(out) = static_cast<short>(value & 0xFFFF);
    else
      *static_cast<long*>(out) = static_cast<long>(value);
    SetFound(found, true);
    return 0;
  }
  // ERROR_MORE_DATA means that the value is longer than four bytes and so cannot be a REG_DWORD;
  // it is reported as a wrong type too.
  if (code == ERROR_SUCCESS || code == ERROR_MORE_DATA) {
    ReportTypeMismatch(fn, valueName, REG_DWORD, type);
    return ERROR_MORE_DATA;
  }
  // An absent value is normal and stays silent.
  if (code != ERROR_FILE_NOT_FOUND) ReportReadError(fn, valueName, code);
  return code;
}

short GetRegValueVBInteger(const char* name, short dflt, short* found) {
  short value = 0;
  return GetBinaryReg(name, &value, ftVBInteger, found) == 0 ? value : dflt;
}

long GetRegValueVBLong(const char* name, long dflt, short* found) {
  long value = 0;
  return GetBinaryReg(name, &value, ftVBLong, found) == 0 ? value : dflt;
}

// Asks for type and size first, then reads the text only if it fits. Each path that does not
// deliver a stored text falls through to the default at the end.
void _GetRegValueText(const char* name, char* buffer, short capacity, const char* dflt, short* found,
                      unsigned long expectedType) {
  const char* fn = "_GetRegValueText";
  const char* tooSmall =
      "The buffer passed to GetRegValueText() for value \"%s\" was too small (%d bytes)%s. It should be "
      "%d bytes";
  SetFound(found, false);
  if (!g_keyMissing) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG code = QueryValue(name, &type, nullptr, &size);
    // REG_EXPAND_SZ is accepted whatever type was expected, and its text is returned without
    // expanding the variables.
    if ((code == ERROR_SUCCESS || code == ERROR_MORE_DATA) && type != expectedType &&
        type != REG_EXPAND_SZ) {
      ReportTypeMismatch(fn, name, expectedType, type);
    } else if (code == ERROR_FILE_NOT_FOUND) {
      if (dflt && capacity < static_cast<long>(strlen(dflt)) + 1)
        RegMessage(fn, tooSmall, ShownName(name), capacity, " for the default string",
                   static_cast<int>(strlen(dflt) + 1));
    } else if (code != ERROR_SUCCESS) {
      ReportReadError(fn, name, code);
    } else if (capacity < 1 || static_cast<DWORD>(capacity) < size) {
      // A text that does not fit is not cut: it is reported, and the default is used.
      RegMessage(fn, tooSmall, ShownName(name), capacity, "", static_cast<int>(size));
    } else {
      // Goes in as the room in the buffer and comes back as the number of bytes stored.
      DWORD got = static_cast<DWORD>(capacity);
      code = QueryValue(name, &type, buffer, &got);
      if (code == ERROR_SUCCESS) {
        // Stored texts need not end with a zero byte: make sure the buffer is terminated, and
        // give a list the second zero that ends it when there is room.
        if (got == 0 || buffer[got - 1] != '\0') {
          if (got < static_cast<DWORD>(capacity)) {
            // Three bytes "abc" without a zero, read into ten, get one at index 3, and got becomes
            // 4.
            buffer[got++] = '\0';
          } else {
            RegMessage(fn, tooSmall, ShownName(name), capacity, "", static_cast<int>(got + 1));
            // The text fills the whole buffer with no room for its zero, so it counts as not read
            // and the default replaces it.
            got = 0;
          }
        }
        if (got > 0) {
          // Written after the last byte and not counted in got.
          if (type == REG_MULTI_SZ && got < static_cast<DWORD>(capacity)) buffer[got] = '\0';
          SetFound(found, true);
          return;
        }
      } else if (code != ERROR_FILE_NOT_FOUND) {
        ReportReadError(fn, name, code);
      }
    }
  }
  if (dflt && capacity > 0) {
    size_t n = strlen(dflt);
    // Unlike a stored text, a default that is too long is cut: capacity 4 keeps three characters
    // and the zero. A null dflt writes nothing here.
    if (n > static_cast<size_t>(capacity - 1)) n = static_cast<size_t>(capacity - 1);
    // memmove, because a caller may pass the buffer itself as the default.
    memmove(buffer, dflt, n);
    buffer[n] = '\0';
  }
}

double _GetRegValueVBDouble(const char* name, double dflt, short* found) {
  SetFound(found, false);
  if (g_keyMissing) return dflt;
  double value = 0;
  DWORD type = REG_NONE;
  DWORD size = sizeof value;
  LONG code = QueryValue(name, &type, &value, &size);
  if ((code == ERROR_SUCCESS || code == ERROR_MORE_DATA) && type != REG_BINARY) {
    ReportTypeMismatch("_GetRegValueVBDouble", name, REG_BINARY, type);
    return dflt;
  }
  // Fewer than 8 bytes are no double.
  if (code != ERROR_SUCCESS || size != sizeof value) return dflt;
  SetFound(found, true);
  return value;
}

// Returns buffer whatever happens, so only found tells whether the value was read. A stored value
// shorter than size also counts as found and leaves the rest of the buffer as it was, so callers
// should fill it beforehand.
void* _GetRegValueBinary(const char* name, void* buffer, unsigned long size, short* found) {
  SetFound(found, false);
  if (g_keyMissing) return buffer;
  DWORD type = REG_NONE;
  DWORD got = size;
  LONG code = QueryValue(name, &type, buffer, &got);
  if ((code == ERROR_SUCCESS || code == ERROR_MORE_DATA) && type != REG_BINARY) {
    ReportTypeMismatch("_GetRegValueBinary", name, REG_BINARY, type);
    return buffer;
  }
  if (code == ERROR_SUCCESS) SetFound(found, true);
  return buffer;
}

// Gives the stored size in bytes, including any stored terminator, or 0 when it cannot be read.
short GetRegValueSize(const char* name) {
  if (g_keyMissing) return 0;
  DWORD size = 0;
  if (QueryValue(name, nullptr, nullptr, &size) != ERROR_SUCCESS) return 0;
  // Clamped because the result is a short: a value of 40000 bytes is given as 32767.
  return static_cast<short>(size > SHRT_MAX ? SHRT_MAX : size);
}

void* RegCurrentKeyHandleForTests() { return g_key; }

// Code 0 brings the real system call back, and an index out of range is ignored.
void RegFailApiForTests(int api, long code) {
  if (api >= 0 && api < kRegApiCount) g_failApi[api] = code;
}

void RegResetStateForTests() {
  for (long& code : g_failApi) code = 0;
  g_root = nullptr;
  g_key = nullptr;
  g_keyMissing = false;
  // Last of the module state to go: frees the recorded path and clears g_display with it.
  ForgetPath();
}

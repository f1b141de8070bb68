// Registry settings store: the one way both programs read and write the registry.
//
// The module works on one "current key" at a time:
//   SetCurrentHKEY(kHkeyCurrentUser);
//   if (_SetCurrentSubKey("Vextrace", -1, 0, 0) == 0) { ...typed reads or writes... }
//   _CloseCurrentKey(0);
// A relative key name is put behind the maker root "Software\Marrowfen\"; an absolute one is
// taken as the whole path below the root key. Problems are shown in the module's own
// diagnostic box (beep, then "Function <name>()" with MB_OK | MB_ICONEXCLAMATION, through
// VxMessageBox) and the operation returns a Windows error number. A missing key or value is
// never reported: reads then give the caller's default, so a first start stays silent.
// Flags are 16-bit: -1 or 1 mean yes, 0 means no. Single-threaded (user-interface thread).
#pragma once

// Root key index for SetCurrentHKEY.
enum : short {
  kHkeyCurrentUser = 0,
  kHkeyLocalMachine = 1,
  kHkeyUsers = 2,
  kHkeyClassesRoot = 3,
};

// What a write stores (see SetReg).
enum eFieldTypes {
  ftVBInteger = 0,  // REG_DWORD, the 16-bit value sign-extended
  ftVBLong = 1,     // REG_DWORD
  ftText = 2,       // REG_SZ, terminator stored
  ftVBSingle = 3,   // REG_BINARY, 4 bytes of a float
  ftVBDouble = 4,   // REG_BINARY, 8 bytes of a double
  ftBinary = 5,     // REG_BINARY, the length given
  ftMultiText = 6,  // REG_MULTI_SZ, up to and including the list's final zero byte
};

constexpr const char* kRegMakerRoot = "Software\\Marrowfen\\";
constexpr const char* kRegProductKey = "Vextrace";   // relative name of the product key
constexpr unsigned long kRegKeyRead = 0x20019;        // KEY_READ
constexpr unsigned long kRegKeyAllAccess = 0xF003F;   // KEY_ALL_ACCESS
constexpr unsigned long kRegSz = 1;                   // REG_SZ
constexpr unsigned long kRegMultiSz = 7;              // REG_MULTI_SZ

// Status codes (Windows error numbers) the module returns besides those of the system.
constexpr long kRegOk = 0;
constexpr long kRegNotFound = 2;        // key or value not found
constexpr long kRegAlreadyOpen = 4;     // a key is already open
constexpr long kRegAccessDenied = 5;
constexpr long kRegNoKey = 6;           // no root, no open key, or an invalid handle
constexpr long kRegNoMemory = 8;        // allocating the key path failed
constexpr long kRegBadFieldType = 13;
constexpr long kRegBadPath = 87;
constexpr long kRegMoreData = 234;      // wrong value type, or buffer too small

// Key selection.
void SetCurrentHKEY(short index);
long _SetCurrentSubKey(const char* subKey, short readOnly, short absolutePath, short closeFirst,
                       unsigned long access = kRegKeyAllAccess);
long _CloseCurrentKey(short quiet);
// 0 when a key was still open (it is closed, with a message), -1 otherwise.
short CheckAllRegKeysClosed();

// Writing to the current key; every one returns the status of SetReg.
long SetReg(const char* valueName, const void* data, int fieldType, unsigned long length = 0);
long SetRegText(const char* name, const char* text);
long SetRegMultiText(const char* name, const char* list);  // texts, each zero-ended, plus one zero
long SetRegVBInteger(const char* name, short value);
long SetRegVBLong(const char* name, long value);
long SetRegVBDouble(const char* name, double value);
long SetRegBinary(const char* name, const void* data, unsigned long length);

// Reading from the current key. `found`, when given, ends as -1 when the value was read, else 0.
// A null or empty value name means the key's default value.
long GetBinaryReg(const char* valueName, void* out, int fieldType, short* found = nullptr);
short GetRegValueVBInteger(const char* name, short dflt, short* found = nullptr);
long GetRegValueVBLong(const char* name, long dflt, short* found = nullptr);
// Reads a text value into buffer (capacity bytes, terminator included, > 0). When it is not
// read, the default (if not null) is copied in, cut to capacity - 1 characters; with no
// default the buffer is left as it was. REG_EXPAND_SZ is accepted and not expanded.
void _GetRegValueText(const char* name, char* buffer, short capacity, const char* dflt,
                      short* found = nullptr, unsigned long expectedType = kRegSz);
double _GetRegValueVBDouble(const char* name, double dflt, short* found = nullptr);
// Reads at most size bytes of a REG_BINARY value; returns buffer. Go by `found`, not the buffer.
void* _GetRegValueBinary(const char* name, void* buffer, unsigned long size, short* found = nullptr);
// Byte size of the value's data, 0 when it cannot be read (sizes above 32767 read as 32767).
short GetRegValueSize(const char* name);

// For tests only: the open key's handle (an HKEY), or null.
void* RegCurrentKeyHandleForTests();
// For tests only: forgets the open key, the root and any forced failures, closing nothing.
void RegResetStateForTests();
// For tests only: makes every later call of one system function fail with `code` without being
// made (0 makes the real calls again), to reach answers the test system never gives.
enum RegApiForTests { kRegApiOpen, kRegApiCreate, kRegApiQuery, kRegApiSet, kRegApiClose, kRegApiCount };
void RegFailApiForTests(int api, long code);

// Paths of any length. The program keeps paths as texts in the process code page (UTF-8 under
// its manifest) and passes them to the file system here, in one place: as UTF-16 for the wide
// calls, and in the extended-length form ("\\?\C:\..." or "\\?\UNC\server\share\...") where a
// path reaches the old MAX_PATH limit, so that the calls reach files at any depth.
//
// Portable: OpenFileRead and FileAttributesOf also exist natively (the fuzzing build), where
// they are the POSIX calls; the rest is Windows only.
#pragma once
#include <string>

// The longest path the wide calls take, in UTF-16 units, without its terminator.
constexpr int kLongPathUnits = 32767 - 1;
// Bytes such a path may take in the process code page (UTF-8: up to three a unit).
constexpr int kLongPathBytes = kLongPathUnits * 3;

// Opens a file for reading in binary mode (a C run-time descriptor); -1 on failure, with the
// reason where ReportSysError finds it.
int OpenFileRead(const char* path);
// FILE_ATTRIBUTE_* bits of a file or folder (natively: the directory bit and the read-only bit);
// -1 when it is not there.
long FileAttributesOf(const char* path);

#if defined(_WIN32)
// Paths from this length on (UTF-16 units) are passed in the extended-length form: the limit of
// a folder's path (MAX_PATH less room for an 8.3 name), below which every call still works.
constexpr size_t kExtendedFrom = 260 - 12;

// The UTF-16 form of a path in the process code page for the wide file calls. A path below
// kExtendedFrom stays as it is written, so the system reads it exactly as before; a longer one
// is made full and normalised by the system ('/' to '\', "." and ".." segments and doubled
// separators resolved), then given the extended-length prefix, which turns the system's own
// normalisation off. A path that already has a "\\?\" or "\\.\" prefix is passed unchanged.
std::wstring WidePath(const char* path);
std::wstring WidePath(const std::wstring& path);
// The extended-length form of a full, normalised path: "C:\x" -> "\\?\C:\x",
// "\\srv\share\x" -> "\\?\UNC\srv\share\x"; prefixed paths and anything else unchanged.
std::wstring ExtendedForm(const std::wstring& full);
// A path without its extended-length prefix ("\\?\C:\x" -> "C:\x", "\\?\UNC\srv\x" ->
// "\\srv\x"), as it is shown and compared.
std::wstring PlainForm(const std::wstring& path);
// The full form of a path (relative ones resolved against the current directory), in the
// process code page, at any length; empty when the system cannot make one.
std::string FullPathOf(const char* path);
// The process's current directory at any length; empty on failure.
std::string CurrentDirectoryOf();
#endif

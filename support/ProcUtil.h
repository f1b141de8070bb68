// Process utilities: the single-instance guard, the version-resource reader and the
// classification of the running Windows version.
#pragma once

// Takes the named mutex. When another process holds it, asks (title `name`, Yes/No, No the
// default unless yesIsDefault) whether to start anyway. True when the program may go on.
bool CreateSingleInstance(const char* name, bool yesIsDefault);
// Releases and closes the mutex taken by CreateSingleInstance, if any.
void ReleaseSingleInstance();

// Reads string `name` ("FileVersion", ...) of `module`'s version resource (null module: this
// program's file) into buffer, which holds capacity + 1 bytes; a longer string is cut to
// capacity characters. Returns buffer when the string is not empty, else null (buffer empty).
// `cache`, when given, keeps the loaded version block across calls; free it with
// FreeVersionCache.
char* GetVersionString(const char* name, char* buffer, int capacity, void** cache, void* module);
void FreeVersionCache(void** cache);

// Windows version codes.
enum : int {
  kWin95 = 0, kWin98 = 1, kWinME = 2, kWinNT = 3, kWin2000 = 4, kWinXP = 5, kWinOther = 6,
};
// Code of the running system (GetVersionExA).
int WindowsVersionCode();
// Code for a platform id (VER_PLATFORM_WIN32_WINDOWS 1, VER_PLATFORM_WIN32_NT 2) and version.
int WindowsVersionCodeFor(unsigned long platformId, unsigned long major, unsigned long minor);

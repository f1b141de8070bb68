// A stand-in for an external editor: appends the command line it was started with, as one line,
// to the file named like the program with ".log" added, and ends.
#include <windows.h>

#include <cstring>

int main() {
  char path[MAX_PATH + 8];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  std::strcat(path, ".log");
  HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 2;
  const char* line = GetCommandLineA();
  DWORD put = 0;
  WriteFile(h, line, static_cast<DWORD>(std::strlen(line)), &put, nullptr);
  WriteFile(h, "\n", 1, &put, nullptr);
  CloseHandle(h);
  return 0;
}

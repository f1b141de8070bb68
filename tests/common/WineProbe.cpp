// A small Windows program for checking how the test scripts run programs under Wine. It works
// through its arguments in order:
//   out TEXT | err TEXT   writes TEXT and a line feed to stdout or stderr
//   leave MS              starts a copy of itself that lives on MS milliseconds after this one
//                         ends, as the desktop process outlives the program that started it
//   linger MS             sleeps MS milliseconds
//   exit N                ends with exit code N
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Leave(const char* ms) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string cmd = "\"" + std::string(self) + "\" linger " + ms;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(self, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* op = argv[i];
    const char* arg = argv[i + 1];
    if (!std::strcmp(op, "out")) {
      std::printf("%s\n", arg);
    } else if (!std::strcmp(op, "err")) {
      std::fprintf(stderr, "%s\n", arg);
    } else if (!std::strcmp(op, "leave")) {
      if (!Leave(arg)) return 2;
    } else if (!std::strcmp(op, "linger")) {
      Sleep(std::strtoul(arg, nullptr, 10));
    } else if (!std::strcmp(op, "exit")) {
      std::fflush(nullptr);
      return std::atoi(arg);
    } else {
      std::fprintf(stderr, "unknown step %s\n", op);
      return 2;
    }
    std::fflush(nullptr);
  }
  return 0;
}

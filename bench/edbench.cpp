// Built-in editor benchmark: opens a large file at its last line through the plug-in, as the
// program's double-click does, while this thread plays the main window: a window with a 10 ms
// timer whose longest gap between ticks is the time the main window could not answer.
// Reference in the same run: reading the file's bytes alone.
//
//   edbench <BltinEd.dll> <file> <last line number>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>


namespace {

LARGE_INTEGER g_freq;
double Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(g_freq.QuadPart);
}

double g_lastTick = 0, g_longestGap = 0;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  double t = Now();
  if (g_lastTick > 0 && t - g_lastTick > g_longestGap) g_longestGap = t - g_lastTick;
  g_lastTick = t;
}

double ReadSeconds(const char* path) {
  double start = Now();
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  static char block[1 << 20];
  DWORD got = 0;
  while (h != INVALID_HANDLE_VALUE && ReadFile(h, block, sizeof block, &got, nullptr) && got > 0) {
  }
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return Now() - start;
}

struct Waiter {
  int (*idle)(DWORD);
  double done = 0;
};

DWORD WINAPI WaitForEditor(LPVOID p) {
  auto* w = static_cast<Waiter*>(p);
  w->idle(INFINITE);
  w->done = Now();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: edbench <BltinEd.dll> <file> <line>\n");
    return 2;
  }
  QueryPerformanceFrequency(&g_freq);
  HMODULE m = LoadLibraryA(argv[1]);
  auto init = m ? reinterpret_cast<unsigned char (*)(void*, void*)>(reinterpret_cast<void*>(GetProcAddress(m, "_Ed_Init"))) : nullptr;
  auto find = m ? reinterpret_cast<void (*)(const char*, const char*, int, unsigned, int, int)>(reinterpret_cast<void*>(GetProcAddress(m, "_Ed_FindString")))
                : nullptr;
  Waiter waiter;
  waiter.idle = m ? reinterpret_cast<int (*)(DWORD)>(reinterpret_cast<void*>(GetProcAddress(m, "VxEdIdle"))) : nullptr;
  auto unInit = m ? reinterpret_cast<void (*)(int)>(reinterpret_cast<void*>(GetProcAddress(m, "_Ed_UnInit"))) : nullptr;
  if (!init || !find || !waiter.idle || !unInit) {
    std::fprintf(stderr, "%s is not the built-in editor\n", argv[1]);
    return 2;
  }
  const double read = ReadSeconds(argv[2]);
  init(nullptr, nullptr);
  HWND main = CreateWindowExA(0, "STATIC", "edbench", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  SetTimer(main, 1, 10, Tick);
  const double start = Now();
  find(argv[2], "", std::atoi(argv[3]), 0, 0, 1);
  HANDLE t = CreateThread(nullptr, 0, WaitForEditor, &waiter, 0, nullptr);
  MSG msg;
  while (MsgWaitForMultipleObjects(1, &t, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  CloseHandle(t);
  const double open = waiter.done - start;
  std::printf("read file alone (reference):        %8.2f s\n", read);
  std::printf("open at last line (built-in editor): %8.2f s  (%.1fx the reference)\n", open, open / read);
  std::printf("longest main-window gap while loading: %6.0f ms\n", g_longestGap * 1000);
  unInit(1);
  DestroyWindow(main);
  return 0;
}

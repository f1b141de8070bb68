// Message pumping: the plain loop when no hook is installed, and the hook the window side
// installs, which the seekers' pumping goes through.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "FileUtil.h"
#include "SeekTestUtil.h"

namespace {

std::vector<UINT> g_seen;
LRESULT CALLBACK RecordProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m >= WM_APP) g_seen.push_back(m);
  return DefWindowProcA(w, m, wp, lp);
}

// A message-only window that records the WM_APP messages it is sent.
struct MsgWindow {
  HWND wnd = nullptr;
  MsgWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VxPumpTest";
    RegisterClassA(&wc);
    wnd = CreateWindowA("VxPumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    g_seen.clear();
  }
  ~MsgWindow() { DestroyWindow(wnd); }
};

// Takes a pending WM_QUIT off the thread's queue; its exit code, or -1 when there is none.
int TakeQuit() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
  return -1;
}

TEST(PumpMessages, PlainLoopDispatchesAndKeepsQuit) {
  MsgWindow w;
  ASSERT_NE(nullptr, w.wnd);
  ASSERT_EQ(nullptr, SetPumpHook(nullptr));
  PostMessageA(w.wnd, WM_APP + 1, 0, 0);
  PostMessageA(w.wnd, WM_APP + 2, 0, 0);
  PumpMessages(w.wnd);
  EXPECT_EQ((std::vector<UINT>{WM_APP + 1, WM_APP + 2}), g_seen);

  // Neither pumping nor discarding swallows a quit request.
  for (void (*pump)(HWND__*) : {&PumpMessages, &DiscardMessages}) {
    PostQuitMessage(7);
    pump(nullptr);
    EXPECT_EQ(7, TakeQuit());
  }
}

TEST(PumpMessages, DiscardDropsWithoutDispatching) {
  MsgWindow w;
  PostMessageA(w.wnd, WM_APP + 3, 0, 0);
  DiscardMessages(w.wnd);
  PumpMessages(w.wnd);
  EXPECT_TRUE(g_seen.empty());
}

std::vector<HWND__*> g_hooked;
RecordingSeek* g_hookSeek = nullptr;
void RecordHook(HWND__* wnd) {
  g_hooked.push_back(wnd);
  if (g_hookSeek && g_hooked.size() == 4) g_hookSeek->Abort = true;
}
void OtherHook(HWND__*) {}

TEST(PumpMessages, HookTakesOverAndIsRestored) {
  MsgWindow w;
  g_hooked.clear();
  EXPECT_EQ(nullptr, SetPumpHook(&RecordHook));
  PostMessageA(w.wnd, WM_APP + 4, 0, 0);
  PumpMessages(w.wnd);
  EXPECT_TRUE(g_seen.empty());  // the hook decides; this one leaves the queue alone
  EXPECT_EQ(std::vector<HWND__*>{w.wnd}, g_hooked);
  EXPECT_EQ(&RecordHook, SetPumpHook(&OtherHook));
  EXPECT_EQ(&OtherHook, SetPumpHook(nullptr));
  PumpMessages(w.wnd);
  EXPECT_EQ(std::vector<UINT>{WM_APP + 4}, g_seen);
}

// The seeker pumps its windows in order through the hook, before its first line and then
// every 128 lines; an Abort set by the hook stops the file.
TEST(PumpMessages, SeekerPumpsThroughTheHook) {
  HWND__* a = reinterpret_cast<HWND__*>(0x10);
  HWND__* b = reinterpret_cast<HWND__*>(0x20);
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += "foo\n";
  for (uint32_t opt : {0u, uint32_t{soAllLines}}) {
    TempFile f(bytes);
    RecordingSeek s("foo", nullptr, opt);
    s.SetPumpWindows(a, b);
    g_hooked.clear();
    g_hookSeek = &s;
    SetPumpHook(&RecordHook);
    int found = s.SeekFile(f.path.c_str());
    SetPumpHook(nullptr);
    g_hookSeek = nullptr;
    EXPECT_EQ((std::vector<HWND__*>{a, b, a, b}), g_hooked) << opt;
    EXPECT_EQ(128, found) << opt;  // the second pump came after line 128
  }
}

}  // namespace

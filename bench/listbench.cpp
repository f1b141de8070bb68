// Output-list benchmark: a search run that lists tens of thousands of lines into the main
// window, against the same search with the lines thrown away, then scrolling the full list.
// Prints times and ratios. Run under Wine with a display: scripts/wine-run.sh listbench.exe [lines]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MainForm.h"

namespace {

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

// The same search with nothing listed: what the engine alone costs.
class TDiscardSeek : public TGrepTextSeek {
 public:
  bool LineFound(TSeekLine&) override { return true; }
  int Summary(char* buffer, int) override { return static_cast<int>(std::strlen(std::strcpy(buffer, "-"))); }
};

}  // namespace

int main(int argc, char** argv) {
  int lines = argc > 1 ? std::atoi(argv[1]) : 30000;
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  std::string dir = std::string(tmp) + "vx-listbench";
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string file = dir + "\\big.txt";
  {
    std::string body;
    for (int i = 0; i < lines; ++i)
      body += "line " + std::to_string(i) + " holds the key\tand\tsome tabs, key again\r\n";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }

  vx::Application().Initialize();
  TMainFrm* frm = new TMainFrm();
  frm->Show();
  vx::Application().ProcessMessages();
  frm->cboSearchString->SetText("key");
  frm->cboFileSpec->SetText("big.txt");
  frm->cboStartDirs->SetText(dir.c_str());

  TDiscardSeek discard;
  discard.OptionBits = soNoTextCheck;
  discard.SetSearchText("key");
  double t0 = Now();
  discard.SeekFile(file.c_str());
  double engine = Now() - t0;

  t0 = Now();
  frm->RunSearch(nullptr, &frm->Seeker, 0, false, nullptr);
  double fill = Now() - t0;
  int count = frm->LineList->Count();

  // Scroll from the top to the end a page at a time, painting every page.
  HWND list = frm->LineList->Handle();
  int page = frm->VisibleLines > 0 ? frm->VisibleLines : 20;
  t0 = Now();
  int pages = 0;
  // 200 pages spread over the whole list.
  int stride = std::max(page, count / 200);
  for (int top = 0; top < count && pages < 200; top += stride, ++pages) {
    frm->LineList->SetTopIndex(top);
    UpdateWindow(list);
    frm->UpdateHorizontalExtent();
  }
  double scroll = Now() - t0;
  // A jump to the end and back, as the scroll thumb does.
  t0 = Now();
  for (int i = 0; i < 50; ++i) {
    frm->LineList->SetTopIndex(i % 2 ? 0 : count - page);
    UpdateWindow(list);
  }
  double jumps = Now() - t0;

  // Clearing the full list, as the next run does before anything else.
  t0 = Now();
  frm->LineList->Clear();
  UpdateWindow(list);
  double clear = Now() - t0;

  std::printf("list lines:              %d (%d matching lines)\n", count, lines);
  std::printf("engine alone:            %8.1f ms\n", engine);
  std::printf("search into the list:    %8.1f ms  (%.2f us per list line, %.1fx the engine)\n", fill,
              fill * 1000.0 / count, engine > 0 ? fill / engine : 0.0);
  std::printf("scroll over the list:    %8.1f ms  (%d pages painted, %.2f ms per page)\n", scroll, pages,
              pages ? scroll / pages : 0.0);
  std::printf("50 jumps end<->top:      %8.1f ms  (%.2f ms per jump)\n", jumps, jumps / 50);
  std::printf("clear the full list:     %8.1f ms  (%.1fx one page scrolled)\n", clear,
              pages && scroll > 0 ? clear / (scroll / pages) : 0.0);
  delete frm;
  DeleteFileA(file.c_str());
  RemoveDirectoryA(dir.c_str());
  return 0;
}

// Replace benchmark: the program's finder and replace engine over a folder tree or one file,
// exactly as a replace run without questions drives them, and the commit or rollback of the
// backups such a run keeps.
//
//   vxbench -r REPLACEMENT [-k] [-i] [-w] [-x] [-n] [-s specs] [-E utf8|legacy] TEXT PATH
//     -k keep the backups (for a later -C or -U); the other options as for a search
//     (TEXT and REPLACEMENT are read as UTF-8, as for a search)
//   vxbench -C PATH     commit (delete) the backups under PATH and its sub-folders
//   vxbench -U PATH     roll them back
//
// Output, one line: files=N swaps=N bytes=N seconds=S (replace), failed=N seconds=S (-C, -U).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "BenchArgs.h"
#include "Filefind.h"
#include "MsgBox.h"
#include "TextSwap.h"

namespace {

class TBenchSwap : public TTextSwap {
 public:
  TBenchSwap(const char* replacement, uint32_t options) : TTextSwap(nullptr, replacement, nullptr, options) {}
  void SetDetect(bool on) { DetectEncoding = on; }
  void ReportSwap(TSeekLine& line) override {
    if (line.LineNo == 0) fprintf(stderr, "notice: %s\n", line.Text ? line.Text : "");
  }
  int Summary(char* buffer, int files) override { return sprintf(buffer, "%d files searched", files); }
};

struct SwapRun {
  TBenchSwap* swap = nullptr;
  long long files = 0;
  long long bytes = 0;
};

// As the run controller: the text check opens the file, the engine takes it from there.
void OnSwapFound(void* object, TFoundFile* found, void*) {
  SwapRun& run = *static_cast<SwapRun*>(object);
  if (!found->Found) return;
  ++run.files;
  char message[kNotTextMessageSize];
  int fd = -1;
  if (!OpenIfText(found->Path, message, &fd)) return;
  run.bytes += _filelengthi64(fd);
  run.swap->Input = fd;
  run.swap->SeekFile(found->Path, nullptr, kKeepOptions);
}

double Seconds(const LARGE_INTEGER& t0) {
  LARGE_INTEGER freq, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t1);
  return static_cast<double>(t1.QuadPart - t0.QuadPart) / freq.QuadPart;
}

int SwapUsage() {
  fprintf(stderr,
          "usage: vxbench -r REPLACEMENT [-k] [-i] [-w] [-x] [-n] [-s specs] [-E utf8|legacy] text path\n"
          "       vxbench -C path | -U path\n");
  return 2;
}

int Backups(bool commit, const char* path) {
  TBenchSwap swap("", 0);
  LARGE_INTEGER t0;
  QueryPerformanceCounter(&t0);
  int failed = swap.ProcessBackups(path, commit, true);
  printf("failed=%d seconds=%.4f\n", failed, Seconds(t0));
  return failed ? 1 : 0;
}

int Replace(int argc, char** argv) {
  uint32_t options = soNoTextCheck;
  unsigned findOptions = ffSubDirs;
  const char* specs = "*";
  const char* replacement = nullptr;
  int replacementAt = 0;
  const char* bypass = nullptr;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    const char* a = argv[i];
    if (!strcmp(a, "-r") && i + 1 < argc) replacement = argv[replacementAt = ++i];
    else if (!strcmp(a, "-E") && i + 1 < argc) bypass = argv[++i];
    else if (!strcmp(a, "-k")) options |= soKeepBackups;
    else if (!strcmp(a, "-i")) options |= soIgnoreCase;
    else if (!strcmp(a, "-w")) options |= soWholeWord;
    else if (!strcmp(a, "-x")) options |= soRegExpr;
    else if (!strcmp(a, "-n")) findOptions &= ~static_cast<unsigned>(ffSubDirs);
    else if (!strcmp(a, "-s") && i + 1 < argc) specs = argv[++i];
    else return SwapUsage();
  }
  if (!replacement || argc - i != 2) return SwapUsage();
  TBenchText key(i, bypass), repl(replacementAt, bypass);
  if (!key.ok || !repl.ok) return SwapUsage();
  TBenchSwap swap(repl.text.c_str(), options);
  swap.TextCodePage = key.codePage;
  swap.SetDetect(!bypass);
  if (!swap.SetSearchText(key.text.c_str())) return 1;
  SwapRun run;
  run.swap = &swap;
  LARGE_INTEGER t0;
  QueryPerformanceCounter(&t0);
  TFileFind finder(OnSwapFound, &run, findOptions, nullptr, specs, nullptr);
  finder.OnceOnly = true;
  if (!finder.SetStartPath(argv[i + 1]) || finder.Find() < 0) return 1;
  double seconds = Seconds(t0);
  printf("files=%lld swaps=%d bytes=%lld seconds=%.4f\n", run.files, swap.RunSwaps, run.bytes, seconds);
  return 0;
}

}  // namespace

// The replace modes of vxbench; -1 when the arguments ask for none of them.
int SwapBenchMain(int argc, char** argv) {
  VxSetMessageBoxHook([](void*, const char* text, const char* title, unsigned) {
    fprintf(stderr, "[%s] %s\n", title ? title : "", text ? text : "");
    return IDOK;
  });
  if (argc == 3 && (!strcmp(argv[1], "-C") || !strcmp(argv[1], "-U"))) return Backups(argv[1][1] == 'C', argv[2]);
  for (int i = 1; i < argc; ++i)
    if (!strcmp(argv[i], "-r")) return Replace(argc, argv);
  return -1;
}

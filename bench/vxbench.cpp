// Search benchmark: runs the program's own finder and seeker over a folder tree or one file
// and prints what it found and how fast, or (-R) only opens and reads the same files in the
// program's 16,384-byte blocks, as the baseline for the cost of the file system under Wine.
//
//   vxbench [-i] [-w] [-x] [-R] [-L] [-n] [-s specs] [-q] [-P] [-E utf8|legacy] text path
//     -i ignore case   -w whole word   -x regular expression   -R read-only pass
//     -L only list the files (the finder alone)
//     -n no sub-directories   -s file specifications (default "*")   -q skip the text check
//     -P print every matching line as "name:line:matches" (name: the file's own name)
//     -E the engine without its encoding step: every file searched as bytes for the text's
//        UTF-8 or legacy-code-page bytes (the reference of the encoding bench)
//
// The search text is read as UTF-8 from the wide command line, whatever the process code page,
// and searched in every file as the program searches it.
//
// Output, one line: files=N lines=N matches=N bytes=N seconds=S mbps=R
// "lines" counts matching lines (a long line shown in excerpts counts once), as grep -c does.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BenchArgs.h"
#include "Filefind.h"
#include "MsgBox.h"
#include "TextSeek.h"

namespace {

constexpr int kReadBlock = 16384;

class TCountingSeek : public TGrepTextSeek {
 public:
  long long Lines = 0;
  long long Matches = 0;
  long long Notices = 0;
  int LastLine = 0;
  bool Print = false;
  void SetDetect(bool on) { DetectEncoding = on; }

  bool LineFound(TSeekLine& line) override {
    if (line.LineNo == 0) {
      ++Notices;
      fprintf(stderr, "notice: %s\n", line.Text ? line.Text : "");
      return true;
    }
    if (line.Matches > 0) {
      if (Print) printf("%s:%d:%d\n", BaseName(FileName), line.LineNo, line.Matches);
      if (line.LineNo != LastLine) ++Lines;
      LastLine = line.LineNo;
      Matches += line.Matches;
    }
    return true;
  }
  int Summary(char* buffer, int files) override {
    return sprintf(buffer, "%d files searched", files);
  }
};

struct Run {
  bool readOnly = false;
  bool listOnly = false;
  bool textCheck = true;
  TCountingSeek* seeker = nullptr;
  char* block = nullptr;
  long long files = 0;
  long long bytes = 0;
  long long skipped = 0;  // not text, or could not be opened
};

void OnFound(void* object, TFoundFile* found, void*) {
  Run& run = *static_cast<Run*>(object);
  if (!found->Found) return;
  ++run.files;
  if (run.listOnly) return;
  if (run.readOnly) {
    int fd = _open(found->Path, _O_RDONLY | _O_BINARY);
    if (fd < 0) {
      ++run.skipped;
      return;
    }
    int got;
    while ((got = _read(fd, run.block, kReadBlock)) > 0) run.bytes += got;
    _close(fd);
    return;
  }
  int fd = -1;
  if (run.textCheck) {
    char message[kNotTextMessageSize];
    if (!OpenIfText(found->Path, message, &fd)) {
      ++run.skipped;
      return;
    }
    run.bytes += _filelengthi64(fd);
  } else {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(found->Path, GetFileExInfoStandard, &data))
      run.bytes += (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  run.seeker->LastLine = 0;
  run.seeker->Input = fd;
  run.seeker->SeekFile(found->Path, nullptr, kKeepOptions);
}

int Usage() {
  fprintf(stderr, "usage: vxbench [-i] [-w] [-x] [-R] [-L] [-n] [-q] [-P] [-E utf8|legacy] [-s specs] text path\n");
  return 2;
}

// Message boxes cannot block a benchmark: print them instead.
int PrintBox(void*, const char* text, const char* title, unsigned) {
  fprintf(stderr, "[%s] %s\n", title ? title : "", text ? text : "");
  return IDOK;
}

}  // namespace

// The replace modes (-r, -C, -U) live in vxswap.cpp; -1 when not asked for.
int SwapBenchMain(int argc, char** argv);

int main(int argc, char** argv) {
  if (int swapResult = SwapBenchMain(argc, argv); swapResult >= 0) return swapResult;
  uint32_t options = soNoTextCheck;
  unsigned findOptions = ffSubDirs | ffHidden;
  const char* specs = "*";
  bool print = false;
  const char* bypass = nullptr;
  Run run;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i) {
    const char* a = argv[i];
    if (!strcmp(a, "-i")) options |= soIgnoreCase;
    else if (!strcmp(a, "-w")) options |= soWholeWord;
    else if (!strcmp(a, "-x")) options |= soRegExpr;
    else if (!strcmp(a, "-R")) run.readOnly = true;
    else if (!strcmp(a, "-L")) run.listOnly = true;
    else if (!strcmp(a, "-q")) run.textCheck = false;
    else if (!strcmp(a, "-n")) findOptions = (findOptions & ~ffSubDirs) | ffReportNoMatch;
    else if (!strcmp(a, "-s") && i + 1 < argc) specs = argv[++i];
    else if (!strcmp(a, "-P")) print = true;
    else if (!strcmp(a, "-E") && i + 1 < argc) bypass = argv[++i];
    else return Usage();
  }
  if (argc - i != 2) return Usage();
  TBenchText key(i, bypass);
  if (!key.ok) return Usage();
  const char* text = key.text.c_str();
  const char* path = argv[i + 1];
  VxSetMessageBoxHook(&PrintBox);

  TCountingSeek seeker;
  seeker.OptionBits = options;
  seeker.Print = print;
  seeker.TextCodePage = key.codePage;
  seeker.SetDetect(!bypass);
  if (!run.readOnly && !run.listOnly && !seeker.SetSearchText(text)) return 1;
  run.seeker = &seeker;
  run.block = static_cast<char*>(malloc(kReadBlock));

  LARGE_INTEGER freq, t0, t1;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  TFileFind finder(OnFound, &run, findOptions, nullptr, specs, nullptr);
  if (!finder.SetStartPath(path)) return 1;
  if (finder.Find() < 0) return 1;
  QueryPerformanceCounter(&t1);
  double seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / freq.QuadPart;

  printf("files=%lld lines=%lld matches=%lld bytes=%lld seconds=%.4f mbps=%.1f skipped=%lld\n",
         run.files, seeker.Lines, seeker.Matches, run.bytes, seconds,
         seconds > 0 ? run.bytes / 1048576.0 / seconds : 0.0, run.skipped);
  free(run.block);
  return 0;
}

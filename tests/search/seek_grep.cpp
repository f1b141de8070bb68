// Prints "path:line" for every matching line of the files named in a list file, so that a
// script can compare the seeker with GNU grep (usage at main).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MsgBox.h"
#include "TextSeek.h"

namespace {
class PrintSeek : public TGrepTextSeek {
 public:
  using TGrepTextSeek::TGrepTextSeek;
  bool LineFound(TSeekLine& line) override {
    if (line.LineNo > 0 && line.LineNo != last_) std::printf("%s%s:%d\n", Prefix.c_str(), FileName, line.LineNo);
    last_ = line.LineNo;
    return true;
  }
  int Summary(char* buffer, int) override {
    buffer[0] = 0;
    return 0;
  }
  void NewFile() { last_ = 0; }
  std::string Prefix;

 private:
  int last_ = 0;
};
}  // namespace

namespace {
// Searches every file of the list; each matching line printed as "<prefix>path:line".
void SeekList(PrintSeek& seek, const char* listFile, const std::string& prefix) {
  FILE* list = std::fopen(listFile, "rb");
  if (!list) return;
  char path[1024];
  while (std::fgets(path, sizeof path, list)) {
    path[std::strcspn(path, "\r\n")] = 0;
    if (!*path) continue;
    seek.NewFile();
    seek.Prefix = prefix;
    seek.SeekFile(path);
  }
  std::fclose(list);
}

// A file of "options<TAB>pattern" lines: each searched in turn, its lines prefixed "N:" with
// N the pattern's 0-based index (so one process serves thousands of patterns).
int SeekMany(const char* patternFile, const char* listFile) {
  FILE* patterns = std::fopen(patternFile, "rb");
  if (!patterns) return 2;
  char line[4096];
  for (int n = 0; std::fgets(line, sizeof line, patterns); ++n) {
    line[std::strcspn(line, "\r\n")] = 0;
    char* tab = std::strchr(line, '\t');
    if (!tab) continue;
    *tab = 0;
    PrintSeek seek(nullptr, nullptr, static_cast<uint32_t>(std::strtoul(line, nullptr, 0)));
    if (!seek.SetSearchText(tab + 1)) {
      std::printf("%d:error\n", n);
      continue;
    }
    SeekList(seek, listFile, std::to_string(n) + ":");
  }
  std::fclose(patterns);
  return 0;
}
}  // namespace

// seek_grep <options> <text> <listfile>, or seek_grep - @<patternfile> <listfile>.
int main(int argc, char** argv) {
  if (argc != 4) return 2;
  // A message (a pattern that does not compile) goes to the error stream, never into a box.
  VxSetMessageBoxHook([](void*, const char* text, const char*, unsigned) {
    std::fprintf(stderr, "%s\n", text);
    return 1;
  });
  int status = 0;
  if (argv[2][0] == '@') {
    status = SeekMany(argv[2] + 1, argv[3]);
  } else {
    PrintSeek seek(nullptr, nullptr, static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0)));
    if (!seek.SetSearchText(argv[2])) return 2;
    SeekList(seek, argv[3], "");
  }
  std::fflush(stdout);
  return status;
}

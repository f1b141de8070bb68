// Prints "path:line" for every matching line of the files named in a list file, so that a
// script can compare the seeker with GNU grep. Usage: seek_grep <options> <text> <listfile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TextSeek.h"

namespace {
class PrintSeek : public TGrepTextSeek {
 public:
  using TGrepTextSeek::TGrepTextSeek;
  bool LineFound(TSeekLine& line) override {
    if (line.LineNo > 0 && line.LineNo != last_) std::printf("%s:%d\n", FileName, line.LineNo);
    last_ = line.LineNo;
    return true;
  }
  int Summary(char* buffer, int) override {
    buffer[0] = 0;
    return 0;
  }
  void NewFile() { last_ = 0; }

 private:
  int last_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  PrintSeek seek(nullptr, nullptr, static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0)));
  if (!seek.SetSearchText(argv[2])) return 2;
  FILE* list = std::fopen(argv[3], "rb");
  if (!list) return 2;
  char path[1024];
  while (std::fgets(path, sizeof path, list)) {
    path[std::strcspn(path, "\r\n")] = 0;
    if (!*path) continue;
    seek.NewFile();
    seek.SeekFile(path);
  }
  std::fclose(list);
  std::fflush(stdout);
  return 0;
}

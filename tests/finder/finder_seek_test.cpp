// The finder driving the program's seeker, as a search run does: files that go away between
// being listed and being opened leave a notice and the run goes on.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Filefind.h"
#include "MsgBoxRecorder.h"
#include "TextSeek.h"

namespace {

// Collects what the seeker reports: line number 0 marks a notice rather than a line of a file, and
// a null notice text is kept as an empty string. Anything else only adds to the count.
class TListSeek : public TGrepTextSeek {
 public:
  std::vector<std::string> notices;
  int lines = 0;
  bool LineFound(TSeekLine& line) override {
    if (line.LineNo == 0)
      notices.emplace_back(line.Text ? line.Text : "");
    else
      ++lines;
    return true;
  }
  // Empties the caller's buffer and returns 0 in one expression, so the buffer needs room for at
  // least one byte.
  int Summary(char* buffer, int) override { return 0 * (buffer[0] = 0); }
};

struct SeekRun {
  TListSeek* seeker;
  std::string victim;  // deleted just before it is searched
};

// The object pointer is the one handed to the finder's constructor, so it must be a SeekRun. The
// length test comes first because a path shorter than the victim would put the comparison before
// its start.
void OnFound(void* object, TFoundFile* found, void*) {
  SeekRun& run = *static_cast<SeekRun*>(object);
  if (!found->Found) return;
  std::string path = found->Path;
  if (path.size() >= run.victim.size() &&
      _stricmp(path.c_str() + path.size() - run.victim.size(), run.victim.c_str()) == 0)
    DeleteFileA(path.c_str());
  run.seeker->SeekFile(found->Path, nullptr, kKeepOptions);
}

}  // namespace

TEST(FinderAndSeeker, FileVanishingBeforeItIsOpened) {
  MsgBoxRecorder rec;
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  std::string dir = std::string(tmp) + "vxfs" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  for (const char* n : {"1.txt", "2.txt", "3.txt"}) {
    FILE* f = fopen((dir + "\\" + n).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fputs("needle here\r\nnothing\r\nneedle again\r\n", f);
    fclose(f);
  }
  TListSeek seeker;
  seeker.OptionBits = soNoTextCheck;
  ASSERT_NE(nullptr, seeker.SetSearchText("needle"));
  // The leading backslash makes the suffix match a whole file name, so "12.txt" would not match.
  SeekRun run{&seeker, "\\2.txt"};
  TFileFind ff(OnFound, &run, ffSubDirs | ffHidden, dir.c_str(), "*.txt", nullptr);
  EXPECT_EQ(3, ff.Find());
  // Two remaining files with two needle lines each give 4, while Find still counts all three
  // listed files.
  EXPECT_EQ(4, seeker.lines);
  EXPECT_EQ(4, seeker.TotalMatches);
  EXPECT_EQ(2, seeker.FilesMatched);
  ASSERT_EQ(1u, seeker.notices.size());
  EXPECT_EQ(0u, seeker.notices[0].find("*** Could not open input file \"" + dir + "\\2.txt\" ***"))
      << seeker.notices[0];
  EXPECT_TRUE(rec.boxes.empty());
  for (const char* n : {"1.txt", "3.txt"}) DeleteFileA((dir + "\\" + n).c_str());
  RemoveDirectoryA(dir.c_str());
}

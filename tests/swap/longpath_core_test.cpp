// Paths of any length through the engine: a file more than 600 characters deep (each folder
// name under 255 bytes, one of them in UTF-8) is found and searched, replaced with a backup,
// committed and rolled back, and exclusions below it still leave out what they name.
#include <gtest/gtest.h>
#include <windows.h>

#include <process.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Filefind.h"
#include "MsgBoxRecorder.h"
#include "ProcText.h"
#include "SwapTestUtil.h"

namespace {

std::wstring Long(const std::string& path) { return L"\\\\?\\" + ProcToWide(path); }

bool ExistsLong(const std::string& path) { return GetFileAttributesW(Long(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteLong(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

std::string ReadLong(const std::string& path) {
  HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes(1 << 16, '\0');
  DWORD got = 0;
  ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  bytes.resize(got);
  return bytes;
}

void RemoveLong(const std::string& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((Long(dir) + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = ProcFromWide(fd.cFileName, wcslen(fd.cFileName));
      if (name == "." || name == "..") continue;
      const std::string path = dir + "\\" + name;
      SetFileAttributesW(Long(path).c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveLong(path);
      else
        DeleteFileW(Long(path).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(Long(dir).c_str());
}

// root\<five folders of about 125 characters, one named in UTF-8>\ with the deep file, a
// folder "skipme" beside it holding a match of its own, and a shallow file.
struct DeepTree {
  std::string root, deep, file, skipped, shallow;
  const std::string before = "first line\r\nthe needle is h\xC3\xA9re\r\nlast line\r\n";
  const std::string after = "first line\r\nthe thread is h\xC3\xA9re\r\nlast line\r\n";
  DeepTree() {
    char full[MAX_PATH];
    GetFullPathNameA(("lp_" + std::to_string(_getpid())).c_str(), MAX_PATH, full, nullptr);
    root = full;
    deep = root;
    CreateDirectoryW(Long(root).c_str(), nullptr);
    for (int i = 0; i < 5; ++i) {
      std::string part = i == 2 ? "\xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9_\xD0\xB4\xD0\xB5\xD1\x80_" : "level" + std::to_string(i) + "_";
      part += std::string(125 - ProcWideUnits(part.data(), part.size()), static_cast<char>('a' + i));
      deep += "\\" + part;
      CreateDirectoryW(Long(deep).c_str(), nullptr);
    }
    file = deep + "\\f\xC3\xAFl\xC3\xA9.txt";
    skipped = deep + "\\skipme\\other.txt";
    shallow = root + "\\near.txt";
    CreateDirectoryW(Long(deep + "\\skipme").c_str(), nullptr);
    WriteLong(file, before);
    WriteLong(skipped, before);
    WriteLong(shallow, "no match\r\n");
  }
  ~DeepTree() { RemoveLong(root); }
  size_t Units(const std::string& path) const { return static_cast<size_t>(ProcWideUnits(path.data(), path.size())); }
};

class TListSeek : public TGrepTextSeek {
 public:
  std::vector<std::string> lines;  // "N: text" of match lines, "notice: text" of notices
  bool LineFound(TSeekLine& line) override {
    lines.push_back(line.LineNo == 0 ? std::string("notice: ") + line.Text : std::to_string(line.LineNo) + ": " + Shown(line.Text));
    return true;
  }
  int Summary(char* buffer, int) override { return 0 * (buffer[0] = 0); }
};

struct SearchLog {
  TListSeek* seeker;
  std::vector<std::string> found, notices;
};

void OnFound(void* object, TFoundFile* found, void*) {
  SearchLog& log = *static_cast<SearchLog*>(object);
  if (!found->Found) {
    log.notices.push_back(found->Path);
    return;
  }
  log.found.push_back(found->Path);
  log.seeker->SeekFile(found->Path, nullptr, kKeepOptions);
}

TEST(LongPathCore, SearchFindsAndReportsTheDeepFile) {
  MsgBoxRecorder rec;
  DeepTree t;
  ASSERT_GT(t.Units(t.file), 600u);
  TListSeek seeker;
  seeker.OptionBits = soNoTextCheck;
  seeker.TextCodePage = kCpUtf8;
  ASSERT_NE(nullptr, seeker.SetSearchText("needle"));
  SearchLog log{&seeker, {}, {}};
  TFileFind finder(OnFound, &log, ffSubDirs | ffHidden | ffNoticeTooLong, t.root.c_str(), "*.txt", nullptr);
  finder.SetExcludedFolders({"skipme"});
  EXPECT_EQ(2, finder.Find());
  std::sort(log.found.begin(), log.found.end());
  EXPECT_EQ((std::vector<std::string>{t.file, t.shallow}), log.found);
  EXPECT_TRUE(log.notices.empty());
  EXPECT_EQ(1, finder.FoldersLeftOut);
  EXPECT_EQ(std::vector<std::string>{"2: the [needle] is h\xC3\xA9re"}, seeker.lines);
  EXPECT_TRUE(rec.boxes.empty());

  // A file-spec exclusion and a start location given as the deep folder itself.
  log = SearchLog{&seeker, {}, {}};
  seeker.lines.clear();
  finder.SetExcludedFolders({});
  finder.Count = 0;
  EXPECT_EQ(1, finder.Find(t.deep.c_str(), "*.txt;!f*.txt"));
  EXPECT_EQ(std::vector<std::string>{t.skipped}, log.found);
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(LongPathCore, ReplaceCommitAndUndo) {
  MsgBoxRecorder rec;
  DeepTree t;
  const std::string backup = t.file + ".VextraceBak";
  const std::string start = t.root + ";!skipme";
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "undo");
    RecordingSwap swap("needle", "thread", soKeepBackups);
    EXPECT_EQ(1, swap.SeekFile(t.file.c_str()));
    EXPECT_EQ(t.after, ReadLong(t.file));
    EXPECT_EQ(t.before, ReadLong(backup));
    // A backup in the folder left out stays whatever is done to the run's backups.
    WriteLong(t.skipped + ".VextraceBak", "kept\r\n");
    EXPECT_EQ(0, swap.ProcessBackups(start.c_str(), commit, true));
    EXPECT_FALSE(ExistsLong(backup));
    EXPECT_EQ(commit ? t.after : t.before, ReadLong(t.file));
    EXPECT_EQ("kept\r\n", ReadLong(t.skipped + ".VextraceBak"));
    EXPECT_EQ(t.before, ReadLong(t.skipped));
    WriteLong(t.file, t.before);
  }
  // Without kept backups the swap leaves no second file either.
  RecordingSwap swap("needle", "thread", 0);
  EXPECT_EQ(1, swap.SeekFile(t.file.c_str()));
  EXPECT_EQ(t.after, ReadLong(t.file));
  EXPECT_FALSE(ExistsLong(backup));
  EXPECT_TRUE(rec.boxes.empty());
  for (const RecordedBox& b : rec.boxes) ADD_FAILURE() << b.text;
}

}  // namespace

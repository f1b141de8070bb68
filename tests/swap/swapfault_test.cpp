// Every way a rewrite can fail, made to happen: each leaves the file exactly as it was, leaves
// no temporary file behind and gives the report's exact text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MsgBoxRecorder.h"
#include "SwapTestUtil.h"

namespace {

// The faulty I/O functions get no context argument, so FailTempClose finds the swap under test
// through this pointer. It is set around one SeekFile call and null otherwise.
TTextSwap* g_swap = nullptr;
long long g_writeBudget = 0;

bool IsTemp(const char* path) { return std::strstr(path, "_MF__vv_") != nullptr; }

// With *exists false the failure does not look like a name already taken, for which the engine
// goes on to another number; the report expected below names number 0.
int RefuseCreate(const char*, bool* exists) {
  *exists = false;
  SetLastError(ERROR_ACCESS_DENIED);
  return -1;
}
// A disk that fills up after g_writeBudget bytes: a short write, then a failing one.
long long FillingWrite(int fd, const void* data, size_t size) {
  if (g_writeBudget <= 0) {
    SetLastError(ERROR_DISK_FULL);
    return -1;
  }
  // With 300000 left and writes of 262144 bytes, the first would go through whole, the second
  // would be cut to 37856 and the third would fail with ERROR_DISK_FULL. A budget of 0 fails the
  // first write.
  size_t n = static_cast<long long>(size) < g_writeBudget ? size : static_cast<size_t>(g_writeBudget);
  long long put = kSystemSwapIo.Write(fd, data, n);
  g_writeBudget -= put;
  return put;
}
bool FailTempClose(int fd) {
  // Compared before the close, and the descriptor is really closed even when failure is returned:
  // a file left open could block its own deletion, and the tests expect no temporary file to
  // remain.
  bool temp = g_swap && fd == g_swap->TempFile;
  kSystemSwapIo.Close(fd);
  if (!temp) return true;
  // Set after the real Close, which may change the last error itself.
  SetLastError(ERROR_DISK_FULL);
  return false;
}
bool RefuseMoveOfTemp(const char* from, const char* to) {
  // Moves of other files go through, so the engine can still rename the original away and back.
  if (!IsTemp(from)) return kSystemSwapIo.Move(from, to);
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}
bool RefuseReplaceByTemp(const char* from, const char* to) {
  if (!IsTemp(from)) return kSystemSwapIo.Replace(from, to);
  SetLastError(ERROR_SHARING_VIOLATION);
  return false;
}
bool NoLinks(const char*, const char*) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}
long long FailRead(int, void*, size_t) {
  SetLastError(ERROR_READ_FAULT);
  return -1;
}

// The text is cut at size bytes and then given a last "foo", so the result is size + 3 bytes long
// and ends in a match without a line end. For 900000 that is 32142 whole lines of 28 bytes, then
// "line with foo and more f" and "foo".
std::string Bytes(size_t size) {
  std::string s;
  while (s.size() < size) s += "line with foo and more foo\r\n";
  s.resize(size);
  return s + "foo";
}

struct FaultCase {
  const char* what;
  std::function<void(TSwapIo&)> patch;
  std::string bytes;
  bool existingBackup;
  // A function of the paths, because the scratch folder is made anew for each case.
  std::string (*report)(const std::string& path, const std::string& dir);
};

TEST(SwapFaults, FileStaysByteIdentical) {
  // The two disk-full cases set g_writeBudget in their patch, so what an earlier case left of it
  // doesn't matter. The case with an existing backup patches nothing: its fault is the file
  // written before the run.
  const std::vector<FaultCase> cases = {
      {"temporary file cannot be created", [](TSwapIo& io) { io.CreateNew = RefuseCreate; }, "foo\n", false,
       [](const std::string&, const std::string& d) {
         return "Could not open the temporary output file \"" + d + "\\_MF__vv_._0_\"";
       }},
      {"disk full at the final write", [](TSwapIo& io) { g_writeBudget = 0, io.Write = FillingWrite; },
       "a foo\r\nb\n", false, [](const std::string&, const std::string&) { return std::string("qputs() could not write to disk"); }},
      {"disk full in the middle", [](TSwapIo& io) { g_writeBudget = 300000, io.Write = FillingWrite; },
       Bytes(900000), false, [](const std::string&, const std::string&) { return std::string("qputs() could not write to disk"); }},
      {"temporary file cannot be closed", [](TSwapIo& io) { io.Close = FailTempClose; }, "foo\n", false,
       [](const std::string&, const std::string& d) {
         return "Could not close the temporary output file \"" + d + "\\_MF__vv_._0_\"";
       }},
      {"original cannot be read for copying", [](TSwapIo& io) { io.Read = FailRead; }, "foo\n", false,
       [](const std::string& p, const std::string&) { return "Could not read \"" + p + "\""; }},
      {"a backup already exists", [](TSwapIo&) {}, "foo\n", true,
       [](const std::string& p, const std::string&) {
         return "Could not create a backup of the file \"" + p + "\".  Tried to create backup file \"" + p +
                ".VextraceBak\"";
       }},
      {"temporary file cannot take the file's name",
       [](TSwapIo& io) { io.Move = RefuseMoveOfTemp, io.Replace = RefuseReplaceByTemp; }, "x\nfoo", false,
       [](const std::string& p, const std::string& d) {
         return "Could not rename the temporary file \"" + d +
                "\\_MF__vv_._0_\" containing the text substitutions to the original filename \"" + p + "\"";
       }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "f.txt";
    WriteBytes(path, c.bytes);
    std::vector<std::string> names = {"f.txt"};
    if (c.existingBackup) {
      WriteBytes(path + ".VextraceBak", "old backup\n");
      names.push_back("f.txt.VextraceBak");
    }
    RecordingSwap swap("foo", "bar", soKeepBackups);
    g_swap = &swap;
    MsgBoxRecorder boxes;
    {
      // SwapIo is global, so the patch is confined to this block; the next case has to start from
      // the system's functions.
      IoPatch patch;
      c.patch(SwapIo);
      EXPECT_EQ(0, swap.SeekFile(path.c_str()));
    }
    // The swap is destroyed at the end of this pass, and the pointer must not outlive it.
    g_swap = nullptr;
    EXPECT_EQ(0, swap.FileSwaps);
    EXPECT_TRUE(c.bytes == ReadBytes(path)) << "the file changed";
    EXPECT_EQ(names, dir.List());
    if (c.existingBackup) {
      EXPECT_EQ("old backup\n", ReadBytes(path + ".VextraceBak"));
    }
    ASSERT_EQ(1u, boxes.boxes.size());
    const std::string expect = c.report(path, dir.path) + "\n***Problem: ";
    // The system's message after "***Problem: " varies with the system and its language, so the
    // text is compared up to there and the next check asks only that something follows.
    EXPECT_EQ(expect, boxes.boxes[0].text.substr(0, expect.size()));
    EXPECT_GT(boxes.boxes[0].text.size(), expect.size()) << "the system's reason follows";
  }
}

// When neither the rewritten file nor the original can take the file's name, the user is
// told where the original content is.
TEST(SwapFaults, FailedRestoreNamesTheBackup) {
  ScratchDir dir;
  const std::string path = dir / "f.txt";
  WriteBytes(path, "foo\n");
  RecordingSwap swap("foo", "bar", 0);
  MsgBoxRecorder boxes;
  {
    IoPatch patch;
    SwapIo.Link = NoLinks;
    // The original can still move to its backup name, since its own path has neither marker. Then
    // the temporary file is refused the name f.txt, which gives the first box, and the backup is
    // refused the way back, which gives the second.
    SwapIo.Move = [](const char* from, const char* to) {
      if (IsTemp(from) || std::strstr(from, ".VextraceBak")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
      }
      return kSystemSwapIo.Move(from, to);
    };
    EXPECT_EQ(0, swap.SeekFile(path.c_str()));
  }
  ASSERT_EQ(2u, boxes.boxes.size());
  const std::string second = "Could not rename the backup file \"" + path + ".VextraceBak\"\n***Problem: ";
  EXPECT_EQ(second, boxes.boxes[1].text.substr(0, second.size()));
  EXPECT_EQ("foo\n", ReadBytes(path + ".VextraceBak"));
  // The backup stays although soKeepBackups is not set, because it is then the one copy of the
  // original.
  EXPECT_EQ((std::vector<std::string>{"f.txt.VextraceBak"}), dir.List()) << "no temporary file left";
  EXPECT_EQ((std::vector<std::string>{"notice: *** The changes to \"" + path + "\" were dropped; its content is kept in \"" +
                                      path + ".VextraceBak\" ***"}),
            swap.reports);
  EXPECT_EQ(0, swap.RunSwaps);
}

// The final step of the swap refused (a virus scanner or another program holding the file),
// with and without hard links, and the fallback's second rename refused too: the original is
// under its own name afterwards, nothing else is left, nothing is counted, and the list says
// the changes were dropped.
TEST(SwapFaults, FailedFinalRenameKeepsTheOriginalInPlace) {
  struct Case {
    const char* what;
    std::function<void(TSwapIo&)> patch;
    // Also picks the expected outcome: 0 means that the fallback worked and both matches were
    // replaced.
    size_t boxes;
  };
  // In the last case Replace fails but Move is left alone, so the swap must still succeed by
  // renaming.
  const std::vector<Case> cases = {
      {"replace refused, rename refused", [](TSwapIo& io) { io.Replace = RefuseReplaceByTemp, io.Move = RefuseMoveOfTemp; }, 1},
      {"no links, rename refused", [](TSwapIo& io) { io.Link = NoLinks, io.Move = RefuseMoveOfTemp; }, 1},
      {"replace refused, rename works", [](TSwapIo& io) { io.Replace = RefuseReplaceByTemp; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "f.txt";
    WriteBytes(path, "a foo\r\nfoo");
    RecordingSwap swap("foo", "bar", soKeepBackups | soShowSwaps);
    MsgBoxRecorder boxes;
    {
      IoPatch patch;
      c.patch(SwapIo);
      EXPECT_EQ(c.boxes ? 0 : 2, swap.SeekFile(path.c_str()));
    }
    EXPECT_EQ(c.boxes, boxes.boxes.size());
    if (c.boxes) {
      EXPECT_EQ("a foo\r\nfoo", ReadBytes(path));
      EXPECT_EQ(std::vector<std::string>{"f.txt"}, dir.List());
      EXPECT_EQ(0, swap.RunSwaps);
      // The two changed lines are reported before the final step fails, so the notice comes third,
      // at index 2.
      ASSERT_EQ(3u, swap.reports.size());
      EXPECT_EQ("notice: *** The changes to \"" + path + "\" were dropped (it could not be rewritten); the file was left as it is ***",
                swap.reports[2]);
    } else {
      EXPECT_EQ("a bar\r\nbar", ReadBytes(path));
      EXPECT_EQ("a foo\r\nfoo", ReadBytes(path + ".VextraceBak"));
      EXPECT_EQ(2, swap.RunSwaps);
    }
  }
}

// A file whose name differs from another's only in case (Wine allows both on a Linux file
// system): the replace changes the file itself and never its twin; undo and the commit of a
// backup whose file is gone leave the twin alone and keep the backup.
TEST(SwapFaults, CaseTwins) {
  ScratchDir dir;
  const std::string lower = dir / "twin.txt", upper = dir / "TWIN.txt";
  // Wine looks names up without regard to case unless given the Unix path itself.
  using ToUnix = char*(CDECL*)(const WCHAR*);
  // Wine's kernel32.dll has this export; elsewhere GetProcAddress returns null and the test is
  // skipped.
  auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) GTEST_SKIP() << "not under Wine";
  std::wstring wide(dir.path.begin(), dir.path.end());
  char* unixDir = toUnix(wide.c_str());
  ASSERT_NE(nullptr, unixDir);
  const std::string unixPath = unixDir;
  // Wine allocates the returned string on the process heap and leaves freeing it to the caller, so
  // it is copied first.
  HeapFree(GetProcessHeap(), 0, unixDir);
  auto create = [&](const std::string& path, const std::string& bytes) {
    std::string nt = "\\\\?\\unix" + unixPath + "/" + path.substr(dir.path.size() + 1);
    // CREATE_NEW fails on an existing file, so success for the second name proves a separate file
    // and not the twin opened again.
    HANDLE h = CreateFileW(std::wstring(nt.begin(), nt.end()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
    return true;
  };
  ASSERT_TRUE(create(lower, "lower foo\n"));
  ASSERT_TRUE(create(upper, "UPPER foo\n"));
  ASSERT_EQ((std::vector<std::string>{"TWIN.txt", "twin.txt"}), dir.List());
  RecordingSwap swap("lower foo", "changed", soKeepBackups);
  MsgBoxRecorder boxes;
  EXPECT_EQ(1, swap.SeekFile(lower.c_str()));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ((std::vector<std::string>{"TWIN.txt", "twin.txt", "twin.txt.VextraceBak"}), dir.List());
  EXPECT_EQ("changed\n", ReadBytes(lower));
  EXPECT_EQ("UPPER foo\n", ReadBytes(upper));
  EXPECT_EQ(0, swap.ProcessBackups(dir.path.c_str(), false, false)) << "undo with the file in place";
  EXPECT_EQ((std::vector<std::string>{"TWIN.txt", "twin.txt"}), dir.List());
  EXPECT_EQ("lower foo\n", ReadBytes(lower));
  EXPECT_EQ("UPPER foo\n", ReadBytes(upper));

  // Changed again, then the changed file is deleted: only the twin answers to its name.
  EXPECT_EQ(1, swap.SeekFile(lower.c_str()));
  ASSERT_TRUE(DeleteFileA(lower.c_str()));
  // Checks that the delete took twin.txt and not its twin, which the rest relies on.
  ASSERT_EQ((std::vector<std::string>{"TWIN.txt", "twin.txt.VextraceBak"}), dir.List());
  // Both passes use the same backup, which works because the undo has to keep it; the commit then
  // meets the same state.
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "undo");
    boxes.boxes.clear();
    EXPECT_EQ(1, swap.ProcessBackups(dir.path.c_str(), commit, false));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("The backup file \"" + lower + ".VextraceBak\" was kept: a file whose name differs from \"" + lower +
                  "\" only in case is in its place",
              boxes.boxes[0].text.substr(0, boxes.boxes[0].text.find('\n')));
    EXPECT_EQ((std::vector<std::string>{"TWIN.txt", "twin.txt.VextraceBak"}), dir.List());
    EXPECT_EQ("UPPER foo\n", ReadBytes(upper));
  }
}

}  // namespace

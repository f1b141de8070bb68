// Commit and rollback of a run's backups: what is found, what is restored byte for byte, and
// every failure with its report; a failure never loses a file and is counted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MsgBoxRecorder.h"
#include "SwapTestUtil.h"

namespace {

// A folder with changed files (backups beside them), a file without a match, an unrelated
// ".bak", and a backup of another run outside the start location.
struct RunTree {
  ScratchDir dir;
  std::string top, sub, other;
  std::vector<std::pair<std::string, std::string>> changed;  // path, previous content
  std::vector<std::string> rewritten;                        // their content after the run
  RecordingSwap swap{"foo", "bar", soKeepBackups};
  RunTree() {
    top = dir / "top";
    sub = top + "\\sub";
    other = dir / "other";
    for (const std::string& d : {top, sub, other}) CreateDirectoryA(d.c_str(), nullptr);
    changed = {{top + "\\a.c", "foo\r\nx\n"}, {top + "\\b.txt", "\xE9 foo\0 foo"}, {sub + "\\c.h", "foo"}};
    changed[1].second = std::string("\xE9 foo\0 foo", 10);
    rewritten = {"bar\r\nx\n", std::string("\xE9 bar\0 foo", 10), "bar"};
    for (auto& f : changed) WriteBytes(f.first, f.second);
    WriteBytes(top + "\\none.txt", "nothing\n");
    WriteBytes(top + "\\keep.bak", "foo\n");
    WriteBytes(other + "\\x.c.VextraceBak", "other run\n");
    for (auto& f : changed) EXPECT_EQ(1, swap.SeekFile(f.first.c_str())) << f.first;
  }
  bool HasBackup(const std::string& file) const { return Exists(file + ".VextraceBak"); }
};

TEST(Backups, CommitAndRollback) {
  struct Case {
    bool commit, subDirs;
  };
  for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(std::string(c.commit ? "commit" : "rollback") + (c.subDirs ? " with" : " without") + " sub-folders");
    RunTree t;
    EXPECT_EQ(0, t.swap.ProcessBackups(t.top.c_str(), c.commit, c.subDirs));
    for (auto& f : t.changed) {
      const bool inSub = f.first.find("\\sub\\") != std::string::npos;
      const bool done = c.subDirs || !inSub;
      EXPECT_EQ(!done, t.HasBackup(f.first)) << f.first;
      const bool restored = done && !c.commit;
      const size_t i = static_cast<size_t>(&f - &t.changed[0]);
      EXPECT_EQ(restored ? f.second : t.rewritten[i], ReadBytes(f.first)) << f.first;
    }
    EXPECT_EQ("nothing\n", ReadBytes(t.top + "\\none.txt"));
    EXPECT_EQ("foo\n", ReadBytes(t.top + "\\keep.bak"));
    EXPECT_EQ("other run\n", ReadBytes(t.other + "\\x.c.VextraceBak")) << "outside the start location";
  }
}

// A file as start location stands for its folder; several locations, blanks and slashes.
TEST(Backups, SplitStartList) {
  ScratchDir dir;
  const std::string src = dir / "src", doc = dir / "doc";
  CreateDirectoryA(src.c_str(), nullptr);
  CreateDirectoryA(doc.c_str(), nullptr);
  WriteBytes(doc + "\\a.txt", "x");
  struct Case {
    std::string text;
    std::vector<std::string> dirs;
  };
  const std::vector<Case> cases = {
      {src + "; " + doc + "\\*.txt ;nosuchdir", {src, doc}},
      {" " + src + "\\ ;;  ;" + doc + "/", {src, doc}},
      {doc + "\\a.txt", {doc}},
      {"*.c", {"."}},
      {"\\*.c;C:\\*.c;C:*.c", {"\\", "C:\\", "C:"}},
      {"", {}},
      {"   ", {}},
      {src + ";!node_modules;!obj*;! " + doc, {src}},  // exclusions are no locations
  };
  for (const Case& c : cases) EXPECT_EQ(c.dirs, TTextSwap::SplitStartList(c.text.c_str())) << c.text;
}

// A missing file: rollback gives its name back to the backup; commit keeps the backup, which
// may be the only copy of the text (a file left under its backup name by an earlier failure),
// reports it and counts it.
TEST(Backups, ReadOnlyBackupsAndAMissingFile) {
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    RunTree t;
    const std::string& a = t.changed[0].first;
    const std::string& b = t.changed[1].first;
    SetFileAttributesA((a + ".VextraceBak").c_str(), FILE_ATTRIBUTE_READONLY);
    DeleteFileA(b.c_str());
    MsgBoxRecorder boxes;
    EXPECT_EQ(commit ? 1 : 0, t.swap.ProcessBackups(t.top.c_str(), commit, true));
    EXPECT_FALSE(t.HasBackup(a));
    if (!commit) {
      EXPECT_EQ(t.changed[0].second, ReadBytes(a));
      EXPECT_EQ(0u, GetFileAttributesA(a.c_str()) & FILE_ATTRIBUTE_READONLY) << "restored file is writable";
      EXPECT_EQ(t.changed[1].second, ReadBytes(b)) << "the backup takes the deleted file's name";
      EXPECT_TRUE(boxes.boxes.empty());
    } else {
      EXPECT_EQ(t.changed[1].second, ReadBytes(b + ".VextraceBak")) << "kept";
      EXPECT_FALSE(Exists(b));
      ASSERT_EQ(1u, boxes.boxes.size());
      EXPECT_EQ("The backup file \"" + b + ".VextraceBak\" was kept: the file \"" + b + "\" is missing",
                boxes.boxes[0].text.substr(0, boxes.boxes[0].text.find('\n')));
    }
  }
}

// Hidden, system and read-only files are changed like any other; their backups carry the same
// attributes, and undo and commit find them.
TEST(Backups, HiddenAndSystemFilesChangedAndUndone) {
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "undo");
    RunTree t;
    const std::string hidden = t.top + "\\h.txt", system = t.sub + "\\s.txt";
    WriteBytes(hidden, "a foo\n");
    WriteBytes(system, "foo b\n");
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(system.c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(1, t.swap.SeekFile(hidden.c_str()));
    EXPECT_EQ(1, t.swap.SeekFile(system.c_str()));
    SetFileAttributesA((t.changed[0].first + ".VextraceBak").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    EXPECT_NE(0u, GetFileAttributesA((hidden + ".VextraceBak").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(0, t.swap.ProcessBackups(t.top.c_str(), commit, true));
    for (const std::string& f : {hidden, system, t.changed[0].first}) EXPECT_FALSE(t.HasBackup(f)) << f;
    EXPECT_EQ(commit ? "a bar\n" : "a foo\n", ReadBytes(hidden));
    EXPECT_EQ(commit ? "bar b\n" : "foo b\n", ReadBytes(system));
    EXPECT_EQ(commit ? t.rewritten[0] : t.changed[0].second, ReadBytes(t.changed[0].first));
  }
}

// Undo checks each restore: a rename that reports success but leaves the backup is counted.
TEST(Backups, UndoChecksEveryRestore) {
  RunTree t;
  MsgBoxRecorder boxes;
  IoPatch patch;
  SwapIo.Replace = [](const char*, const char*) { return true; };
  EXPECT_EQ(3, t.swap.ProcessBackups(t.top.c_str(), false, true));
  ASSERT_EQ(3u, boxes.boxes.size());
  const std::string& a = t.changed[0].first;
  EXPECT_NE(std::string::npos,
            boxes.boxes[0].text.find("The backup file \"" + a + ".VextraceBak\" could not be restored as \"" + a + "\""));
  for (auto& f : t.changed) EXPECT_TRUE(t.HasBackup(f.first));
}

bool RefuseAttributes(const char*, unsigned long) {
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}
bool RefuseDelete(const char*) {
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}
bool FileInTheWay(const char*, const char*) {
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}
bool BackupWontMove(const char*, const char*) {
  SetLastError(ERROR_WRITE_PROTECT);
  return false;
}

// One changed file a.c; every failure leaves file and backup as they were and is counted.
TEST(Backups, FailuresAreReportedAndCounted) {
  struct Case {
    const char* what;
    bool commit, readOnly;
    std::function<void(TSwapIo&)> patch;
    std::string (*report)(const std::string& file);
  };
  const std::vector<Case> cases = {
      {"read-only backup stays read-only (commit)", true, true, [](TSwapIo& io) { io.SetAttributes = RefuseAttributes; },
       [](const std::string& f) {
         return "Attempting to delete the backup file \"" + f +
                ".VextraceBak\". However, it does not have the required permissions";
       }},
      {"read-only backup stays read-only (rollback)", false, true, [](TSwapIo& io) { io.SetAttributes = RefuseAttributes; },
       [](const std::string& f) {
         return "Attempting to rename the backup file \"" + f +
                ".VextraceBak\". However, it does not have the required permissions";
       }},
      {"backup cannot be deleted", true, false, [](TSwapIo& io) { io.Delete = RefuseDelete; },
       [](const std::string& f) { return "Could not delete the backup file \"" + f + ".VextraceBak\""; }},
      {"changed file cannot be replaced", false, false, [](TSwapIo& io) { io.Replace = FileInTheWay; },
       [](const std::string& f) { return "Could not delete the backup file \"" + f + "\""; }},
      {"backup cannot be renamed", false, false, [](TSwapIo& io) { io.Replace = BackupWontMove; },
       [](const std::string& f) { return "Could not rename the backup file \"" + f + ".VextraceBak\""; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string file = dir / "a.c";
    WriteBytes(file, "int foo;\n");
    RecordingSwap swap("foo", "bar", soKeepBackups);
    ASSERT_EQ(1, swap.SeekFile(file.c_str()));
    if (c.readOnly) SetFileAttributesA((file + ".VextraceBak").c_str(), FILE_ATTRIBUTE_READONLY);
    MsgBoxRecorder boxes;
    {
      IoPatch patch;
      c.patch(SwapIo);
      EXPECT_EQ(1, swap.ProcessBackups(dir.path.c_str(), c.commit, false));
    }
    EXPECT_EQ("int bar;\n", ReadBytes(file));
    EXPECT_EQ("int foo;\n", ReadBytes(file + ".VextraceBak"));
    ASSERT_EQ(1u, boxes.boxes.size());
    const std::string expect = c.report(file) + "\n***Problem: ";
    EXPECT_EQ(expect, boxes.boxes[0].text.substr(0, expect.size()));
  }
}

// Every backup is tried; the result counts the failures.
TEST(Backups, CountsEveryFailure) {
  RunTree t;
  MsgBoxRecorder boxes;
  IoPatch patch;
  SwapIo.Delete = RefuseDelete;
  EXPECT_EQ(3, t.swap.ProcessBackups(t.top.c_str(), true, true));
  EXPECT_EQ(3u, boxes.boxes.size());
  EXPECT_EQ(3, t.swap.BackupFailures);
}

}  // namespace

namespace {

class ExtSwap : public TTextSwap {
 public:
  explicit ExtSwap(const char* ext) : TTextSwap("foo", "bar", nullptr, soKeepBackups | soNoTextCheck, ext) {}
  int Summary(char* buffer, int) override {
    buffer[0] = '\0';
    return 0;
  }
};

// The backup extension may be given with or without its dot; a file already carrying it is
// never input, and rollback finds and restores the backup under the file's own name.
TEST(Backups, OwnExtension) {
  for (const char* ext : {".old", "old", "v1.old"}) {
    SCOPED_TRACE(ext);
    ScratchDir dir;
    const std::string file = dir / "a.c";
    const std::string backup = file + (ext[0] == '.' ? "" : ".") + ext;
    WriteBytes(file, "foo\n");
    WriteBytes(dir / "b.old", "foo\n");
    ExtSwap swap(ext);
    EXPECT_EQ(backup, swap.BackupName(file.c_str()));
    EXPECT_EQ(1, swap.SeekFile(file.c_str()));
    EXPECT_EQ("foo\n", ReadBytes(backup));
    EXPECT_EQ(0, swap.ProcessBackups(dir.path.c_str(), false, false));
    EXPECT_EQ("foo\n", ReadBytes(file));
    EXPECT_FALSE(Exists(backup));
  }
}

}  // namespace

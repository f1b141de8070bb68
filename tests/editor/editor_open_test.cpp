// Opening a match: the default-editor settings, the "Other" editor's command line and its
// reports.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "EditorOpen.h"
#include "EditorTestUtil.h"
#include "MsgBoxRecorder.h"

namespace {

// One row for BuildEditorCommand: cap is the buffer size it is told, result its return code and
// command the text left in the buffer. The rows expect 0 for a built command, 1 for a double quote
// in either path and 2 for a command that does not fit; both refusals leave an empty string.
struct CommandCase {
  const char* name;
  const char* editor;
  const char* file;
  const char* args;
  int cap;
  int result;
  const char* command;
};

TEST(EditorCommand, QuotesPathsFillsTemplateAndNeverOverruns) {
  static const std::string longPath(600, 'x');
  // The terminating null counts towards cap: "e" "fg" with its quotes is 8 characters and needs 9
  // bytes, so a cap of 8 gives 2.
  const CommandCase cases[] = {
      {"plain: quoted editor and file", "C:\\ed\\e.exe", "C:\\a b\\f.txt", "", 512, 0,
       "\"C:\\ed\\e.exe\" \"C:\\a b\\f.txt\""},
      {"null template", "e.exe", "f.txt", nullptr, 512, 0, "\"e.exe\" \"f.txt\""},
      {"template with line and column", "e.exe", "C:\\f.txt", "-n%l -c%c \"%f\"", 512, 0,
       "\"e.exe\" -n12 -c5 \"C:\\f.txt\""},
      {"percent sign and unknown placeholder", "e.exe", "f", "%% %x %", 512, 0, "\"e.exe\" % %x %"},
      {"quote in the file path is refused", "e.exe", "C:\\a\" & calc \".txt", "", 512, 1, ""},
      {"quote in the editor path is refused", "C:\\e\".exe", "f.txt", "", 512, 1, ""},
      {"exactly fits", "e", "f", "", 10, 0, "\"e\" \"f\""},
      {"one byte short", "e", "fg", "", 8, 2, ""},
      {"long file path", "e.exe", longPath.c_str(), "", 512, 2, ""},
  };
  for (const CommandCase& k : cases) {
    SCOPED_TRACE(k.name);
    char out[600];
    // The fill makes a stray write visible. Every cap is at most 512, so out[k.cap] stays inside
    // the 600 bytes.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(BuildEditorCommand(out, k.cap, k.editor, k.file, k.args, 12, 4), k.result);
    EXPECT_STREQ(out, k.command);
    EXPECT_EQ(out[k.cap], '#');  // nothing written past the buffer
  }
}

class EditorOpen : public ::testing::Test {
 protected:
  // Settings live in the registry and are also cached in the process, so both are cleared. The
  // fake editor appends to its log, and an old line there would end WaitForLog at once.
  void SetUp() override {
    edtest::DeleteSettings();
    EditorResetForTests();
    log_ = edtest::ExeDir() + "vx_fake_editor.exe.log";
    DeleteFileA(log_.c_str());
  }
  void TearDown() override {
    EditorResetForTests();
    edtest::DeleteSettings();
  }
  std::string FakeEditor() const { return edtest::ExeDir() + "vx_fake_editor.exe"; }
  MsgBoxRecorder rec_;
  std::string log_;
};

// The steps build on each other: the 6 is written only after a read that found the key, so getting
// 1 again shows that the registry was not consulted.
TEST_F(EditorOpen, CodeDefaultsDependOnTheSettingsKey) {
  EXPECT_EQ(DefaultEditorCode(false), 1);  // no key: the built-in editor, nothing cached
  edtest::SetText("Options", "x");
  EXPECT_EQ(DefaultEditorCode(false), 1);  // key without the value: the built-in editor
  edtest::SetDword("Default Text Editor", 6);
  EXPECT_EQ(DefaultEditorCode(false), 1);  // cached once read
  EXPECT_TRUE(rec_.boxes.empty());
}

TEST_F(EditorOpen, OtherEditorGetsQuotedPaths) {
  edtest::SetDword("Default Text Editor", 7);
  edtest::SetText("DfltEditorPath", FakeEditor());
  edtest::SetText("Alternate Editor", "Fake");
  ASSERT_TRUE(OpenInEditor(nullptr, "C:\\some dir\\f.txt", "key", 0, 12, 3, 2));
  // The editor is a separate process that may still be running when OpenInEditor returns, hence
  // the wait for a whole line.
  std::string log = edtest::WaitForLog(log_);
  EXPECT_EQ(log, "\"" + FakeEditor() + "\" \"C:\\some dir\\f.txt\"\n");
  EXPECT_TRUE(rec_.boxes.empty());
}

TEST_F(EditorOpen, OtherEditorWithArgumentTemplate) {
  edtest::SetDword("Default Text Editor", 7);
  edtest::SetText("DfltEditorPath", FakeEditor());
  edtest::SetText("Alternate Editor", "Fake");
  // %f puts in the bare path; the quotes around it in the log come from the template.
  edtest::SetText("AlternateEditorArgs", "-n%l \"%f\"");
  ASSERT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "key", 0, 12, 3, 2));
  EXPECT_EQ(edtest::WaitForLog(log_), "\"" + FakeEditor() + "\" -n12 \"C:\\f.txt\"\n");
}

TEST_F(EditorOpen, OtherEditorReports) {
  struct Case {
    const char* name;
    const char* path;  // null: no value
    const char* altName;
    const char* file;
    const char* report;
  } cases[] = {
      {"missing path", nullptr, "Fake", "C:\\f.txt", "Cannot find path to the default Fake editor\n***Please select"},
      {"vanished path", "C:\\no\\such.exe", "Fake", "C:\\f.txt",
       "The path stored in the Registry to the default Fake editor does not exist (C:\\no\\such.exe)\n***Please"},
      {"no name", nullptr, nullptr, "C:\\f.txt",
       "You have chosen to use an alternate editor, but Vextrace cannot ascertain the name of this editor"},
      {"quote in file path", "", "Fake", "C:\\a\".txt", "Could not activate the default editor (Fake): a double quote"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Without both resets a row would see values stored or cached by the row before it.
    edtest::DeleteSettings();
    EditorResetForTests();
    rec_.Clear();
    edtest::SetDword("Default Text Editor", 7);
    // An empty path in the table stands for the real fake editor, so that row gets past the path
    // checks and fails on the quote in the file name.
    if (k.path) edtest::SetText("DfltEditorPath", *k.path ? k.path : FakeEditor().c_str());
    if (k.altName) edtest::SetText("Alternate Editor", k.altName);
    EXPECT_FALSE(OpenInEditor(nullptr, k.file, "key", 0, 1, 0, 0));
    ASSERT_FALSE(rec_.boxes.empty());
    // rfind from position 0 matches only at the start, so each report needs to give just the
    // beginning of the box text.
    EXPECT_EQ(rec_.boxes[0].text.rfind(k.report, 0), 0u) << rec_.boxes[0].text;
  }
  // Gives an editor started by mistake time to create its log, which SetUp had deleted.
  Sleep(200);
  EXPECT_EQ(GetFileAttributesA(log_.c_str()), INVALID_FILE_ATTRIBUTES);  // no editor started
}

TEST_F(EditorOpen, CachedTextsKeepTheirCopyWhenEqualButForCase) {
  edtest::SetDword("Default Text Editor", 7);
  edtest::SetText("DfltEditorPath", FakeEditor());
  edtest::SetText("Alternate Editor", "Fake");
  const char* path = DefaultEditorPath();
  ASSERT_NE(path, nullptr);
  std::string upper = path;
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  SetCachedEditorPath(upper.c_str());
  // Compares the pointers, not the texts: setting a path that differs only in case must leave the
  // earlier buffer in place.
  EXPECT_EQ(DefaultEditorPath(), path);
  SetCachedAlternateName("Other name");
  EXPECT_STREQ(AlternateEditorName(false), "Other name");
}

}  // namespace

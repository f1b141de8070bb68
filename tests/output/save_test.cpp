// Saving the output list: the header lines, the text and rich-text writers, their failures,
// and the save-format dialog with a fake save dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <richedit.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CommonDialogs.h"
#include "FileFmtForm.h"
#include "FormsTestUtil.h"
#include "MsgBoxRecorder.h"
#include "SafeFile.h"
#include "TextSeek.h"

using namespace vx;

namespace {

// Checks what is written when the output list is saved: the two header lines, the plain-text and
// rich-text writers, and the dialog that chooses between them. A list line is a string whose first
// character is its kind and whose matches stand between \x03 and \x04; the text writer drops both,
// while the rich-text writer turns them into colours and bold. Writer tests save a document into a
// temporary folder and read it back, as bytes or through a rich-text control. Dialog tests answer
// the system's save dialog with a fake that is steered by globals and records what it was asked.
std::string Item(char kind, const std::string& text) { return std::string(1, kind) + text; }

// Binary mode keeps each \r\n as it lies on disk. A file that cannot be opened reads as an empty
// string, so callers compare the content and need no separate check.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of its own, emptied and removed at the end.
struct Folder {
  std::string path;
  Folder() {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // The process id keeps parallel runs apart. Within one process the name is the same each time,
    // so two Folder objects must not be alive together: the first to go would empty the other's
    // directory.
    path = std::string(tmp) + "vxsave" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path.c_str(), nullptr);
  }
  // A read-only attribute would make DeleteFileA fail, and RemoveDirectoryA needs an empty
  // directory, so attributes are cleared first. Subfolders are not descended into; a test that
  // creates some has to remove them itself.
  ~Folder() {
    for (const std::string& f : Files()) {
      SetFileAttributesA((path + "\\" + f).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA((path + "\\" + f).c_str());
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
  }
  // Lists subfolders as well as files. An empty result also stands for a directory that could not
  // be searched.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (std::string(fd.cFileName) != "." && std::string(fd.cFileName) != "..") names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
  }
  std::string File(const char* name) const { return path + "\\" + name; }
};

// Kinds used here: 6 is a location line, 2 a line with matches, 3 a line with replaced text, 5 an
// error line and 4 a summary or blank line.
TOutputExport SampleDoc() {
  TOutputExport doc;
  doc.SearchHeader = "Vextrace - search for \"foo\" (15/12/2026 10:00:00)";
  doc.OptionsHeader = "(Options: CaseSensitive N, WholeWord N, FilenameOnly N, Wildcards N)";
  // The literals are split after \x03 because a hex escape takes in every hex digit that follows:
  // "\x03foo" would begin with the escape \x03f.
  doc.Lines = {Item(6, "C:\\src\\a.c, Line No 1"), Item(2, "int \x03" "foo\x04 =\t\x03" "foo\x04;"),
               Item(3, "x \x03" "bar\x04 y"), Item(5, "******** No files matching C:\\b\\*.c"), Item(4, ""),
               Item(4, "----2 match(es) found in 1 file(s). 2 file(s) searched----")};
  doc.Font = TListFont("Courier New", -16);
  return doc;
}

// SampleDoc as the text writer must save it: kind characters and match markers are gone, the tab
// stays, and a rule of 44 dashes and a blank line separate the headers from the list.
const char kSampleText[] =
    "Vextrace - search for \"foo\" (15/12/2026 10:00:00)\r\n"
    "(Options: CaseSensitive N, WholeWord N, FilenameOnly N, Wildcards N)\r\n"
    "--------------------------------------------\r\n"
    "\r\n"
    "C:\\src\\a.c, Line No 1\r\n"
    "int foo =\tfoo;\r\n"
    "x bar y\r\n"
    "******** No files matching C:\\b\\*.c\r\n"
    "\r\n"
    "----2 match(es) found in 1 file(s). 2 file(s) searched----\r\n";

// CaseSensitive is the inverse of soIgnoreCase, so no bits at all gives Y, and Wildcards reports
// soRegExpr. The last case sets only bits that the line does not mention, and must read the same
// as 0.
TEST(SaveHeaders, OptionsLineNamesFourBitsOnly) {
  struct {
    unsigned bits;
    const char* line;
  } cases[] = {
      {0, "(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)"},
      {soIgnoreCase, "(Options: CaseSensitive N, WholeWord N, FilenameOnly N, Wildcards N)"},
      {soWholeWord | soNamesOnly | soRegExpr, "(Options: CaseSensitive Y, WholeWord Y, FilenameOnly Y, Wildcards Y)"},
      {soNoTextCheck | soAllLines | 0x200, "(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)"},
  };
  char buffer[900];
  for (const auto& c : cases) EXPECT_STREQ(c.line, FormatOptionsHeader(c.bits, buffer, sizeof buffer)) << c.bits;
}

TEST(SaveHeaders, SearchLineHasKeyDateAndTimeAndIsCutToTheBuffer) {
  char buffer[900];
  std::string line = FormatSearchHeader("foo", buffer, sizeof buffer);
  char date[80], time[80];
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  EXPECT_EQ(0u, line.find(std::string("Vextrace - search for \"foo\" (") + date + " "));
  EXPECT_EQ(')', line.back());
  // The key alone is longer than the 900-byte buffer, so the result is 899 characters and the
  // terminating null; the closing bracket is lost with the rest.
  std::string longKey(2000, 'k');
  EXPECT_EQ(899u, std::string(FormatSearchHeader(longKey.c_str(), buffer, sizeof buffer)).size());
}

TEST(SaveText, WritesHeadersAndLinesWithoutKindsOrMarkers) {
  Folder dir;
  std::string path = dir.File("out.txt");
  ASSERT_TRUE(WriteTextFile(path.c_str(), SampleDoc()));
  EXPECT_EQ(kSampleText, ReadAll(path));
  EXPECT_EQ(1u, dir.Files().size());  // no temporary file is left
}

TEST(SaveText, LongLinesAreSavedWhole) {
  Folder dir;
  TOutputExport doc = SampleDoc();
  // 70000 characters are more than a 16-bit length can hold. Two of them become markers, which
  // leaves 69998 to be saved.
  std::string line(70000, 'a');
  line[35000] = '\x03';
  line[35004] = '\x04';
  doc.Lines = {Item(2, line)};
  std::string path = dir.File("long.txt");
  ASSERT_TRUE(WriteTextFile(path.c_str(), doc));
  std::string text = ReadAll(path);
  std::string expect(69998, 'a');
  // The run must end right before the final line break, so its last possible start is the file
  // size less 69998 and less 2.
  EXPECT_EQ(text.size() - expect.size() - 2, text.rfind(expect));
  EXPECT_EQ("\r\n", text.substr(text.size() - 2));
}

TEST(SaveText, ExistingFileIsReplacedWithoutAQuestion) {
  Folder dir;
  std::string path = dir.File("old.txt");
  // The temporary stream closes at the end of this statement, so the file is complete and no
  // longer open when it is replaced. It is far longer than the new text, so a leftover tail would
  // show.
  std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
  MsgBoxRecorder boxes;
  ASSERT_TRUE(WriteTextFile(path.c_str(), SampleDoc()));
  EXPECT_EQ(kSampleText, ReadAll(path));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(SaveText, FailuresAreReportedWithTheReasonAndLeaveNoFile) {
  Folder dir;
  std::string readOnly = dir.File("keep.txt");
  std::ofstream(readOnly, std::ios::binary) << "precious";
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  // The two cases fail for different reasons: in one the output file cannot be opened, in the
  // other the existing target cannot be removed. Each must give exactly one box with its own
  // message and the system's reason.
  struct {
    const char* what;
    std::string path;
    const char* message;
  } cases[] = {
      {"missing folder", dir.File("nowhere\\out.txt"), "could not open the required output file"},
      {"read-only file", readOnly, "already exists and Vextrace cannot delete it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MsgBoxRecorder boxes;
    EXPECT_FALSE(WriteTextFile(c.path.c_str(), SampleDoc()));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_NE(std::string::npos, boxes.boxes[0].text.find(c.message)) << boxes.boxes[0].text;
    EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("***Problem: ")) << boxes.boxes[0].text;
  }
  EXPECT_EQ("precious", ReadAll(readOnly));
  // Only keep.txt may remain: the failed replacement must also have removed its temporary file.
  EXPECT_EQ(1u, dir.Files().size());
}

// A hidden rich-text edit control, to read documents back as word processors do.
HWND CreateRichEdit(HWND parent) {
  // Loading the library registers the window class used below. It is loaded once and kept, because
  // the class's code lives in it.
  static HMODULE lib = LoadLibraryA("riched20.dll");
  if (!lib) return nullptr;
  // Without a parent the control has to be a popup, since a child window needs one. Neither form
  // is given WS_VISIBLE.
  DWORD style = ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | (parent ? WS_CHILD : WS_POPUP);
  // The Unicode class: Wine's ANSI one counts its text length in characters, not UTF-8 bytes.
  HWND edit = CreateWindowExW(0, L"RichEdit20W", L"", style, 0, 0, 3000, 10000, parent, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  // Raises the control's default text limit to the largest positive 32-bit number, so that long
  // documents are not cut.
  if (edit) SendMessageA(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
  return edit;
}

// A rich-text file read back into a control: text, and the format at a character.
struct RichView {
  // Owned: created by the constructor and destroyed with the view.
  HWND edit;
  explicit RichView(const std::string& path) : edit(CreateRichEdit(nullptr)) {
    // Read as a word processor does: from plain text, not from the control's bold system font.
    CHARFORMAT2A plain{};
    plain.cbSize = sizeof plain;
    plain.dwMask = CFM_BOLD | CFM_UNDERLINE | CFM_ITALIC;
    SendMessageA(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&plain));
    std::string rtf = ReadAll(path);
    // EM_SETTEXTEX recognises rich text by its leading {\rtf and parses it; ST_DEFAULT replaces
    // the whole content.
    SETTEXTEX st{ST_DEFAULT, CP_ACP};
    SendMessageA(edit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(rtf.c_str()));
  }
  ~RichView() { DestroyWindow(edit); }
  // Offsets in the result are bytes, while At counts characters. The two agree only as long as the
  // text before the position is ASCII, as it is in SampleDoc.
  std::string Text() const {
    int n = GetWindowTextLengthW(edit);
    std::wstring w(n + 1, L'\0');
    w.resize(GetWindowTextW(edit, &w[0], n + 1));
    // Three bytes for each UTF-16 unit are enough for UTF-8: a single unit needs at most three,
    // and a surrogate pair needs four for its two units.
    std::string s(w.size() * 3 + 1, '\0');
    s.resize(WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), &s[0], static_cast<int>(s.size()),
                                 nullptr, nullptr));
    std::string cr;  // one character per paragraph mark, as the control counts positions
    // For "a\r\nb" the control has b at position 2; with the \n left in, find would give 3.
    for (char c : s)
      if (c != '\n') cr += c;
    return cr;
  }
  // Formats can only be asked for a selection, so this selects the one character at pos and leaves
  // it selected.
  CHARFORMAT2A At(long pos) const {
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    SendMessageA(edit, EM_SETSEL, pos, pos + 1);
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
  }
};

TEST(SaveRichText, DocumentKeepsTextFontColoursAndStyles) {
  formstest::InitOnce();
  Folder dir;
  std::string path = dir.File("out.rtf");
  TOutputExport doc = SampleDoc();
  // Nearly black but not 0, so normal text differs from a default black and from every other
  // colour in the table.
  doc.NormalText = 0x101010;
  ASSERT_TRUE(WriteRichTextFile(path.c_str(), doc));
  EXPECT_EQ(0u, ReadAll(path).find("{\\rtf"));
  RichView view(path);
  std::string text = view.Text();
  // The rule of dashes in the text file has no counterpart here; one paragraph holding a single
  // space separates the headers from the list.
  std::string expect = doc.SearchHeader + "\r" + doc.OptionsHeader + "\r \r" + "C:\\src\\a.c, Line No 1\rint foo =\tfoo;\r" +
                       "x bar y\r******** No files matching C:\\b\\*.c\r\r" +
                       "----2 match(es) found in 1 file(s). 2 file(s) searched----\r";
  // Closing paragraph marks are removed from both sides, so their number is not compared.
  std::string plain = text;
  while (!plain.empty() && plain.back() == '\r') plain.pop_back();
  while (expect.back() == '\r') expect.pop_back();
  EXPECT_EQ(expect, plain);

  // extra moves on inside the needle: at("int foo", 4) is the f of foo, the first character of the
  // match.
  auto at = [&](const std::string& needle, size_t extra = 0) { return static_cast<long>(plain.find(needle) + extra); };
  // Colours are 0x00BBGGRR: 0xFF0000 is blue, 0x0000FF red, 0x00FFFF yellow and 0x000080 dark red.
  // The summary shares the colour of location lines.
  struct {
    const char* what;
    long pos;
    COLORREF colour;
    bool bold, underline;
  } cases[] = {
      {"heading", 0, 0x101010, false, true},
      {"location line", at("C:\\src"), 0xFF0000, false, false},
      {"text before a match", at("int foo"), 0x101010, false, false},
      {"match", at("int foo", 4), 0x0000FF, true, false},
      {"second match after a tab", at("\tfoo", 1), 0x0000FF, true, false},
      {"replacement", at("x bar", 2), 0x00FFFF, true, false},
      {"error line", at("********"), 0x000080, false, false},
      {"summary", at("----2"), 0xFF0000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CHARFORMAT2A cf = view.At(c.pos);
    EXPECT_EQ(c.colour, cf.crTextColor);
    EXPECT_EQ(c.bold, (cf.dwEffects & CFE_BOLD) != 0);
    EXPECT_EQ(c.underline, (cf.dwEffects & CFE_UNDERLINE) != 0);
    EXPECT_STREQ("Courier New", cf.szFaceName);
    // yHeight is in twips, twenty to a point. At 96 dpi a height of -16 is 12 points, which gives
    // 240.
    EXPECT_EQ(TListFont("Courier New", -16).Size() * 20, cf.yHeight);
  }
}

TEST(SaveRichText, MissingFolderIsReportedAndNothingIsWritten) {
  formstest::InitOnce();
  Folder dir;
  MsgBoxRecorder boxes;
  EXPECT_FALSE(WriteRichTextFile(dir.File("gone\\x.rtf").c_str(), SampleDoc()));
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("could not open the required output file"));
  // The missing folder must not be created on the way either; it would be listed here.
  EXPECT_TRUE(dir.Files().empty());
}

// A file more than 600 characters deep is saved as text and as rich text, replacing an older one,
// and no temporary file is left beside it.
TEST(SaveText, PathsOfAnyLengthAreSaved) {
  formstest::InitOnce();
  Folder dir;
  std::string deep = dir.path;
  std::vector<std::wstring> made;
  // Five folders of 120 characters and a backslash each add 605 characters, well beyond MAX_PATH,
  // while every single name stays below the usual limit of 255.
  for (char c : {'a', 'b', 'c', 'd', 'e'}) {
    deep += "\\" + std::string(120, c);
    made.push_back(L"\\\\?\\" + std::wstring(deep.begin(), deep.end()));
    ASSERT_TRUE(CreateDirectoryW(made.back().c_str(), nullptr));
  }
  auto read = [](const std::wstring& path) {
    std::string bytes(1 << 16, '\0');
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    // The comma makes reading and closing one statement under the if. When the file cannot be
    // opened, got stays 0 and the result is empty.
    if (h != INVALID_HANDLE_VALUE) ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr), CloseHandle(h);
    bytes.resize(got);
    return bytes;
  };
  MsgBoxRecorder boxes;
  {
    // The temporary file lies in the target's folder, so that taking the name is a rename there.
    TSafeFile file((deep + "\\out.txt").c_str());
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(deep + "\\", file.TempPath().substr(0, deep.size() + 1));
  }
  for (const char* name : {"out.txt", "out.rtf"}) {
    const std::string path = deep + "\\" + name;
    // Both names have seven characters, and the one at index 4 tells them apart: t in out.txt, r
    // in out.rtf.
    const std::wstring wide = made.back() + L"\\" + std::wstring(name, name + 7);
    for (int pass = 0; pass < 2; ++pass)  // the second replaces the first
      ASSERT_TRUE(name[4] == 't' ? WriteTextFile(path.c_str(), SampleDoc()) : WriteRichTextFile(path.c_str(), SampleDoc()));
    const std::string saved = read(wide);
    if (name[4] == 't')
      EXPECT_EQ(kSampleText, saved);
    else
      EXPECT_EQ(0u, saved.find("{\\rtf")) << saved.substr(0, 20);
  }
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((made.back() + L"\\*").c_str(), &fd);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  std::vector<std::wstring> names;
  do names.push_back(fd.cFileName); while (FindNextFileW(h, &fd));
  FindClose(h);
  EXPECT_EQ(4u, names.size()) << "., .., out.txt and out.rtf only";
  EXPECT_TRUE(boxes.boxes.empty());
  // Folder's destructor does not reach into subfolders, so the tree is taken down here: the files
  // first, then the directories from the deepest up, as each must be empty to go.
  DeleteFileW((made.back() + L"\\out.txt").c_str());
  DeleteFileW((made.back() + L"\\out.rtf").c_str());
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

// Lines in any script: UTF-8, led by a byte-order mark when any text is not ASCII, so that every
// editor reads the file as UTF-8; an ASCII-only list is saved as before, without it.
TEST(SaveText, TextsInAnyScriptAreSavedAsUtf8) {
  // The literals are UTF-8 bytes, and the ANSI functions take them as such only when the process
  // code page is UTF-8.
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  Folder dir;
  TOutputExport doc = SampleDoc();
  doc.Lines = {Item(6, "C:\\\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\\\xe4\xbd\xa0.txt, Line No 1"),
               Item(2, "caf\xc3\xa9 \x03\xce\xb1\xce\xb2\x04!")};
  std::string path = dir.File("utf8.txt");
  ASSERT_TRUE(WriteTextFile(path.c_str(), doc));
  EXPECT_EQ("\xEF\xBB\xBF" + doc.SearchHeader + "\r\n" + doc.OptionsHeader + "\r\n" + std::string(44, '-') +
                "\r\n\r\nC:\\\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\\\xe4\xbd\xa0.txt, Line No 1\r\ncaf\xc3\xa9 \xce\xb1\xce\xb2!\r\n",
            ReadAll(path));
  EXPECT_TRUE(NeedsUtf8Mark(doc));
  EXPECT_FALSE(NeedsUtf8Mark(SampleDoc()));
  doc = SampleDoc();
  // The lines are plain ASCII again, so here the mark is called for by the header alone.
  doc.SearchHeader = "Vextrace - search for \"\xc3\xa9t\xc3\xa9\" (15/12/2026 10:00:00)";
  EXPECT_TRUE(NeedsUtf8Mark(doc));
}

// Rich text is written in the legacy code page as word processors expect it: its characters as
// \'xx, every other one as a \uN escape; read back, the text is the same.
TEST(SaveRichText, CharactersOutsideTheCodePageAreEscaped) {
  formstest::InitOnce();
  Folder dir;
  std::string path = dir.File("utf8.rtf");
  TOutputExport doc = SampleDoc();
  const std::string line = "caf\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8 \xe4\xbd\xa0";  // café При 你
  doc.Lines = {Item(2, line + " \x03\xce\xb1\x04")};
  ASSERT_TRUE(WriteRichTextFile(path.c_str(), doc));
  const std::string rtf = ReadAll(path);
  EXPECT_EQ(0u, rtf.find("{\\rtf1"));
  EXPECT_NE(std::string::npos, rtf.find("\\ansicpg1252"));
  for (const char* part : {"caf\\'e9", "\\u1055?\\u1088?\\u1080?", "\\u20320?", "\\u945?"})
    EXPECT_NE(std::string::npos, rtf.find(part)) << part;
  // unsigned matters: as a signed char, a byte of 0x80 or more would be negative and pass the
  // comparison.
  for (unsigned char c : rtf) EXPECT_LT(c, 0x80);
  RichView view(path);
  EXPECT_NE(std::string::npos, view.Text().find(line + " \xce\xb1")) << testing::PrintToString(view.Text());
}

std::string savePath;
bool saveCancel = false;
std::string saveFilter, saveFolder;
DWORD saveFlags = 0;
BOOL WINAPI FakeSave(OPENFILENAMEA* ofn) {
  // The filter is a list of strings separated by nulls, and the assignment stops at the first
  // null, so only the first label is kept.
  saveFilter = ofn->lpstrFilter;
  saveFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "<none>";
  saveFlags = ofn->Flags;
  // The request is recorded before this, so a cancelled dialog can be checked as well.
  if (saveCancel) return FALSE;
  lstrcpyA(ofn->lpstrFile, savePath.c_str());
  return TRUE;
}

// Deletes the stored format before each test, so the dialog starts from its default, and again
// afterwards. The folder of the last save is not reset, so a test must not assume where its first
// save dialog opens.
class SaveFormatTest : public testing::Test {
 protected:
  void SetUp() override {
    formstest::InitOnce();
    RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Marrowfen\\Vextrace", "SaveFileAsRichText");
    fake_.Table().SaveDialog = &FakeSave;
    saveCancel = false;
  }
  void TearDown() override {
    RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Marrowfen\\Vextrace", "SaveFileAsRichText");
  }
  // The dialog stores 0 for text and 1 for rich text; 99 is neither and stands for a value that is
  // missing or of another type.
  DWORD StoredFormat() {
    std::string data;
    return formstest::ReadValue("Vextrace", "SaveFileAsRichText", data) == REG_DWORD
               ? *reinterpret_cast<const DWORD*>(data.data())
               : 99;
  }
  TCommonDialogsOverride fake_;
};

TEST_F(SaveFormatTest, RichTextFirstThenTheLastChoice) {
  Folder dir;
  savePath = dir.File("a.txt");
  {
    // The last argument is the status callback; null is accepted and the save still runs.
    TfrmSaveFileFormat dlg(nullptr, SampleDoc(), nullptr);
    EXPECT_TRUE(dlg.rbtnRichText->Checked());
    EXPECT_FALSE(dlg.rbtnText->Checked());
    dlg.rbtnRichText->SetChecked(false);
    dlg.rbtnText->SetChecked(true);
    dlg.btnOK->Click();
    EXPECT_EQ(mrOk, dlg.GetModalResult());
    // The filter offered first follows the chosen format, not the extension in savePath.
    EXPECT_EQ(0u, saveFilter.find("Text files (*.txt)"));
  }
  EXPECT_EQ(0u, StoredFormat());
  EXPECT_EQ(kSampleText, ReadAll(savePath));
  TfrmSaveFileFormat again(nullptr, SampleDoc(), nullptr);
  EXPECT_TRUE(again.rbtnText->Checked());
}

// The dialog opens in the folder of the last save, in the user's Documents folder when there is
// none (or it is gone), and leaves the current folder alone.
TEST_F(SaveFormatTest, SaveDialogOpensWhereTheLastSaveWentElseInDocuments) {
  // MAX_PATH counts UTF-16 units, and each can take up to three bytes in UTF-8.
  char documents[MAX_PATH * 3] = "";
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
  {
    // The block ends the folder's life, so the remembered path no longer exists when
    // SaveStartFolder is asked below.
    Folder dir;
    savePath = dir.File("out.txt");
    for (int save = 0; save < 2; ++save) {
      TfrmSaveFileFormat dlg(nullptr, SampleDoc(), nullptr);
      dlg.btnOK->Click();
      // Where the first save opens depends on earlier saves; only the second has a known one
      // before it.
      if (save == 1) {
        EXPECT_EQ(dir.path, saveFolder);
      }
      EXPECT_TRUE(saveFlags & OFN_NOCHANGEDIR);
    }
  }
  EXPECT_EQ(documents, SaveStartFolder());  // the folder of the last save is gone
  TfrmSaveFileFormat dlg(nullptr, SampleDoc(), nullptr);
  saveCancel = true;
  dlg.btnOK->Click();
  EXPECT_EQ(documents, saveFolder);
}

TEST_F(SaveFormatTest, CancelledSaveDialogWritesNothingButKeepsTheFormat) {
  Folder dir;
  saveCancel = true;
  std::vector<std::string> status;
  {
    // The callback may be handed null, from which a std::string cannot be built, so null is
    // recorded as an empty text.
    TfrmSaveFileFormat dlg(nullptr, SampleDoc(), [&](const char* t) { status.push_back(t ? t : ""); });
    dlg.btnOK->Click();
    EXPECT_EQ(mrCancel, dlg.GetModalResult());
    EXPECT_EQ(0u, saveFilter.find("Rich Text files (*.rtf)"));
  }
  // The format is stored although no file was written: 1, for the default rich text.
  EXPECT_EQ(1u, StoredFormat());
  EXPECT_TRUE(status.empty());
  EXPECT_TRUE(dir.Files().empty());
}

TEST_F(SaveFormatTest, WhiteColoursBecomeBlackInTheDocumentAndStatusIsShownThenCleared) {
  Folder dir;
  // No radio button is clicked in this test, so the default rich-text format is used and the name
  // has to match it.
  savePath = dir.File("w.rtf");
  TOutputExport doc = SampleDoc();
  // White text would not show on a white page. Normal text and location lines are both set to
  // white, and both must come out as 0, black.
  doc.NormalText = 0xFFFFFF;
  doc.LocationLine = 0xFFFFFF;
  std::vector<std::string> status;
  {
    TfrmSaveFileFormat dlg(nullptr, doc, [&](const char* t) { status.push_back(t ? t : ""); });
    dlg.btnOK->Click();
    EXPECT_EQ(savePath, dlg.SavedPath());
  }
  // Exactly two calls: the notice before writing and an empty text after it.
  ASSERT_EQ(2u, status.size());
  EXPECT_EQ("**** CREATING OUTPUT FILE.  PLEASE WAIT ****", status[0]);
  EXPECT_EQ("", status[1]);
  RichView view(savePath);
  std::string text = view.Text();
  // Position 0 lies in the heading, which takes the normal text colour; the next check covers the
  // location line.
  EXPECT_EQ(0u, view.At(0).crTextColor);
  EXPECT_EQ(0u, view.At(static_cast<long>(text.find("C:\\src"))).crTextColor);
}

}  // namespace

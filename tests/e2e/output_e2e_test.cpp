// The output list's look, saving and printing, driven through the real Vextrace.exe and the
// system's own font, colour, save and print dialogs.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WineFonts.h"
#include "FileFmtForm.h"
#include "MainIds.h"
#include "OutListForm.h"
#include "TextForms.h"
#include "VxDriver.h"

namespace {

const char kOutKey[] = "Software\\Marrowfen\\Vextrace\\OutListDetails";

struct FindCtx {
  DWORD pid;
  const char* title;
  HWND found;
};

BOOL CALLBACK FindTop(HWND w, LPARAM lp) {
  auto* c = reinterpret_cast<FindCtx*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != c->pid || !IsWindowVisible(w)) return TRUE;
  char title[256] = "";
  GetWindowTextA(w, title, sizeof title);
  if (c->title && lstrcmpA(title, c->title) != 0) return TRUE;
  c->found = w;
  return FALSE;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Ctrl plus a key as keyboard input to the window (the accelerators read the real key state).
bool TypeCtrlKey(HWND window, WORD vk) {
  SetForegroundWindow(window);
  if (!VxDriver::WaitFor([&] { return GetForegroundWindow() == window; }, 3000)) return false;
  INPUT in[4] = {};
  const WORD keys[4] = {VK_CONTROL, vk, vk, VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    in[i].type = INPUT_KEYBOARD;
    in[i].ki.wVk = keys[i];
    in[i].ki.wScan = static_cast<WORD>(MapVirtualKeyA(keys[i], 0));
    in[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  return SendInput(4, in, sizeof(INPUT)) == 4;
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// The screen's pixels of a window, top-down, 0x00RRGGBB as GetPixel's COLORREF (0x00BBGGRR).
struct Shot {
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  int Count(COLORREF c) const {
    int n = 0;
    for (COLORREF p : px) n += p == c;
    return n;
  }
};

Shot Capture(HWND wnd, const char* saveAs) {
  Shot shot;
  RECT r;
  GetWindowRect(wnd, &r);
  shot.w = r.right - r.left;
  shot.h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = shot.w;
  bi.bmiHeader.biHeight = -shot.h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, shot.w, shot.h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const auto* p = static_cast<const DWORD*>(bits);
  shot.px.resize(static_cast<size_t>(shot.w) * shot.h);
  for (size_t i = 0; i < shot.px.size(); ++i) {
    DWORD v = p[i];  // 0x00RRGGBB
    shot.px[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  if (saveAs) {
    CreateDirectoryA((VxDriver::ExeDir() + "screenshots").c_str(), nullptr);
    std::string file = VxDriver::ExeDir() + "screenshots\\" + saveAs + ".bmp";
    BITMAPFILEHEADER fh{};
    DWORD size = static_cast<DWORD>(shot.px.size() * 4);
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + size;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
    out.write(static_cast<const char*>(bits), size);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return shot;
}

class OutputE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    vxreg::DeleteProductKey();
    tree_ = std::make_unique<TempTree>("oute2e");
  }
  void TearDown() override {
    app_.Kill();
    tree_.reset();
    vxreg::DeleteProductKey();
  }
  DWORD Pid() const {
    DWORD pid = 0;
    GetWindowThreadProcessId(app_.Main(), &pid);
    return pid;
  }
  // A visible top-level window of the program with this title (any when null).
  HWND WaitWindow(const char* title, DWORD timeoutMs = 10000) {
    HWND found = nullptr;
    VxDriver::WaitFor(
        [&] {
          FindCtx c{Pid(), title, nullptr};
          EnumWindows(&FindTop, reinterpret_cast<LPARAM>(&c));
          return (found = c.found) != nullptr;
        },
        timeoutMs);
    return found;
  }
  bool WaitGone(HWND w, DWORD timeoutMs = 10000) {
    return VxDriver::WaitFor([&] { return !IsWindow(w) || !IsWindowVisible(w); }, timeoutMs);
  }
  // A button's click as its parent hears it.
  static void Click(HWND dlg, int id) {
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
  }
  // Starts the program and lists the matches of foo in one small file.
  void StartWithList() {
    file_ = tree_->Write("src\\a.c", "int foo = 1;\r\n\tfoo(foo);\r\n");
    ASSERT_TRUE(app_.Start(tree_->Path()));
    Sleep(300);
    HWND box = app_.FindBox();
    ASSERT_EQ(nullptr, box) << "unexpected box: " << app_.Text(GetDlgItem(box, 0xFFFF));
    app_.SetText(idcSearchString, "foo");
    app_.SetText(idcFileSpec, "*.c");
    app_.SetText(idcStartDirs, tree_->Path() + "\\src");
    app_.PressKey(idcFileSpec, VK_RETURN);
    ASSERT_TRUE(app_.WaitRunEnd());
  }
  HWND OpenConfig() {
    EXPECT_TRUE(TypeCtrlKey(app_.Main(), 'O'));
    return WaitWindow("Configure the output list");
  }
  // Ctrl+S, the format, and the file name in the system's save dialog.
  void SaveAs(bool rich, const std::string& path, const char* shot = nullptr);
  // The list as the screen shows it once painting has settled: the program paints when it gets
  // to it, which under load can be well after the run's end, so the picture is taken again
  // until two in a row agree (at most 10 s).
  Shot ListShot(const char* name) {
    HWND list = app_.Item(idcLineList);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(list, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);  // the program is listening
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Shot last = Capture(list, nullptr);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000;) {
      Sleep(300);
      Shot now = Capture(list, nullptr);
      bool settled = now.px == last.px;
      last = std::move(now);
      if (settled) break;
    }
    return name ? Capture(list, name) : last;
  }

  std::unique_ptr<TempTree> tree_;
  VxDriver app_;
  std::string file_;
};

TEST_F(OutputE2e, ColourAndFontShowInTheListAndTheRegistryUntilReset) {
  StartWithList();
  Shot before = ListShot("list-default");
  EXPECT_GT(before.Count(RGB(255, 0, 0)), 0) << "matches in red";
  EXPECT_GT(before.Count(RGB(192, 192, 192)), 0) << "grey background";

  HWND dlg = OpenConfig();
  ASSERT_NE(nullptr, dlg);
  // The search colour through the system's colour dialog: red 0, green 128, blue 0.
  Click(dlg, idOutBtnSrchExpr);
  HWND colour = WaitWindow("Color");
  ASSERT_NE(nullptr, colour);
  const char* rgb[] = {"0", "128", "0"};
  for (int i = 0; i < 3; ++i) SendMessageA(GetDlgItem(colour, 706 + i), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(rgb[i]));
  Click(colour, IDOK);
  ASSERT_TRUE(WaitGone(colour));
  // The font through the system's font dialog.
  Click(dlg, idOutFont);
  HWND font = WaitWindow("Font");
  ASSERT_NE(nullptr, font);
  HWND faces = GetDlgItem(font, 0x470);
  ASSERT_NE(CB_ERR, SendMessageW(faces, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"Courier")));
  SendMessageA(font, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELCHANGE), reinterpret_cast<LPARAM>(faces));
  Click(font, IDOK);
  ASSERT_TRUE(WaitGone(font));
  Click(dlg, idOutOK);
  ASSERT_TRUE(WaitGone(dlg));

  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kOutKey, 0, KEY_READ, &key));
  DWORD v = 0, size = 4, type = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "SearchExprColour", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size));
  EXPECT_EQ(DWORD(RGB(0, 128, 0)), v);
  char name[64] = "";
  size = sizeof name;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(name), &size));
  EXPECT_STREQ("Courier", name);
  size = 4;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "BackGrndColour", nullptr, &type, reinterpret_cast<BYTE*>(&v), &size));
  RegCloseKey(key);

  Shot changed = ListShot("list-green-matches");
  EXPECT_GT(changed.Count(RGB(0, 128, 0)), 0) << "matches in green";
  EXPECT_EQ(0, changed.Count(RGB(255, 0, 0)));

  dlg = OpenConfig();
  ASSERT_NE(nullptr, dlg);
  Click(dlg, idOutReset);
  ASSERT_TRUE(WaitGone(dlg));
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kOutKey, 0, KEY_READ, &key));
  Shot reset = ListShot("list-after-reset");
  EXPECT_GT(reset.Count(RGB(255, 0, 0)), 0);
  EXPECT_EQ(0, reset.Count(RGB(0, 128, 0)));
  ASSERT_TRUE(app_.Close());
}

TEST_F(OutputE2e, StoredValueOfTheWrongTypeIsReportedAndTheDefaultShown) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kOutKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, "SearchExprColour", 0, REG_SZ, reinterpret_cast<const BYTE*>("green"), 6);
  const BYTE two[2] = {1, 2};
  RegSetValueExA(key, "Height", 0, REG_BINARY, two, 2);
  RegCloseKey(key);
  file_ = tree_->Write("src\\a.c", "int foo = 1;\r\n");
  ASSERT_TRUE(app_.Launch(tree_->Path()));
  std::vector<std::string> texts;
  for (int i = 0; i < 2; ++i) {
    HWND box = nullptr;
    ASSERT_TRUE(VxDriver::WaitFor([&] { return (box = FindWindowA("#32770", nullptr)) != nullptr && IsWindowVisible(box); }, 20000));
    char title[128] = "";
    GetWindowTextA(box, title, sizeof title);
    texts.push_back(std::string(title) + ": " + app_.Text(GetDlgItem(box, 0xFFFF)));
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    VxDriver::WaitFor([&] { return !IsWindow(box); }, 5000);
  }
  ASSERT_EQ(2u, texts.size());
  EXPECT_TRUE(StartsWith(texts[0], "Function ")) << texts[0];
  EXPECT_NE(std::string::npos, texts[0].find("Height")) << texts[0];
  EXPECT_NE(std::string::npos, texts[1].find("SearchExprColour")) << texts[1];
  ASSERT_TRUE(app_.WaitMain());
  app_.SetText(idcSearchString, "foo");
  app_.SetText(idcFileSpec, "*.c");
  app_.SetText(idcStartDirs, tree_->Path() + "\\src");
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd());
  EXPECT_GT(ListShot(nullptr).Count(RGB(255, 0, 0)), 0) << "the default red";
  ASSERT_TRUE(app_.Close());
}

class SaveE2e : public OutputE2e {
 protected:
  void Save(bool rich, const std::string& path, const char* shot = nullptr) { SaveAs(rich, path, shot); }
};

void OutputE2e::SaveAs(bool rich, const std::string& path, const char* shot) {
  EXPECT_TRUE(TypeCtrlKey(app_.Main(), 'S'));
  HWND fmt = WaitWindow("Select file format");
  ASSERT_NE(nullptr, fmt);
  PostMessageA(GetDlgItem(fmt, rich ? idFmtRichText : idFmtText), BM_CLICK, 0, 0);
  Sleep(shot ? 1500 : 0);  // time for a screenshot of the dialog from outside
  Click(fmt, idFmtOK);
  HWND save = WaitWindow("Save As");
  ASSERT_NE(nullptr, save);
  HWND name = GetDlgItem(save, 0x47c);
  if (!name) name = GetDlgItem(save, 0x480);
  ASSERT_NE(nullptr, name);
  SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  Click(save, IDOK);
  ASSERT_TRUE(WaitGone(save));
  ASSERT_TRUE(WaitGone(fmt));
}

TEST_F(SaveE2e, ListIsSavedAsTextAndAsRichText) {
  StartWithList();
  const std::string txt = tree_->Path() + "\\list.txt";
  Save(false, txt, "select-file-format");
  ASSERT_TRUE(VxDriver::WaitFor([&] { return GetFileAttributesA(txt.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000));
  Sleep(300);
  std::string text = ReadAll(txt);
  const std::string tail = "--------------------------------------------\r\n\r\n" + file_ +
                           ", Line No 1\r\nint foo = 1;\r\n" + file_ + ", Line No 2\r\n\tfoo(foo);\r\n\r\n" +
                           "----3 match(es) found in 1 file(s). 1 file(s) searched----\r\n";
  EXPECT_TRUE(StartsWith(text, "Vextrace - search for \"foo\" (")) << text;
  EXPECT_NE(std::string::npos, text.find(")\r\n(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)\r\n"));
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
  EXPECT_EQ(0u, vxreg::Dword("SaveFileAsRichText", 9));

  const std::string rtf = tree_->Path() + "\\list.rtf";
  Save(true, rtf);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return GetFileAttributesA(rtf.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000));
  Sleep(300);
  std::string doc = ReadAll(rtf);
  EXPECT_TRUE(StartsWith(doc, "{\\rtf")) << doc;
  EXPECT_NE(std::string::npos, doc.find("\\red255\\green0\\blue0;")) << "red in the colour table";
  EXPECT_NE(std::string::npos, doc.find("\\b foo}")) << "bold spans: " << doc;
  EXPECT_NE(std::string::npos, doc.find("\\ul")) << "underlined heading";
  EXPECT_EQ(1u, vxreg::Dword("SaveFileAsRichText", 9));
  ASSERT_TRUE(app_.Close());
}

TEST_F(SaveE2e, MissingFolderIsReportedAndNoFileIsLeft) {
  StartWithList();
  const std::string path = tree_->Path() + "\\gone\\list.txt";
  Save(false, path);
  TSeenBox box;
  ASSERT_TRUE(app_.AnswerBox("Vextrace", IDOK, &box));
  EXPECT_NE(std::string::npos, box.text.find("Vextrace could not open the required output file \"" + path + "\""))
      << box.text;
  EXPECT_NE(std::string::npos, box.text.find("***Problem: ")) << box.text;
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((tree_->Path() + "\\gone").c_str()));
  ASSERT_TRUE(app_.Close());
}

TEST_F(SaveE2e, ReadOnlyTargetIsReportedAndKept) {
  StartWithList();
  const std::string path = tree_->Write("keep.txt", "precious");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  Save(false, path);
  TSeenBox box;
  ASSERT_TRUE(app_.AnswerBox("Vextrace", IDOK, &box));
  EXPECT_NE(std::string::npos, box.text.find("already exists and Vextrace cannot delete it")) << box.text;
  EXPECT_NE(std::string::npos, box.text.find("***Problem: ")) << box.text;
  EXPECT_EQ("precious", ReadAll(path));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(app_.Close());
}

// A PostScript printer on the port FILE:, the default printer of the test prefix.
bool InstallFilePrinter() {
  std::string ppd = VxDriver::ExeDir() + "vx-file-printer.ppd";
  DRIVER_INFO_3A di{};
  di.cVersion = 3;
  di.pName = const_cast<char*>("Wine PostScript Driver");
  di.pDriverPath = const_cast<char*>("wineps.drv");
  di.pDataFile = &ppd[0];
  di.pConfigFile = const_cast<char*>("wineps.drv");
  di.pDefaultDataType = const_cast<char*>("RAW");
  AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY);
  PRINTER_INFO_2A pi{};
  pi.pPrinterName = const_cast<char*>("VxFilePS");
  pi.pPortName = const_cast<char*>("FILE:");
  pi.pDriverName = const_cast<char*>("Wine PostScript Driver");
  pi.pPrintProcessor = const_cast<char*>("WinPrint");
  pi.pDatatype = const_cast<char*>("RAW");
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
  if (h) ClosePrinter(h);
  return SetDefaultPrinterA("VxFilePS") != FALSE;
}

// Runs a Linux command line through the shell and returns what it wrote to outFile (the Unix
// name of outFile is unixOut). A Unix process's handle may signal before it has ended, so the
// shell leaves a marker file when the command is done.
std::string RunUnix(const std::string& command, const std::string& unixOut, const std::string& outFile) {
  const std::string marker = outFile + ".done";
  DeleteFileA(marker.c_str());
  std::string cmd = "/bin/sh -c \"" + command + "; touch " + unixOut + ".done\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return "<not started>";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  VxDriver::WaitFor([&] { return GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
  DeleteFileA(marker.c_str());
  return ReadAll(outFile);
}

class PrintE2e : public OutputE2e {
 protected:
  void SetUp() override {
    OutputE2e::SetUp();
    ASSERT_TRUE(InstallFilePrinter());
  }
  void TearDown() override {
    OutputE2e::TearDown();
    for (const std::string& f : files_) DeleteFileA(f.c_str());
  }
  // Ctrl+P, OK in the print dialog, a file name for the printer's output; returns the text of
  // the pages as Ghostscript reads it.
  std::string PrintPages(const char* tag) {
    EXPECT_TRUE(TypeCtrlKey(app_.Main(), 'P'));
    HWND print = WaitWindow("Print");
    EXPECT_NE(nullptr, print);
    if (!print) return "";
    Sleep(500);
    Click(print, IDOK);
    EXPECT_TRUE(WaitGone(print));
    HWND save = WaitWindow("Print to File");
    EXPECT_NE(nullptr, save);
    if (!save) return "";
    const std::string base = std::string("vxprint-") + tag + "-" + std::to_string(GetCurrentProcessId());
    ps_ = "/tmp/" + base + ".ps";
    const std::string ps = "Z:\\tmp\\" + base + ".ps";
    files_ = {ps, "Z:\\tmp\\" + base + ".txt"};
    HWND name = GetDlgItem(save, 0x47c);
    if (!name) name = GetDlgItem(save, 0x480);
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ps.c_str()));
    Click(save, IDOK);
    EXPECT_TRUE(WaitGone(save));
    // Wine's PostScript driver writes the 242 lines of the long list in about 10 s on a quiet
    // machine and took over 30 s on a loaded one: the wait is for the file, not a speed check.
    EXPECT_TRUE(VxDriver::WaitFor([&] { return ReadAll(ps).find("%%EOF") != std::string::npos; }, 120000));
    std::string text = RunUnix("/usr/bin/gs -q -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=/tmp/" + base +
                                   ".txt " + ps_,
                               "/tmp/" + base + ".txt", files_[1]);
    // The PostScript fonts' blanks and hyphens come back as no-break spaces and soft hyphens.
    for (size_t at; (at = text.find("\xC2\xAD")) != std::string::npos;) text.replace(at, 2, "-");
    for (size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) text.replace(at, 2, " ");
    return text;
  }
  std::string ps_;
  std::vector<std::string> files_;
};

TEST_F(PrintE2e, ShortListPrintsOnePageWithHeadingAndFooter) {
  StartWithList();
  std::string text = PrintPages("short");
  size_t heading = text.find("Vextrace - search for \"foo\" (");
  size_t options = text.find("(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)");
  size_t first = text.find(file_ + ", Line No 1");
  size_t match = text.find("foo = 1");  // (the font maps the semicolon to a look-alike)
  size_t summary = text.find("----3 match(es) found in 1 file(s). 1 file(s) searched----");
  size_t footer = text.find("Page 1");
  EXPECT_LT(heading, options) << text;
  EXPECT_LT(options, first) << text;
  EXPECT_LT(first, match) << text;
  EXPECT_LT(match, summary) << text;
  EXPECT_LT(summary, footer) << text;
  EXPECT_EQ(std::string::npos, text.find("Page 2")) << text;
  ASSERT_TRUE(app_.Close());
}

TEST_F(PrintE2e, LongListBreaksIntoPagesEachWithItsFooter) {
  std::string body;
  for (int i = 1; i <= 120; ++i) body += "line " + std::to_string(i) + " foo\r\n";
  file_ = tree_->Write("src\\long.txt", body);
  ASSERT_TRUE(app_.Start(tree_->Path()));
  Sleep(300);
  app_.SetText(idcSearchString, "foo");
  app_.SetText(idcFileSpec, "*.txt");
  app_.SetText(idcStartDirs, tree_->Path() + "\\src");
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd());
  std::string text = PrintPages("long");
  const std::string doc = ReadAll("Z:" + ps_);
  int pages = 0;
  for (size_t at = 0; (at = doc.find("%%Page:", at)) != std::string::npos; ++at) ++pages;
  ASSERT_GE(pages, 2) << "242 list lines need more than one page";
  size_t last = 0;
  for (int p = 1; p <= pages; ++p) {
    size_t at = text.find("Page " + std::to_string(p), last);
    ASSERT_NE(std::string::npos, at) << "footer of page " << p << "\n" << text;
    last = at;
  }
  EXPECT_EQ(std::string::npos, text.find("Page " + std::to_string(pages + 1)));
  // Every line once, in order, with the heading only at the top of page 1.
  size_t prev = 0;
  for (int i = 1; i <= 120; ++i) {
    size_t at = text.find("line " + std::to_string(i) + " foo", prev);
    ASSERT_NE(std::string::npos, at) << i;
    prev = at;
  }
  size_t heading = text.find("Vextrace - search for");
  EXPECT_EQ(std::string::npos, text.find("Vextrace - search for", heading + 1));
  ASSERT_TRUE(app_.Close());
}


// ---------------------------------------------------------------------------------------------
// Names and lines in any script. This test program runs with UTF-8 as its code page, as the
// program does: every text it hands over or reads back is UTF-8.

const char kFolder[] = "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0";  // папка
const char kKey[] = "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87";               // ключ
struct NamedFile {
  const char* name;
  const char* before;  // the text before the key on the matching line
  const char* after;
};
const NamedFile kNamed[] = {
    {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, ",
     " \xd0\xbc\xd0\xb8\xd1\x80"},                                                          // Привет.txt
    {"\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1.txt",
     "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1 ", " \xce\xba\xcf\x8c\xcf\x83\xce\xbc\xce\xb5"},  // Καλημέρα.txt
    {"\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c.txt", "\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xb8\x96\xe7\x95\x8c"},  // 你好世界.txt
    {"caf\xc3\xa9 na\xc3\xafve.txt", "\tcaf\xc3\xa9 ", " na\xc3\xafve"},                    // café naïve.txt
};

std::wstring Wide(const std::string& utf8) {
  std::wstring w(utf8.size(), L'\0');
  w.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0],
                                                   static_cast<int>(w.size()))));
  return w;
}

std::wstring UnicodeClipboard() {
  std::wstring text;
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

class UnicodeE2e : public PrintE2e {
 protected:
  void SetUp() override {
    PrintE2e::SetUp();
    ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
    vxreg::SetDword("Default Text Editor", 1);  // the built-in editor
    // A list font for Latin, Greek and Cyrillic letters, linked to a font with the Chinese ones
    // (as Windows links its own fonts), so that the screenshots show every script.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kOutKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const char face[] = "DejaVu Sans";
    RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(face), sizeof face);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSystemLink, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const char link[] = "DroidSansFallbackFull.ttf,Droid Sans Fallback\0";
    RegSetValueExA(key, face, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(link), sizeof link);
    RegCloseKey(key);
    linked_ = true;
    for (const NamedFile& f : kNamed)
      paths_.push_back(tree_->Write(std::string(kFolder) + "\\" + f.name,
                                    std::string("first line\r\n") + f.before + kKey + f.after + "\r\n"));
  }
  void StartAndSearch() {
    ASSERT_TRUE(app_.Start(tree_->Path()));
    Sleep(300);
    app_.SetText(idcSearchString, kKey);
    app_.SetText(idcFileSpec, "*.txt");
    app_.SetText(idcStartDirs, tree_->Path() + "\\" + kFolder);
    app_.PressKey(idcFileSpec, VK_RETURN);
    ASSERT_TRUE(app_.WaitRunEnd());
  }
  void ClickLine(int index, bool twice = false) {
    HWND list = app_.Item(idcLineList);
    int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    LPARAM at = MAKELPARAM(20, (index - top) * h + h / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    if (twice) {
      PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      PostMessageA(list, WM_LBUTTONUP, 0, at);
    }
    Sleep(300);
  }
  int IndexOf(const std::string& line) {
    std::vector<std::string> lines = app_.Lines();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == line) return static_cast<int>(i);
    return -1;
  }
  void TearDown() override {
    PrintE2e::TearDown();
    // Every later program of the prefix would load the linked font too: the link goes again.
    HKEY key;
    if (linked_ && RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSystemLink, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, "DejaVu Sans");
      RegCloseKey(key);
    }
  }
  static constexpr const char* kSystemLink = "Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";
  std::vector<std::string> paths_;
  bool linked_ = false;
};

// The list's default font ("MS Sans Serif") has no Greek, Cyrillic or Chinese letters: the list
// draws them from fonts that have them, the key in the search colour (screenshot
// unicode-list-default-font).
TEST_F(UnicodeE2e, TheDefaultListFontShowsEveryScript) {
  RegDeleteKeyValueA(HKEY_CURRENT_USER, kOutKey, "Name");
  NameCjkFallbackFontForWine();
  StartAndSearch();
  Shot shot;
  VxDriver::WaitFor([&] { return (shot = ListShot(nullptr)).Count(RGB(255, 0, 0)) > 20; }, 20000);
  shot = ListShot("unicode-list-default-font");
  EXPECT_GT(shot.Count(RGB(255, 0, 0)), 20) << "the key in red";
  ASSERT_TRUE(app_.Close());
}

// Files named in Cyrillic, Greek, Chinese and with accents, in a Cyrillic folder, searched for
// a Cyrillic word: found and listed, a click copies, a double-click opens the file with the
// match selected, and the list saves and prints with every character.
TEST_F(UnicodeE2e, NamesAndLinesInAnyScriptAreFoundListedOpenedSavedAndPrinted) {
  StartAndSearch();
  for (size_t i = 0; i < paths_.size(); ++i) {
    const NamedFile& f = kNamed[i];
    const int at = IndexOf("\x06" + paths_[i] + ", Line No 2");
    ASSERT_GE(at, 0) << f.name << "\n" << ::testing::PrintToString(app_.Lines());
    EXPECT_EQ(app_.LineAt(at + 1), std::string("\x02") + f.before + "\x03" + kKey + "\x04" + f.after);
  }
  EXPECT_EQ(app_.LastLines(1)[0], "\x04----4 match(es) found in 4 file(s). 4 file(s) searched----");
  // The list paints once the font with Chinese letters is loaded, which a fresh prefix on a busy
  // machine takes its time over: the screen is read until the list shows its lines.
  Shot shot;
  VxDriver::WaitFor([&] { return (shot = ListShot(nullptr)).Count(RGB(255, 0, 0)) > 20; }, 20000);
  shot = ListShot("unicode-list");
  EXPECT_GT(shot.Count(RGB(255, 0, 0)), 20) << "the key in red";

  // A click copies the path, or the line; a double-click opens the file at the match.
  const int loc = IndexOf("\x06" + paths_[0] + ", Line No 2");
  ClickLine(loc);
  EXPECT_EQ(Wide(paths_[0]), UnicodeClipboard());
  ClickLine(loc + 1);
  EXPECT_EQ(Wide(std::string(kNamed[0].before) + kKey + kNamed[0].after), UnicodeClipboard());
  for (size_t i : {size_t(1), size_t(3)}) {
    const int match = IndexOf("\x06" + paths_[i] + ", Line No 2") + 1;
    ClickLine(match, true);
    HWND editor = nullptr;
    ASSERT_TRUE(VxDriver::WaitFor([&] {
      editor = FindWindowW(L"VxBuiltinEditor", (Wide(paths_[i]) + L" - Built-in editor").c_str());
      return editor != nullptr;
    }, 10000)) << paths_[i];
    HWND edit = GetDlgItem(editor, 100);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Asked of the control itself: GetWindowText reads another program's control's caption only.
    std::wstring text(static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]))));
    EXPECT_EQ(Wide(kKey), text.substr(start, end - start)) << "the match selected in " << paths_[i];
    EXPECT_EQ(1, SendMessageW(edit, EM_LINEFROMCHAR, start, 0));
    EXPECT_EQ(Wide(kKey), UnicodeClipboard());
  }

  // Saved as text (UTF-8 with its mark) and as Rich Text (escapes).
  SaveAs(false, tree_->Path() + "\\list.txt");
  ASSERT_TRUE(VxDriver::WaitFor([&] { return ReadAll(tree_->Path() + "\\list.txt").find("----4") != std::string::npos; }, 10000));
  const std::string txt = ReadAll(tree_->Path() + "\\list.txt");
  EXPECT_TRUE(StartsWith(txt, "\xEF\xBB\xBFVextrace - search for \"" + std::string(kKey) + "\" (")) << txt;
  for (size_t i = 0; i < paths_.size(); ++i) {
    EXPECT_NE(std::string::npos, txt.find(paths_[i] + ", Line No 2\r\n" + kNamed[i].before + kKey + kNamed[i].after + "\r\n"))
        << kNamed[i].name;
  }
  SaveAs(true, tree_->Path() + "\\list.rtf");
  ASSERT_TRUE(VxDriver::WaitFor([&] { return ReadAll(tree_->Path() + "\\list.rtf").find("----4") != std::string::npos; }, 10000));
  const std::string rtf = ReadAll(tree_->Path() + "\\list.rtf");
  EXPECT_TRUE(StartsWith(rtf, "{\\rtf1\\ansi\\ansicpg1252")) << rtf;
  for (const char* part : {"\\u1082?\\u1083?\\u1102?\\u1095?", "caf\\'e9 na\\'efve", "\\u20320?\\u22909?", "\\u922?\\u945?"})
    EXPECT_NE(std::string::npos, rtf.find(part)) << part;

  // Printed: the page as Ghostscript draws it, and its text.
  const std::string printed = PrintPages("unicode");
  EXPECT_NE(std::string::npos, printed.find("caf\xc3\xa9 na\xc3\xafve.txt, Line No 2")) << printed;
  EXPECT_NE(std::string::npos, printed.find(std::string(kNamed[0].before) + kKey)) << printed;
  RunUnix("/usr/bin/gs -q -dBATCH -dNOPAUSE -sDEVICE=png16m -r110 -sOutputFile=" + ps_ + ".png " + ps_, ps_ + ".png.none",
          "Z:" + ps_ + ".png.none");
  const std::string png = VxDriver::ExeDir() + "screenshots\\unicode-printed-page.png";
  CopyFileA(("Z:" + ps_ + ".png").c_str(), png.c_str(), FALSE);
  DeleteFileA(("Z:" + ps_ + ".png").c_str());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(png.c_str()));
  ASSERT_TRUE(app_.Close());
  for (size_t i = 0; i < paths_.size(); ++i)  // opened, never changed
    EXPECT_EQ(std::string("first line\r\n") + kNamed[i].before + kKey + kNamed[i].after + "\r\n", ReadAll(paths_[i]));
}

// Contents in every encoding a file may have (legacy code page, UTF-8 with and without its mark,
// UTF-16 of either byte order), searched for a word with an accent: the same characters are
// listed, copied by a click, selected by a double-click in the editor, saved and printed; and
// every file stays byte for byte as it was.
TEST_F(UnicodeE2e, ContentsInEveryEncodingAreFoundListedOpenedSavedAndPrinted) {

  std::vector<std::string> paths, bytes;
  const char* names[5];
  for (int i = 0; i < 5; ++i) {
    names[i] = FileFormName(kFileForms[i]);
    // A legacy file's letters above 0x7F in its first 128 bytes would make it "not text".
    bytes.push_back(InFileForm(kFileForms[i], "first line" + std::string(200, '-') + "\r\n\tna\xEFve caf\xE9 au lait\r\n"));
    paths.push_back(tree_->Write(std::string("enc\\") + names[i], bytes.back()));
  }
  const std::string key = "caf\xC3\xA9", line = "\tna\xC3\xAFve caf\xC3\xA9 au lait";
  ASSERT_TRUE(app_.Start(tree_->Path()));
  Sleep(300);
  app_.SetText(idcSearchString, key);
  app_.SetText(idcFileSpec, "*.txt");
  app_.SetText(idcStartDirs, tree_->Path() + "\\enc");
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd());
  for (int i = 0; i < 5; ++i) {
    const int at = IndexOf("\x06" + paths[i] + ", Line No 2");
    ASSERT_GE(at, 0) << names[i] << "\n" << ::testing::PrintToString(app_.Lines());
    EXPECT_EQ(app_.LineAt(at + 1), "\x02\tna\xC3\xAFve \x03" + key + "\x04 au lait") << names[i];
  }
  EXPECT_EQ(app_.LastLines(1)[0], "\x04----5 match(es) found in 5 file(s). 5 file(s) searched----");

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    const int match = IndexOf("\x06" + paths[i] + ", Line No 2") + 1;
    ClickLine(match);
    EXPECT_EQ(Wide(line), UnicodeClipboard());
    ClickLine(match, true);
    HWND editor = nullptr;
    ASSERT_TRUE(VxDriver::WaitFor([&] {
      editor = FindWindowW(L"VxBuiltinEditor", (Wide(paths[i]) + L" - Built-in editor").c_str());
      return editor != nullptr;
    }, 10000));
    HWND edit = GetDlgItem(editor, 100);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::wstring text(static_cast<size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]))));
    EXPECT_EQ(Wide(key), text.substr(start, end - start)) << "the match selected";
    EXPECT_EQ(1, SendMessageW(edit, EM_LINEFROMCHAR, start, 0));
  }

  SaveAs(false, tree_->Path() + "\\list.txt");
  ASSERT_TRUE(VxDriver::WaitFor([&] { return ReadAll(tree_->Path() + "\\list.txt").find("----5") != std::string::npos; }, 10000));
  const std::string txt = ReadAll(tree_->Path() + "\\list.txt");
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(std::string::npos, txt.find(paths[i] + ", Line No 2\r\n" + line + "\r\n")) << names[i] << "\n" << txt;
  const std::string printed = PrintPages("encodings");
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(std::string::npos, printed.find(std::string(names[i]) + ", Line No 2")) << names[i] << "\n" << printed;
  EXPECT_NE(std::string::npos, printed.find("na\xC3\xAFve caf\xC3\xA9 au lait")) << printed;
  ASSERT_TRUE(app_.Close());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bytes[i], ReadAll(paths[i])) << names[i] << ": opened, never changed";
}

}  // namespace

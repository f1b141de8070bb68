// The built-in editor: a small window of its own per file, with a plain edit control.
//
// The file's bytes are kept as read and the file is written only when the user saves, so
// opening and closing a file never changes it. The edit control shows lines ended by CR LF;
// a save writes the text back with the line ends the file used (LF alone or CR LF), in the
// file's own encoding: UTF-16 (either byte order) or UTF-8 with the byte-order mark it had,
// UTF-8, or the system's legacy code page, told apart as the search does. A text the legacy
// code page cannot hold is not saved.
//
// The edit control is a Unicode window: the column and length the program hands over count
// UTF-16 units of the line, as its selection does.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kClass[] = "VxBuiltinEditor";
const char kTitle[] = "Built-in editor";
constexpr int kEditId = 100;

// How the file's bytes encode its text.
enum class TFileText { Legacy, Utf8, Utf8Mark, Utf16LE, Utf16BE };

struct EditorWindow {
  std::string path;
  HWND wnd = nullptr;
  HWND edit = nullptr;
  bool crlf = true;  // line-end style the file is written with
  TFileText encoding = TFileText::Legacy;
};

std::vector<EditorWindow*> g_windows;
HINSTANCE g_module = nullptr;
HFONT g_font = nullptr;
WNDPROC g_editProc = nullptr;
bool g_registered = false;

EditorWindow* FromWindow(HWND w) {
  for (EditorWindow* e : g_windows)
    if (e->wnd == w || e->edit == w) return e;
  return nullptr;
}

bool ReadAll(const char* path, std::string& bytes) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char block[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, block, sizeof block, &got, nullptr) != 0) && got > 0) bytes.append(block, got);
  CloseHandle(h);
  return ok;
}

// The system's ANSI code page: the code page of files that are neither UTF-16 nor UTF-8, whatever
// the process's own code page is.
UINT LegacyPage() {
  DWORD value = 0;
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&value), sizeof value / sizeof(WCHAR)) &&
      value != 0 && value != CP_UTF8)
    return value;
  return 1252;
}

// UTF-16 of bytes in a code page; false when they are not valid there (checked for UTF-8 only).
bool Widen(UINT cp, const char* bytes, size_t n, std::wstring& out) {
  out.clear();
  if (n == 0) return true;
  const DWORD flags = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
  int len = MultiByteToWideChar(cp, flags, bytes, static_cast<int>(n), nullptr, 0);
  if (len <= 0) return false;
  out.resize(static_cast<size_t>(len));
  MultiByteToWideChar(cp, flags, bytes, static_cast<int>(n), &out[0], len);
  return true;
}

// The file's text and its encoding: a UTF-16 byte-order mark, a UTF-8 one, valid UTF-8, else
// the legacy code page.
std::wstring Decode(const std::string& raw, TFileText& enc) {
  std::wstring text;
  const bool le = raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE';
  const bool be = raw.size() >= 2 && raw[0] == '\xFE' && raw[1] == '\xFF';
  if ((le || be) && raw.size() % 2 == 0) {
    enc = le ? TFileText::Utf16LE : TFileText::Utf16BE;
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
      const unsigned char a = static_cast<unsigned char>(raw[i]), b = static_cast<unsigned char>(raw[i + 1]);
      text.push_back(static_cast<wchar_t>(le ? a | b << 8 : b | a << 8));
    }
    return text;
  }
  const bool mark = raw.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (Widen(CP_UTF8, raw.data() + (mark ? 3 : 0), raw.size() - (mark ? 3 : 0), text)) {
    enc = mark ? TFileText::Utf8Mark : TFileText::Utf8;
    return text;
  }
  enc = TFileText::Legacy;
  Widen(LegacyPage(), raw.data(), raw.size(), text);
  return text;
}

// The text in the file's encoding; false when the legacy code page cannot hold all of it.
bool Encode(const std::wstring& text, TFileText enc, std::string& out) {
  out.clear();
  if (enc == TFileText::Utf16LE || enc == TFileText::Utf16BE) {
    const bool le = enc == TFileText::Utf16LE;
    out = le ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t c : text) {
      const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      out += le ? lo : hi;
      out += le ? hi : lo;
    }
    return true;
  }
  const UINT cp = enc == TFileText::Legacy ? LegacyPage() : CP_UTF8;
  if (enc == TFileText::Utf8Mark) out = "\xEF\xBB\xBF";
  if (text.empty()) return true;
  BOOL lost = FALSE;
  const DWORD flags = cp == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* used = cp == CP_UTF8 ? nullptr : &lost;
  int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, used);
  if (n <= 0 || lost) return false;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(n));
  WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), &out[at], n, nullptr, nullptr);
  return true;
}

// The file's text as the edit control shows it: every line end becomes CR LF.
std::wstring ToDisplay(const std::wstring& raw, bool& crlf) {
  std::wstring out;
  out.reserve(raw.size() + raw.size() / 16);
  size_t lf = 0, crlfCount = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    wchar_t c = raw[i];
    if (c == L'\n') {
      if (i > 0 && raw[i - 1] == L'\r') {
        ++crlfCount;
      } else {
        ++lf;
        out.push_back(L'\r');
      }
    }
    out.push_back(c == L'\0' ? L' ' : c);
  }
  crlf = crlfCount >= lf;
  return out;
}

std::wstring FromDisplay(const std::wstring& text, bool crlf) {
  if (crlf) return text;
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) out.push_back(text[i]);
  return out;
}

std::wstring EditText(HWND edit) {
  int n = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(edit, &text[0], n + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void SetTitle(EditorWindow& e) {
  bool dirty = SendMessageA(e.edit, EM_GETMODIFY, 0, 0) != 0;
  std::string title = (dirty ? "*" : "") + e.path + " - " + kTitle;
  SetWindowTextA(e.wnd, title.c_str());
}

// Writes through a temporary file beside it, so a failed write leaves the file as it was.
bool Save(EditorWindow& e) {
  std::string bytes;
  if (!Encode(FromDisplay(EditText(e.edit), e.crlf), e.encoding, bytes)) {
    std::string text = "\"" + e.path + "\" was not saved: the text holds characters its code page cannot hold";
    MessageBoxA(e.wnd, text.c_str(), kTitle, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::string temp = e.path + ".~vxed";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  bool ok = h != INVALID_HANDLE_VALUE &&
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
  if (h != INVALID_HANDLE_VALUE) ok = CloseHandle(h) && ok;
  ok = ok && MoveFileExA(temp.c_str(), e.path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    DeleteFileA(temp.c_str());
    std::string text = "Could not save \"" + e.path + "\"";
    MessageBoxA(e.wnd, text.c_str(), kTitle, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  SendMessageA(e.edit, EM_SETMODIFY, FALSE, 0);
  SetTitle(e);
  return true;
}

// Asks about unsaved changes. False when the window must stay (cancelled, or the save failed).
bool MayClose(EditorWindow& e) {
  if (!SendMessageA(e.edit, EM_GETMODIFY, 0, 0)) return true;
  std::string text = "Save the changes to \"" + e.path + "\"?";
  switch (MessageBoxA(e.wnd, text.c_str(), kTitle, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return Save(e);
    case IDNO: return true;
    default: return false;
  }
}

void Forget(EditorWindow* e) {
  for (size_t i = 0; i < g_windows.size(); ++i)
    if (g_windows[i] == e) {
      g_windows.erase(g_windows.begin() + static_cast<long>(i));
      break;
    }
  delete e;
}

LRESULT CALLBACK EditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if (msg == WM_KEYDOWN && wp == 'S' && ctrl) {
    if (EditorWindow* e = FromWindow(w)) Save(*e);
    return 0;
  }
  if (msg == WM_CHAR && wp == 0x13) return 0;  // Ctrl+S as a character: no beep
  LRESULT r = CallWindowProcW(g_editProc, w, msg, wp, lp);
  if (msg == WM_CHAR || msg == WM_KEYDOWN || msg == WM_PASTE || msg == WM_CUT || msg == WM_UNDO) {
    EditorWindow* e = FromWindow(w);
    if (e) SetTitle(*e);
  }
  return r;
}

LRESULT CALLBACK FrameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  EditorWindow* e = FromWindow(w);
  switch (msg) {
    case WM_SIZE:
      if (e) MoveWindow(e->edit, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (e) SetFocus(e->edit);
      return 0;
    case WM_CLOSE:
      if (e && !MayClose(*e)) return 0;
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      if (e) Forget(e);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

bool RegisterOnce() {
  if (g_registered) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = g_module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  g_registered = RegisterClassA(&wc) != 0;
  if (!g_font) g_font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
  return g_registered;
}

// The same file: paths compared without regard to case in any script.
bool SamePath(const std::string& a, const std::string& b) {
  std::wstring wa, wb;
  Widen(CP_ACP, a.data(), a.size(), wa);
  Widen(CP_ACP, b.data(), b.size(), wb);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()), TRUE) ==
         CSTR_EQUAL;
}

EditorWindow* OpenWindow(const char* file) {
  char full[MAX_PATH * 3];  // UTF-8 takes up to three bytes a character
  DWORD n = GetFullPathNameA(file, sizeof full, full, nullptr);
  std::string path = n > 0 && n < sizeof full ? full : file;
  for (EditorWindow* e : g_windows)
    if (SamePath(e->path, path)) return e;
  std::string raw;
  if (!ReadAll(path.c_str(), raw)) {
    std::string text = "Cannot open \"" + path + "\"";
    MessageBoxA(nullptr, text.c_str(), kTitle, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (!RegisterOnce()) return nullptr;
  auto* e = new EditorWindow;
  e->path = path;
  std::wstring shown = ToDisplay(Decode(raw, e->encoding), e->crlf);
  g_windows.push_back(e);
  e->wnd = CreateWindowExA(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 760, 520, nullptr,
                           nullptr, g_module, nullptr);
  if (!e->wnd) {
    Forget(e);
    return nullptr;
  }
  e->edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                ES_AUTOHSCROLL | ES_NOHIDESEL,
                            0, 0, 10, 10, e->wnd, reinterpret_cast<HMENU>(kEditId), g_module, nullptr);
  SendMessageA(e->edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), FALSE);
  SendMessageA(e->edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  SetWindowTextW(e->edit, shown.c_str());
  SendMessageA(e->edit, EM_SETMODIFY, FALSE, 0);
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(e->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  RECT rc;
  GetClientRect(e->wnd, &rc);
  MoveWindow(e->edit, 0, 0, rc.right, rc.bottom, FALSE);
  SetTitle(*e);
  ShowWindow(e->wnd, SW_SHOWNORMAL);
  return e;
}

void ShowAt(EditorWindow& e, int line, int column, int length) {
  int lines = static_cast<int>(SendMessageA(e.edit, EM_GETLINECOUNT, 0, 0));
  if (line < 1) line = 1;
  if (line > lines) line = lines;
  LRESULT start = SendMessageA(e.edit, EM_LINEINDEX, line - 1, 0);
  LRESULT lineLen = SendMessageA(e.edit, EM_LINELENGTH, start, 0);
  if (column < 0 || column > lineLen) column = 0, length = 0;
  if (length < 0 || column + length > lineLen) length = static_cast<int>(lineLen) - column;
  SendMessageA(e.edit, EM_SETSEL, start + column, start + column + length);
  SendMessageA(e.edit, EM_SCROLLCARET, 0, 0);
  if (IsIconic(e.wnd)) ShowWindow(e.wnd, SW_RESTORE);
  SetForegroundWindow(e.wnd);
  SetFocus(e.edit);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

extern "C" unsigned char Ed_Init(void*, void*) { return RegisterOnce() ? 1 : 0; }
extern "C" unsigned char Ed_GetDfltEditor() { return 1; }

extern "C" void Ed_FindString(const char* file, const char*, int line, unsigned, int column, int length) {
  if (!file || !*file) return;
  if (EditorWindow* e = OpenWindow(file)) ShowAt(*e, line, column, length);
}

extern "C" unsigned char Ed_CanClose() {
  std::vector<EditorWindow*> open = g_windows;
  for (EditorWindow* e : open)
    if (!MayClose(*e)) return 0;
  return 1;
}

extern "C" void Ed_UnInit(int) {
  while (!g_windows.empty()) {
    EditorWindow* e = g_windows.back();
    HWND w = e->wnd;
    // WM_DESTROY forgets the window; the user has been asked already (Ed_CanClose).
    if (!w || !DestroyWindow(w)) Forget(e);
  }
  if (g_registered) UnregisterClassA(kClass, g_module);
  g_registered = false;
  if (g_font) DeleteObject(g_font);
  g_font = nullptr;
}

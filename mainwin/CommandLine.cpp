/*
 * Turns the command line into a start request and passes it to an instance that already runs.
 * Parsing resolves each path against this process's current directory and gathers folders and file
 * names in two ';'-joined lists without repeats. For the hand-over the request becomes four
 * zero-terminated UTF-16 fields in one WM_COPYDATA block, and decoding accepts just that shape, so
 * encoder and decoder must change together.
 */
#include "CommandLine.h"

#include <shellapi.h>

#include <algorithm>

#include "ProcText.h"

namespace {

constexpr char kInstanceName[] = "Vextrace";  // the single-instance mutex
constexpr char kMainClass[] = "TMainFrm";
constexpr int kFieldCount = 4;  // locations, specs, "0"/"1" for /s, search text

// Setting bit 0x20 folds 'S' (0x53) to 's' (0x73). The length test leaves longer arguments such as
// "/src" to be taken as paths.
bool IsTextSwitch(const std::wstring& arg) { return arg.size() == 2 && (arg[0] == L'/' || arg[0] == L'-') && (arg[1] | 0x20) == L's'; }

bool SameText(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

// Appends entry unless the list already holds it, ignoring case: with "a;b" and "B", the pieces
// "a" and "b" are compared in turn and the second match leaves the list unchanged.
void AddEntry(std::string* list, const std::string& entry) {
  size_t start = 0;
  while (start <= list->size() && !list->empty()) {
    size_t end = list->find(';', start);
    if (end == std::string::npos) end = list->size();
    if (SameText(list->substr(start, end - start), entry)) return;
    start = end + 1;
  }
  if (!list->empty()) *list += ';';
  *list += entry;
}

// A quoted folder with a backslash at its end ("C:\dir\") reaches us with a quote at its end,
// which no path holds: the splitter read \" as a quote character.
std::wstring FullPath(std::wstring path) {
  while (!path.empty() && path.back() == L'"') path.pop_back();
  // The first call returns the size with the terminator, the second the length without it, so the
  // later resize drops the spare character.
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
  full.resize(n);
  // "C:\dir\" loses its last backslash, but "C:\" keeps it, since "C:" alone means the current
  // directory of that drive.
  if (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

void AddPath(TStartRequest* request, const std::wstring& arg) {
  const std::wstring full = FullPath(arg);
  if (full.empty()) return;
  const DWORD attributes = GetFileAttributesW(full.c_str());
  const size_t sep = full.find_last_of(L"\\/");
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) && sep != std::wstring::npos) {
    // For "C:\a.txt" the separator is at 2, so three characters are kept and the folder is "C:\";
    // for "C:\dir\a.txt" it is "C:\dir".
    std::wstring folder = full.substr(0, sep == 2 && full[1] == L':' ? 3 : sep);
    AddEntry(&request->StartDirs, ProcFromWide(folder.data(), folder.size()));
    AddEntry(&request->FileSpecs, ProcFromWide(full.data() + sep + 1, full.size() - sep - 1));
    return;
  }
  // A folder, or a path that names nothing: the run reports that one.
  AddEntry(&request->StartDirs, ProcFromWide(full.data(), full.size()));
}

}  // namespace

TStartRequest ParseArguments(const std::vector<std::wstring>& args) {
  TStartRequest request;
  for (size_t i = 0; i < args.size(); ++i) {
    if (IsTextSwitch(args[i])) {
      request.HasText = true;
      // A repeated switch replaces the earlier text, and a switch at the very end leaves it empty
      // with HasText still set. The argument behind the switch is taken as text whatever it looks
      // like.
      request.SearchText.clear();
      if (i + 1 < args.size()) {
        ++i;
        request.SearchText = ProcFromWide(args[i].data(), args[i].size());
      }
    } else if (!args[i].empty()) {
      AddPath(&request, args[i]);
    }
  }
  return request;
}

TStartRequest ParseCommandLine(const wchar_t* commandLine) {
  std::vector<std::wstring> args;
  int count = 0;
  // An empty string must not reach CommandLineToArgvW, which would answer with the path of the
  // running program.
  if (commandLine && *commandLine) {
    if (LPWSTR* argv = CommandLineToArgvW(commandLine, &count)) {
      for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
      LocalFree(argv);
    }
  }
  return ParseArguments(args);
}

// A request with folder "C:\dir", no specs and text "abc" takes 7 + 1 + 2 + 4 = 14 units, or 28
// bytes, terminators included.
std::wstring EncodeRequest(const TStartRequest& request) {
  std::wstring data;
  for (const std::string* field : {&request.StartDirs, &request.FileSpecs}) {
    data += ProcToWide(*field);
    data += L'\0';
  }
  data += request.HasText ? L"1" : L"0";
  data += L'\0';
  data += ProcToWide(request.SearchText);
  data += L'\0';
  return data;
}

bool DecodeRequest(const COPYDATASTRUCT& data, TStartRequest* request) {
  // The smallest block is four bare terminators, 8 bytes. These size checks come before the text
  // is touched.
  if (data.dwData != kStartRequestTag || !data.lpData || data.cbData % sizeof(wchar_t) != 0 ||
      data.cbData > kMaxRequestBytes || data.cbData < kFieldCount * sizeof(wchar_t))
    return false;
  const wchar_t* text = static_cast<const wchar_t*>(data.lpData);
  const size_t units = data.cbData / sizeof(wchar_t);
  // A final terminator and exactly four in all guarantee that the loop below, which reads up to
  // the next terminator each time, stays inside the block.
  if (text[units - 1] != L'\0' || std::count(text, text + units, L'\0') != kFieldCount) return false;
  std::wstring fields[kFieldCount];
  for (std::wstring& field : fields) {
    field = text;
    text += field.size() + 1;
  }
  // This last check precedes the first write, so a refused block leaves the request unchanged.
  if (fields[2] != L"0" && fields[2] != L"1") return false;
  request->StartDirs = ProcFromWide(fields[0].data(), fields[0].size());
  request->FileSpecs = ProcFromWide(fields[1].data(), fields[1].size());
  request->HasText = fields[2] == L"1";
  request->SearchText = ProcFromWide(fields[3].data(), fields[3].size());
  return true;
}

bool HandToRunningInstance(const TStartRequest& request) {
  // The mutex is only probed for existence, and its handle is closed at once so that this process
  // does not keep it alive.
  HANDLE running = OpenMutexA(SYNCHRONIZE, FALSE, kInstanceName);
  if (!running) return false;
  CloseHandle(running);
  // An instance that has just started may not show its window yet.
  HWND main = nullptr;
  // Up to 50 tries 100 ms apart, about five seconds.
  for (int i = 0; i < 50 && !(main = FindWindowA(kMainClass, nullptr)); ++i) Sleep(100);
  if (!main) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(main, &process);
  // Windows restricts which process may take the foreground, so this one passes on its right
  // before sending.
  AllowSetForegroundWindow(process);
  std::wstring data = EncodeRequest(request);
  COPYDATASTRUCT message{kStartRequestTag, static_cast<DWORD>(data.size() * sizeof(wchar_t)), &data[0]};
  // The limit is the one DecodeRequest applies, so an oversized request is not sent at all.
  if (message.cbData > kMaxRequestBytes) return false;
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message), SMTO_ABORTIFHUNG, 10000,
                             &answer) != 0;
}

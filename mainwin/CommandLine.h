// The command line of Vextrace.exe, Vextrace.exe [PATH...] [/s TEXT], and its hand-over to an
// instance that is already running (WM_COPYDATA).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// What a start asks for; texts in the process code page.
struct TStartRequest {
  std::string StartDirs;   // ';'-separated start locations; empty when no path was given
  std::string FileSpecs;   // ';'-separated names of the files given; empty when none
  std::string SearchText;  // the text behind /s
  bool HasText = false;    // /s was given (its text may be empty)
  bool Empty() const { return StartDirs.empty() && !HasText; }
};

// The request of the arguments (the program's name not among them). Every path is made full (a
// running instance has a current directory of its own); a path naming a file gives its folder as
// a location and its name as a file spec. "/s" or "-s" takes the next argument as the search text.
TStartRequest ParseArguments(const std::vector<std::wstring>& args);
// The same for a whole command line, split as Windows splits it, the program's name first.
TStartRequest ParseCommandLine(const wchar_t* commandLine);

// The request as WM_COPYDATA carries it (dwData kStartRequestTag), and back. Decoding refuses
// anything else: another tag, an odd or oversized size, a text without its terminators.
constexpr ULONG_PTR kStartRequestTag = 0x31435856;  // "VXC1"
constexpr DWORD kMaxRequestBytes = 256 * 1024;
std::wstring EncodeRequest(const TStartRequest& request);
bool DecodeRequest(const COPYDATASTRUCT& data, TStartRequest* request);

// Hands the request to the running instance and lets it come to the front; false when no
// instance runs or none answered.
bool HandToRunningInstance(const TStartRequest& request);

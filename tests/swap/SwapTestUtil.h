// Shared bits of the replace-engine tests: a scratch folder, whole-file bytes, an engine that
// records its hooks and answers as scripted, and a way to make one file-system call fail.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <process.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SwapIo.h"
#include "TextForms.h"
#include "TextSwap.h"

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, got);
  std::fclose(f);
  return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A fresh folder under the working directory (absolute path, no trailing backslash), removed
// with everything in it when the object goes.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    static int serial = 0;
    char full[MAX_PATH];
    std::string name = "swp_" + std::to_string(_getpid()) + "_" + std::to_string(++serial);
    GetFullPathNameA(name.c_str(), MAX_PATH, full, nullptr);
    path = full;
    CreateDirectoryA(path.c_str(), nullptr);
  }
  ~ScratchDir() { Remove(path); }
  std::string operator/(const std::string& name) const { return path + "\\" + name; }
  // Names of the entries of a folder, sorted.
  std::vector<std::string> List(const std::string& sub = "") const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(((sub.empty() ? path : *this / sub) + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (std::string(fd.cFileName) != "." && std::string(fd.cFileName) != "..") names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
  }
  static void Remove(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string n = fd.cFileName;
        if (n == "." || n == "..") continue;
        std::string p = dir + "\\" + n;
        SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(p);
        else DeleteFileA(p.c_str());
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
  }
};

// Markers shown as [ and ].
inline std::string Shown(const char* text) {
  std::string s;
  for (const char* p = text; p && *p; ++p) s += *p == MATCH_BEGIN ? '[' : *p == MATCH_END ? ']' : *p;
  return s;
}

// An engine that records what reaches its hooks and answers questions from a script
// (saReplace once the script is empty).
class RecordingSwap : public TTextSwap {
 public:
  RecordingSwap(const char* key, const char* replacement, uint32_t options)
      : TTextSwap(key, replacement, nullptr, options | soNoTextCheck) {
    TextCodePage = kCpUtf8;  // the texts of the tests are UTF-8, as the program's are
  }
  std::deque<TSwapAnswer> answers;
  std::vector<std::string> questions;  // "line N: Text | NewText" with the asked spans marked
  std::vector<std::string> reports;    // NewText of changed lines, or "notice: text"
  std::function<void()> onReport;      // runs inside ReportSwap (e.g. a stop request)

  TSwapAnswer ConfirmSwap(TSeekLine& line, char* matchPos, char* swapPos) override {
    EXPECT_EQ(MATCH_BEGIN, *matchPos);
    EXPECT_EQ(MATCH_BEGIN, *swapPos);
    questions.push_back("line " + std::to_string(line.LineNo) + ": " + Shown(matchPos) + " | " + Shown(swapPos));
    if (answers.empty()) return saReplace;
    TSwapAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  void ReportSwap(TSeekLine& line) override {
    reports.push_back(line.LineNo == 0 ? std::string("notice: ") + line.Text : Shown(line.NewText));
    if (onReport) onReport();
  }
  int Summary(char* buffer, int) override {
    buffer[0] = '\0';
    return 0;
  }
};

// Puts the real file-system calls back when it goes.
struct IoPatch {
  TSwapIo saved = SwapIo;
  ~IoPatch() { SwapIo = saved; }
};

// Shared bits of the search-engine tests: temporary files and a seeker that records lines.
#pragma once
#include <gtest/gtest.h>

#include <process.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TextSeek.h"

// Writes bytes to a fresh file in the working directory; removes it when destroyed.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& bytes, const char* name = nullptr) {
    static int serial = 0;
    // ctest runs tests in parallel processes sharing the working directory.
    path = name ? name : "seek_tmp_" + std::to_string(_getpid()) + "_" + std::to_string(++serial) + ".txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~TempFile() { std::remove(path.c_str()); }
};

// Turns '[' and ']' into MATCH_BEGIN and MATCH_END.
inline std::string M(std::string s) {
  for (char& c : s) {
    if (c == '[') c = MATCH_BEGIN;
    if (c == ']') c = MATCH_END;
  }
  return s;
}

struct Found {
  int matches, lineNo;
  std::string text;
  bool null;
  bool operator==(const Found& o) const {
    return matches == o.matches && lineNo == o.lineNo && text == o.text && null == o.null;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Found& f) {
  std::string shown;
  for (char c : f.text) shown += c == MATCH_BEGIN ? '[' : c == MATCH_END ? ']' : c;
  return os << "{" << f.matches << ", line " << f.lineNo << ", \"" << shown << "\"" << (f.null ? " null" : "") << "}";
}

class RecordingSeek : public TGrepTextSeek {
 public:
  // The texts of the tests are UTF-8, as the program's are.
  explicit RecordingSeek(const char* searchText = nullptr, const char* fileName = nullptr, uint32_t options = 0)
      : TGrepTextSeek(searchText, fileName, options) {
    TextCodePage = kCpUtf8;
  }
  std::vector<Found> lines;
  int stopAfter = -1;       // LineFound answers false on this call (0-based)
  bool abortOnCall = false; // sets Abort on every call
  bool LineFound(TSeekLine& l) override {
    std::string text;
    if (l.Text) text.assign(l.Text, l.Length >= 0 ? static_cast<size_t>(l.Length) : std::strlen(l.Text));
    if (l.Text && l.Length >= 0) {
      EXPECT_EQ(l.Text[l.Length], '\0');
    }
    lines.push_back({l.Matches, l.LineNo, text, l.Text == nullptr});
    if (abortOnCall) Abort = true;
    return stopAfter != static_cast<int>(lines.size()) - 1;
  }
  int Summary(char* buffer, int) override {
    buffer[0] = 0;
    return 0;
  }
};

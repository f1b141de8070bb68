// libFuzzer target over the replace engine's write path: random file contents, search texts,
// replacements, options and answers; the rewritten file is checked byte for byte against a
// plain reference replacement, and the folder must hold nothing but the file and, when the
// file changed and backups are kept, its backup with the previous content.
//
// Input: byte 0 options, byte 1 answers (bit k: skip the k-th match when asking), then the
// search text up to the first 0x0A, the replacement up to the next 0x0A, then the file's bytes.
//
// Regex mode (option bit 0x08): byte 1 picks a pattern from a table instead, the search text
// is ignored, every question is answered yes, and the reference is GNU sed 's/RE/REPL/g' run
// on the lines as the engine reads them (empty matches, anchors, word boundaries, groups, and
// replacements that refer to them).
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MsgBox.h"
#include "TextSwap.h"

void PumpMessages(HWND__*) {}
void DiscardMessages(HWND__*) {}

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "swap fuzz check failed: %s\n", what);
  std::abort();
}

int NoBox(void*, const char* text, const char*, unsigned) {
  std::fprintf(stderr, "unexpected report: %s\n", text ? text : "");
  Fail("a report without a fault");
}

bool Word(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
unsigned char Up(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The reference: lines end at LF (CRs before it and after it are line end), only the bytes
// before a NUL are searched, matches never overlap; the k-th match of the file is replaced
// unless skip(k).
struct Reference {
  std::string key, repl;
  uint32_t opt;
  uint8_t skips;
  int seen = 0;
  int accepted = 0;
  std::string Line(const std::string& line) {
    std::string out;
    size_t i = 0, lastEnd = std::string::npos;
    while (i < line.size()) {
      bool hit = i + key.size() <= line.size();
      for (size_t k = 0; hit && k < key.size(); ++k)
        hit = (opt & soIgnoreCase) ? Up(line[i + k]) == Up(key[k]) : line[i + k] == key[k];
      if (hit && (opt & soWholeWord))
        hit = !(i > 0 && i != lastEnd && Word(line[i - 1])) && !(i + key.size() < line.size() && Word(line[i + key.size()]));
      if (!hit) {
        out += line[i++];
        continue;
      }
      bool skip = (opt & soConfirmSwap) && seen < 8 && ((skips >> seen) & 1);
      ++seen;
      accepted += skip ? 0 : 1;
      out += skip ? line.substr(i, key.size()) : repl;
      i += key.size();
      lastEnd = i;
    }
    return out;
  }
  std::string File(const std::string& s) {
    return MapLines(s, [this](const std::string& line) { return Line(line); });
  }
  // The file with each line's text before any NUL put through fn.
  template <class Fn>
  static std::string MapLines(const std::string& s, Fn fn) {
    std::string out;
    size_t p = 0;
    bool afterLF = false;
    while (p < s.size()) {
      size_t start = p;
      if (afterLF)
        while (p < s.size() && s[p] == '\r') ++p;
      out.append(s, start, p - start);
      if (p >= s.size()) break;
      size_t nl = s.find('\n', p);
      size_t stop = nl == std::string::npos ? s.size() : nl + 1;
      size_t end = nl == std::string::npos ? s.size() : nl;
      if (nl != std::string::npos)
        while (end > p && s[end - 1] == '\r') --end;
      std::string line = s.substr(p, end - p);
      size_t nul = line.find('\0');
      out += fn(line.substr(0, nul));
      if (nul != std::string::npos) out += line.substr(nul);
      out.append(s, end, stop - end);
      p = stop;
      afterLF = true;
    }
    return out;
  }
};

// Patterns of the regex mode: the program's syntax and the same in sed's BRE.
struct RegexCase {
  const char *pattern, *bre;
  int groups;
};
constexpr RegexCase kRegexCases[] = {
    {"^", "^", 0},       {"$", "$", 0},         {"^$", "^$", 0},     {"x*", "x*", 0},
    {"o*", "o*", 0},     {"\\b", "\\b", 0},     {"\\<", "\\<", 0},   {"\\>", "\\>", 0},
    {"a\\|", "a\\|", 0}, {"a+", "a\\+", 0},     {"ab?", "ab\\?", 0},   {"\\(fo\\|x\\)o*", "\\(fo\\|x\\)o*", 1},
    {"[0-9]+x", "[0-9]\\+x", 0}, {"\\Bo", "\\Bo", 0}, {"[^ ]*", "[^ ]*", 0},
    {"\\(a\\)\\|\\(x*\\)", "\\(a\\)\\|\\(x*\\)", 2},
};

// The replacement in sed's form: the program's \& is sed's &, a reference to a group the
// pattern does not have inserts nothing, any other backslash pair stands for itself, & and /
// are literal.
std::string SedReplacement(const std::string& repl, int groups) {
  std::string out;
  for (size_t i = 0; i < repl.size(); ++i) {
    const char c = repl[i];
    if (c == '\\' && i + 1 < repl.size()) {
      const char n = repl[++i];
      if (n == '&') {
        out += '&';
      } else if (n >= '1' && n <= '9') {
        if (n - '0' <= groups) out += std::string("\\") + n;
      } else if (n == '\\') {
        out += "\\\\";
      } else {
        out += "\\\\";
        --i;  // the next character as an ordinary one
      }
      continue;
    }
    if (c == '\\' || c == '&' || c == '/') out += '\\';
    out += c;
  }
  return out;
}

// GNU sed over the given line texts (none holds a line feed), one result per line.
std::vector<std::string> SedLines(const std::string& dir, const RegexCase& rc, const std::string& repl, bool fold,
                                  const std::vector<std::string>& lines) {
  const std::string script = dir + "/s.sed", input = dir + "/in.txt";
  std::string cmd = std::string("s/") + rc.bre + "/" + SedReplacement(repl, rc.groups) + (fold ? "/gI\n" : "/g\n");
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{script, cmd}, {input, text}}) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) Fail("cannot write sed's input");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  int pipeFd[2];
  if (pipe(pipeFd) != 0) Fail("no pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    close(pipeFd[0]);
    close(pipeFd[1]);
    setenv("LC_ALL", "C", 1);
    execlp("sed", "sed", "-f", script.c_str(), input.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFd[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  // The fuzzer's timer interrupts system calls: go on after EINTR.
  while ((n = read(pipeFd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) Fail("sed was lost");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "sed script: %s\nstatus %d\n", cmd.c_str(), status);
    Fail("sed failed");
  }
  unlink(script.c_str());
  unlink(input.c_str());
  std::vector<std::string> result;
  size_t p = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t nl = out.find('\n', p);
    if (nl == std::string::npos) Fail("sed gave fewer lines");
    result.push_back(out.substr(p, nl - p));
    p = nl + 1;
  }
  return result;
}

// Answers from the bit pattern: the k-th question of the file skips when bit k is set.
class FuzzSwap : public TTextSwap {
 public:
  // The reference works on bytes: files are taken as bytes, as an engine without encodings
  // takes them (the encodings have their own tests against a reference that decodes).
  FuzzSwap(const char* key, const char* repl, uint32_t opt) : TTextSwap(key, repl, nullptr, opt) {
    DetectEncoding = false;
  }
  uint8_t skips = 0;
  int asked = 0;
  TSwapAnswer ConfirmSwap(TSeekLine& line, char* matchPos, char* swapPos) override {
    if (*matchPos != MATCH_BEGIN || *swapPos != MATCH_BEGIN) Fail("question does not point at a match");
    if (matchPos < line.Text || matchPos >= line.Text + line.Length) Fail("match outside the line");
    bool skip = asked < 8 && ((skips >> asked) & 1);
    ++asked;
    return skip ? saSkip : saReplace;
  }
  int Summary(char* buffer, int) override {
    buffer[0] = '\0';
    return 0;
  }
};

std::string ReadAll(const std::string& path) {
  std::string s;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

std::string g_dir;

// A folder no other run can share: several fuzzers may run at once on one machine, and one
// that cleared another's folder made it read a missing file as one without matches.
std::string MakeWorkDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vx_fuzz_swap_XXXXXX";
  if (!mkdtemp(&pattern[0])) Fail("cannot make a work folder");
  VxSetMessageBoxHook(NoBox);
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  if (g_dir.empty()) {
    g_dir = MakeWorkDir();
    std::atexit([] { rmdir(g_dir.c_str()); });  // empty between inputs
  }
  const bool regex = (data[0] & soNamesOnly) != 0;
  const RegexCase& rc = kRegexCases[data[1] % (sizeof kRegexCases / sizeof kRegexCases[0])];
  const uint32_t opt = (data[0] & (regex ? soIgnoreCase : soIgnoreCase | soWholeWord)) | soNoTextCheck |
                       (regex ? soRegExpr : 0) |
                       ((data[0] & 0x40) ? soConfirmSwap : 0) | ((data[0] & 0x80) ? soShowSwaps : 0) |
                       ((data[0] & 0x20) ? soKeepBackups : 0);
  const char* rest = reinterpret_cast<const char*>(data + 2);
  const char* end = reinterpret_cast<const char*>(data + size);
  const char* sep1 = static_cast<const char*>(std::memchr(rest, '\n', static_cast<size_t>(end - rest)));
  if (!sep1) return 0;
  const char* sep2 = static_cast<const char*>(std::memchr(sep1 + 1, '\n', static_cast<size_t>(end - sep1 - 1)));
  if (!sep2) return 0;
  std::string key(rest, sep1), repl(sep1 + 1, sep2), content(sep2 + 1, end);
  if (regex) key = rc.pattern;
  if (key.empty() || key.size() > 24 || key.find('\0') != std::string::npos || repl.find('\0') != std::string::npos)
    return 0;

  const std::string path = g_dir + "/f.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fail("cannot write the input");
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);

  Reference ref{key, repl, opt, static_cast<uint8_t>(regex ? 0 : data[1])};
  std::string want;
  if (regex) {
    std::vector<std::string> texts;
    Reference::MapLines(content, [&](const std::string& line) { return texts.push_back(line), line; });
    const std::vector<std::string> swapped = SedLines(g_dir, rc, repl, (opt & soIgnoreCase) != 0, texts);
    size_t k = 0;
    want = Reference::MapLines(content, [&](const std::string&) { return swapped[k++]; });
  } else {
    want = ref.File(content);
  }
  {
    FuzzSwap swap(key.c_str(), repl.c_str(), opt);
    swap.skips = ref.skips;
    int swaps = swap.SeekFile(path.c_str());
    if (regex ? want != content && swaps <= 0 : swaps != ref.accepted)
      Fail("replacement count disagrees with the reference");
  }
  if (ReadAll(path) != want) Fail("rewritten file differs from the reference");
  std::vector<std::string> names = Names(g_dir);
  const bool backup = (opt & soKeepBackups) && std::find(names.begin(), names.end(), "f.txt.VextraceBak") != names.end();
  if (backup && ReadAll(path + ".VextraceBak") != content) Fail("backup is not the previous content");
  if (names.size() != 1u + (backup ? 1u : 0u)) Fail("something was left in the folder");
  if (backup) unlink((path + ".VextraceBak").c_str());
  unlink(path.c_str());
  return 0;
}

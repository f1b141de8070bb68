// File and text helpers (portable part; the message pump is in Pump.cpp).
#include "FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ErrorReport.h"
#include "LongPath.h"
#include "ScanSse.h"

#include "LowIo.h"

char* AssignCopy(const char* source, char** slot, size_t length, bool freeIfNull) {
  char* temp = nullptr;
  if (!slot) {
    if (!source) return nullptr;
    slot = &temp;
  }
  if (!source) {
    if (freeIfNull && *slot) {
      std::free(*slot);
      *slot = nullptr;
    }
    return *slot;
  }
  if (*slot && **slot && std::strcmp(*slot, source) == 0) return *slot;
  size_t srcLen = std::strlen(source);
  // The source may be the slot's own text or lie inside it: copy before freeing.
  char* copy = static_cast<char*>(std::malloc((length > srcLen ? length : srcLen) + 1));
  if (copy) std::memcpy(copy, source, srcLen + 1);
  std::free(*slot);
  *slot = copy;
  return copy;
}

void ReportNoMemory() { ReportError("*** Could not allocate memory! ***"); }

// Length of a well-formed UTF-8 multi-byte sequence starting at p (n bytes available), 0 if
// it is not one. With truncatedOk, a valid beginning cut off by the end of the bytes counts.
static int Utf8Sequence(const unsigned char* p, size_t n, bool truncatedOk) {
  unsigned char c = p[0];
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i <= need; ++i) {
    if (static_cast<size_t>(i) >= n) return truncatedOk ? i : 0;
    unsigned char b = p[i];
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return need + 1;
}

static bool PlainTextByte(unsigned char c) {
  return (c >= 0x21 && c <= 0x7E) || (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1B || c == 0xA9;
}

// A UTF-16 file (byte-order mark first): where the units of p[0, n) stop being text (n when
// they all are). Text units are those of the plain bytes' rules below 0x80, and every unit
// from 0x80 on but a surrogate without its partner; a pair or a unit cut off by the end of
// the window counts as text.
static size_t Utf16TextEnd(const unsigned char* p, size_t n, bool bigEndian) {
  size_t i = 2;
  while (i + 1 < n) {
    unsigned u = bigEndian ? (p[i] << 8) | p[i + 1] : (p[i + 1] << 8) | p[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= n) return n;
      unsigned v = bigEndian ? (p[i + 2] << 8) | p[i + 3] : (p[i + 3] << 8) | p[i + 2];
      if (v < 0xDC00 || v > 0xDFFF) return i;
      i += 4;
      continue;
    }
    bool text = u >= 0x80 ? !(u >= 0xDC00 && u <= 0xDFFF) : PlainTextByte(static_cast<unsigned char>(u));
    if (!text) return bigEndian ? i + 1 : i;  // the unit's low byte names it
    i += 2;
  }
  return n;
}

// Writes the not-text message for the byte at offset i and rewinds the file.
static bool NotText(int fd, const char* name, unsigned char c, size_t i, char* message, size_t messageSize) {
  if (message && messageSize) {
    std::snprintf(message, messageSize,
                  "*** File \"%s\" is not text. Character '%c' (ascii code %d, hex 0x%X) found at "
                  "file offset %d",
                  name ? name : "", c ? static_cast<char>(c) : '0', c, c, static_cast<int>(i));
  }
  lseek(fd, 0, SEEK_SET);
  return false;
}

bool CheckTextFile(int fd, const char* name, char* message, size_t messageSize) {
  unsigned char bytes[128];
  lseek(fd, 0, SEEK_SET);
  int got = static_cast<int>(read(fd, bytes, sizeof bytes));
  if (got < 0) {
    ReportSysError("Could not %s \"%s\"", "read", name ? name : "");
    return false;
  }
  size_t n = static_cast<size_t>(got);
  bool fullWindow = n == sizeof bytes;
  size_t i = 0;
  if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    i = Utf16TextEnd(bytes, n, bytes[0] == 0xFE);
    if (i < n) return NotText(fd, name, bytes[i], i, message, messageSize);
    lseek(fd, 0, SEEK_SET);
    return true;
  }
  bool bom = n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  if (bom) i = 3;
  while (i < n) {
    unsigned char c = bytes[i];
    if (PlainTextByte(c) || (bom && c >= 0x80)) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      int len = Utf8Sequence(bytes + i, n - i, fullWindow);
      if (len > 0) {
        i += static_cast<size_t>(len);
        continue;
      }
    }
    return NotText(fd, name, c, i, message, messageSize);
  }
  lseek(fd, 0, SEEK_SET);
  return true;
}

bool OpenIfText(const char* path, char* message, int* fdOut, size_t messageSize) {
  int fd = OpenFileRead(path);
  if (fd < 0) {
    if (fdOut) *fdOut = -1;
    ReportSysError("Could not %s \"%s\"", "open", path);
    return false;
  }
  bool text = CheckTextFile(fd, path, message, messageSize);
  if (text && fdOut) {
    *fdOut = fd;
  } else {
    close(fd);
    if (fdOut) *fdOut = -1;
  }
  return text;
}

bool HasBareLineFeeds(int fd, const char* name) {
  off_t pos = lseek(fd, 0, SEEK_CUR);
  if (pos > 0) lseek(fd, 0, SEEK_SET);
  char bytes[512];
  int got = static_cast<int>(read(fd, bytes, sizeof bytes));
  if (got < 0) {
    if (pos >= 0) lseek(fd, pos, SEEK_SET);
    ReportSysError("Could not %s \"%s\"", "read", name ? name : "[UNKNOWN]");
    return false;
  }
  bool bare = true;
  for (int i = 0; i < got; ++i) {
    if (bytes[i] == '\n') {
      bare = i == 0 || bytes[i - 1] != '\r';
      break;
    }
  }
  if (pos >= 0) lseek(fd, pos, SEEK_SET);
  return bare;
}

bool FileHasBareLineFeeds(const char* path) {
  int fd = OpenFileRead(path);
  if (fd < 0) {
    ReportSysError("Could not %s \"%s\"", "open", path);
    return false;
  }
  bool bare = HasBareLineFeeds(fd, path);
  close(fd);
  return bare;
}

char* InsertChars(char* text, int n, char c) {
  if (n <= 0) return text;
  size_t len = std::strlen(text);
  std::memmove(text + n, text, len + 1);
  std::memset(text, c, static_cast<size_t>(n));
  return text;
}

char* PrependText(char* text, const char* prefix) {
  size_t n = std::strlen(prefix);
  InsertChars(text, static_cast<int>(n), ' ');
  std::memcpy(text, prefix, n);
  return text;
}

char* StripMarkers(char* text, char* dest) {
  if (!dest) dest = text;
  char* out = dest;
  for (const char* p = text; *p; ++p)
    if (*p < 0x01 || *p > 0x04) *out++ = *p;
  *out = '\0';
  return dest;
}

int PathKind(const char* path) {
  if (!path || !*path) return pkNone;
  if (std::strpbrk(path, "*?")) return pkWildcard;
  const long attributes = FileAttributesOf(path);
  if (attributes == -1) return pkNone;
  return (attributes & 0x10) ? pkDirectory : pkFile;  // FILE_ATTRIBUTE_DIRECTORY
}

// ---- line reader ----------------------------------------------------------------------------

// Block of file data with room for a terminator and the vector loads' over-read.
static_assert(TLineReader::kBufSize - kReadBlockSize >= static_cast<int>(kScanPad),
              "reader padding too small for the scan loops");

TLineReader::~TLineReader() { Release(); }

void TLineReader::Release() {
  std::free(buf_);
  buf_ = nullptr;
  Restart(-1);
}

void TLineReader::Restart(int fd) {
  fd_ = fd;
  pos_ = end_ = 0;
  skipCR_ = eof_ = false;
  pendingCR_ = 0;
}

bool TLineReader::Refill() {
  int got = static_cast<int>(read(fd_, buf_, kReadBlockSize));
  pos_ = 0;
  end_ = got > 0 ? got : 0;
  std::memset(buf_ + end_, 0, static_cast<size_t>(kBufSize - end_));
  if (got <= 0) eof_ = true;
  return got > 0;
}

// True when a byte is buffered at pos_ (refilling the block if needed).
bool TLineReader::HaveByte() { return pos_ < end_ || (!eof_ && Refill()); }

char* TLineReader::Give(Piece& out, int n, bool ended) {
  out.buffer[n] = '\0';
  if (out.lineEnded) *out.lineEnded = ended;
  if (out.length) *out.length = n;
  return out.buffer;
}

// Hands out the next piece of a run of carriage returns that no line feed follows.
char* TLineReader::GivePendingCR(Piece& out) {
  int k = pendingCR_ < out.maxLen ? static_cast<int>(pendingCR_) : out.maxLen;
  std::memset(out.buffer, '\r', static_cast<size_t>(k));
  pendingCR_ -= k;
  if (pendingCR_ == 0 && pos_ >= end_ && !eof_) Refill();
  return Give(out, k, pendingCR_ == 0 && pos_ >= end_);
}

char* TLineReader::ReadLine(char* buffer, int capacity, int fd, bool* lineEnded, int* length) {
  if (!buf_) {
    buf_ = static_cast<char*>(std::calloc(kBufSize, 1));
    if (!buf_) return nullptr;
  }
  if (fd != fd_ || lseek(fd, 0, SEEK_CUR) == 0) Restart(fd);  // another file, or a new one
  if (lineEnded) *lineEnded = true;
  if (capacity < 2) return nullptr;
  Piece out{buffer, capacity - 1, lineEnded, length};
  if (pendingCR_ > 0) return GivePendingCR(out);
  // Skip the carriage returns behind the previous line feed (also across a refill).
  if (skipCR_)
    while (HaveByte() && buf_[pos_] == '\r') ++pos_;
  skipCR_ = false;
  return Assemble(out);
}

char* TLineReader::Assemble(Piece& out) {
  int have = 0;           // bytes already assembled in the caller's buffer
  bool inBuffer = false;  // the line is being assembled there
  for (;;) {
    if (!HaveByte()) {
      // End of file: a final line without a line feed.
      if (!inBuffer || have == 0) {
        if (out.length) *out.length = 0;
        return nullptr;
      }
      return Give(out, have, true);
    }
    char* start = buf_ + pos_;
    const char* lf = scan::FindByte(start, buf_ + end_, '\n');
    int chunk = static_cast<int>(lf - start);
    bool found = lf < buf_ + end_;
    if (!inBuffer && found && chunk <= out.maxLen) {
      // The whole line lies in the block: hand it out in place.
      int len = chunk;
      while (len > 0 && start[len - 1] == '\r') --len;
      pos_ += chunk + 1;
      skipCR_ = true;
      Piece inPlace{start, out.maxLen, out.lineEnded, out.length};
      return Give(inPlace, len, true);
    }
    int room = out.maxLen - have;
    int take = chunk < room ? chunk : room;
    std::memcpy(out.buffer + have, start, static_cast<size_t>(take));
    have += take;
    pos_ += take;
    inBuffer = true;
    if (found && take == chunk) {
      pos_ += 1;  // the line feed
      skipCR_ = true;
      while (have > 0 && out.buffer[have - 1] == '\r') --have;
      return Give(out, have, true);
    }
    if (have == out.maxLen) return GiveFullPiece(out, have, take);
  }
}

// The caller's buffer is full and the line goes on. Trailing carriage returns are kept for
// the next piece, so that they are dropped there if a line feed follows them (unless the
// piece is nothing else).
char* TLineReader::GiveFullPiece(Piece& out, int have, int take) {
  int keep = have;
  while (keep > 0 && out.buffer[keep - 1] == '\r') --keep;
  if (keep == 0) return GiveCarriageReturns(out, have);
  if (keep < have && have - keep <= take) {
    pos_ -= have - keep;  // they are still in the block
    have = keep;
  }
  // The piece ends the line when the file ends or a line feed follows right here.
  bool ends = !HaveByte();
  if (!ends && buf_[pos_] == '\n') {
    ++pos_;
    skipCR_ = true;
    ends = true;
  }
  return Give(out, have, ends);
}

// A piece of nothing but carriage returns: count the whole run. Before a line feed it is
// dropped; otherwise it is line content and goes out in pieces.
char* TLineReader::GiveCarriageReturns(Piece& out, int have) {
  long run = have;
  while (HaveByte() && buf_[pos_] == '\r') {
    ++pos_;
    ++run;
  }
  if (pos_ < end_ && buf_[pos_] == '\n') {
    ++pos_;
    skipCR_ = true;
    return Give(out, 0, true);
  }
  pendingCR_ = run;
  return GivePendingCR(out);
}

// ---- line writer -------------------------------------------------------------------------------

TLineWriter::~TLineWriter() {
  // Nothing is written here: the descriptor may be closed (or reused) by now.
  std::free(buf_);
}

bool TLineWriter::Release() {
  bool ok = Flush();
  std::free(buf_);
  buf_ = nullptr;
  pos_ = 0;
  fd_ = -1;
  return ok;
}

bool TLineWriter::WriteBlock(const char* data, int n) {
  while (n > 0) {
    int put = static_cast<int>(write(fd_, data, static_cast<unsigned>(n)));
    if (put <= 0) {
      ReportSysError("qputs() could not write to disk");
      return false;
    }
    data += put;
    n -= put;
  }
  return true;
}

bool TLineWriter::Bind(int fd) {
  if (!buf_) {
    buf_ = static_cast<char*>(std::malloc(kBlockSize + 1));
    if (!buf_) {
      ReportSysError("new[] operator failed");
      return false;
    }
    pos_ = 0;
    fd_ = fd;
  }
  if (fd != fd_) {
    bool ok = Flush();
    fd_ = fd;
    if (!ok) return false;
  }
  return true;
}

// Appends bytes, writing full blocks as the buffer fills.
bool TLineWriter::Append(const char* data, size_t n) {
  while (n > 0) {
    size_t room = static_cast<size_t>(kBlockSize - pos_);
    size_t take = n < room ? n : room;
    std::memcpy(buf_ + pos_, data, take);
    pos_ += static_cast<int>(take);
    data += take;
    n -= take;
    if (pos_ == kBlockSize) {
      pos_ = 0;
      if (!WriteBlock(buf_, kBlockSize)) return false;
    }
  }
  return true;
}

bool TLineWriter::Puts(const char* line, int fd) {
  return Bind(fd) && Append(line, std::strlen(line)) && Append("\n", 1);
}

bool TLineWriter::Write(const char* data, size_t length, int fd) {
  return Bind(fd) && Append(data, length);
}

bool TLineWriter::Flush() {
  if (!buf_ || pos_ == 0) return true;
  int n = pos_;
  pos_ = 0;
  return WriteBlock(buf_, n);
}

// ---- the process-wide pair ---------------------------------------------------------------------

// Never destroyed: at process exit the writer's descriptor may be gone, so nothing is written
// then; ReleaseLineBuffers is the way to flush and free them.
TLineReader& SharedLineReader() {
  static TLineReader* reader = new TLineReader;
  return *reader;
}

TLineWriter& SharedLineWriter() {
  static TLineWriter* writer = new TLineWriter;
  return *writer;
}

char* ReadLine(char* buffer, int capacity, int fd, bool* lineEnded, int* length) {
  return SharedLineReader().ReadLine(buffer, capacity, fd, lineEnded, length);
}

bool qputs(const char* line, int fd) { return SharedLineWriter().Puts(line, fd); }

bool qwrite(const char* data, size_t length, int fd) { return SharedLineWriter().Write(data, length, fd); }

bool FlushLines() { return SharedLineWriter().Flush(); }

void ReleaseLineBuffers() {
  SharedLineReader().Release();
  SharedLineWriter().Release();
}

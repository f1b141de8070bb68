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
    if (message && messageSize) {
      std::snprintf(message, messageSize,
                    "*** File \"%s\" is not text. Character '%c' (ascii code %d, hex 0x%X) found at "
                    "file offset %d",
                    name ? name : "", c ? static_cast<char>(c) : '0', c, c, static_cast<int>(i));
    }
    lseek(fd, 0, SEEK_SET);
    return false;
  }
  lseek(fd, 0, SEEK_SET);
  return true;
}

bool OpenIfText(const char* path, char* message, int* fdOut, size_t messageSize) {
  int fd = open(path, O_RDONLY | O_BINARY);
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
  int fd = open(path, O_RDONLY | O_BINARY);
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
  struct stat st;
  if (stat(path, &st) != 0) return pkNone;
  return (st.st_mode & S_IFDIR) ? pkDirectory : pkFile;
}

// ---- line reader ----------------------------------------------------------------------------

namespace {
// Block of file data with room for a terminator and the vector loads' over-read.
constexpr int kReaderBufSize = kReadBlockSize + 100;
static_assert(100 >= static_cast<int>(kScanPad), "reader padding too small for the scan loops");

struct Reader {
  char* buf = nullptr;
  int pos = 0, end = 0;
  bool skipCR = false;  // the last line end was a line feed: skip carriage returns behind it
  bool eof = false;
  long pendingCR = 0;  // carriage returns of a line still to hand out (not before a line feed)
};
Reader g_reader;

// Refills the block; false at the end of the file (or on a read error).
bool Refill(int fd) {
  Reader& r = g_reader;
  int got = static_cast<int>(read(fd, r.buf, kReadBlockSize));
  r.pos = 0;
  r.end = got > 0 ? got : 0;
  std::memset(r.buf + r.end, 0, kReaderBufSize - r.end);
  if (got <= 0) r.eof = true;
  return got > 0;
}
}  // namespace

char* ReadLine(char* buffer, int capacity, int fd, bool* lineEnded, int* length) {
  Reader& r = g_reader;
  if (!r.buf) {
    r.buf = static_cast<char*>(std::calloc(kReaderBufSize, 1));
    if (!r.buf) return nullptr;
  }
  if (lseek(fd, 0, SEEK_CUR) == 0) {  // a new file
    r.pos = r.end = 0;
    r.skipCR = false;
    r.eof = false;
    r.pendingCR = 0;
  }
  if (lineEnded) *lineEnded = true;
  if (capacity < 2) return nullptr;
  const int maxLen = capacity - 1;

  auto emitPendingCR = [&]() {
    int k = r.pendingCR < maxLen ? static_cast<int>(r.pendingCR) : maxLen;
    std::memset(buffer, '\r', static_cast<size_t>(k));
    buffer[k] = '\0';
    r.pendingCR -= k;
    if (r.pendingCR == 0 && r.pos >= r.end && !r.eof) Refill(fd);
    if (lineEnded) *lineEnded = r.pendingCR == 0 && r.pos >= r.end;
    if (length) *length = k;
    return buffer;
  };
  if (r.pendingCR > 0) return emitPendingCR();

  // Skip the carriage returns behind the previous line feed (also across a refill).
  while (r.skipCR) {
    if (r.pos >= r.end && (r.eof || !Refill(fd))) break;
    if (r.buf[r.pos] != '\r') break;
    ++r.pos;
  }
  r.skipCR = false;

  int have = 0;            // bytes already assembled in buffer
  bool inBuffer = false;   // the line is being assembled in the caller's buffer
  for (;;) {
    if (r.pos >= r.end) {
      if (r.eof || !Refill(fd)) {
        // End of file: a final line without a line feed.
        if (!inBuffer || have == 0) {
          if (length) *length = 0;
          return nullptr;
        }
        buffer[have] = '\0';
        if (length) *length = have;
        return buffer;
      }
    }
    const char* start = r.buf + r.pos;
    const char* lf = scan::FindByte(start, r.buf + r.end, '\n');
    int chunk = static_cast<int>(lf - start);
    bool found = lf < r.buf + r.end;
    if (!inBuffer && found && chunk <= maxLen) {
      // The whole line lies in the block: hand it out in place.
      int len = chunk;
      while (len > 0 && start[len - 1] == '\r') --len;
      char* line = r.buf + r.pos;
      line[len] = '\0';
      r.pos += chunk + 1;
      r.skipCR = true;
      if (length) *length = len;
      return line;
    }
    // Assemble in the caller's buffer, at most maxLen bytes.
    int room = maxLen - have;
    int take = chunk < room ? chunk : room;
    std::memcpy(buffer + have, start, static_cast<size_t>(take));
    have += take;
    r.pos += take;
    inBuffer = true;
    if (found && take == chunk) {
      r.pos += 1;  // the line feed
      r.skipCR = true;
      while (have > 0 && buffer[have - 1] == '\r') --have;
      buffer[have] = '\0';
      if (length) *length = have;
      return buffer;
    }
    if (have == maxLen) {
      // Piece full. Keep trailing carriage returns for the next piece, so that they are
      // dropped there if a line feed follows them (unless the piece is nothing else).
      int keep = have;
      while (keep > 0 && buffer[keep - 1] == '\r') --keep;
      if (keep > 0 && keep < have) {
        int back = have - keep;
        if (back <= take) {
          r.pos -= back;  // they are still in the block
          have = keep;
        }
      }
      if (keep == 0) {
        // Nothing but carriage returns: count the whole run. Before a line feed it is
        // dropped; otherwise it is line content and goes out in pieces.
        long run = have;
        for (;;) {
          if (r.pos >= r.end && (r.eof || !Refill(fd))) break;
          if (r.buf[r.pos] != '\r') break;
          ++r.pos;
          ++run;
        }
        if (r.pos < r.end && r.buf[r.pos] == '\n') {
          ++r.pos;
          r.skipCR = true;
          buffer[0] = '\0';
          if (length) *length = 0;
          return buffer;  // lineEnded stays true
        }
        r.pendingCR = run;
        return emitPendingCR();
      }
      buffer[have] = '\0';
      // The piece ends the line when the file ends or a line feed follows right here.
      if (r.pos >= r.end && !r.eof) Refill(fd);
      bool ends = r.pos >= r.end;
      if (!ends && r.buf[r.pos] == '\n') {
        ++r.pos;
        r.skipCR = true;
        ends = true;
      }
      if (lineEnded) *lineEnded = ends;
      if (length) *length = have;
      return buffer;
    }
  }
}

// ---- line writer -------------------------------------------------------------------------------

namespace {
constexpr int kWriteBlock = 16384;
constexpr int kHighWater = 0x3800;
struct Writer {
  char* buf = nullptr;
  int pos = 0;
  int fd = -1;
};
Writer g_writer;

bool WriteBlock(int fd, const char* data, int n) {
  while (n > 0) {
    int put = static_cast<int>(write(fd, data, static_cast<unsigned>(n)));
    if (put <= 0) {
      ReportSysError("qputs() could not write to disk");
      return false;
    }
    data += put;
    n -= put;
  }
  return true;
}

bool Bind(int fd) {
  Writer& w = g_writer;
  if (!w.buf) {
    w.buf = static_cast<char*>(std::malloc(kWriteBlock + 1));
    if (!w.buf) {
      ReportSysError("new[] operator failed");
      return false;
    }
    w.pos = 0;
    w.fd = fd;
  }
  if (fd != w.fd) {
    bool ok = FlushLines();
    w.fd = fd;
    if (!ok) return false;
  }
  return true;
}

// Appends bytes, writing full blocks as the buffer fills.
bool Append(const char* data, size_t n) {
  Writer& w = g_writer;
  while (n > 0) {
    size_t room = static_cast<size_t>(kWriteBlock - w.pos);
    size_t take = n < room ? n : room;
    std::memcpy(w.buf + w.pos, data, take);
    w.pos += static_cast<int>(take);
    data += take;
    n -= take;
    if (w.pos == kWriteBlock) {
      w.pos = 0;
      if (!WriteBlock(w.fd, w.buf, kWriteBlock)) return false;
    }
  }
  return true;
}
}  // namespace

bool qputs(const char* line, int fd) {
  if (!Bind(fd)) return false;
  return Append(line, std::strlen(line)) && Append("\n", 1);
}

bool qwrite(const char* data, size_t length, int fd) {
  if (!Bind(fd)) return false;
  return Append(data, length);
}

bool FlushLines() {
  Writer& w = g_writer;
  if (!w.buf || w.pos == 0) return true;
  int n = w.pos;
  w.pos = 0;
  return WriteBlock(w.fd, w.buf, n);
}

void ReleaseLineBuffers() {
  std::free(g_reader.buf);
  g_reader = Reader{};
  if (g_writer.buf) {
    FlushLines();
    std::free(g_writer.buf);
  }
  g_writer = Writer{};
}

// File and text helpers shared by the search engine, the replace engine, the main window and
// the export: text-file check, line-end style test, buffered line reader and writer, message
// pumping, path classification and small string routines.
//
// Everything here except the message pumping (Pump.cpp) is portable C++ over the C
// run-time's descriptor calls, so the engine also builds natively for fuzzing.
#pragma once
#include <cstddef>

struct HWND__;  // HWND without <windows.h>

// Message pumping. The engine keeps the user interface alive through PumpMessages alone (the
// seekers call it for their pump windows every 128 lines), so the window side decides how a
// pending message is handled by installing one hook:
//  - with a hook set, PumpMessages(wnd) only calls hook(wnd); the hook pumps as it likes
//    (e.g. runs dialog keys through the form layer's pre-translation) and must keep WM_QUIT;
//  - with none, it removes, translates and dispatches every pending message of the window.
//    A WM_QUIT taken off the queue is posted again and ends the pumping, so the program's
//    message loop still sees it.
// Install the hook once at start-up on the user-interface thread; nullptr restores the plain
// loop. SetPumpHook returns the previous hook.
using PumpHook = void (*)(HWND__* wnd);
PumpHook SetPumpHook(PumpHook hook);
void PumpMessages(HWND__* wnd);
// Removes every pending message of the window without dispatching it (never the hook). A
// WM_QUIT is kept as in PumpMessages.
void DiscardMessages(HWND__* wnd);

// Replaces an owned string copy in *slot (slot may be null: the result is then a new copy the
// caller owns). length 0 means the source's length; at least max(length, strlen) + 1 bytes are
// allocated. A null source frees the slot's copy when freeIfNull is set. Null on failure.
char* AssignCopy(const char* source, char** slot, size_t length = 0, bool freeIfNull = false);

// Size of the message buffer CheckTextFile and OpenIfText write into.
constexpr size_t kNotTextMessageSize = 512;

// The text-file check over the first 128 bytes of an open file. Printable ASCII, white space,
// ESC and 0xA9 pass; so do well-formed UTF-8 multi-byte sequences (a sequence cut off by the
// end of the 128-byte window counts as well-formed), and a file that starts with the UTF-8
// byte-order mark may hold any byte 0x80-0xFF. A file that starts with a UTF-16 byte-order
// mark (FF FE or FE FF) is checked by its 16-bit units: the plain bytes' rules below 0x80, any
// unit above but a surrogate without its partner. Any other byte makes the file binary: the
// not-text message goes into message (if given, at most messageSize bytes) and the result is
// false. The file is left positioned at its start.
bool CheckTextFile(int fd, const char* name, char* message, size_t messageSize = kNotTextMessageSize);

// Opens path read-only (binary) and runs CheckTextFile. On success with fdOut the file stays
// open there, at its start; otherwise it is closed (and *fdOut is -1 after a failed open).
bool OpenIfText(const char* path, char* message, int* fdOut = nullptr,
                size_t messageSize = kNotTextMessageSize);

// Line-end style test over the first 512 bytes: true when the first line feed is not preceded
// by a carriage return (or there is none). The file position is restored.
bool HasBareLineFeeds(int fd, const char* name = nullptr);
bool FileHasBareLineFeeds(const char* path);

// "*** Could not allocate memory! ***"
void ReportNoMemory();

// Moves text (with its terminator) n places right and fills the first n with c. The caller
// guarantees room.
char* InsertChars(char* text, int n, char c);
// Puts prefix in front of text (room guaranteed by the caller).
char* PrependText(char* text, const char* prefix);
// Copies text leaving out the bytes 0x01-0x04 (line kinds and match markers); dest null means
// in place. Returns the destination.
char* StripMarkers(char* text, char* dest = nullptr);

enum { pkNone = 0, pkDirectory = 1, pkFile = 2, pkWildcard = 3 };
// Empty or missing: pkNone; contains '*' or '?': pkWildcard; otherwise asks the file system.
int PathKind(const char* path);

// ---- buffered line reader and writer ---------------------------------------------------------
//
// Reading and writing state lives in objects, one per file being worked on: a TLineReader
// holds the unread data of the one file it reads, a TLineWriter the unwritten bytes for the
// one descriptor it is bound to. An engine that reads one file while writing another (the
// replace engine) owns one of each, so nothing else in the program can drop or flush its data.
//
// The free functions ReadLine, qputs, qwrite, FlushLines and ReleaseLineBuffers work on one
// process-wide pair (SharedLineReader/SharedLineWriter) for the callers that read or write one
// file at a time (tests, the text export). Its lifecycle: created on first use, kept across
// files and across the life of any seeker (destroying a seeker touches neither), flushed and
// freed only by ReleaseLineBuffers, which the one that used it calls when it is done (the end
// of a text export, the end of the program). Nothing is written at process exit.

// Size of the reader's block of file data.
constexpr int kReadBlockSize = 16384;

// Line reader over one file at a time. ReadLine returns the next line without its line end,
// or null at the end. A line feed ends a line; carriage returns right before it are dropped
// and carriage returns right after it are skipped. A line longer than capacity - 1 bytes is
// handed out in consecutive pieces of at most capacity - 1 bytes: *lineEnded (if given) is
// false for every piece but the last, so a caller that writes lines back can restore the
// file's bytes. A piece is never cut between carriage returns and the line feed they precede.
// *length (if given) receives the byte length, which counts bytes behind an embedded NUL too.
// The returned line lies in the reader's block or in buffer; it stays valid until the next
// call. The reader starts afresh (drops what it holds) when it is given another descriptor
// than the last call's, or one whose file position is 0.
class TLineReader {
 public:
  static constexpr int kBufSize = kReadBlockSize + 100;  // data, terminator, vector over-read

  TLineReader() = default;
  ~TLineReader();
  char* ReadLine(char* buffer, int capacity, int fd, bool* lineEnded = nullptr, int* length = nullptr);
  // Frees the block; the next ReadLine starts afresh.
  void Release();

 private:
  struct Piece {
    char* buffer;
    int maxLen;
    bool* lineEnded;
    int* length;
  };
  void Restart(int fd);
  bool Refill();
  bool HaveByte();
  char* Assemble(Piece& out);
  char* GiveFullPiece(Piece& out, int have, int take);
  char* GiveCarriageReturns(Piece& out, int have);
  char* GivePendingCR(Piece& out);
  static char* Give(Piece& out, int n, bool ended);

  char* buf_ = nullptr;
  int fd_ = -1;          // descriptor the buffered data came from
  int pos_ = 0, end_ = 0;
  bool skipCR_ = false;  // the last line end was a line feed: skip carriage returns behind it
  bool eof_ = false;
  long pendingCR_ = 0;   // carriage returns of a line still to hand out (not before a line feed)

  TLineReader(const TLineReader&) = delete;
  TLineReader& operator=(const TLineReader&) = delete;
};

// Line writer bound to one descriptor at a time: data leaves in 16,384-byte blocks, the rest
// at Flush. A call naming another descriptor first flushes to the bound one. Flush before
// closing the descriptor: destroying a writer writes nothing (the descriptor may be closed or
// reused by then) and drops what it still holds. Failures are reported ("qputs() could not
// write to disk", "new[] operator failed") and return false.
class TLineWriter {
 public:
  static constexpr int kBlockSize = 16384;

  TLineWriter() = default;
  ~TLineWriter();
  // Appends line and a line feed.
  bool Puts(const char* line, int fd);
  // Appends length raw bytes (no line feed), e.g. a piece of a long line or text with NULs.
  bool Write(const char* data, size_t length, int fd);
  // Writes what is held to the bound descriptor.
  bool Flush();
  // Flushes, then frees the buffer and forgets the descriptor.
  bool Release();

 private:
  bool Bind(int fd);
  bool Append(const char* data, size_t n);
  bool WriteBlock(const char* data, int n);

  char* buf_ = nullptr;
  int pos_ = 0;
  int fd_ = -1;

  TLineWriter(const TLineWriter&) = delete;
  TLineWriter& operator=(const TLineWriter&) = delete;
};

// The process-wide pair behind the free functions below.
TLineReader& SharedLineReader();
TLineWriter& SharedLineWriter();

// SharedLineReader().ReadLine.
char* ReadLine(char* buffer, int capacity, int fd, bool* lineEnded = nullptr, int* length = nullptr);
// SharedLineWriter().Puts / Write / Flush.
bool qputs(const char* line, int fd);
bool qwrite(const char* data, size_t length, int fd);
bool FlushLines();
// Frees the shared reader's block; flushes and frees the shared writer's buffer.
void ReleaseLineBuffers();

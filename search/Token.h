// TToken: splits a line of text into entries at a separator character, optionally honouring a
// quote character (a separator between quotes does not split) and trimming blanks around entries.
//
// Tokens are returned as pointers into the source text; getToken() terminates each one in place,
// so it writes into the source. A borrowed source must therefore be writable if getToken() is
// used on it (CopyToken() never writes into the source).
//
// Index arguments: -1 asks for the next token; 0 or more asks for that (zero-based) token. An
// index below the number of tokens already taken restarts from the beginning of the source.
#pragma once
#include <cstddef>

class TToken {
 public:
  // max_tokens 0 means no limit. A quote that is a white-space character means no quote.
  TToken(char separator = ';', char quote = 0, bool strip_quotes = false, int max_tokens = 0,
         const char* source = nullptr, bool trim = true);
  virtual ~TToken();

  // Makes text the source: an owned copy with copy set, else borrowed. Always rewinds.
  // Returns the source (null when there is none; null too when a copy could not be made).
  char* SetSource(const char* text, bool copy);
  // Starts the current source over from its beginning.
  void Rewind() { Count = 0; Pos = Source; }

  // Checks an index against the limit; a text given that differs from the source is borrowed first.
  bool CheckIndex(int index, const char* text = nullptr);
  // Locates a token: returns its start and stores the position just behind it in *end.
  char* FindToken(int index, char** end);
  // The token terminated in place, or null. max_tokens non-zero sets a new limit first.
  char* getToken(int index = -1, const char* text = nullptr, int max_tokens = 0);
  // Copies the token into buffer (source untouched); on failure empties buffer and returns null.
  // With capacity non-zero, a token that does not fit (terminator included) is refused the same way.
  char* CopyToken(char* buffer, int index = -1, const char* text = nullptr, size_t capacity = 0);

  bool StripQuotes;
  bool Trim;
  bool OwnsSource;
  int Count;     // tokens taken so far
  int MaxIndex;  // highest permitted index; -1 no limit
  char Separator;
  char* Source;
  char Quote;    // 0 for none
  char* Pos;     // current position in Source

 private:
  TToken(const TToken&) = delete;
  TToken& operator=(const TToken&) = delete;
  void FreeSource();
};

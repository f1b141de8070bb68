// Regular-expression adapter over the GNU regex interface (re_compile_pattern,
// re_compile_fastmap, re_search) with the library's default syntax (re_syntax_options 0).
#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include <gnu_regex.h>

// Size of the error buffer CompileRegExpr writes into.
constexpr size_t kRegExprErrorSize = 512;

// Compiles pattern (length bytes) into buffer with a fastmap and, with ignoreCase, an ASCII
// case-folding translate table. Returns null on success, else error holding the message.
const char* CompileRegExpr(re_pattern_buffer* buffer, const char* pattern, size_t length,
                           bool ignoreCase, char* error, size_t errorSize = kRegExprErrorSize);

// The pattern with every run of stacked repetition operators (*, +, ?) after its first one
// cut to the single operator that means the same; CompileRegExpr compiles this form.
std::string CollapseRepeatRuns(const char* pattern, size_t length);

// Frees what a compile and the searches allocated; safe on a buffer that holds nothing.
void ReleaseRegExpr(re_pattern_buffer* buffer, re_registers* regs);

// True when the pattern may hold an anchor (^, $, \` or \') or names a line end, NUL or CR
// byte outside a bracket expression; false means none of them is there.
bool RegExprAnchored(const char* pattern, size_t length);

// The pattern with carriage returns allowed where a line begins or ends: each '^' outside
// bracket expressions gets "\r*" behind it and each '$' before it. It matches every raw line
// (carriage returns still around it) whose line as the seeker takes it (without them) the pattern
// matches, and perhaps more. Empty when there is no '^' or '$', or when this cannot be said:
// an operator behind a '^', a buffer anchor (\` \'), or a line feed, CR or NUL in the pattern.
std::string WithCarriageReturnsAtLineEnds(const std::string& pattern);

// True when a word assertion (\< \> \b \B) stands under * or +, itself or inside a group
// one of them repeats. The DFA misbuilds some such patterns (it reads memory it never wrote,
// and GNU grep, which shares it, crashes on them), so they never reach it as they stand.
bool RegExprRepeatsWordAssertion(const char* pattern, size_t length);

// The pattern with each word assertion outside bracket expressions turned into an empty group:
// it matches wherever the pattern does, and perhaps more.
std::string WithoutWordAssertions(const std::string& pattern);

// The pattern with each back-reference \N outside bracket expressions replaced by a group
// holding a copy of group N (its own back-references replaced in turn): it matches wherever the
// pattern does, and perhaps more, and a DFA can decide it. The pattern itself when it holds no
// back-reference, or when one refers to a group not closed before it or the copies would grow
// past a few kilobytes.
std::string WithGroupsForBackReferences(const std::string& pattern);

// The pattern for UTF-8 text, read as characters: '.', bracket expressions that are negated or
// hold non-ASCII characters, \W, \S and a non-ASCII character under an operator become byte
// sequences that match one whole UTF-8 character, so no match begins or ends inside one.
// Back-references are renumbered past the groups this adds. The pattern comes back as it is
// when it holds nothing to turn, or something this reading cannot follow (collating elements,
// malformed UTF-8, a reference that would pass \9). groupNumbers, when given, receives the
// number in the result of each group of the pattern (index 0 the whole match), or is emptied
// when the groups keep their numbers.
std::string Utf8CharPattern(const char* pattern, size_t length, std::vector<int>* groupNumbers = nullptr);

// The pattern as the library must read it, bytes (a legacy or ASCII file's pattern, or a UTF-8
// file's after Utf8CharPattern): each '.' outside a bracket expression becomes a bracket of
// every byte but the line feed, which is what '.' means there. The library, left to itself, takes the process's code page (UTF-8 in this program) for
// the text's and reads '.' as one UTF-8 character: it then misses the bytes above 0x7F of a
// legacy file, and keeps a state for every byte of a line it searches.
std::string BytePeriodPattern(const std::string& pattern);

// What BytePeriodPattern turns a '.' into.
constexpr char kBytePeriod[] = "[^\n]";

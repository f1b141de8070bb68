// A test plug-in that records every call it gets, in order, and answers as it is told.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// Each call appends one entry ended by a semicolon, so a test checks both the calls and their
// order by comparing a single string.
std::string g_log;
int g_served = 1;
int g_initResult = 1;
int g_canClose = 1;
}  // namespace

extern "C" {
// Points into g_log itself: a later recorded call or RecReset may change or move the text, so copy
// it first.
__declspec(dllexport) const char* RecLog() { return g_log.c_str(); }
__declspec(dllexport) void RecReset(int served, int initResult, int canClose) {
  g_log.clear();
  g_served = served;
  g_initResult = initResult;
  g_canClose = canClose;
}
unsigned char Ed_Init(void* app, void* help) {
  g_log += app && help ? "Init;" : "Init(null);";
  return static_cast<unsigned char>(g_initResult);
}
unsigned char Ed_GetDfltEditor() {
  g_log += "Dflt;";
  return static_cast<unsigned char>(g_served);
}
void Ed_FindString(const char* file, const char* key, int line, unsigned options, int column, int length) {
  // An entry longer than 599 characters is cut there and loses its closing bracket and semicolon.
  char buf[600];
  std::snprintf(buf, sizeof buf, "Find(%s|%s|%d|%u|%d|%d);", file, key, line, options, column, length);
  g_log += buf;
}
unsigned char Ed_CanClose() {
  g_log += "CanClose;";
  return static_cast<unsigned char>(g_canClose);
}
void Ed_UnInit(int n) { g_log += "UnInit(" + std::to_string(n) + ");"; }
}

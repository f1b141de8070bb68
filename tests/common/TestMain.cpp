// gtest main for every unit-test exe: a box that no recorder expects fails the test
// instead of blocking the run.
#include <gtest/gtest.h>
#include <cstdio>
#include "MsgBox.h"

namespace {
int UnexpectedBox(void*, const char* text, const char* title, unsigned) {
  ADD_FAILURE() << "unexpected message box \"" << (title ? title : "") << "\": " << (text ? text : "");
  return 2;  // IDCANCEL
}
void SilentBeep(unsigned) {}
}  // namespace

int main(int argc, char** argv) {
  VxSetMessageBoxHook(&UnexpectedBox);
  VxSetBeepHook(&SilentBeep);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

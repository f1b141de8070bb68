/*
 * Checks that a scripted answer serves one box, that the next box gets IDOK, and that both are
 * recorded in order.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "MsgBoxRecorder.h"

TEST(MsgBox, RecorderAnswersAsScriptedThenFallsBack) {
  MsgBoxRecorder rec;
  rec.Answer(IDYES);
  EXPECT_EQ(IDYES, VxMessageBox(nullptr, "first", "Vextrace", MB_YESNO));
  EXPECT_EQ(IDOK, VxMessageBox(nullptr, "second", "Vextrace", MB_OK));
  ASSERT_EQ(2u, rec.boxes.size());
  EXPECT_EQ("first", rec.boxes[0].text);
  EXPECT_EQ(unsigned(MB_YESNO), rec.boxes[0].style);
}

/*
 * Checks that the probe returns the match's start, 4 for "bcd", or -1.
 */
#include <gtest/gtest.h>
int vx_regex_probe(const char* pat, const char* text);
TEST(GnuRegex, LinksAndMatches) {
  EXPECT_EQ(4, vx_regex_probe("b\\(a\\|c\\)d", "xxx bcd"));
  EXPECT_EQ(-1, vx_regex_probe("zz+", "abc"));
}

/*
 * Runs one declaration through the translator in a scratch folder, checking status, listings, SQF
 * and silent stderr.
 */
#include <gtest/gtest.h>

#include "support/run.h"

TEST(Smoke, TranslatesOneDeclaration) {
  orvtest::ScratchDir dir;
  orvtest::RunResult result = orvtest::runOrv(dir, "var x = 1;");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "CODE:\nvar x = 1;\nTOKENS:\nvar\nx\n=\n1\n;\nOUTPUT:\nx = 1;\n\n");
  EXPECT_EQ(result.err, "");
}

// The version a program's core is given by qz_set_program_version (this test
// is given 4.2.1.7).
#include "app_common/version/program_version.h"

#include <gtest/gtest.h>

namespace {

TEST(BuiltProgramVersion, HasTheNumbersTheBuildGaveIt) {
  const qzapp::ProgramVersion v = qzapp::BuiltProgramVersion();
  EXPECT_TRUE(v.present);
  EXPECT_EQ(v.major, 4);
  EXPECT_EQ(v.minor, 2);
  EXPECT_EQ(v.build, 1);
  EXPECT_EQ(v.revision, 7);
  EXPECT_EQ(v.debug, QZ_TEST_DEBUG_BUILD == 1) << "debug exactly in a Debug build";
  EXPECT_FALSE(v.prerelease);
  EXPECT_EQ(qzapp::FormatVersion(v, true), QZ_TEST_DEBUG_BUILD ? "4.2.1.7 - debug" : "4.2.1.7");
}

}  // namespace

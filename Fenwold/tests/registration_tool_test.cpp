// The registration tool qzregsvr on the save-and-restore module: its classes
// registered to the library and removed again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "Fenwold/fenwold.h"
#include "platform/com/com.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

// Runs qzregsvr through the shell and judges it by its exit code and by which of the module's
// classes are registered afterwards. The steps depend on their order: nothing registered,
// registered, then removed with /u.
int RunTool(const std::string& arguments) {
  const std::string command = std::string(QZ_TOOL_DIR) + "/qzregsvr " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, so the exit code is unpacked; an abnormal end gives -1,
  // which matches none of the expected codes 0, 1 and 2.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RegistrationTool, RegistersAndRemovesTheModulesClasses) {
  qztest::TestEnv env;
  const std::string library = std::string(QZ_BIN_DIR) + "/Fenwold.so";
  ASSERT_FALSE(plat::com::IsClassRegistered(fenwold::SRManager::kClsid));
  EXPECT_EQ(RunTool(library), 0);
  EXPECT_TRUE(plat::com::IsClassRegistered(fenwold::SRManager::kClsid));
  EXPECT_TRUE(plat::com::IsClassRegistered(fenwold::SRSdk::kClsid));
  EXPECT_EQ(RunTool("/u " + library), 0);
  EXPECT_FALSE(plat::com::IsClassRegistered(fenwold::SRManager::kClsid));

  EXPECT_EQ(RunTool(env.dir().Path("missing.so")), 1);
  EXPECT_EQ(RunTool(""), 2);
}

}  // namespace

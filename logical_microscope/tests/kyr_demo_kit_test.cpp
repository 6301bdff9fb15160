// The bundled demo kit opens in demo mode with every component.
#include <gmock/gmock.h>

#include <filesystem>

#include "logical_microscope/tests/kyr_test_kit.h"

namespace {

namespace fs = std::filesystem;

// Works on a copy of the bundled kit inside the temporary directory and starts with an empty error
// record, since reading the last error clears it.
class DemoKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
  }

  // env must stay declared before root, whose initialiser asks env for the directory.
  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  std::string root = env.dir().Path("kit");
  std::uint32_t err = 0;
};

TEST_F(DemoKitTest, OpensEverySlotInDemoMode) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  KyrHandle* h = KyrOpn(&err);
  ErrorRecord rec{};
  if (h == nullptr) KyrGetLastError(&rec);
  ASSERT_NE(h, nullptr) << rec.module << "/" << rec.number << " " << rec.text;
  EXPECT_EQ(err, 0u);
  for (const kyr::SlotOps& slot : kyr::kSlots) {
    void* component = KyrGetComponentHandle(h, slot.name, &err);
    ASSERT_NE(component, nullptr) << slot.name;
    EXPECT_EQ(err, 0u) << slot.name;
    // One mode function is used on handles of every slot, whatever kind of component it holds; 0
    // is demo mode.
    EXPECT_EQ(LmpGetHardwareMode(component, &err), 0) << slot.name;
  }
  EXPECT_EQ(h->standBound, 0) << "demo mode binds no stand server";
  char buf[64] = {};
  EXPECT_EQ(KyrGetStandName(h, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "KEV2");
  // The result is the length of the text without its terminator: 9 for the first name, 1 for the
  // blank and 6 for the second.
  EXPECT_EQ(KyrGetImagePaths(h, buf, sizeof(buf), &err), 16);
  EXPECT_STREQ(buf, "Eyepieces Camera");
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
}

}  // namespace

// The bundled demo kit opens in demo mode with every component whose
// family is built.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kyr_test_kit.h"

namespace {

namespace fs = std::filesystem;

class DemoKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
  }

  // The demo kit's kyr.ini with the slots of unbuilt families left out.
  void ConfigureBuiltFamiliesOnly() {
    std::ifstream in(root + "/kyr.ini");
    std::stringstream out;
    for (std::string line; std::getline(in, line);) {
      const int slot = kyr::SlotIndex(line.substr(0, line.find('=')).c_str());
      if (slot >= 0 && kyr::kSlots[slot].open == nullptr) line = std::string(kyr::kSlots[slot].name) + "=None";
      out << line << "\n";
    }
    std::ofstream(root + "/kyr.ini") << out.str();
  }

  qztest::TestEnv env;
  std::string root = env.dir().Path("kit");
  std::uint32_t err = 0;
};

TEST_F(DemoKitTest, OpensWithTheBuiltFamiliesInDemoMode) {
  ConfigureBuiltFamiliesOnly();
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  KyrHandle* h = KyrOpn(&err);
  ErrorRecord rec{};
  if (h == nullptr) KyrGetLastError(&rec);
  ASSERT_NE(h, nullptr) << rec.module << "/" << rec.number << " " << rec.text;
  for (const kyr::SlotOps& slot : kyr::kSlots) {
    void* component = KyrGetComponentHandle(h, slot.name, &err);
    if (slot.open == nullptr) continue;
    ASSERT_NE(component, nullptr) << slot.name;
    EXPECT_EQ(LmpGetHardwareMode(component, &err), 0) << slot.name;
  }
  EXPECT_EQ(h->standBound, 0) << "demo mode binds no stand server";
  char buf[64] = {};
  EXPECT_EQ(KyrGetStandName(h, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "KEV2");
  EXPECT_EQ(KyrGetImagePaths(h, buf, sizeof(buf), &err), 16);
  EXPECT_STREQ(buf, "Eyepieces Camera");
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
}

TEST_F(DemoKitTest, FullKitOpensOrNamesTheFirstUnbuiltFamily) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  KyrHandle* h = KyrOpn(&err);
  int firstUnbuilt = -1;
  for (int i = 0; i < kyr::kSlotCount && firstUnbuilt < 0; ++i)
    if (kyr::kSlots[i].open == nullptr) firstUnbuilt = i;
  if (firstUnbuilt >= 0) {
    EXPECT_EQ(h, nullptr);
    ErrorRecord rec{};
    KyrGetLastError(&rec);
    EXPECT_EQ(rec.number, 28);
    EXPECT_EQ(rec.module, kyr::kSlots[firstUnbuilt].typeId);
    return;
  }
  // Every family is built: the unchanged kit opens every slot in demo mode.
  ErrorRecord rec{};
  if (h == nullptr) KyrGetLastError(&rec);
  ASSERT_NE(h, nullptr) << rec.module << "/" << rec.number << " " << rec.text;
  EXPECT_EQ(err, 0u);
  for (const kyr::SlotOps& slot : kyr::kSlots) {
    void* component = KyrGetComponentHandle(h, slot.name, &err);
    ASSERT_NE(component, nullptr) << slot.name;
    EXPECT_EQ(err, 0u) << slot.name;
    EXPECT_EQ(LmpGetHardwareMode(component, &err), 0) << slot.name;
  }
  EXPECT_EQ(h->standBound, 0) << "demo mode binds no stand server";
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
}

}  // namespace

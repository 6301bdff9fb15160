// The editor on a copy of the bundled demo kit, through the real logical
// microscope: it loads, writes its fixed columns, the kit still opens, and
// components test without hardware.
#include <gtest/gtest.h>

#include <filesystem>

#include "calvestr/tests/calvestr_test_support.h"

namespace {

using namespace calvestr;
using calvestr::testing::ReadText;
namespace fs = std::filesystem;

class CalvestrDemoKit : public ::testing::Test, protected calvestr::testing::EditorOnARealKit {
 protected:
  // Each test works on its own copy of the kit, and the registry settings point there before the
  // dialog opens, so saving and testing components leave the bundled files alone.
  void SetUp() override {
    fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    ErrorRecord ignored;
    kyr.KyrGetLastError(&ignored);
  }
  std::string Logical() const { return ReadText(root + "/kyr.ini"); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : recorded.messages.shown) texts.push_back(box.text);
    return texts;
  }

  // Must stay declared before root, whose initializer asks env for its directory; members are
  // built in declaration order.
  qztest::TestEnv env;
  std::string root = env.dir().Path("kit");
};

TEST_F(CalvestrDemoKit, LoadsTheDemoStandAndItsRows) {
  dlg.OnInitDialog();
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(dlg.standName(), "KEV2");
  EXPECT_EQ(dlg.standPort(), "COM1");
  // The editor joins root and file with a backslash on every platform, while Logical() reads the
  // same file through a slash.
  EXPECT_EQ(dlg.logicalPath(), root + "\\kyr.ini");
  EXPECT_TRUE(dlg.backupMade());
  EXPECT_EQ(dlg.row(kRowFocus).deviceName, "Motorized");
  EXPECT_EQ(dlg.row(kRowFocus).portKind, "M");
  EXPECT_EQ(dlg.row(kRowPhoto).deviceName, "QZWU");
  EXPECT_EQ(dlg.row(kRowPhoto).port, "COM2");
  EXPECT_EQ(dlg.row(kRowTurret2).deviceName, "None");
  for (int i = 0; i < kRowCount; ++i) {
    // Turret2 has the device None in this kit, as checked above, so it is left out of the checks
    // for a selected device and an enabled test button.
    if (i == kRowTurret2) continue;
    const ComponentRowSpec& s = kComponentRows[static_cast<std::size_t>(i)];
    EXPECT_GE(dlg.view().CurSel(s.serverList), 0) << s.name << " shows its device";
    EXPECT_TRUE(dlg.view().IsEnabled(s.testButton)) << s.name;
  }
}

TEST_F(CalvestrDemoKit, OkRewritesTheFileInColumnsAndTheKitStillOpens) {
  dlg.OnInitDialog();
  dlg.OnOK();
  const std::string text = Logical();
  // The newline in the searched text pins the end of the line too, so anything left behind the
  // last column fails the match.
  EXPECT_NE(text.find("Stand=            KEV2             COM1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Focus=            ZDRIVE           COM1     0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Photo=            PHOTO            COM2     0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Lens=             Lens1            None     0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[OpticalPath]"), std::string::npos) << "other sections stay";

  // From here the saved file is read back through the logical microscope: the mode is the last
  // column of the Focus line, the port the middle one of Photo.
  EXPECT_EQ(kyr.GetKyrMode("Focus"), 0);
  char port[32] = {};
  kyr.GetKyrPort("Photo", port, sizeof(port));
  EXPECT_STREQ(port, "COM2");
  std::uint32_t err = 0;
  KyrHandle* mic = kyr.KyrOpn(&err);
  // Stops the test on a null handle, so that KyrClo gets only a microscope that was opened.
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(err, 0u);
  kyr.KyrClo(mic, &err);
}

TEST_F(CalvestrDemoKit, ComponentsTestWithoutHardware) {
  dlg.OnInitDialog();
  for (const char* name : {"Focus", "Turret", "Lamp1", "Tube", "Autofocus"}) {
    // Messages pile up in the recorder, so it is emptied for each component; the comparison below
    // then proves that the test showed exactly one box.
    recorded.messages.shown.clear();
    EXPECT_TRUE(dlg.TestComponent(name)) << name << ": " << (Texts().empty() ? "" : Texts()[0]);
    EXPECT_EQ(Texts(), (std::vector<std::string>{std::string("The component ") + name +
                                                 " works properly!\n\nHint: The test was performed without hardware "
                                                 "connection!"}));
  }
  // Connected to hardware, the photo unit's server library is not there.
  dlg.view().UserClick(kComponentRows[kRowPhoto].connectBox);
  recorded.messages.shown.clear();
  EXPECT_FALSE(dlg.TestComponent("Photo"));
  ASSERT_EQ(Texts().size(), 1u);
  // rfind with start 0 can match only at the beginning, which makes this a prefix check; the rest
  // of the message is left open.
  EXPECT_EQ(Texts()[0].rfind("Photo Module Error: ", 0), 0u) << Texts()[0];

  // Taken before Cancel to show that testing had changed the file. Without the inequality below,
  // the final comparison with the bundled kyr.ini would also pass if nothing had ever been written
  // and restored.
  const std::string tested = Logical();
  dlg.OnCancel();
  EXPECT_NE(Logical(), tested);
  EXPECT_EQ(Logical(), ReadText(std::string(QZ_DEMO_KIT_DIR) + "/kyr.ini"));
}

}  // namespace

// The logical microscope's autofocus with Corvatt as its focus-score server:
// the fake camera's statistics follow the simulated focus drive.
#include <cmath>
#include <filesystem>

#include "ZOV/devices/Corvatt/tests/corvatt_test_support.h"
#include "logical_microscope/tests/autofocus_test_kit.h"

namespace {

constexpr std::int32_t kPeak = 30000;  // best focus, autofocus units
std::int32_t g_peakControl = 0;

// Four samples whose mean is a peak of 10000 over 1000 at the peak, 1500
// control units wide.
void Statistics(std::uint16_t* count, std::uint32_t* sum) {
  const double d = (FfsPosition() - g_peakControl) / 1500.0;
  *count = 4;
  *sum = static_cast<std::uint32_t>(4 * (1000 + 10000 * std::exp(-d * d)));
}

class CorvattAutofocusTest : public aftest::AfKitTest {
 protected:
  void SetUp() override {
    AfKitTest::SetUp();
    g_peakControl = ControlOf(kPeak);
    corvatt.setResultSource(Statistics);
    afEntry = "AF COM3 1";
    afServer = "Server=bin\\Corvatt.dll\nServerApi=mic\\corvatt.api\nServerData=mic\\af.dat";
    kit.WriteFile("mic/corvatt.api", aftest::ReadFile(QZ_SOURCE_DIR "/kit/mic/corvatt.api"));
  }

  // The server in the kit's "bin" directory, the camera library beside it.
  static std::string MakeDirectory(const std::string& path) {
    std::filesystem::create_directories(path);
    return path;
  }
  corvatttest::CorvattCopy corvatt{MakeDirectory(kit.root() + "/bin")};
};

TEST_F(CorvattAutofocusTest, ShortSearchClimbsToThePeakOnTheCamerasStatistics) {
  ASSERT_EQ(Start(), 1) << rec.text;
  EXPECT_EQ(corvatt.Log().rfind("RclInit(2,9600,", 0), 0u) << "the camera on the autofocus port COM3";
  SetAfPosition(kPeak - 200);
  EXPECT_EQ(af_ShortRangeFocus(0, &rec), 1) << rec.text;
  EXPECT_NEAR(AfPosition(), kPeak, 2);
  EXPECT_NE(corvatt.Log().find("RclObtainExtAlgoResults(block)"), std::string::npos);
  EXPECT_EQ(af_Close(), 1);
  EXPECT_NE(corvatt.Log().find("RclEnd()"), std::string::npos);
}

TEST_F(CorvattAutofocusTest, CameraThatDoesNotStartFailsTheAutofocusOpen) {
  corvatt.setInitResult(1);
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(rec.module, 700);
  EXPECT_EQ(rec.number, 10);
  corvatt.setInitResult(0);
  corvatt.corruptByte(5);
  EXPECT_EQ(af_Open(kyr, zdr, tur, &rec), 0);
  EXPECT_EQ(rec.number, 41);
}

}  // namespace

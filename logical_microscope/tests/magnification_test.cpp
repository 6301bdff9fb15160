// Total magnification of an image path over a copy of the demo kit.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "logical_microscope/tests/kyr_test_kit.h"

namespace {

namespace fs = std::filesystem;

// SetUp only prepares the copied kit. Each test calls Open itself, after it has edited the files
// that the open is to read.
class MagnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  }
  void TearDown() override {
    if (h != nullptr) KyrClo(h, &err);
  }

  // Replaces the image paths of the copied kyr.ini (and, optionally, leaves
  // one component out).
  void SetPaths(const std::string& paths, const std::string& absent = "") {
    std::ifstream in(root + "/kyr.ini");
    std::stringstream text;
    text << in.rdbuf();
    // The pattern runs from the section header up to the next opening bracket, so the old section
    // goes as a whole. The blank line added at the end keeps the following section apart.
    std::string kyr = std::regex_replace(text.str(), std::regex(R"(\[OpticalPath\][^\[]*)"),
                                         "[OpticalPath]\n" + paths + "\n\n");
    // The newline in front and the equals sign behind pin the whole key: "Tube" changes the line
    // "Tube=..." but leaves "Tubeoptic=..." alone.
    if (!absent.empty()) kyr = std::regex_replace(kyr, std::regex("\n" + absent + "=[^\n]*"), "\n" + absent + "=None");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Open reads it.
    std::ofstream(root + "/kyr.ini") << kyr;
  }

  void Open() {
    h = KyrOpn(&err);
    ErrorRecord rec{};
    if (h == nullptr) KyrGetLastError(&rec);
    ASSERT_NE(h, nullptr) << rec.module << "/" << rec.number << " " << rec.text;
  }

  template <typename T>
  T* Component(const char* name) {
    // The cast is unchecked: T has to be the handle type that belongs to the named slot.
    return static_cast<T*>(KyrGetComponentHandle(h, name, &err));
  }

  // What the tube optic and the tube contribute now.
  double TubeFactors() {
    // Reads the current positions, so the tube optic must be set before this is called.
    return TopGetCurrentMag(Component<TopHandle>("Tubeoptic"), &err) * TubGetMag(Component<TubHandle>("Tube"), &err);
  }

  ErrorRecord LastError() {
    ErrorRecord rec{};
    KyrGetLastError(&rec);
    return rec;
  }

  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  std::string root = env.dir().Path("kit");
  KyrHandle* h = nullptr;
  std::uint32_t err = 0;
};

TEST_F(MagnTest, DemoKitOpensAllTwelveSlotsInDemoMode) {
  Open();
  for (const kyr::SlotOps& slot : kyr::kSlots) {
    void* component = KyrGetComponentHandle(h, slot.name, &err);
    ASSERT_NE(component, nullptr) << slot.name;
    // The hardware mode export of one family takes components of the others as well, so a single
    // call serves the whole loop.
    EXPECT_EQ(FloGetHardwareMode(component, &err), 0) << slot.name;
  }
}

TEST_F(MagnTest, DemoKitPathsMultiplyObjectiveTubeOpticAndTube) {
  Open();
  TurHandle* turret = Component<TurHandle>("Turret");
  // Position 4 holds the 40x objective. With the tube optic at 1.25 the path comes to 40 x 1.25 =
  // 50, times the factor of the tube.
  TurSetPos(turret, 4, &err);
  char lens[32] = {};
  ASSERT_STREQ(TurGetLens(turret, lens, sizeof lens, &err), "731007") << "the 40x objective";
  TopSetCurrentPos(Component<TopHandle>("Tubeoptic"), 2, &err);
  ASSERT_DOUBLE_EQ(TopGetCurrentMag(Component<TopHandle>("Tubeoptic"), &err), 1.25);
  const double tube = TubeFactors();
  // A zero factor would make the products below equal whatever the objective was.
  ASSERT_GT(tube, 0.0);
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "Eyepieces", &err), 40.0 * tube);
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "Eyepieces", &err), 50.0 * TubGetMag(Component<TubHandle>("Tube"), &err));
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "Camera", &err), 40.0 * tube) << "the photo unit adds no factor";
  TurSetPos(turret, 6, &err);
  // Only the nosepiece has moved, so the tube factors taken earlier still hold.
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "Eyepieces", &err), 100.0 * tube);
  // An unknown path is no error: no device contributes, and the product stays at 1.
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "Nowhere", &err), 1.0);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "eyepieces", &err), 1.0) << "names are case-sensitive";
}

// An entry is a path name followed by three devices, and Null fills an unused place. P1 and P2 are
// both named Vis, so their factors multiply: 10 from the objective times that of the tube optic.
// Obj has the objective alone and gives 10.
TEST_F(MagnTest, NullPositionsAddNothingAndSameNamedPathsAllCount) {
  SetPaths(
      "ImagePathCount=3\nImagePathDeviceCount=3\nP1=Vis Null Lens Turret\nP2=Vis Null Null Tubeoptic\n"
      "P3=Obj Lens Turret Null\n");
  Open();
  TurSetPos(Component<TurHandle>("Turret"), 2, &err);
  const double optic = TopGetCurrentMag(Component<TopHandle>("Tubeoptic"), &err);
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "Obj", &err), 10.0);
  EXPECT_EQ(err, 0u);
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "Vis", &err), 10.0 * optic);
  EXPECT_EQ(err, 0u);
}

TEST_F(MagnTest, Failures) {
  // The Tube slot is set to None, which does not hinder the open. It shows only when the Vis path
  // is evaluated.
  SetPaths("ImagePathCount=3\nImagePathDeviceCount=3\nP1=Vis Lens Turret Tube\nP2=Late Turret Lens Null\n"
           "P3=Ok Lens Null Null\n",
           "Tube");
  Open();
  // A path device whose slot is not configured.
  EXPECT_EQ(KyrGetMagn(h, "Vis", &err), -1.0);
  EXPECT_EQ(err, 1u);
  ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 10);
  EXPECT_EQ(rec.errClass, 3);
  EXPECT_EQ(rec.number, 2);
  // The nosepiece before the objective data finds no objective data.
  EXPECT_EQ(KyrGetMagn(h, "Late", &err), -1.0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().module, 4);
  // Lens data without a nosepiece adds no factor, so 1 is a valid result here, while -1 marks a
  // failure.
  EXPECT_DOUBLE_EQ(KyrGetMagn(h, "Ok", &err), 1.0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(KyrGetMagn(nullptr, "Ok", &err), -1.0);
  EXPECT_EQ(err, 1u);
}

TEST_F(MagnTest, AnObjectiveWithoutMagnificationFails) {
  // The nosepiece's first hole names a lens number that the objective data lack.
  const std::string turretData = root + "/mic/turret_kev2.dat";
  std::ifstream in(turretData);
  std::stringstream text;
  text << in.rdbuf();
  // Closed before the same file is opened again for writing.
  in.close();
  // Has to happen before Open, so that position 1 of the nosepiece names lens 999999, for which
  // there is no data.
  std::ofstream(turretData) << std::regex_replace(text.str(), std::regex("O1=1,1,731003"), "O1=1,1,999999");
  Open();
  TurSetPos(Component<TurHandle>("Turret"), 1, &err);
  EXPECT_EQ(KyrGetMagn(h, "Eyepieces", &err), -1.0);
  EXPECT_EQ(err, 1u);
  const ErrorRecord rec = LastError();
  // The error is that of the objective data, module 4, passed on through the magnification call.
  EXPECT_EQ(rec.module, 4);
  EXPECT_EQ(rec.number, 19);
}

}  // namespace

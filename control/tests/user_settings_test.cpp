#include "control/user_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "control/tests/control_test_support.h"
#include "platform/testsupport/child_process.h"
#include "platform/testsupport/planted_link.h"
#include "platform/testsupport/temp_dir.h"
#include "platform/testsupport/test_env.h"

namespace {

using pelvoran::CMICINIdata;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutInt(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

void PutShortText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// The defaults, value by value in file order.
std::vector<std::uint8_t> DefaultImage() {
  std::vector<std::uint8_t> image;
  for (int lamp = 0; lamp < 2; ++lamp) {
    PutInt(image, 1);
    PutInt(image, 0);
    PutShortText(image, "Voltage");
    PutInt(image, 65535);
    PutInt(image, 0);
  }
  for (std::int32_t v : {1, 65535, 1, 0, 0, 0, 0, 0, -1, -1, 300000, 200000, 1, 65535, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1})
    PutInt(image, v);
  return image;
}

struct SettingsTest : ::testing::Test {
  pelvoran::testing::ControlRig rig;
  qztest::TempDir dir;
  std::string path = dir.Path("micini.dat");
  CMICINIdata settings{rig.ui, path};
};

TEST_F(SettingsTest, DefaultsAreStoredAsTheExactImage) {
  settings.lamp1Colour = 7;
  settings.modified = 1;
  settings.SetDefaults();
  EXPECT_EQ(settings.modified, 0);
  ASSERT_EQ(settings.Save(), 1);
  EXPECT_EQ(ReadFile(path), DefaultImage());
  EXPECT_EQ(DefaultImage().size(), 32u * 4 + 2 * 8);
}

TEST_F(SettingsTest, EveryValueSurvivesARoundTrip) {
  settings.SetDefaults();
  settings.lamp1UnitCaption = std::string(300, 'c');  // needs the 255 marker and a 2-byte length
  settings.lamp2UnitCaption = "";
  settings.startPositionX = -123456;
  settings.scanRegionOrientation = 4;
  settings.changeObjectiveCheck = 0;
  ASSERT_EQ(settings.Save(), 1);
  const std::vector<std::uint8_t> image = ReadFile(path);
  EXPECT_EQ(image[8], 0xFF);
  EXPECT_EQ(image[9] | (image[10] << 8), 300);

  CMICINIdata loaded(rig.ui, path);
  ASSERT_EQ(loaded.Load(), 1);
  EXPECT_EQ(loaded.Serialize(), settings.Serialize());
  EXPECT_EQ(loaded.lamp1UnitCaption, std::string(300, 'c'));
  EXPECT_EQ(loaded.startPositionX, -123456);
  EXPECT_TRUE(rig.boxes().empty());
}

// The lamp values of a nosepiece kept dark follow the stored values; files
// without them, and a tail that does not hold them whole, read as none.
TEST_F(SettingsTest, KeptLampValuesFollowTheStoredValues) {
  settings.SetDefaults();
  settings.keptLampNosepiece = 77;
  settings.keptLampValues = {60, 80, 100, 130, 170, 200};
  ASSERT_EQ(settings.Save(), 1);
  std::vector<std::uint8_t> kept = DefaultImage();
  for (std::int32_t v : {77, 6, 60, 80, 100, 130, 170, 200}) PutInt(kept, v);
  EXPECT_EQ(ReadFile(path), kept);

  std::vector<std::uint8_t> cut = kept;
  cut.resize(cut.size() - 2);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> values;
    std::int32_t nosepiece;
  };
  for (const Case& c : {Case{"kept", kept, {60, 80, 100, 130, 170, 200}, 77}, Case{"none", DefaultImage(), {}, -1},
                        Case{"cut", cut, {}, -1}}) {
    WriteFile(path, c.bytes);
    CMICINIdata loaded(rig.ui, path);
    EXPECT_EQ(loaded.Load(), 1) << c.what;
    EXPECT_EQ(loaded.keptLampValues, c.values) << c.what;
    EXPECT_EQ(loaded.keptLampNosepiece, c.nosepiece) << c.what;
  }
  EXPECT_TRUE(rig.boxes().empty());
}

// The mark that the stand's manual controls are off follows the lamp
// values (an empty lamp block before it when none are kept); files without
// it read as 0, and the program before the mark reads them as they were.
TEST_F(SettingsTest, TheManualControlMarkFollowsTheLampValues) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> lamp;
    std::vector<std::int32_t> tail;
  };
  for (const Case& c : {Case{"alone", {}, {-1, 0, 1}}, Case{"with lamp values", {60, 80}, {77, 2, 60, 80, 1}}}) {
    settings.SetDefaults();
    settings.keptLampNosepiece = c.lamp.empty() ? -1 : 77;
    settings.keptLampValues = c.lamp;
    settings.standManualControlOff = 1;
    ASSERT_EQ(settings.Save(), 1);
    std::vector<std::uint8_t> image = DefaultImage();
    for (std::int32_t v : c.tail) PutInt(image, v);
    EXPECT_EQ(ReadFile(path), image) << c.what;
    CMICINIdata loaded(rig.ui, path);
    EXPECT_EQ(loaded.Load(), 1);
    EXPECT_EQ(loaded.standManualControlOff, 1) << c.what;
    EXPECT_EQ(loaded.keptLampValues, c.lamp) << c.what;
  }
  settings.standManualControlOff = 0;
  settings.keptLampValues.clear();
  ASSERT_EQ(settings.Save(), 1);
  EXPECT_EQ(ReadFile(path), DefaultImage()) << "nothing kept: no tail";
  CMICINIdata loaded(rig.ui, path);
  loaded.standManualControlOff = 1;
  EXPECT_EQ(loaded.Load(), 1);
  EXPECT_EQ(loaded.standManualControlOff, 0);
}

TEST_F(SettingsTest, AMissingFileLoadsNothingSilently) {
  EXPECT_EQ(settings.Load(), 0);
  EXPECT_TRUE(rig.boxes().empty());
}

TEST_F(SettingsTest, DamagedFilesShowMessage108AndKeepWhatWasRead) {
  std::vector<std::uint8_t> short33 = DefaultImage();
  short33.resize(short33.size() - 4);
  short33[0] = 2;  // lamp 1 colour index, read before the damage

  std::vector<std::uint8_t> hugePrefix;
  PutInt(hugePrefix, 0);
  PutInt(hugePrefix, 1);
  hugePrefix.insert(hugePrefix.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});  // 4-byte length 0x7FFFFFFF
  hugePrefix.insert(hugePrefix.end(), {'a', 'b'});

  std::vector<std::uint8_t> wideMarker;
  PutInt(wideMarker, 0);
  PutInt(wideMarker, 1);
  wideMarker.insert(wideMarker.end(), {0xFF, 0xFE, 0xFF, 4, 'a', 0, 'b', 0});

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  for (const Case& c : {Case{"33 values", short33}, Case{"huge length", hugePrefix}, Case{"wide text", wideMarker},
                        Case{"empty", {}}}) {
    WriteFile(path, c.bytes);
    rig.boxes().clear();
    CMICINIdata loaded(rig.ui, path);
    EXPECT_EQ(loaded.Load(), 0) << c.what;
    ASSERT_EQ(rig.boxes().size(), 1u) << c.what;
    EXPECT_EQ(rig.boxes()[0].text,
              "The user settings file is damaged ! Pelvoran will now use the  standard settings.");
    if (std::string(c.what) == "33 values") {
      EXPECT_EQ(loaded.lamp1ColourIndex, 2);
      EXPECT_EQ(loaded.autofocusAfterStageMove, 0);
    }
  }
}

// What is planted at the name is not waited for and not read without end:
// a pipe, a link to an endless device and a file larger than settings can
// be are reported as damaged, promptly (the child has a generous alarm).
TEST_F(SettingsTest, APipeADeviceOrAHugeFileAtTheNameIsDamageNotAWait) {
  struct Case {
    const char* what;
    std::function<bool()> plant;
  } cases[] = {
      {"pipe", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }},
      {"link to /dev/zero", [&] { return ::symlink("/dev/zero", path.c_str()) == 0; }},
      {"huge file",
       [&] {
         WriteFile(path, DefaultImage());
         return ::truncate(path.c_str(), 4 << 20) == 0;  // defaults, then zeros: empty texts
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(path.c_str());
    ASSERT_TRUE(c.plant());
    const int status = qztest::RunInChild([&] {
      ::alarm(20);
      rig.boxes().clear();
      CMICINIdata loaded(rig.ui, path);
      if (loaded.Load() != 0) return 1;
      return rig.boxes().size() == 1 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
  }
}

// Not saved, and said in a box naming the file: once, until a save
// succeeds again.
TEST_F(SettingsTest, AFileThatCannotBeCreatedIsNotSavedAndSaidOnce) {
  const std::string missing = dir.Path("missing-dir");
  CMICINIdata nowhere(rig.ui, missing + "/micini.dat");
  nowhere.SetDefaults();
  EXPECT_EQ(nowhere.Save(), 0);
  EXPECT_EQ(nowhere.Save(), 0);
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text,
            "Pelvoran could not write its user settings into the file " + missing + "/micini.dat.");
  ASSERT_EQ(::mkdir(missing.c_str(), 0700), 0);
  EXPECT_EQ(nowhere.Save(), 1);
  ASSERT_EQ(::rmdir(missing.c_str()), -1);  // holds the file now
  ASSERT_EQ(::unlink((missing + "/micini.dat").c_str()), 0);
  ASSERT_EQ(::rmdir(missing.c_str()), 0);
  EXPECT_EQ(nowhere.Save(), 0);
  EXPECT_EQ(rig.recorded.messages.shown.size(), 2u) << "said again after a save that worked";
}

// The default name, in the working directory, with a link planted there by
// someone else: the link is replaced by the user's own file (0600) and what
// it named stays as it was.
TEST_F(SettingsTest, ALinkAtTheSettingsFileIsReplacedNotWrittenThrough) {
  qztest::ScopedWorkingDirectory here(dir.path());
  ASSERT_TRUE(here.ok());
  qztest::ScopedUmask open(0);
  for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
    SCOPED_TRACE(target == qztest::PlantedLink::Target::kExisting ? "link to a file" : "dangling link");
    ::unlink("micini.dat");
    qztest::PlantedLink link(dir.Path("micini.dat"), dir.Path("victim"), target);
    ASSERT_TRUE(link.ok());
    CMICINIdata inWorkingDirectory(rig.ui);
    inWorkingDirectory.SetDefaults();
    EXPECT_EQ(inWorkingDirectory.Save(), 1);
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_TRUE(link.ReplacedByFile());
    EXPECT_EQ(ReadFile(path), DefaultImage());
    EXPECT_EQ(qztest::PermissionsOf(path), 0600);
    ::unlink(link.targetPath().c_str());
  }
}

}  // namespace

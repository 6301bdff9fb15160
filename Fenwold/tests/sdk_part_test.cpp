// The configuration part on a copy of the demo kit: what it reads, a save
// and restore through the stored object, and the restore's failures.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "Fenwold/fenwold.h"
#include "Fenwold/server.h"
#include "Fenwold/sr_objects.h"
#include "Fenwold/tests/fenwold_client.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/testsupport/file_replacements.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using namespace fenwold;
using namespace plat::com;
namespace fs = std::filesystem;

// Runs the stored object against a private copy of the demo kit, with the registry pointing at
// that copy. The usual path is to load the system into an object, save it to a file, change the
// kit through the library and in its files, then load the file into a fresh object and save that
// to the system. Snapshots of the whole kit directory, taken before and after, show what a restore
// wrote, put back or left alone. Failure cases damage the saved file, the kit or the process
// limits and expect an unchanged kit.
std::string ReadFile(const fs::path& path) { return fenwold_client::ReadFile(path.string()); }
void WriteFile(const fs::path& path, const std::string& bytes) { fenwold_client::WriteFile(path.string(), bytes); }

// Every file below a directory with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // The keys are paths relative to the root and the map is ordered, so comparing two snapshots
  // with == compares both the set of files and their bytes. Directories get no entry, so an empty
  // one goes unnoticed.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
  return files;
}

// The files in which two snapshots differ.
std::vector<std::string> Differing(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
  // The first pass finds files that are missing from b or have other bytes there, the second adds
  // those found only in b, so no name is listed twice.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a)
    if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) names.push_back(name);
  return names;
}

class SdkPartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy has to exist before the registry names it. The tests overwrite, rename and delete
    // kit files, which must not reach the kit in the source tree.
    fs::copy(std::string(QZ_SOURCE_DIR) + "/kit", root_, fs::copy_options::recursive);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(root_.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }
  void TearDown() override { CoUninitialize(); }

  ComPtr<ISRObject> NewObject() {
    ComPtr<ISRObject> object;
    EXPECT_EQ(CreateModuleObject(SRObject::kClsid, ISRObject::kIid, reinterpret_cast<void**>(object.put())), S_OK);
    return object;
  }
  // The error variant is dropped and only the result code returned; a test that needs the reason
  // asks the object through fenwold_client::LastFailure.
  static std::int32_t LoadSystem(ISRObject& object, const char* name) {
    Variant handle;
    Variant systemName{std::string_view(name)};
    Variant error;
    return object.LoadFromSystem(handle.get(), systemName.get(), error.get());
  }
  static std::int32_t SaveSystem(ISRObject& object) {
    Variant handle;
    Variant password{std::string_view("")};
    Variant error;
    return object.SaveToSystem(handle.get(), password.get(), error.get());
  }
  static std::int32_t SaveFile(ISRObject& object, const std::string& path) {
    Variant file{std::string_view(path)};
    Variant error;
    return object.SaveToFile(file.get(), error.get());
  }
  static std::int32_t LoadFile(ISRObject& object, const std::string& path) {
    Variant file{std::string_view(path)};
    Variant password{std::string_view("")};
    Variant error;
    return object.LoadFromFile(file.get(), password.get(), error.get());
  }
  // Gives null when the object has no configuration part. The caller does not own the pointer, and
  // the local reference to the part ends on return, so a test keeps the object alive while it
  // reads the records.
  static const CSdk* SdkOf(ISRObject& object) {
    ComPtr<ISRSdk> part;
    Variant error;
    if (object.GetSRSdk(part.put(), error.get()) != 0) return nullptr;
    return dynamic_cast<CSRSdk*>(part.get())->sdk();
  }
  // A saved state of the kit as it is now.
  std::string SaveState(const std::string& name) {
    // A failed step is reported but the path is returned all the same, so a later failure in the
    // same test may only be a consequence of this one.
    ComPtr<ISRObject> object = NewObject();
    EXPECT_EQ(LoadSystem(*object, "@SDK"), 0);
    const std::string path = env_.dir().Path(name);
    EXPECT_EQ(SaveFile(*object, path), 0);
    return path;
  }
  // A new object is used for each restore, so what is written can come only from the file. The
  // result is that of SaveToSystem; a file that does not load is reported as a test failure here.
  std::int32_t Restore(const std::string& path) {
    ComPtr<ISRObject> object = NewObject();
    EXPECT_EQ(LoadFile(*object, path), 0);
    return SaveSystem(*object);
  }
  fs::path Kit(const std::string& relative) const { return fs::path(root_) / relative; }

  // Changes to the configuration through the library and in the files.
  void ChangeEverything() {
    // The appended line is a comment, so the bytes differ while the components opened below are
    // still configured.
    WriteFile(Kit("kyr.ini"), ReadFile(Kit("kyr.ini")) + "; changed\n");
    WriteFile(Kit("mic/fluochr.dat"), "[R01]\nNoE=0\n");
    std::uint32_t err = 0;
    // From here the edits go through the library, which reaches the components' own data files.
    // Each component is closed before the next is opened, so none is still open when a test goes
    // on to restore.
    TurHandle* turret = TurOpn("Turret", 0, &err);
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(TurSetLensPosData(turret, 1, 2, "Parf", 12345, &err), 1);
    TurClo(turret, &err);
    FloHandle* flo = FloOpn("Fluomod", 0, &err);
    ASSERT_NE(flo, nullptr);
    FloSetPosDescription(flo, 3, "changed", &err);
    EXPECT_EQ(err, 0u);
    FloClo(flo, &err);
    TubHandle* tube = TubOpn("Tube", 0, &err);
    ASSERT_NE(tube, nullptr);
    TubSetExitData(tube, "Camera", "Magnification", "2.0", &err);
    EXPECT_EQ(err, 0u);
    TubSetConstAdapterData(tube, "Adapter 1x", "ConstAdapterMag", "0.5", &err);
    TubSetChipData(tube, "Chip 1/2", "ChipXSize", "1.1", &err);
    TubClo(tube, &err);
  }

  // env_ must stay declared before root_: members are initialized in declaration order, and the
  // initializer of root_ already asks env_ for its directory.
  qztest::TestEnv env_;
  std::string root_ = env_.dir().Path("kit");
};

TEST_F(SdkPartTest, ReadsTheDemoKitsConfiguration) {
  const auto before = Snapshot(root_);
  ComPtr<ISRObject> object = NewObject();
  ASSERT_EQ(LoadSystem(*object, "@SDK"), 0);
  EXPECT_EQ(Snapshot(root_), before) << "reading changes no file";
  const CSdk* sdk = SdkOf(*object);
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(sdk->logicalConfiguration, ReadFile(Kit("kyr.ini")));
  EXPECT_EQ(sdk->fluorochromes, ReadFile(Kit("mic/fluochr.dat")));

  // O2=2,2,731005,7,2,1,45000,3,1,30,45,1,80,0,0
  ASSERT_EQ(sdk->turretRecords.size(), 6u);
  // The record is the O2 entry without its first two numbers: 15 numbers in the file, 13 in the
  // array. Records count from 0 and positions from 1, so index 1 is position 2.
  EXPECT_EQ(sdk->turretRecords[1]->values,
            (std::array<std::int32_t, 13>{731005, 7, 2, 1, 45000, 3, 1, 30, 45, 1, 80, 0, 0}));
  ASSERT_EQ(sdk->fluorescenceRecords.size(), 8u);
  EXPECT_EQ(sdk->fluorescenceRecords[0]->name, "R01");
  EXPECT_EQ(sdk->fluorescenceRecords[0]->description, "DAPI nuclei");
  ASSERT_EQ(sdk->tubeExitRecords.size(), 2u);
  const CSdkTubeExitObj& camera = *sdk->tubeExitRecords[1];
  EXPECT_EQ(camera.name, "Camera");
  EXPECT_EQ(camera.tubeExitType, "MountExit");
  EXPECT_EQ(camera.topType, "PhotoTVModule");
  EXPECT_EQ(camera.adapterType, "ConstAdapter");
  EXPECT_EQ(camera.magnification, "1.0");
  EXPECT_EQ(camera.constantAdapterName, "Adapter 0.63x");
  // The exit refers to its chip by name; the matching record is chipRecords[1], checked below.
  EXPECT_EQ(camera.tvCameraChipName, "Chip 2/3");
  ASSERT_EQ(sdk->adapterRecords.size(), 2u);
  EXPECT_EQ(sdk->adapterRecords[0]->constAdapterMag, "0.63");
  ASSERT_EQ(sdk->chipRecords.size(), 2u);
  EXPECT_EQ(sdk->chipRecords[1]->name, "Chip 2/3");
  EXPECT_EQ(sdk->chipRecords[1]->chipYSize, "6.6");
  EXPECT_EQ(sdk->turret, nullptr) << "the components are closed again";
}

TEST_F(SdkPartTest, RestoreBringsBackEveryFileByteForByte) {
  const auto before = Snapshot(root_);
  const std::string state = SaveState("kit.qzs");
  ChangeEverything();
  // Without this check the test would also pass if the changes had never reached the kit.
  EXPECT_NE(Snapshot(root_), before);
  EXPECT_EQ(Restore(state), 0);
  const auto after = Snapshot(root_);
  // Going file by file lets a failure name the file. The loop sees only files that existed before,
  // so the size comparison after it is what catches a leftover temporary file.
  for (const auto& [file, bytes] : before) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(after.count(file));
    EXPECT_EQ(after.at(file), bytes);
  }
  EXPECT_EQ(after.size(), before.size()) << "no file left beside the others";

  // Restoring onto the same system changes nothing.
  EXPECT_EQ(Restore(state), 0);
  EXPECT_EQ(Snapshot(root_), before);
}

// Links at the two kit files are replaced by the restored files; the files
// they named stay as they were.
TEST_F(SdkPartTest, RestoreReplacesLinksAtTheKitFilesAndLeavesTheirTargets) {
  const auto before = Snapshot(root_);
  const std::string state = SaveState("kit.qzs");
  for (const char* file : {"kyr.ini", "mic/fluochr.dat"}) {
    SCOPED_TRACE(file);
    fs::remove(Kit(file));
    // The link takes the place of the kit file just removed and leads outside the kit. A restore
    // that wrote through it would change the target and leave the link standing.
    qztest::PlantedLink link(Kit(file).string(), env_.dir().Path("victim"));
    ASSERT_TRUE(link.ok());
    EXPECT_EQ(Restore(state), 0);
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_TRUE(link.ReplacedByFile());
    EXPECT_EQ(ReadFile(Kit(file)), before.at(file));
    // Both rounds use the same target path, so it has to be free again before the next link is
    // planted.
    fs::remove(link.targetPath());
  }
}

TEST_F(SdkPartTest, ARestoreReplacesEachComponentsDataFileOnce) {
  const auto before = Snapshot(root_);
  const std::string state = SaveState("kit.qzs");
  std::uint32_t err = 0;
  TurHandle* turret = TurOpn("Turret", 0, &err);
  ASSERT_NE(turret, nullptr);
  // Four turret edits and three tube edits give the restore several values to write per component.
  // Replacing the data file once per value would show up below as counts above 1.
  for (std::int32_t position = 1; position <= 4; ++position)
    EXPECT_EQ(TurSetLensPosData(turret, 1, position, "Parf", 1000 + position, &err), 1);
  TurClo(turret, &err);
  TubHandle* tube = TubOpn("Tube", 0, &err);
  ASSERT_NE(tube, nullptr);
  TubSetExitData(tube, "Camera", "Magnification", "2.0", &err);
  TubSetExitData(tube, "Camera", "TopType", "NoTop", &err);
  TubSetChipData(tube, "Chip 1/2", "ChipXSize", "1.1", &err);
  TubClo(tube, &err);
  ASSERT_NE(Snapshot(root_), before);

  // Only the mic directory is watched, so kyr.ini in the kit's root is not in the counts.
  // fluochr.dat is expected once although nothing changed it: the restore writes it regardless.
  const auto replaced = qztest::ReplacementsDuring(Kit("mic").string(), [&] { EXPECT_EQ(Restore(state), 0); });
  EXPECT_EQ(replaced, (std::map<std::string, int>{{"fluochr.dat", 1}, {"tube_kev2.dat", 1}, {"turret_kev2.dat", 1}}));
  EXPECT_EQ(Snapshot(root_), before);
}

// The logical configuration is written first; when it cannot be, nothing
// else is written either.
TEST_F(SdkPartTest, AFailedWriteOfTheLogicalConfigurationWritesNothing) {
  const std::string original = ReadFile(Kit("kyr.ini"));
  // The padding makes the saved logical configuration longer than 20000 bytes, well over the limit
  // of 8192 set below, so writing it back is sure to fail.
  WriteFile(Kit("kyr.ini"), original + ";" + std::string(20000, 'x') + "\n");
  const std::string state = SaveState("big.qzs");
  WriteFile(Kit("kyr.ini"), original);
  ChangeEverything();
  // ChangeEverything has appended to kyr.ini, so the original is put back once more. The other
  // files stay changed, and a restore that went on after the failed write would show in them.
  WriteFile(Kit("kyr.ini"), original);
  const auto before = Snapshot(root_);

  // The limit applies to the whole process, and a lowered hard limit cannot normally be raised
  // again, so the restore runs in a child. The code 100 tells a failed setrlimit from a failed
  // restore.
  const int status = qztest::RunInChild([&] {
    // By default SIGXFSZ ends the process at the first write past the limit. Ignored, it lets the
    // write fail with an error that the restore has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    return Restore(state);
  });
  EXPECT_EQ(status, kResultFailed);
  const auto after = Snapshot(root_);
  EXPECT_EQ(after.at("kyr.ini"), original) << "the old file stays whole";
  EXPECT_EQ(after, before) << "no other file written";
}

// The configuration part is written, then the stand part fails: every kit
// file written (the two files and the components' data files) is put back.
TEST_F(SdkPartTest, ARestoreThatFailsAfterWritingPutsEveryKitFileBack) {
  const std::string state = SaveState("kit.qzs");
  const std::string failing = env_.dir().Path("failing.qzs");
  // The stand part is appended to a complete saved state, so the file still loads and the
  // configuration part comes first. The failure comes only when the stand is restored, after kit
  // files have been written.
  WriteFile(failing, ReadFile(state) + fenwold_client::MicPart("NO SUCH STAND"));
  ChangeEverything();
  const auto changed = Snapshot(root_);
  EXPECT_EQ(Restore(failing), kResultFailed);
  // The stand server's own file, where opening the stand may note the link
  // it found, is not the restore's.
  std::vector<std::string> differing = Differing(Snapshot(root_), changed);
  std::erase(differing, "mic/stand_kev2.dat");
  EXPECT_EQ(differing, std::vector<std::string>{});
  EXPECT_EQ(Restore(state), 0);
  // The same state without the extra part does change the kit, so the empty difference above was
  // not a case of nothing to write.
  EXPECT_NE(Snapshot(root_), changed);
}

// The saved configuration names a component that the kit no longer has
// (set to None, its entry gone from the physical configuration): restored,
// the kit would not open. The restore writes nothing and says which
// component; every component slot alike.
TEST_F(SdkPartTest, ARestoreOfAConfigurationTheKitCannotOpenWritesNothingAndNamesTheComponent) {
  const std::string state = SaveState("kit.qzs");
  const std::string logical = ReadFile(Kit("kyr.ini"));
  const std::string physical = ReadFile(Kit("phys.ini"));
  const std::pair<std::string, std::string> components[] = {
      {"Lamp1", "HAL100"}, {"Lamp2", "HG100"},       {"Focus", "ZDRIVE"},      {"Turret", "NOSE6"},
      {"Lens", "OBJECTIVES"}, {"Stage", "STAGE"},    {"Tube", "TUBE"},         {"Tubeoptic", "MAGCHANGER"},
      {"Fluomod", "REFLECTOR"}, {"Trdiamod", "CONDENSER"}, {"Photo", "PHOTO"}, {"ICTurret", "ICPRISM"}};
  for (const auto& [slot, entry] : components) {
    SCOPED_TRACE(slot);
    std::string kyr = logical;
    // The newline in front ties the match to the start of a line; without it, Turret= would also
    // be found inside ICTurret=. The 1 added steps over that newline, so the replacement covers
    // the line's text and leaves both line breaks.
    const std::size_t line = kyr.find("\n" + slot + "=") + 1;
    kyr.replace(line, kyr.find('\n', line) - line, slot + "=None");
    std::string phys = physical;
    // The search begins at the slot's own section, so an entry of the same name in an earlier
    // section is not hit. The erase takes the line's newline as well and leaves no blank line.
    const std::size_t gone = phys.find("\n" + entry + "=", phys.find("[" + slot + "]")) + 1;
    phys.erase(gone, phys.find('\n', gone) + 1 - gone);
    WriteFile(Kit("kyr.ini"), kyr);
    WriteFile(Kit("phys.ini"), phys);
    const auto before = Snapshot(root_);
    ComPtr<ISRObject> object = NewObject();
    // Loading succeeds because it does not depend on what the kit can open; the refusal belongs to
    // SaveSystem, which has to find the problem before its first write.
    ASSERT_EQ(LoadFile(*object, state), 0);
    EXPECT_EQ(SaveSystem(*object), kResultFailed);
    EXPECT_EQ(Snapshot(root_), before) << "nothing written";
    EXPECT_THAT(fenwold_client::LastFailure(*object),
                ::testing::HasSubstr("names the component " + slot + ", which cannot be opened"));
  }
  // Only the physical configuration is put back by hand. kyr.ini still has its last slot set to
  // None, so the restore has to bring back the logical one itself.
  WriteFile(Kit("phys.ini"), physical);
  EXPECT_EQ(Restore(state), 0);
  EXPECT_EQ(ReadFile(Kit("kyr.ini")), logical);
}

// A tube entry renamed since the save so that the kit refuses the saved
// name's values: the restore fails, says which entry and why, and puts the
// kit back as it was; every tube list alike.
TEST_F(SdkPartTest, ATubeEntryTheKitRefusesFailsTheRestore) {
  const std::string state = SaveState("kit.qzs");
  const std::string tube = ReadFile(Kit("mic/tube_kev2.dat"));
  const struct {
    const char* saved;
    const char* renamed;
    const char* named;
  } cases[] = {{"Exit2=Camera,", "Exit2=Camera Left,", "the tube exit \"Camera\""},
               {"ConAda2=Adapter 1x,", "ConAda2=Adapter 1x B,", "the constant adapter \"Adapter 1x\""},
               {"Chip1=Chip 1/2,", "Chip1=Chip 1/2 B,", "the camera chip \"Chip 1/2\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    std::string renamed = tube;
    // Each round starts from the original tube data, so exactly one entry is renamed. With
    // Exit2=Camera turned into Exit2=Camera Left, the saved values for Camera no longer have an
    // entry to go to.
    renamed.replace(renamed.find(c.saved), std::string(c.saved).size(), c.renamed);
    WriteFile(Kit("mic/tube_kev2.dat"), renamed);
    // The list now differs from the saved one, so a restore that wrote it and did not put it back
    // would show in the snapshot.
    WriteFile(Kit("mic/fluochr.dat"), "[R01]\nNoE=0\n");
    const auto before = Snapshot(root_);
    ComPtr<ISRObject> object = NewObject();
    ASSERT_EQ(LoadFile(*object, state), 0);
    EXPECT_EQ(SaveSystem(*object), kResultFailed);
    EXPECT_THAT(fenwold_client::LastFailure(*object), ::testing::StartsWith(std::string("the kit refused ") + c.named));
    EXPECT_EQ(Snapshot(root_), before) << "the kit is put back";
  }
  WriteFile(Kit("mic/tube_kev2.dat"), tube);
  EXPECT_EQ(Restore(state), 0);
}

TEST_F(SdkPartTest, WithoutComponentsOnlyTheTwoFilesAreKeptAndTheLogicalOneRestored) {
  std::string kyr = ReadFile(Kit("kyr.ini"));
  for (const char* entry : {"Turret=NOSE6 COM1 0", "Fluomod=REFLECTOR COM1 0", "Tube=TUBE COM1 0"}) {
    // The slot name is the text before the equals sign: Turret=NOSE6 COM1 0 gives Turret, and the
    // line becomes Turret=None.
    const std::string name = std::string(entry).substr(0, std::string(entry).find('='));
    kyr.replace(kyr.find(entry), std::string(entry).size(), name + "=None");
  }
  WriteFile(Kit("kyr.ini"), kyr);
  ComPtr<ISRObject> object = NewObject();
  ASSERT_EQ(LoadSystem(*object, "@SDK"), 0);
  const CSdk* sdk = SdkOf(*object);
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(sdk->logicalConfiguration, kyr);
  EXPECT_TRUE(sdk->turretRecords.empty());
  EXPECT_TRUE(sdk->fluorescenceRecords.empty());
  EXPECT_TRUE(sdk->tubeExitRecords.empty());
  const std::string state = env_.dir().Path("bare.qzs");
  ASSERT_EQ(SaveFile(*object, state), 0);

  // Both kit files are changed after the save, so the checks below can tell the one that is
  // restored from the one that is left alone.
  WriteFile(Kit("kyr.ini"), kyr + "; changed\n");
  WriteFile(Kit("mic/fluochr.dat"), "changed");
  EXPECT_EQ(Restore(state), 0);
  EXPECT_EQ(ReadFile(Kit("kyr.ini")), kyr);
  EXPECT_EQ(ReadFile(Kit("mic/fluochr.dat")), "changed") << "written only with a component";
}

// Saved states cut short or with a byte block's length changed load as
// nothing, so nothing of them is written to the kit; the whole file still
// restores.
TEST_F(SdkPartTest, ADamagedSavedStateRestoresNothing) {
  const auto saved = Snapshot(root_);
  const std::string state = SaveState("kit.qzs");
  const std::string bytes = ReadFile(state);
  const std::string logical = ReadFile(Kit("kyr.ini"));
  const std::string fluorochromes = ReadFile(Kit("mic/fluochr.dat"));
  const std::size_t tag = bytes.find(fenwold_client::kSdkTag);
  ASSERT_NE(tag, std::string::npos);
  // After the tag come a 4-byte stamp, the length of the logical configuration, its bytes, and
  // then the length of the fluorochromes. With 1000 bytes of logical configuration, the second
  // length would lie 1004 bytes after the first.
  const std::size_t firstLength = tag + fenwold_client::kSdkTag.size() + 4;  // after the version stamp
  const std::size_t secondLength = firstLength + 4 + logical.size();
  // Confirms that both offsets really hit the length fields; otherwise the cases below would
  // damage other bytes and prove nothing about lengths.
  ASSERT_EQ(bytes.substr(firstLength, 4), archive_bytes::Dword(static_cast<std::uint32_t>(logical.size())));
  ASSERT_EQ(bytes.substr(secondLength, 4), archive_bytes::Dword(static_cast<std::uint32_t>(fluorochromes.size())));
  ASSERT_GT(bytes.size(), 2000u);
  // Four bytes are exchanged for four, so the file keeps its size and only the stated length is
  // wrong. Too large a length runs past the end; with 16, the reader takes the rest of the text
  // for the fields that follow.
  auto withLength = [&](std::size_t at, std::uint32_t length) {
    std::string changed = bytes;
    changed.replace(at, 4, archive_bytes::Dword(length));
    return changed;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The cut at tag - 5 removes the zero dword and the length byte in front of the tag text too, so
  // the file ends exactly where the info part does.
  const Case cases[] = {
      {"cut short", bytes.substr(0, 2000)},
      {"cut right after the info part", bytes.substr(0, tag - 5)},
      {"cut inside the last record", bytes.substr(0, bytes.size() - 1)},
      {"logical configuration 0x7FFFFFFF long", withLength(firstLength, 0x7FFFFFFF)},
      {"logical configuration 16 bytes long", withLength(firstLength, 16)},
      {"fluorochromes 0x7FFFFFFF long", withLength(secondLength, 0x7FFFFFFF)},
      {"fluorochromes 16 bytes long", withLength(secondLength, 16)},
      {"a byte after the last part", bytes + "x"},
      {"empty", ""},
  };
  ChangeEverything();
  const auto changed = Snapshot(root_);
  const std::string damaged = env_.dir().Path("damaged.qzs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(damaged, c.bytes);
    ComPtr<ISRObject> object = NewObject();
    EXPECT_EQ(LoadFile(*object, damaged), kResultFailed);
    ComPtr<ISRInfo> info;
    Variant error;
    EXPECT_EQ(object->GetSRInfo(info.put(), error.get()), kResultFailed) << "nothing of the file is kept";
    EXPECT_EQ(SdkOf(*object), nullptr);
    // The result is not checked, because what counts is that saving an object left empty by a
    // failed load writes nothing to the kit.
    SaveSystem(*object);
    EXPECT_EQ(Snapshot(root_), changed) << "nothing written to the kit";
  }
  EXPECT_EQ(Restore(state), 0);
  EXPECT_EQ(Snapshot(root_), saved);
}

TEST_F(SdkPartTest, ReadFailures) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& root)> change;
  };
  const Case cases[] = {
      {"no fluorochrome list", [](const fs::path& root) { fs::remove(root / "mic/fluochr.dat"); }},
      {"no logical configuration", [](const fs::path& root) { fs::rename(root / "kyr.ini", root / "kyr.old"); }},
      {"a directory for a file",
       [](const fs::path& root) {
         fs::remove(root / "mic/fluochr.dat");
         fs::create_directory(root / "mic/fluochr.dat");
       }},
      {"turret data missing", [](const fs::path& root) { fs::remove(root / "mic/turret_kev2.dat"); }},
      {"a pipe for the fluorochrome list",
       [](const fs::path& root) {
         // Opening a pipe that has no writer blocks a plain read, so a reader that did not look at
         // the kind of file first would hang here and not fail.
         fs::remove(root / "mic/fluochr.dat");
         ::mkfifo((root / "mic/fluochr.dat").c_str(), 0600);
       }},
      {"a fluorochrome list larger than any",
       [](const fs::path& root) { fs::resize_file(root / "mic/fluochr.dat", 64 << 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages the kit, so it is copied afresh. The copy goes to the same path, which the
    // registry already names, so SetRegistry need not run again.
    fs::remove_all(root_);
    fs::copy(std::string(QZ_SOURCE_DIR) + "/kit", root_, fs::copy_options::recursive);
    c.change(root_);
    ComPtr<ISRObject> object = NewObject();
    EXPECT_EQ(LoadSystem(*object, "@SDK"), kResultFailed);
    EXPECT_EQ(SdkOf(*object), nullptr) << "the object is left empty";
  }
}

}  // namespace

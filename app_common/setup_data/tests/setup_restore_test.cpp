// The wizard's restore as data: its journal's bytes and damaged ones, each
// write made through the logical microscope, the journal of a running
// restore against one left on the way, and finishing or dropping a left
// one with what the user is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/setup_data/setup_restore.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/paths.h"
#include "platform/testsupport/temp_dir.h"

namespace {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::Failure;
using qz::testing::Result;
using qzsetup::KeptKitFile;
using qzsetup::RestorePlan;
using qzsetup::SettingWrite;
using Lines = std::vector<std::string>;

// Each call as "function arg arg ..." (handles and out-parameters left out).
Lines Log(const FakeKyrApi& kyr, const std::set<std::string>& skip = {}) {
  Lines lines;
  for (const FakeCall& call : kyr.calls()) {
    if (skip.count(call.function) != 0) continue;
    std::string line = call.function;
    for (const auto& arg : call.args)
      if (arg.text.rfind("0x", 0) != 0 && arg.text != "<out>" && arg.name != "len" && arg.name != "size")
        line += " " + arg.text;
    lines.push_back(line);
  }
  return lines;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RestorePlan APlan(const std::string& file) {
  RestorePlan plan;
  plan.stand = "QZ PGYV";
  plan.started = "2024-05-01 10:20";
  plan.writes = {{"ZdrSetLowThreshold", "Focus", {"1200", "Microns"}, "the focus drive's lower threshold"},
                 {"TurSetLensPosData", "Turret", {"2", "3", "Mag", "7"}, "\"Mag\" of objective 3 on the stand"},
                 {"TrdSetCondDiskPosFiltername", "Trdiamod", {"2", "4", "K 3\nx"}, "a name with a line break"},
                 {"KyrByPass", "", {"82038", " 2 1"}, "the stand's preferred contrast method"}};
  plan.files = {{file, std::string("Lens=1001\r\n\0binary\n", 19)}};
  return plan;
}

TEST(SetupRestoreJournal, ABytesRoundTripAndEveryShortenedOrChangedJournalIsRefused) {
  RestorePlan waiting = APlan("/kit/mic/turret_pgyv.dat");
  waiting.writing = false;
  std::string why;
  const std::optional<RestorePlan> waitingBack = qzsetup::DecodeRestorePlan(qzsetup::EncodeRestorePlan(waiting), &why);
  ASSERT_TRUE(waitingBack.has_value()) << why;
  EXPECT_EQ(*waitingBack, waiting) << "a restore that waits for the user stays one";
  const RestorePlan plan = APlan("/kit/mic/turret_pgyv.dat");
  const std::string bytes = qzsetup::EncodeRestorePlan(plan);
  const std::optional<RestorePlan> back = qzsetup::DecodeRestorePlan(bytes, &why);
  ASSERT_TRUE(back.has_value()) << why;
  EXPECT_EQ(*back, plan);
  // A journal cut anywhere (a disk full, a copy broken off) is no journal.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(qzsetup::DecodeRestorePlan(bytes.substr(0, size), &why).has_value());
    EXPECT_FALSE(why.empty());
  }
  const struct {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"another file", "[Restore]\r\nFile=x\r\n"},
      {"bytes after the end", bytes + "write 0\n"},
      {"a length beyond the bytes", std::string(bytes).replace(bytes.find("\n5\n") + 1, 1, "9999")},
      {"a record of another kind", std::string(bytes).replace(bytes.find("write"), 5, "erase")},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    EXPECT_FALSE(qzsetup::DecodeRestorePlan(d.bytes, &why).has_value());
  }
}

// Every write a restore lists goes to the library as the export it names,
// with its arguments; a threshold in its unit, the unit in use selected
// again; an export a restore does not write, or arguments that are no
// numbers, are refused without a call.
TEST(SetupRestoreJournal, EachWriteGoesToTheLibraryAsItsExport) {
  const struct {
    SettingWrite write;
    Lines calls;
  } cases[] = {
      {{"KyrSetStandUserSettings", "", {"3"}, ""}, {"KyrSetStandUserSettings 3"}},
      {{"KyrSetAllTLMethods", "", {"15"}, ""}, {"KyrSetAllTLMethods 15"}},
      {{"KyrByPass", "", {"82044", " 1"}, ""}, {"KyrByPass 82044  1"}},
      {{"ZdrSetLowThreshold", "Focus", {"1200", "Microns"}, ""},
       {"ZdrGetUnits", "ZdrSelectUnits Microns", "ZdrSetLowThreshold 1200", "ZdrSelectUnits Control"}},
      {{"ZdrSetUpperThreshold", "Focus", {"90000", ""}, ""}, {"ZdrGetUnits", "ZdrSetUpperThreshold 90000",
                                                              "ZdrSelectUnits Control"}},
      {{"TurSetOperMode", "Turret", {"2"}, ""}, {"TurSetOperMode 2"}},
      {{"TurSetImmDryMode", "Turret", {"0"}, ""}, {"TurSetImmDryMode 0"}},
      {{"TurSetLensPosData", "Turret", {"2", "3", "Lens", "-1"}, ""}, {"TurSetLensPosData 2 3 Lens -1"}},
      {{"TurSetLensPosDataCM", "Turret", {"2", "1", "AperIris", "1", "2", "3", "4", "5"}, ""},
       {"TurSetLensPosDataCM 2 1 AperIris 1 2 3 4 5"}},
      {{"IctSetPosData", "ICTurret", {"2", "4", "3"}, ""}, {"IctSetPosData 2 4 3"}},
      {{"StgSetSpeed", "Stage", {"40000", "40000"}, ""}, {"StgSetSpeed 40000 40000"}},
      {{"StgSetFactor", "Stage", {"2", "1"}, ""}, {"StgSetFactor 2 1"}},
      {{"TubSetMagFactor", "Tube", {"1"}, ""}, {"TubSetMagFactor 1"}},
      {{"TubSetExitData", "Tube", {"GYV_TOP_EXIT", "TopType", "NoTop"}, ""},
       {"TubSetExitData GYV_TOP_EXIT TopType NoTop"}},
      {{"TubCreateNewExit", "Tube", {"CAM1"}, ""}, {"TubCreateNewExit CAM1"}},
      {{"TubDeleteExit", "Tube", {"CAM1"}, ""}, {"TubDeleteExit CAM1"}},
      {{"TopSetCurrentPos", "Tubeoptic", {"2"}, ""}, {"TopSetCurrentPos 2"}},
      {{"FloSetPosName", "Fluomod", {"2", "3", "R05"}, ""}, {"FloSetPosName 2 3 R05"}},
      {{"FloSetPosDescription", "Fluomod", {"3", "DAPI"}, ""}, {"FloSetPosDescription 3 DAPI"}},
      {{"FloSetOrviaFilterNameAndType", "Fluomod", {"12", "--", "0"}, ""}, {"FloSetOrviaFilterNameAndType 12 -- 0"}},
      {{"FloSetOrviaFilterNameAndType", "Fluomod", {"12", "GFP", "x"}, ""}, {}},
      {{"TrdSetTopLensType", "Trdiamod", {"100"}, ""}, {"TrdSetTopLensType 100"}},
      {{"TrdSetCondDiskPosFiltername", "Trdiamod", {"2", "4", "PH2"}, ""}, {"TrdSetCondDiskPosFiltername 2 4 PH2"}},
      {{"TurSetPos", "Turret", {"2"}, ""}, {}},
      {{"TurSetOperMode", "Turret", {"two"}, ""}, {}},
      {{"StgSetSpeed", "Stage", {"1"}, ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.write.function + " " + (c.write.args.empty() ? "" : c.write.args[0]));
    FakeKyrApi kyr;
    kyr.On("ZdrGetUnits").Default(Result(nullptr).Text("buf", "Control"));
    std::uint32_t err = 0;
    qzsetup::ApplySettingWrite(kyr, FakeKyrApi::Handle<void>(7), c.write, &err);
    EXPECT_EQ(Log(kyr), c.calls);
    EXPECT_EQ(err, c.calls.empty() ? 1u : 0u);
  }
}

struct LeftRestore : ::testing::Test {
  void SetUp() override {
    std::filesystem::create_directories(dir.Path("kit/mic"));
    turret = dir.Path("kit/mic/turret_pgyv.dat");
    std::ofstream(turret) << "changed by the setup\n";
    kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", root));
    kyr.On("KyrOpn").Returns(FakeKyrApi::Handle<KyrHandle>(1));
    kyr.On("KyrGetStandName").Default(Result(1).Text("buf", "QZ PGYV"));
    kyr.On("KyrGetComponentHandle").Handle([](const FakeCall& call) {
      return Result(FakeKyrApi::Handle<void>(call.Arg("name") == "Focus" ? 2 : 3));
    });
    kyr.On("ZdrGetUnits").Default(Result(nullptr).Text("buf", "Microns"));
  }
  // A restore that ended on the way: its journal, as a kill leaves it.
  void LeaveJournal(const RestorePlan& plan) {
    std::ofstream(plat::MapPath(qzsetup::SetupRestoreJournalPath(root)), std::ios::binary)
        << qzsetup::EncodeRestorePlan(plan);
  }
  bool JournalThere() const { return std::filesystem::exists(plat::MapPath(qzsetup::SetupRestoreJournalPath(root))); }

  qztest::TempDir dir;
  std::string root = dir.Path("kit");
  std::string turret;
  FakeKyrApi kyr;
  qzui::testing::RecordingMessageBoxes boxes;
};

// The journal of a restore that runs is neither found nor dropped; once
// the restore ends it is gone. One an earlier restore left goes on after
// the new one's writes.
TEST_F(LeftRestore, ARunningRestoresJournalIsNotTakenForALeftOne) {
  RestorePlan earlier = APlan(turret);
  earlier.writes.resize(1);
  LeaveJournal(earlier);
  {
    qzsetup::RunningSetupRestore running(root);
    RestorePlan now = APlan(turret);
    now.writes.erase(now.writes.begin());
    std::string why;
    ASSERT_TRUE(running.Begin(now, &why)) << why;
    ASSERT_EQ(running.plan().writes.size(), 4u);
    EXPECT_EQ(running.plan().writes.back(), earlier.writes[0]) << "the earliest value ends";
    EXPECT_FALSE(qzsetup::FindInterruptedSetupRestore(root).has_value());
    qzsetup::ForgetInterruptedSetupRestore(root);
    EXPECT_TRUE(JournalThere());
    qzsetup::RunningSetupRestore second(root);
    EXPECT_FALSE(second.Begin(now, &why));
    EXPECT_NE(why.find("another program"), std::string::npos) << why;
    EXPECT_FALSE(qzsetup::FinishInterruptedSetupRestore(kyr, root).done);
    EXPECT_EQ(kyr.CallCount("KyrOpn"), 0);
  }
  EXPECT_FALSE(JournalThere());
  EXPECT_FALSE(qzsetup::FindInterruptedSetupRestore(root).has_value());
}

// A restore marked while its question or its Continue waits says so in its
// journal until it begins to write; the next start tells which it was, and
// Yes makes it whole either way.
TEST_F(LeftRestore, ARestoreMarkedBeforeItsQuestionIsOfferedAsOneNotBegun) {
  RestorePlan plan = APlan(turret);
  plan.writing = false;
  {
    qzsetup::RunningSetupRestore running(root);
    std::string why;
    ASSERT_TRUE(running.Begin(plan, &why)) << why;
    std::ifstream in(plat::MapPath(qzsetup::SetupRestoreJournalPath(root)), std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<RestorePlan> marked = qzsetup::DecodeRestorePlan(onDisk, &why);
    ASSERT_TRUE(marked.has_value()) << why;
    EXPECT_FALSE(marked->writing);
    ASSERT_TRUE(running.BeginWriting());
    std::ifstream again(plat::MapPath(qzsetup::SetupRestoreJournalPath(root)), std::ios::binary);
    const std::string rewritten((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    const std::optional<RestorePlan> begun = qzsetup::DecodeRestorePlan(rewritten, &why);
    ASSERT_TRUE(begun.has_value()) << why;
    EXPECT_TRUE(begun->writing);
    EXPECT_EQ(begun->writes, plan.writes);
  }
  LeaveJournal(plan);
  boxes.answers = {qzui::MessageResult::Yes};
  qzsetup::OfferToFinishSetupRestore(kyr, boxes);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_NE(boxes.shown[0].text.find("ended while it asked whether to restore the original settings of a cancelled "
                                     "setup (2024-05-01 10:20): the microscope and the kit hold the settings of "
                                     "that setup"),
            std::string::npos)
      << boxes.shown[0].text;
  EXPECT_EQ(kyr.CallCount("TurSetLensPosData"), 1);
  EXPECT_EQ(Bytes(turret), plan.files[0].bytes);
  EXPECT_FALSE(JournalThere());
}

// Yes makes every write through the microscope opened for it, puts the file
// back, closes and removes the journal, and says so; a write refused is
// named with the library's reason.
TEST_F(LeftRestore, YesFinishesTheRestoreAndSaysWhatCouldNotBePutBack) {
  const RestorePlan plan = APlan(turret);
  LeaveJournal(plan);
  kyr.On("TrdSetCondDiskPosFiltername").Default(Failure(9, 3, 36, "The name is too long."));
  boxes.answers = {qzui::MessageResult::Yes};
  qzsetup::OfferToFinishSetupRestore(kyr, boxes);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].caption, "Restore Original Settings");
  EXPECT_NE(boxes.shown[0].text.find("ended while it restored the original settings (begun 2024-05-01 10:20)"),
            std::string::npos)
      << boxes.shown[0].text;
  EXPECT_EQ(boxes.shown[0].buttons, qzui::MessageButtons::YesNo);
  EXPECT_EQ(boxes.shown[1].text,
            "The restore of the original settings was finished with errors. Not put back:\n- a name with a line "
            "break: The name is too long.");
  EXPECT_EQ(Log(kyr, {"GetOrviaRootDir", "KyrGetLastError", "KyrGetComponentHandle"}),
            (Lines{"KyrOpn", "KyrGetStandName", "ZdrGetUnits", "ZdrSelectUnits Microns", "ZdrSetLowThreshold 1200",
                   "ZdrSelectUnits Microns", "TurSetLensPosData 2 3 Mag 7",
                   "TrdSetCondDiskPosFiltername 2 4 K 3\nx", "KyrByPass 82038  2 1", "KyrClo"}));
  EXPECT_EQ(Bytes(turret), plan.files[0].bytes);
  EXPECT_FALSE(JournalThere());
}

// No drops the restore and writes nothing; a microscope that cannot be
// opened writes nothing and keeps it for the next start; a journal of
// another stand, or one that cannot be read, is dropped with a word why.
TEST_F(LeftRestore, NoAClosedMicroscopeAnotherStandAndADamagedJournal) {
  const struct {
    const char* what;
    std::function<void(LeftRestore&)> prepare;
    qzui::MessageResult answer;
    std::string told;  // in the last box
    bool kept;
  } cases[] = {
      {"No", [](LeftRestore&) {}, qzui::MessageResult::No, "not offered again", false},
      {"the microscope does not open",
       [](LeftRestore& t) { t.kyr.On("KyrOpn").Default(Failure(1, 1, 516, "The stand does not answer.")); },
       qzui::MessageResult::Yes, "the microscope could not be opened (The stand does not answer.)", true},
      {"another stand", [](LeftRestore& t) { t.kyr.On("KyrGetStandName").Default(Result(1).Text("buf", "KEV2")); },
       qzui::MessageResult::Yes, "the journal is for the stand QZ PGYV, the kit drives the stand KEV2", false},
      {"a damaged journal",
       [](LeftRestore& t) {
         std::ofstream(plat::MapPath(qzsetup::SetupRestoreJournalPath(t.root)), std::ios::binary)
             << qzsetup::EncodeRestorePlan(APlan(t.turret)).substr(0, 40);
       },
       qzui::MessageResult::Yes, "cannot be read", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    kyr.ClearCalls();
    boxes.shown.clear();
    LeaveJournal(APlan(turret));
    c.prepare(*this);
    boxes.answers = {c.answer};
    qzsetup::OfferToFinishSetupRestore(kyr, boxes);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_NE(boxes.shown.back().text.find(c.told), std::string::npos) << boxes.shown.back().text;
    EXPECT_EQ(Bytes(turret), "changed by the setup\n");
    for (const char* write : {"ZdrSetLowThreshold", "TurSetLensPosData", "KyrByPass"})
      EXPECT_EQ(kyr.CallCount(write), 0) << write;
    EXPECT_EQ(JournalThere(), c.kept);
    if (JournalThere()) std::filesystem::remove(plat::MapPath(qzsetup::SetupRestoreJournalPath(root)));
  }
}

}  // namespace

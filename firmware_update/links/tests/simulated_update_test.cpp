// Whole updates on the simulated current stand through the logical
// microscope's download link: modules flashed in priority order with the
// stand's versions changed, the journal of the run, the stand's settings
// saved and restored through Fenwold; and the ways an update fails there (a
// bad record file, a stand that stops answering, a module that refuses).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include "firmware_update/firmware_package.h"
#include "firmware_update/links/tests/simulated_stand.h"
#include "firmware_update/module_registry.h"
#include "firmware_update/tests/fake_stand.h"
#include "firmware_update/update_procedure.h"
#include "firmware_update/update_worker.h"
#include "platform/paths.h"

namespace jorvekt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SimulatedUpdate : public simtest::SimulatedKit {
 protected:
  explicit SimulatedUpdate(std::function<void(qzsim::Profile&)> change = {}, std::int32_t timeoutDivisor = 1,
                           bool loader = false)
      : SimulatedKit(std::move(change), loader), scaled_(link_, timeoutDivisor) {}

  void SetUp() override {
    SimulatedKit::SetUp();
    journal_.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
    journal_.AddEntry(kCodeInfo, "JORVEKT Version: 4.2.1.0");
    Hex("focus0.hex", {"FOCUS drive firmware V1.50 (c)", "more focus code"});
    Hex("focussum.hex", {"focus sum"});
    Hex("stand0.hex", {"QZKEV2 V4.00 master", "master code"});
    Hex("stand2.hex", {"master bank two"});
    Hex("standsum.hex", {"master sum"});
    Hex("lamp0.hex", {"LAMP V1.0"});
    Hex("lampsum.hex", {"lamp sum"});
  }

  static std::string Module(const std::string& name, const std::string& attributes,
                            const std::vector<std::pair<int, std::string>>& banks, const std::string& checksum,
                            const std::string& extra = "") {
    std::string text = "<module name=\"" + name + "\" " + attributes + "><hex-records>";
    for (const auto& [bank, file] : banks)
      text += "<bank id=\"" + std::to_string(bank) + "\" file=\"" + file + "\"/>";
    return text + "<checksum file=\"" + checksum + "\"/></hex-records>" + extra + "</module>";
  }

  // Focus first in the file, the master first by priority; the lamp's
  // firmware is the stand's own.
  void ReadPackage(const std::string& configure) {
    const std::string text =
        "<firmware version=\"1.4\"><package version=\"P-9\">" + configure +
        Module("FOCUS", "id=\"71\" version=\"V1.50\" priority=\"5\" update-startup=\"ext\"", {{0, "focus0.hex"}},
               "focussum.hex", "<update-intro ticket=\"1.5\"/>") +
        Module("QZKEV2", "id=\"70\" version=\"V4.00\" priority=\"1\"", {{0, "stand0.hex"}, {2, "stand2.hex"}},
               "standsum.hex") +
        Module("LAMP", "id=\"77\" version=\"V1.0\" priority=\"5\"", {{0, "lamp0.hex"}}, "lampsum.hex") +
        "</package></firmware>";
    test::WriteText(Path("firmware.dld"), text);
    ASSERT_EQ(package_->ReadFile(folder_.path() + "\\firmware.dld"), PackageReadResult::kOk);
    package_->SetUpdateServices(&journal_, &backup_);
  }

  // The stand's modules read and matched; the out-of-date ones selected, as
  // the start dialog's choice does.
  void SelectOutOfDate() {
    session_->Open();
    const Ref<StandModuleSet> set = MakeRef<StandModuleSet>();
    ASSERT_TRUE(ReadStandModuleVersions(*session_, set.get(), 70, package_->aliases().get()));
    for (std::size_t i = 0; i < set->modules().Count(); ++i) {
      ModuleRecord* record = set->modules().At(i);
      if (CFirmwareModule* m = package_->modules().Find(record->name()))
        m->AttachStandRecord(Ref<ModuleRecord>::Retain(record));
    }
    session_->Close();
    package_->ClearUpdateMarks();
    package_->SetUpdateOptions(true, true);
    for (std::size_t i = 0; i < package_->modules().Count(); ++i) {
      CFirmwareModule* m = package_->modules().At(i);
      if (m->verdict() == kVerdictPackageNewer) m->Select();
    }
    sim().ClearTranscript();
  }

  bool Run() {
    const bool result = package_->RunUpdate(*session_, &progress_);
    session_->Close();
    return result;
  }

  std::vector<std::string> Journal() const { return test::JournalLines(journal_); }
  // A saved state in the module's folder, named with one separator throughout.
  std::string SavedFile(const std::string& name) { return plat::ShownPath(backup_.GetGlobalSavePath() + "/" + name); }

  std::vector<std::string> RecordLines(const std::string& file) const { return test::HexRecordLines(Path(file)); }

  std::string Version(int unit) {
    session_->Open();
    char answer[kStandAnswerSize] = {};
    std::uint32_t err = 0;
    SendStandCommand(*session_, (std::to_string(unit) + "002").c_str(), nullptr, answer, &err, 0);
    session_->Close();
    return answer;
  }

  simtest::ScaledTimeouts scaled_;
  Ref<CStandSession> session_ = MakeRef<CStandSession>(scaled_, clock_);
  CJournal journal_;
  test::RecordingProgress progress_;
  Ref<CFirmwarePackage> package_ = MakeRef<CFirmwarePackage>();
};

TEST_F(SimulatedUpdate, OutOfDateModulesAreFlashedInPriorityOrderWithTheSettingsKept) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/><set-to-defaults enabled=\"yes\"/></configure>");
  // A setting of the lab's own, which new firmware would forget.
  ASSERT_TRUE(sim().SetValue(71, "upper", 550000));
  ASSERT_TRUE(sim().SetValue(77, "intensity", 42));
  SelectOutOfDate();
  ASSERT_TRUE(package_->modules().Find("QZKEV2")->IsSelected());
  ASSERT_TRUE(package_->modules().Find("FOCUS")->IsSelected());
  ASSERT_FALSE(package_->modules().Find("LAMP")->IsSelected());

  ASSERT_TRUE(Run());

  const std::string saved = SavedFile("jorvekt SERIAL-QZKEV2 UPRIGHT.QZS");
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-9 ( Format: 1.4)", "103",
                                     "101", "102 " + saved, "110 QZKEV2 V4.00", "119 =1", "120 SET_TO_DEFAULTS: 70",
                                     "110 FOCUS V1.50", "119 =1", "120 SET_TO_DEFAULTS: 71", "104 File restored!",
                                     "105 " + saved, "199 =1"));
  EXPECT_TRUE(FileExists(saved));

  // The stand holds the new firmware, bank by bank, and reports its version.
  const std::optional<qzsim::ModuleFirmware> master = sim().Firmware(70);
  const std::optional<qzsim::ModuleFirmware> focus = sim().Firmware(71);
  ASSERT_TRUE(master && focus);
  EXPECT_EQ(master->written.at(0), RecordLines("stand0.hex"));
  EXPECT_EQ(master->written.at(2), RecordLines("stand2.hex"));
  EXPECT_EQ(master->written.count(1), 0u);
  EXPECT_EQ(focus->written.at(0), RecordLines("focus0.hex"));
  EXPECT_EQ(master->accepted, 1);
  EXPECT_EQ(focus->accepted, 1);
  EXPECT_EQ(focus->tickets, 1);
  EXPECT_EQ(focus->defaults, 1);
  EXPECT_EQ(sim().Firmware(77), std::nullopt) << "the lamp was not touched";
  EXPECT_EQ(Version(70), " QZKEV2 V4.00");
  EXPECT_EQ(Version(71), " FOCUS V1.50");
  EXPECT_EQ(Version(77), " LAMP V1.0");

  // The master's records all went before the focus's; the focus was asked
  // whether it is ready; the end of the update was sent once.
  const std::vector<std::string> lines = stand_.HostLines();
  const auto firstFocus = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("71010", 0) == 0; });
  const auto lastMaster = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l.rfind("70010", 0) == 0; });
  ASSERT_NE(firstFocus, lines.end());
  EXPECT_LT(lastMaster.base() - lines.begin(), firstFocus - lines.begin());
  EXPECT_THAT(Sent("70009"), ElementsAre("70009 0 1", "70009 2 1", "70009 0 0"));
  EXPECT_THAT(Sent("71009"), ElementsAre("71009 0 1", "71009 0 0"));
  EXPECT_THAT(Sent("71008"), ElementsAre("71008", "71008")) << "before the bank and before the checksum";
  EXPECT_THAT(Sent("71020"), ElementsAre("71020"));
  EXPECT_THAT(Sent("75020"), IsEmpty()) << "the package names no display";

  // The settings the new firmware forgot were written back from the saved state.
  EXPECT_EQ(sim().Value(71, "upper"), 550000);
  EXPECT_EQ(sim().Value(77, "intensity"), 42);
}

TEST_F(SimulatedUpdate, WithoutTheBackupTheNewFirmwareStartsAfresh) {
  ReadPackage("<configure><format-modules enabled=\"yes\"/></configure>");
  ASSERT_TRUE(sim().SetValue(71, "upper", 550000));
  SelectOutOfDate();
  ASSERT_TRUE(Run());
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-9 ( Format: 1.4)",
                                     "1 Formatting Banks id: 71", "1 Formatting Banks id: 70", "110 QZKEV2 V4.00",
                                     "119 =1", "110 FOCUS V1.50", "119 =1", "199 =1"));
  EXPECT_EQ(sim().Value(71, "upper"), 600000);
  EXPECT_EQ(Version(71), " FOCUS V1.50");
  const std::vector<std::string> lines = stand_.HostLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "70009 1 1"), 1) << "every bank slot is formatted";
}

// The demonstration package the build writes: the focus and the lamp of
// the simulated stand out of date, both updated, the stand's own settings
// saved before and written back after; every simulated current stand has
// both modules at an older version.
TEST_F(SimulatedUpdate, TheDemonstrationPackageUpdatesTheSimulatedStand) {
  ASSERT_EQ(package_->ReadFile(std::string(QZ_BIN_DIR) + "/firmware-demo/firmware.dld"), PackageReadResult::kOk);
  package_->SetUpdateServices(&journal_, &backup_);
  EXPECT_TRUE(package_->saveAndRestore());
  ASSERT_TRUE(package_->HasNotes());
  EXPECT_THAT(package_->GetPackageNotes()->text, ::testing::HasSubstr("never load this package into a real microscope"));
  ASSERT_TRUE(sim().SetValue(71, "ramp", 2));  // the lab's own, which new firmware forgets
  SelectOutOfDate();
  for (const char* name : {"FOCUS", "LAMP"}) {
    ASSERT_NE(package_->modules().Find(name), nullptr) << name;
    EXPECT_TRUE(package_->modules().Find(name)->IsSelected()) << name << " is out of date";
  }
  ASSERT_TRUE(Run());
  EXPECT_EQ(Journal().back(), "199 =1");
  EXPECT_THAT(Journal(), ::testing::Contains("104 File restored!"));
  EXPECT_EQ(Version(71), " FOCUS V1.50");
  EXPECT_EQ(Version(77), " LAMP V1.50");
  EXPECT_EQ(sim().Value(71, "ramp"), 2);

  for (const char* stand : {"qzkev2", "revar2", "qzpgyv", "qzpe", "qzhu2", "qz4000", "qz5000", "qz6000"}) {
    std::string error;
    const std::optional<qzsim::Profile> profile = qzsim::LoadProfile(stand, &error);
    ASSERT_TRUE(profile) << stand << ": " << error;
    for (const int unit : {71, 77}) {
      const qzsim::UnitProfile* found = nullptr;
      for (const qzsim::UnitProfile& u : profile->units)
        if (u.number == unit) found = &u;
      ASSERT_NE(found, nullptr) << stand << " has no unit " << unit;
      const std::string version = found->keys.Text("Version", "V1.0");
      EXPECT_EQ(CompareModuleVersions(ParseVersion("V1.50"), ParseVersion(version.c_str())), 1)
          << stand << " unit " << unit << " reports " << version;
    }
  }
}

// The stand runs its loader: only the master is listed (as the package's
// boot alias); once the master took its firmware the stand starts it and
// lists its modules again, and the out-of-date one among them follows.
class StandInItsLoader : public SimulatedUpdate {
 protected:
  StandInItsLoader() : SimulatedUpdate({}, 1, true) {}
};

TEST_F(StandInItsLoader, TheMasterFirstThenTheModulesTheStartedStandLists) {
  ReadPackage("<aliases><alias-module id=\"70\" name=\"BIOS\" alias=\"QZKEV2\" type=\"boot\"/></aliases>");
  SelectOutOfDate();
  CFirmwareModule* master = package_->modules().Find("QZKEV2");
  ASSERT_TRUE(master->IsSelected());
  ASSERT_TRUE(master->standRecord());
  EXPECT_EQ(master->standRecord()->version(), "V0.9");
  EXPECT_TRUE(master->standRecord()->IsBoot());
  EXPECT_FALSE(package_->modules().Find("FOCUS")->IsSelected());

  ASSERT_TRUE(Run());
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-9 ( Format: 1.4)",
                                     "110 QZKEV2 V4.00", "119 =1", "110 FOCUS V1.50", "119 =1", "199 =1"));
  EXPECT_FALSE(sim().loaderMode());
  EXPECT_EQ(Version(70), " QZKEV2 V4.00");
  EXPECT_EQ(Version(71), " FOCUS V1.50");
  EXPECT_EQ(sim().Firmware(77), std::nullopt) << "the lamp is up to date";
  EXPECT_THAT(progress_.events, ::testing::Contains("Total 2"));
  EXPECT_THAT(Sent("71020"), ElementsAre("71020"));
}

// The settings to be saved before the update: the loader holds none, so
// no backup is taken (and none is offered to later updates); the flashing
// ends well, and the user is told once that no settings are written back.
TEST_F(StandInItsLoader, NoBackupIsTakenAndTheFlashingIsToldAsDone) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>"
              "<aliases><alias-module id=\"70\" name=\"BIOS\" alias=\"QZKEV2\" type=\"boot\"/></aliases>");
  SelectOutOfDate();
  ASSERT_TRUE(Run());
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-9 ( Format: 1.4)",
                                     "2 Microscope is not saved!", "110 QZKEV2 V4.00", "119 =1", "110 FOCUS V1.50",
                                     "119 =1", "199 =1"));
  const std::string folder = plat::MapPath(backup_.GetGlobalSavePath());
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no backup of the loader";
  EXPECT_THAT(progress_.notices, ElementsAre(::testing::HasSubstr("the stand runs its firmware loader")));
  EXPECT_THAT(progress_.askedWithoutSettings, IsEmpty()) << "the loader has no settings to keep: nothing to ask";
  EXPECT_THAT(progress_.reasons, IsEmpty());
  EXPECT_EQ(Version(71), " FOCUS V1.50");
}

// New firmware of the focus drive and both stage axes starts at limits
// below, above or across the lab's, on axes that keep their limits in
// order: the write-back brings every limit back as saved.
struct FreshLimits {
  const char* what;
  std::int64_t lower, upper;
};

class LimitsAfterNewFirmware : public SimulatedUpdate, public ::testing::WithParamInterface<FreshLimits> {
 protected:
  LimitsAfterNewFirmware()
      : SimulatedUpdate([](qzsim::Profile& p) {
          for (const int axis : {71, 72, 73}) {
            p.Unit(axis)->keys.Set("LimitOrder", "1");
            p.Unit(axis)->keys.Set("Lower", std::to_string(GetParam().lower));
            p.Unit(axis)->keys.Set("Upper", std::to_string(GetParam().upper));
          }
        }) {}
};

TEST_P(LimitsAfterNewFirmware, TheWriteBackBringsTheLabsLimitsBack) {
  Hex("stagex0.hex", {"STAGEX firmware V1.50 (c)"});
  Hex("stagey0.hex", {"STAGEY firmware V1.50 (c)"});
  Hex("stagesum.hex", {"stage sum"});
  const std::string text =
      "<firmware version=\"1.4\"><package version=\"P-9\"><configure><save-and-restore enabled=\"yes\"/>"
      "</configure>" +
      Module("FOCUS", "id=\"71\" version=\"V1.50\" priority=\"5\"", {{0, "focus0.hex"}}, "focussum.hex") +
      Module("STAGEX", "id=\"72\" version=\"V1.50\" priority=\"6\"", {{0, "stagex0.hex"}}, "stagesum.hex") +
      Module("STAGEY", "id=\"73\" version=\"V1.50\" priority=\"7\"", {{0, "stagey0.hex"}}, "stagesum.hex") +
      "</package></firmware>";
  test::WriteText(Path("firmware.dld"), text);
  ASSERT_EQ(package_->ReadFile(folder_.path() + "\\firmware.dld"), PackageReadResult::kOk);
  package_->SetUpdateServices(&journal_, &backup_);
  for (const int unit : {71, 72, 73}) {
    ASSERT_TRUE(sim().SetValue(unit, "lower", 120000));
    ASSERT_TRUE(sim().SetValue(unit, "upper", 550000));
  }
  SelectOutOfDate();
  for (const char* name : {"FOCUS", "STAGEX", "STAGEY"}) ASSERT_TRUE(package_->modules().Find(name)->IsSelected());
  EXPECT_TRUE(Run()) << (progress_.reasons.empty() ? "" : progress_.reasons[0]);
  EXPECT_THAT(Journal(), ::testing::Contains("104 File restored!"));
  for (const int unit : {71, 72, 73}) {
    SCOPED_TRACE(unit);
    ASSERT_TRUE(sim().Firmware(unit));
    EXPECT_EQ(sim().Firmware(unit)->accepted, 1) << "new firmware, started at its own limits";
    EXPECT_EQ(sim().Value(unit, "lower"), 120000);
    EXPECT_EQ(sim().Value(unit, "upper"), 550000);
  }
}

INSTANTIATE_TEST_SUITE_P(AtTheirOwnLimits, LimitsAfterNewFirmware,
                         ::testing::Values(FreshLimits{"below", 50000, 100000}, FreshLimits{"above", 600000, 700000},
                                           FreshLimits{"across", 300000, 700000}),
                         [](const ::testing::TestParamInfo<FreshLimits>& info) { return std::string(info.param.what); });

// A reply garbled while the settings are saved before the update: the save
// fails naming the garbled reply (never reading it as a value the stand
// holds), the user is asked before any module is loaded, and not going on
// loads nothing.
TEST_F(SimulatedUpdate, AGarbledReplyInTheBackupIsAskedAboutBeforeAnythingIsLoaded) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>");
  SelectOutOfDate();
  sim().Inject(*qzsim::ParseGarbledReply("73033"));
  progress_.goOnWithoutSettings = false;
  EXPECT_FALSE(Run());
  EXPECT_THAT(progress_.askedWithoutSettings,
              ElementsAre("module 73: the stage's Y axis's speed could not be read (73033): the stand's answer to "
                          "73033 is \"Z00000\", not a whole number"));
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-9 ( Format: 1.4)",
                                     "2 Microscope is not saved!", "199 =0"));
  EXPECT_THAT(Sent("70009"), IsEmpty()) << "nothing loaded";
  EXPECT_THAT(Sent("71009"), IsEmpty());
  EXPECT_EQ(Version(71), " FOCUS V1.0");
  EXPECT_TRUE(std::filesystem::is_empty(plat::MapPath(backup_.GetGlobalSavePath()))) << "nothing saved";
}

// ---- failures

TEST_F(SimulatedUpdate, ABadRecordFileFailsItsModuleBeforeAnythingIsSent) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>");
  std::string text = test::ReadText(Path("focus0.hex"));
  text[text.find("\r\n") - 1] ^= 1;  // the first record's checksum digit
  test::WriteText(Path("focus0.hex"), text);
  ASSERT_TRUE(sim().SetValue(71, "upper", 550000));
  SelectOutOfDate();

  EXPECT_FALSE(Run());
  const std::vector<std::string> journal = Journal();
  ASSERT_GE(journal.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(journal.begin() + 5, journal.end()),
              ElementsAre("110 QZKEV2 V4.00", "119 =1", "110 FOCUS V1.50", "119 =0", "199 =0"));
  EXPECT_THAT(Sent("71009"), IsEmpty());
  EXPECT_THAT(Sent("71010"), IsEmpty());
  EXPECT_THAT(Sent("71020"), IsEmpty()) << "no end of the update";
  EXPECT_EQ(Version(70), " QZKEV2 V4.00");
  EXPECT_EQ(Version(71), " FOCUS V1.0");
  EXPECT_EQ(sim().Value(71, "upper"), 550000) << "the focus kept its firmware and settings";
}

// A valid record of 200 or 255 data bytes is longer than the stand's command
// line: the focus is refused before its bank is selected and erased.
TEST_F(SimulatedUpdate, ARecordLongerThanTheCommandLineIsRefusedBeforeTheBankIsErased) {
  for (const std::size_t bytes : {std::size_t{200}, std::size_t{255}}) {
    Hex("focus0.hex", {"FOCUS drive firmware V1.50 (c)", std::string(bytes, 'f')});
    ReadPackage("<configure><format-modules enabled=\"yes\"/></configure>");
    SelectOutOfDate();
    progress_.reasons.clear();
    EXPECT_FALSE(Run()) << bytes;
    EXPECT_THAT(Sent("71009"), IsEmpty()) << "no bank of the focus was selected or erased";
    EXPECT_THAT(Sent("71010"), IsEmpty());
    EXPECT_THAT(Sent("71020"), IsEmpty());
    EXPECT_EQ(Version(71), " FOCUS V1.0");
    const std::string length = std::to_string(11 + 2 * bytes);
    ASSERT_EQ(progress_.reasons.size(), 1u);
    EXPECT_THAT(progress_.reasons[0],
                ::testing::HasSubstr("focus0.hex\", line 2: the record line has " + length +
                                     " characters, the stand takes 256 at most"));
    EXPECT_THAT(Journal(), ::testing::Contains("119 =0"));
  }
  EXPECT_EQ(Version(70), " QZKEV2 V4.00") << "the master before it was updated";
}

// An update saved the settings and failed before writing them back; then the
// user changed a setting. When the user chose a fresh backup, the next update
// saves the present settings and writes those back, not the older file's.
TEST_F(SimulatedUpdate, AFreshBackupKeepsTheSettingsTheUserMadeAfterAFailedUpdate) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>");
  const std::string good = test::ReadText(Path("focus0.hex"));
  std::string bad = good;
  bad[bad.find("\r\n") - 1] ^= 1;
  test::WriteText(Path("focus0.hex"), bad);
  ASSERT_TRUE(sim().SetValue(71, "upper", 550000));
  SelectOutOfDate();
  EXPECT_FALSE(Run());
  const std::string earlier = SavedFile("jorvekt SERIAL-QZKEV2 UPRIGHT.QZS");
  ASSERT_TRUE(FileExists(earlier));

  ASSERT_TRUE(sim().SetValue(71, "upper", 560000));  // the user's newer setting
  test::WriteText(Path("focus0.hex"), good);
  SelectOutOfDate();
  package_->SetAcceptedBackup(std::string());
  ASSERT_TRUE(Run());
  EXPECT_EQ(Version(71), " FOCUS V1.50");
  EXPECT_EQ(sim().Value(71, "upper"), 560000) << "the settings of the fresh backup";
  const std::vector<std::string> journal = Journal();
  EXPECT_THAT(journal,
              ::testing::Contains("102 " + SavedFile("jorvekt SERIAL-QZKEV2 UPRIGHT(1).QZS")));
  EXPECT_EQ(journal.back(), "199 =1");
}

class RefusingModule : public SimulatedUpdate {
 protected:
  RefusingModule() : SimulatedUpdate([](qzsim::Profile& p) { p.Unit(71)->keys.Set("FirmwareLocked", "1"); }) {}
};

TEST_F(RefusingModule, TheUpdateEndsWithTheRefusedModule) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>");
  SelectOutOfDate();
  EXPECT_FALSE(Run());
  const std::vector<std::string> journal = Journal();
  ASSERT_GE(journal.size(), 5u);
  EXPECT_EQ(journal[4].substr(0, 4), "102 ") << "saved";
  EXPECT_THAT(std::vector<std::string>(journal.begin() + 5, journal.end()),
              ElementsAre("110 QZKEV2 V4.00", "119 =1", "110 FOCUS V1.50", "119 =0", "199 =0"));
  EXPECT_THAT(Sent("71009"), ElementsAre("71009 0 1"));
  EXPECT_THAT(Sent("71010"), IsEmpty());
  EXPECT_THAT(Sent("71020"), IsEmpty());
  EXPECT_EQ(Version(71), " FOCUS V1.0");
  ASSERT_EQ(progress_.reasons.size(), 1u);
  EXPECT_THAT(progress_.reasons[0],
              ::testing::StartsWith("FOCUS: selecting bank 0 for focus0.hex: the module refused it ("));
  EXPECT_THAT(progress_.reasons[0], ::testing::Not(::testing::HasSubstr("Switch the microscope on")))
      << "the stand answers: it refused";
  EXPECT_NE(test::ReadText(Path("histlog.txt")).find("update failed: FOCUS: selecting bank 0"), std::string::npos);

  // Not restored: the next update on this stand finds the saved file again.
  StandIdentity identity;
  session_->Open();
  ASSERT_TRUE(ReadStandIdentity(identity, *session_, 70));
  session_->Close();
  EXPECT_NE(FindSavedConfig(journal_, identity), nullptr);
}

class HangingStand : public SimulatedUpdate {
 protected:
  // The focus hangs after its second record line; time-outs a quarter.
  HangingStand()
      : SimulatedUpdate([](qzsim::Profile& p) { p.Unit(71)->keys.Set("FirmwareHangAfter", "2"); }, 4) {}
};

TEST_F(HangingStand, ARecordLineWithoutAnswerEndsTheUpdate) {
  ReadPackage("");
  SelectOutOfDate();
  EXPECT_FALSE(Run());
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-9 ( Format: 1.4)",
                                     "110 QZKEV2 V4.00", "119 =1", "110 FOCUS V1.50", "119 =0", "199 =0"));
  // The stand took two lines; the third found it silent and was tried
  // twenty times.
  ASSERT_TRUE(sim().Firmware(71));
  EXPECT_EQ(sim().Firmware(71)->records, 2);
  const std::vector<std::string> records = Sent("71010");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(std::count(records.begin(), records.end(), records.back()), 20);
  EXPECT_EQ(records.back(), "71010 " + RecordLines("focus0.hex")[2]);
  EXPECT_THAT(Sent("71020"), IsEmpty());
  EXPECT_NE(test::ReadText(Path("histlog.txt")).find("kyrByPass:71010"), std::string::npos)
      << "the history log was written";
  const std::string nextStep =
      "Switch the microscope on and check its cable and port, then start the update again: the modules not updated "
      "yet are still out of date.";
  EXPECT_THAT(progress_.reasons,
              ElementsAre("FOCUS: line 3 of focus0.hex was not accepted after 20 tries: the stand did not answer\r\n\r\n" +
                          nextStep));
  const std::string history = test::ReadText(Path("histlog.txt"));
  EXPECT_NE(history.find("update failed: FOCUS: line 3 of focus0.hex"), std::string::npos);
  EXPECT_NE(history.find("update next step: " + nextStep), std::string::npos);
}

// The stand switched off while the focus takes its firmware, with the
// settings saved before: the failure says what to do next, and that the
// saved settings are offered by the next update; so does the history log.
TEST_F(HangingStand, TheStandSwitchedOffTellsTheNextStepWithTheSavedSettings) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>");
  SelectOutOfDate();
  EXPECT_FALSE(Run());
  const std::string saved = SavedFile("jorvekt SERIAL-QZKEV2 UPRIGHT.QZS");
  EXPECT_THAT(Journal(), ::testing::Contains("102 " + saved));
  const std::string nextStep =
      "Switch the microscope on and check its cable and port, then start the update again: the modules not updated "
      "yet are still out of date, and the settings saved before this update are offered to be written back (" +
      saved + ").";
  ASSERT_EQ(progress_.reasons.size(), 1u);
  EXPECT_THAT(progress_.reasons[0], ::testing::StartsWith("FOCUS: line 3 of focus0.hex was not accepted"));
  EXPECT_THAT(progress_.reasons[0], ::testing::EndsWith("\r\n\r\n" + nextStep));
  EXPECT_NE(test::ReadText(Path("histlog.txt")).find("update next step: " + nextStep), std::string::npos);
  // The next update on this stand finds that file.
  sim().SetSilent(false);
  StandIdentity identity;
  session_->Open();
  ASSERT_TRUE(ReadStandIdentity(identity, *session_, 70));
  session_->Close();
  const JournalEntry* offered = FindSavedConfig(journal_, identity);
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(static_cast<const JournalTextEntry*>(offered)->text, saved);
}

}  // namespace
}  // namespace jorvekt
namespace jorvekt {
namespace {

// Before any open has succeeded, a stand that cannot be reached is no stand
// without the update: the worker keeps the reason its side gave, and the
// stand back, it answers.
TEST_F(SimulatedUpdate, AStandNotReachedBeforeTheFirstOpenIsNoStandWithItsReason) {
  struct Case {
    const char* what;
    std::function<std::function<void()>()> make;  // makes the failure; the returned call ends it
    const char* reason;
  };
  const Case cases[] = {
      {"the stand switched off",
       [&] {
         sim().SetSilent(true);
         return std::function<void()>([&] { sim().SetSilent(false); });
       },
       "No connection possible with device QZKEV2."},
      {"another program holds the port",
       [&] {
         const int fd = ::open(sim().slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
         EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
         return std::function<void()>([fd] { ::close(fd); });
       },
       "Cannot open port COM1."},
      {"no line",
       [&] {
         auto gone = std::make_shared<qztest::ScopedEnv>("QZ_COMPORT_1", "/nonexistent/tty");
         return std::function<void()>([gone]() mutable { gone.reset(); });
       },
       "Cannot open port COM1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUpdateWorker worker(MakeRef<CStandSession>(scaled_, clock_));
    worker.SetMasterUnit(70);
    const std::function<void()> end = c.make();
    worker.RunRound();
    EXPECT_FALSE(worker.IsStandConnected());
    EXPECT_FALSE(worker.IsUpdateUnsupported());
    EXPECT_STREQ(worker.noStandFailure().text, c.reason);
    end();
    worker.RunRound();
    EXPECT_TRUE(worker.IsStandConnected());
    EXPECT_STREQ(worker.noStandFailure().text, "");
  }
}

}  // namespace
}  // namespace jorvekt

// Start-up, loading, writing, OK, Cancel, Setup and Help of the main dialog.
#include "calvestr/calvestr_dlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "calvestr/tests/calvestr_test_support.h"
#include "platform/paths.h"
#include "platform/testsupport/abandoned_temporaries.h"
#include "platform/testsupport/child_process.h"
#include "platform/testsupport/planted_link.h"

namespace {

using namespace calvestr;
using calvestr::testing::CalvestrRig;
using qz::testing::Result;
using qzui::MessageResult;

TEST(CalvestrDialog, StartUpLoadsTheStandAndEveryRow) {
  CalvestrRig rig;
  // Only these three open, although the fake is asked for all eight; the lists below offer COM1 to
  // COM3.
  rig.probe.ports = {"COM1", "COM2", "COM3"};
  rig.Open();
  EXPECT_EQ(rig.dlg().title(), "Orvia Microscope Configuration Tool  [1.2.3]");
  EXPECT_EQ(rig.probe.probed, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));

  EXPECT_EQ(rig.Items(ctl::kStandList), (std::vector<std::string>{"GY", "KEV", "PLAIN", "UJO2", "XJ-SERIES"}));
  EXPECT_EQ(rig.Selected(ctl::kStandList), "KEV");
  // The list shows stand names while the dialog keeps the key of the configuration: "KEV" stands
  // for S1.
  EXPECT_EQ(rig.dlg().standKey(), "S1");
  EXPECT_EQ(rig.Items(ctl::kStandPortList), (std::vector<std::string>{"COM1", "COM2", "COM3", "None"}));
  EXPECT_EQ(rig.Selected(ctl::kStandPortList), "COM1");
  EXPECT_TRUE(rig.view().IsEnabled(ctl::kComSettings));

  // The stand's devices, "UNI" ones and the choice of none.
  const ComponentRowSpec& focus = kComponentRows[kRowFocus];
  EXPECT_EQ(rig.Items(focus.serverList), (std::vector<std::string>{"Motorized", "None"}));
  EXPECT_EQ(rig.Selected(focus.serverList), "Motorized");
  // A device that hangs on the stand's port offers just that port, COM1, and leaves nothing to
  // choose.
  EXPECT_EQ(rig.Items(focus.portList), (std::vector<std::string>{"COM1"}));
  EXPECT_FALSE(rig.view().IsEnabled(focus.portList));
  EXPECT_EQ(rig.view().Check(focus.connectBox), 1);
  EXPECT_TRUE(rig.view().IsEnabled(focus.testButton));
  EXPECT_EQ(rig.view().Text(focus.testButton), "Test");

  const ComponentRow& stage = rig.row(kRowStage);
  EXPECT_EQ(stage.serverKey, "VUD");
  // A row of port kind "S" has a port of its own: it is offered each available port and "None",
  // whatever the stand uses.
  EXPECT_EQ(stage.portKind, "S");
  EXPECT_EQ(rig.Items(stage.spec->portList), (std::vector<std::string>{"COM1", "COM2", "COM3", "None"}));
  EXPECT_EQ(rig.Selected(stage.spec->portList), "COM2");
  EXPECT_TRUE(rig.view().IsEnabled(stage.spec->portList));
  EXPECT_EQ(rig.view().Check(stage.spec->connectBox), 0);

  // An empty value and "None" both load a row without a device.
  for (int index : {kRowTube, kRowTurret2}) {
    const ComponentRow& row = rig.row(index);
    EXPECT_EQ(row.serverKey, "None") << row.spec->name;
    EXPECT_EQ(rig.Items(row.spec->portList), (std::vector<std::string>{"None"}));
    EXPECT_FALSE(rig.view().IsEnabled(row.spec->connectBox));
    EXPECT_FALSE(rig.view().IsEnabled(row.spec->testButton));
  }
  // The Lamp2 row is loaded but hidden and has no test text.
  const ComponentRow& lamp2 = rig.row(kRowLamp2);
  EXPECT_EQ(lamp2.serverKey, "HAL2");
  EXPECT_FALSE(rig.view().IsVisible(lamp2.spec->serverList));
  EXPECT_FALSE(rig.view().IsVisible(lamp2.spec->testButton));
  EXPECT_EQ(rig.view().Text(lamp2.spec->testButton), "");
  EXPECT_TRUE(rig.Texts().empty());
  EXPECT_FALSE(rig.dlg().startupFailed());
}

// Writers of the kit killed on the way (a restore's) left their temporary
// files; the start removes them.
TEST(CalvestrDialog, TheStartRemovesWhatKilledWritersOfTheKitLeft) {
  CalvestrRig rig;
  ASSERT_TRUE(qztest::LeaveKilledRestoresTemporaries(rig.kit.root()));
  ASSERT_TRUE(qztest::LeaveAbandonedTemporary(rig.kit.root() + "/phys.ini"));
  // Four are there before the start, so the empty list afterwards shows a removal and not a kit
  // that had none.
  ASSERT_EQ(qztest::TemporariesBelow(rig.kit.root()).size(), 4u);
  rig.Open();
  EXPECT_EQ(qztest::TemporariesBelow(rig.kit.root()), std::vector<std::string>{});
}

TEST(CalvestrDialog, OkWritesEveryValueInFixedColumnsAndReloadsTheSame) {
  CalvestrRig rig;
  // OK without an edit still writes the whole configuration, which is how a missing entry gets
  // added and the columns get aligned.
  rig.Open().OnOK();
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Ok);
  // Name, device and port are padded to fixed widths, so "Tube=" gets one blank more than "Stand="
  // before the device. The stand has no connect mark in a fourth column.
  EXPECT_EQ(rig.Line("Stand"), "Stand=            S1               COM1");
  EXPECT_EQ(rig.Line("Lamp1"), "Lamp1=            HAL              COM1     1");
  EXPECT_EQ(rig.Line("Stage"), "Stage=            VUD              COM2     0");
  EXPECT_EQ(rig.Line("Tube"), "Tube=             None             None     0");
  EXPECT_EQ(rig.Line("Turret2"), "Turret2=          None             None     0");
  EXPECT_EQ(rig.Line("Lens"), "Lens=             Lens1            None     0");
  EXPECT_EQ(rig.Line("ICTurret"), "ICTurret=         None             None     0") << "a missing entry is added";
  EXPECT_EQ(rig.kyr.CallsTo("SetOrviaLang").at(0).Arg("lang"), "ENG");

  const std::string written = rig.Logical();
  // The second rig starts from what the first wrote. Equal text and equal rows together show that
  // loading loses nothing that saving wrote.
  CalvestrRig again(written);
  again.Open().OnOK();
  EXPECT_EQ(again.Logical(), written) << "a second run writes the same file";
  for (int i = 0; i < kRowCount; ++i) {
    EXPECT_EQ(again.row(i).serverKey, rig.row(i).serverKey) << i;
    EXPECT_EQ(again.row(i).port, rig.row(i).port) << i;
    EXPECT_EQ(again.row(i).portKind, rig.row(i).portKind) << i;
  }
}

TEST(CalvestrDialog, ValuesThatAreNotOfferedAreWrittenBackUnchanged) {
  // The stand port COM7 was not found by the probe; Photo's device is unknown.
  std::string logical = calvestr::testing::kLogical;
  // 13 is the length of "Stand=S1 COM1" and 15 below that of "Photo=WU COM3 0". Were the text
  // absent, find would give npos and replace would throw, so a changed fixture shows up at once.
  logical.replace(logical.find("Stand=S1 COM1"), 13, "Stand=S1 COM7");
  logical.replace(logical.find("Photo=WU COM3 0"), 15, "Photo=GONE COM3 1");
  CalvestrRig rig(logical);
  rig.Open();
  EXPECT_EQ(rig.Selected(ctl::kStandPortList), "<none>");
  EXPECT_FALSE(rig.view().IsEnabled(ctl::kComSettings));
  EXPECT_EQ(rig.Selected(rig.row(kRowPhoto).spec->serverList), "<none>");
  // With nothing selected, saving must fall back on the values loaded, or an unplugged port would
  // be erased by the next save.
  rig.dlg().OnOK();
  EXPECT_EQ(rig.Line("Stand"), "Stand=            S1               COM7");
  EXPECT_EQ(rig.Line("Photo"), "Photo=            GONE             COM3     1");
}

TEST(CalvestrDialog, LensEntryNamesTheStereoLensOnlyForTheStereoStand) {
  // S5 is the stereo stand and must give Lens2; S1 stands for the others and gives Lens1.
  for (const auto& [stand, lens] : {std::pair{"S5", "Lens2"}, std::pair{"S1", "Lens1"}}) {
    std::string logical = calvestr::testing::kLogical;
    logical.replace(logical.find("Stand=S1"), 8, std::string("Stand=") + stand);
    CalvestrRig rig(logical);
    rig.Open().OnOK();
    // Token counts from one: the entry's name comes first, the lens second.
    EXPECT_EQ(calvestr::Token(rig.Line("Lens"), 2), lens) << stand;
  }
}

TEST(CalvestrDialog, LanguageIsSelectedByCodeAndWrittenBackAsCode) {
  // Case does not matter: "ita" selects Italian and is written as ITA. An empty code counts as
  // English. JAP is not in the built-in list, so nothing is selected, and unlike an unknown device
  // it is not kept: ENG is written.
  struct Case {
    const char* configured;
    const char* selected;
    const char* written;
  } cases[] = {
      {"GER", "German", "GER"}, {"ita", "Italian", "ITA"}, {"ENG", "English", "ENG"},
      {"", "English", "ENG"},   {"JAP", "<none>", "ENG"},
  };
  for (const Case& c : cases) {
    CalvestrRig rig;
    rig.kyr.On("GetOrviaLang").Default(Result(1).Text("dst", c.configured));
    rig.Open();
    EXPECT_EQ(rig.Selected(ctl::kLanguageList), c.selected) << c.configured;
    rig.dlg().OnOK();
    EXPECT_EQ(rig.kyr.CallsTo("SetOrviaLang").at(0).Arg("lang"), c.written) << c.configured;
  }
  CalvestrRig rig;
  rig.Open();
  rig.Choose(ctl::kLanguageList, "Spanish");
  rig.dlg().OnOK();
  EXPECT_EQ(rig.kyr.CallsTo("SetOrviaLang").at(0).Arg("lang"), "ESP");
}

TEST(CalvestrDialog, CancelRestoresTheLogicalFileButNotTheLanguage) {
  CalvestrRig rig;
  const std::string before = rig.Logical();
  rig.Open();
  EXPECT_TRUE(rig.dlg().backupMade());
  EXPECT_EQ(calvestr::testing::ReadText(rig.root + "/mic/kyr.bak"), before);
  // The language does not live in the logical file but goes through SetOrviaLang, so the backup
  // cannot bring it back.
  rig.Choose(ctl::kLanguageList, "French");
  rig.kyr.On("LmpOpn").Returns(qz::testing::FakeKyrApi::Handle(1));
  rig.kyr.On("GetKyrMode").Returns(1);
  // A test button saves the current choices before it opens the device, so the file now differs
  // from the backup.
  rig.view().UserClick(kComponentRows[kRowLamp1].testButton);
  EXPECT_NE(rig.Logical(), before) << "the test wrote the current choices";
  rig.view().UserClick(ctl::kCancel);
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Cancel);
  EXPECT_EQ(rig.Logical(), before);
  EXPECT_EQ(rig.kyr.CallsTo("SetOrviaLang").back().Arg("lang"), "FRE");
  EXPECT_FALSE(std::filesystem::exists(rig.root + "/mic/kyr.bak")) << "Cancel takes its backup away";
}

// A link planted at the backup's name is replaced by the backup; what it
// names stays as it was.
TEST(CalvestrDialog, ALinkAtTheBackupIsReplacedNotWrittenThrough) {
  // Writing through the link would change the existing target and create the missing one; the two
  // cases cover both.
  for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
    CalvestrRig rig;
    const std::string before = rig.Logical();
    qztest::PlantedLink link(rig.root + "/mic/kyr.bak", rig.root + "/victim", target);
    ASSERT_TRUE(link.ok());
    rig.Open();
    EXPECT_TRUE(rig.dlg().backupMade());
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_TRUE(link.ReplacedByFile());
    EXPECT_EQ(calvestr::testing::ReadText(link.linkPath()), before);
  }
}

// An old backup from another run is never put back: this run made none.
TEST(CalvestrDialog, CancelRestoresNothingWhenThisRunMadeNoBackup) {
  CalvestrRig rig;
  rig.kit.WriteFile("mic/kyr.bak", "[MicStand]\nStand=OLD None\n");
  // Without kyr.ini there is nothing to copy, so mic/kyr.bak still holds the earlier run's text
  // when Cancel looks for a backup.
  std::filesystem::remove(rig.root + "/kyr.ini");
  rig.Open();
  EXPECT_FALSE(rig.dlg().backupMade());
  rig.dlg().OnCancel();
  EXPECT_FALSE(std::filesystem::exists(rig.root + "/kyr.ini"));
}

// ---- files the editor cannot write -------------------------------------------

// A kit file turned into a folder: no writer can replace or write it, root
// included. Undone when the fixture ends.
class UnwritableKitFile {
 public:
  UnwritableKitFile(const std::string& root, const std::string& relative)
      : path_(root + "/" + relative), aside_(path_ + ".aside") {
    // A file that is there is moved aside, not deleted; for one that does not exist yet, such as
    // the backup, the folder alone blocks the name.
    if (std::filesystem::exists(path_)) std::filesystem::rename(path_, aside_);
    std::filesystem::create_directory(path_);
  }
  ~UnwritableKitFile() { Undo(); }
  void Undo() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    if (std::filesystem::exists(aside_)) std::filesystem::rename(aside_, path_, ec);
  }

 private:
  std::string path_;
  std::string aside_;
};

std::string NotWritten(const CalvestrRig& rig, const std::string& relative) {
  return "The file " + rig.root + "/" + relative + " could not be written. The changes are not saved.";
}

TEST(CalvestrDialog, SaveOnAFileItCannotWriteSaysSoAndKeepsTheDialogAndItsEdits) {
  CalvestrRig rig;
  const std::string before = rig.Logical();
  rig.Open();
  rig.Choose(ctl::kLanguageList, "French");
  rig.view().UserClick(kComponentRows[kRowStage].connectBox);
  // Taken after the click, so the later comparison shows that the edited state survives the failed
  // save.
  const int stageBox = rig.view().Check(kComponentRows[kRowStage].connectBox);
  {
    // The block ends before the file is read again: the destructor then puts the real kyr.ini back
    // in place of the folder.
    UnwritableKitFile unwritable(rig.root, "kyr.ini");
    rig.view().UserClick(ctl::kOk);
    EXPECT_EQ(rig.dlg().ended(), DialogEnd::Open);
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{NotWritten(rig, "kyr.ini")});
    EXPECT_EQ(rig.recorded.messages.shown.back().icon, qzui::MessageIcon::Error);
    // SetOrviaLang must not run when the file fails, or the language would be saved and the rest
    // not.
    EXPECT_EQ(rig.kyr.CallCount("SetOrviaLang"), 0) << "nothing is saved";
    EXPECT_EQ(rig.Selected(ctl::kLanguageList), "French");
    EXPECT_EQ(rig.view().Check(kComponentRows[kRowStage].connectBox), stageBox);
  }
  EXPECT_EQ(rig.Logical(), before);
  // Once the file can be written, Save! saves the same edits.
  rig.view().UserClick(ctl::kOk);
  // No edit was made in between, so this save proves the dialog still held the earlier ones.
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Ok);
  EXPECT_NE(rig.Logical(), before);
  EXPECT_EQ(rig.kyr.CallsTo("SetOrviaLang").back().Arg("lang"), "FRE");
}

TEST(CalvestrDialog, TestAndSetupOnAFileTheyCannotWriteSaySoAndGoNoFurther) {
  CalvestrRig rig;
  // A Yes is ready for the Setup question, so an empty list of started programs means the question
  // was not reached.
  rig.recorded.messages.defaultAnswer = MessageResult::Yes;
  rig.Open();
  UnwritableKitFile unwritable(rig.root, "kyr.ini");
  rig.view().UserClick(kComponentRows[kRowLamp1].testButton);
  EXPECT_EQ(rig.kyr.CallCount("LmpOpn"), 0) << "the old configuration is not tested";
  rig.view().UserClick(ctl::kSetup);
  EXPECT_TRUE(rig.recorded.processes.started.empty());
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Open);
  // One message for each click and nothing else: Setup stopped before its question.
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{NotWritten(rig, "kyr.ini"), NotWritten(rig, "kyr.ini")}));
}

TEST(CalvestrDialog, ABackupThatCannotBeMadeIsReportedAtStartUp) {
  CalvestrRig rig;
  // The folder has to be in place before Open, because the backup is made at start-up.
  UnwritableKitFile unwritable(rig.root, "mic/kyr.bak");
  rig.Open();
  EXPECT_FALSE(rig.dlg().backupMade());
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{"The backup copy " + rig.root +
                                                  "/mic/kyr.bak could not be made. Cancel cannot undo what a "
                                                  "test or Save! writes."});
  EXPECT_EQ(rig.Selected(ctl::kStandList), "KEV") << "the dialog works on";
}

TEST(CalvestrDialog, CancelThatCannotPutTheBackupBackAsksBeforeItCloses) {
  CalvestrRig rig;
  const std::string before = rig.Logical();
  rig.Open();
  rig.kyr.On("LmpOpn").Returns(qz::testing::FakeKyrApi::Handle(1));
  rig.Choose(ctl::kLanguageList, "French");
  rig.view().UserClick(kComponentRows[kRowLamp1].testButton);  // writes the file
  rig.recorded.messages.shown.clear();
  UnwritableKitFile unwritable(rig.root, "kyr.ini");
  const std::string ask = "The file " + rig.root + "/kyr.ini could not be restored from its backup copy.\n\nClose anyway?";
  // One answer is queued, for the first Cancel; the second Cancel is expected to need none.
  rig.recorded.messages.answers = {MessageResult::No};
  rig.view().UserClick(ctl::kCancel);
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Open);
  ASSERT_EQ(rig.Texts(), std::vector<std::string>{ask});
  EXPECT_EQ(rig.recorded.messages.shown[0].buttons, qzui::MessageButtons::YesNo);
  // Brings back kyr.ini as the device test wrote it. The second Cancel must then replace it with
  // the start-up text from the backup, which the refused first Cancel has kept.
  unwritable.Undo();
  rig.view().UserClick(ctl::kCancel);
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Cancel) << "restored now, without a question";
  EXPECT_EQ(rig.Texts().size(), 1u);
  EXPECT_EQ(rig.Logical(), before);
}

// Cancel leaves the backup as the run found it: none, or the one an earlier
// run left; Save! keeps this run's; a Cancel that could not put the file
// back keeps it, the only copy of what the file held.
TEST(CalvestrDialog, TheBackupIsLeftOnlyWhereItIsStillNeeded) {
  const std::string earlier = "[MicStand]\nStand=EARLIER None\n";
  struct Case {
    const char* what;
    bool earlierBackup;
    bool save;        // Save!, else Cancel
    bool unwritable;  // the logical file cannot be put back (closed anyway)
  };
  for (const Case c : {Case{"cancel", false, false, false}, Case{"cancel after an earlier run", true, false, false},
                       Case{"save", false, true, false}, Case{"save after an earlier run", true, true, false},
                       Case{"cancel that cannot put the file back", true, false, true}}) {
    SCOPED_TRACE(c.what);
    CalvestrRig rig;
    const std::string before = rig.Logical();
    if (c.earlierBackup) rig.kit.WriteFile("mic/kyr.bak", earlier);
    rig.Open();
    // True also after an earlier run: this run's copy takes the place of the old one, whose text
    // Cancel must put back later.
    ASSERT_TRUE(rig.dlg().backupMade());
    rig.kyr.On("LmpOpn").Returns(qz::testing::FakeKyrApi::Handle(1));
    rig.view().UserClick(kComponentRows[kRowLamp1].testButton);  // writes the file
    // The file is blocked after the device test has written it, not before. Being declared after
    // rig, the fixture is undone while the kit's folder still exists.
    std::optional<UnwritableKitFile> unwritable;
    if (c.unwritable) unwritable.emplace(rig.root, "kyr.ini");
    rig.recorded.messages.answers = {MessageResult::Yes};
    rig.view().UserClick(c.save ? ctl::kOk : ctl::kCancel);
    EXPECT_NE(rig.dlg().ended(), DialogEnd::Open);
    const std::string backup = rig.root + "/mic/kyr.bak";
    // before is the start-up text, not what the device test wrote, so a backup taken again at
    // Save! would fail here.
    if (c.save || c.unwritable)
      EXPECT_EQ(calvestr::testing::ReadText(backup), before) << "this run's backup";
    else if (c.earlierBackup)
      EXPECT_EQ(calvestr::testing::ReadText(backup), earlier);
    else
      EXPECT_FALSE(std::filesystem::exists(backup));
  }
}

// The kit as a user without write permission has it: the configuration
// file, and in the second case its folder mic too, read-only. For root the
// files belong to user 65534, who runs the dialog.
TEST(CalvestrDialog, ReadOnlyConfigurationReportsTheBackupAndTheSaveAndChangesNothing) {
  struct Case {
    const char* name;
    bool micWritable;
  };
  for (const Case c : {Case{"kyr.ini read-only", true}, Case{"kyr.ini and mic read-only", false}}) {
    SCOPED_TRACE(c.name);
    CalvestrRig rig;
    const std::string before = rig.Logical();
    const std::string root = rig.root;
    // Permission bits do not hold root back, so under root the kit is handed to user 65534 and the
    // child takes that identity. The walk covers what lies below root, and root itself needs its
    // own chown.
    if (::geteuid() == 0) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(root.c_str(), 65534, 65534), 0);
    }
    // The folder above the kit must let user 65534 through, or the child could not read the kit.
    ASSERT_EQ(::chmod(rig.env.dir().path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root + "/kyr.ini").c_str(), 0444), 0);
    // A folder without write permission also stops a new file from being made and renamed over
    // kyr.ini, which the file's own mode would not prevent.
    ASSERT_EQ(::chmod(root.c_str(), 0555), 0);
    if (!c.micWritable) {
      ASSERT_EQ(::chmod((root + "/mic").c_str(), 0555), 0);
    }
    // The dialog runs in a child because giving up root cannot be taken back in the test process.
    // The child's status names the step that failed: 100 the change of user, 3 loading, 1 the
    // refused save, 2 Cancel. The messages come back as text, each ended by "|".
    const qztest::ChildOutcome outcome = qztest::RunInChildWithText([&](std::string& texts) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
      rig.Open();
      if (rig.Selected(ctl::kStandList) != "KEV") return 3;  // the configuration was read
      rig.view().UserClick(kComponentRows[kRowStage].connectBox);
      rig.view().UserClick(ctl::kOk);
      for (const std::string& t : rig.Texts()) texts += t + "|";
      if (rig.dlg().ended() != DialogEnd::Open) return 1;
      rig.view().UserClick(ctl::kCancel);
      return rig.dlg().ended() == DialogEnd::Cancel ? 0 : 2;
    });
    ::chmod(root.c_str(), 0755);
    ::chmod((root + "/mic").c_str(), 0755);
    EXPECT_EQ(outcome.status, 0);
    const std::string backup = "The backup copy " + root + "/mic/kyr.bak could not be made. Cancel cannot undo "
                               "what a test or Save! writes.|";
    // With mic writable the backup succeeds and the failed save is the one message. Otherwise the
    // backup message comes first, since it is shown at start-up.
    EXPECT_EQ(outcome.text, (c.micWritable ? "" : backup) + NotWritten(rig, "kyr.ini") + "|");
    // Read by the parent: its own rig was never opened, but the child worked on the same files on
    // disk.
    EXPECT_EQ(rig.Logical(), before);
    EXPECT_FALSE(std::filesystem::exists(root + "/mic/kyr.bak")) << "none, or taken away by Cancel";
  }
}

// Without its kit the editor says what is missing at start, shows empty
// lists, writes nothing and ends with status 1.
TEST(CalvestrDialog, AMissingKitIsNamedAtStartAndNothingIsWritten) {
  // arrange breaks one thing in a kit that otherwise works; message is a function because the path
  // in the text differs with each rig's root.
  struct Case {
    const char* what;
    std::function<void(CalvestrRig&)> arrange;
    std::function<std::string(const CalvestrRig&)> message;
  };
  const Case cases[] = {
      {"no root (0)", [](CalvestrRig& rig) { rig.kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", "0")); },
       [](const CalvestrRig&) { return "No kit is set up: the kit's root directory is not configured."; }},
      {"no root (None)",
       [](CalvestrRig& rig) { rig.kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", "None")); },
       [](const CalvestrRig&) { return "No kit is set up: the kit's root directory is not configured."; }},
      {"no root (empty)", [](CalvestrRig& rig) { rig.kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", "")); },
       [](const CalvestrRig&) { return "No kit is set up: the kit's root directory is not configured."; }},
      {"a root that does not exist",
       [](CalvestrRig& rig) {
         // The trailing backslash is shown as a slash, so the message reads "/gone/".
         rig.kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", rig.root + "/gone\\"));
       },
       [](const CalvestrRig& rig) { return "The kit's root directory " + rig.root + "/gone/ does not exist."; }},
      {"no physical file name",
       [](CalvestrRig& rig) { rig.kyr.On("GetOrviaPhyConfFile").Default(Result(1).Text("dst", "None")); },
       [](const CalvestrRig&) { return "File open error!"; }},
      {"a physical file that is not there",
       [](CalvestrRig& rig) { std::filesystem::remove(rig.root + "/phys.ini"); },
       [](const CalvestrRig& rig) { return "The configuration file " + rig.root + "/phys.ini cannot be read."; }},
      {"a folder for the logical file",
       [](CalvestrRig& rig) {
         // A folder at the file's name exists but cannot be read as a file. That is an error,
         // whereas a file that is absent is not, as the end of this test shows.
         std::filesystem::remove(rig.root + "/kyr.ini");
         std::filesystem::create_directory(rig.root + "/kyr.ini");
       },
       [](const CalvestrRig& rig) { return "The configuration file " + rig.root + "/kyr.ini cannot be read."; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalvestrRig rig;
    c.arrange(rig);
    const std::string before = rig.Logical();
    rig.Open();
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{c.message(rig)});
    EXPECT_EQ(rig.recorded.messages.shown.at(0).icon, c.message(rig) == "File open error!"
                                                          ? qzui::MessageIcon::Warning
                                                          : qzui::MessageIcon::Error);
    EXPECT_EQ(rig.view().Count(ctl::kStandList), 0);
    EXPECT_TRUE(rig.dlg().startupFailed()) << "the program ends with status 1";
    EXPECT_EQ(rig.dlg().ended(), DialogEnd::Open) << "the empty dialog stays until it is closed";
    // OK on the empty dialog must not save, or it would write out a configuration that was never
    // loaded.
    rig.dlg().OnOK();
    EXPECT_EQ(rig.kyr.CallCount("SetOrviaLang"), 0);
    EXPECT_EQ(rig.Logical(), before);
    EXPECT_FALSE(std::filesystem::exists(rig.root + "/mic/kyr.bak"));
  }
  // A logical file that is not there yet is made by Save!.
  CalvestrRig fresh;
  std::filesystem::remove(fresh.root + "/kyr.ini");
  fresh.Open();
  EXPECT_TRUE(fresh.Texts().empty());
  EXPECT_FALSE(fresh.dlg().startupFailed());
}

// One editor per kit: a second one on the same kit (however its root is
// written) says so and ends at once, before it copies or writes anything;
// the first one's Cancel still puts back the file of its start.
TEST(CalvestrDialog, ASecondEditorOnTheSameKitIsRefusedAndLeavesTheBackup) {
  CalvestrRig rig;
  const std::string original = rig.Logical();
  rig.Open();
  rig.view().UserClick(kComponentRows[kRowStage].connectBox);
  rig.view().UserClick(kComponentRows[kRowLamp1].testButton);  // writes the edit
  // The file now differs from the first editor's backup. A backup made by a second editor would
  // store this edited text and lose the original for good.
  ASSERT_NE(rig.Logical(), original);
  // Three spellings of the same folder; comparing the text of the paths would miss the last two.
  for (const std::string& root : {rig.root, rig.root + "\\", rig.root + "/./"}) {
    SCOPED_TRACE(root);
    // The second editor gets recorders of its own, so its messages are counted apart, and its own
    // fake that answers with the chosen spelling. Strings, windows and environment are shared.
    qzui::testing::RecordingServices recorded;
    qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                      recorded.processes, recorded.clock, rig.strings,    recorded.timers};
    qz::testing::FakeKyrApi kyr;
    kyr.On("GetOrviaRootDir").Default(Result(1).Text("dst", root));
    kyr.On("GetOrviaLogConfFile").Default(Result(1).Text("dst", "kyr.ini"));
    kyr.On("GetOrviaPhyConfFile").Default(Result(1).Text("dst", "phys.ini"));
    std::optional<DialogEnd> ended;
    CCalvestrDlg second(kyr, ui, rig.windows, rig.environment);
    // Set before OnInitDialog, which ends the dialog itself when the kit is taken.
    second.onEnd = [&ended](DialogEnd how) { ended = how; };
    second.OnInitDialog();
    ASSERT_EQ(recorded.messages.shown.size(), 1u);
    EXPECT_EQ(recorded.messages.shown[0].text,
              "The configuration of the kit " + plat::ShownPath(root) +
                  " is being edited in another Configuration Editor. Close that one first.");
    EXPECT_EQ(ended, DialogEnd::Cancel);
    EXPECT_TRUE(second.startupFailed());
    second.OnOK();
    EXPECT_EQ(calvestr::testing::ReadText(rig.root + "/mic/kyr.bak"), original) << "the first editor's backup stays";
  }
  rig.view().UserClick(ctl::kCancel);
  EXPECT_EQ(rig.Logical(), original);
  // Takes the first dialog away completely, so that the next Open starts as a new editor on the
  // kit.
  rig.dialog.reset();
  // Once the first one is gone, the next one edits the kit.
  rig.recorded.messages.shown.clear();
  rig.Open();
  EXPECT_TRUE(rig.Texts().empty());
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Open);
}

TEST(CalvestrDialog, RunningKitProgramsAreNamedBeforeLoading) {
  CalvestrRig rig;
  std::string askedFor;
  // Stands in for the process lookup and records which kit it was asked about.
  rig.environment.runningKitPrograms = [&](const std::string& root) {
    askedFor = root;
    return std::vector<std::string>{"pelvoran", "sarvik"};
  };
  rig.Open();
  EXPECT_EQ(askedFor, rig.root) << "the programs on this kit";
  // The names are joined with a comma and a blank in the order the lookup returned them; the
  // message warns but does not stop the start.
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"Before continue, please close all running microscope "
                                                   "applications.\n\nRunning now: pelvoran, sarvik"}));
  EXPECT_EQ(rig.Selected(ctl::kStandList), "KEV") << "loading goes on";
}

TEST(CalvestrDialog, ComSettingsFollowTheStandPortAndGetTheStandName) {
  CalvestrRig rig;
  rig.Open();
  rig.view().UserClick(ctl::kComSettings);
  EXPECT_EQ(rig.windows.comSettings, (std::vector<std::string>{"KEV"}));
  // Without a stand port there is nothing to set, so the button and its label are disabled
  // together.
  rig.Choose(ctl::kStandPortList, "None");
  EXPECT_FALSE(rig.view().IsEnabled(ctl::kComSettings));
  EXPECT_FALSE(rig.view().IsEnabled(ctl::kComSettingsLabel));
  rig.view().UserClick(ctl::kInfo);
  EXPECT_EQ(rig.windows.about, 1);
}

TEST(CalvestrDialog, HelpOpensTheLanguagesHelpFileOrTheEnglishOne) {
  CalvestrRig rig;
  rig.kyr.On("GetOrviaLang").Default(Result(1).Text("dst", "GER"));
  rig.kit.WriteFile("mic/confGER.hlp", "");
  rig.Open();
  rig.view().UserClick(ctl::kHelp);
  ASSERT_EQ(rig.recorded.help.requests.size(), 1u);
  EXPECT_EQ(rig.recorded.help.requests[0], std::make_pair(rig.root + "\\mic\\confGER.hlp", 1));

  CalvestrRig french;
  french.kyr.On("GetOrviaLang").Default(Result(1).Text("dst", "FRE"));
  french.Open();
  // No confFRE.hlp was written, so the path falls back to the English file.
  EXPECT_EQ(french.dlg().helpFile(), french.root + "\\mic\\confeng.hlp");
}

class SetupTest : public ::testing::Test {
 protected:
  // Makes an executable file whose path is the one the dialog should start. Nothing runs it,
  // because the recorded process service notes the request and starts nothing.
  std::string MakeProgram(const std::string& dir) {
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/Sundrell";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // chmod.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  CalvestrRig rig;
};

TEST_F(SetupTest, WritesAsksAndStartsTheWizardBesideTheEditorFirst) {
  const std::string beside = MakeProgram(rig.env.dir().Path("bin"));
  // The wizard is in both places, so the path started shows which is tried first.
  MakeProgram(rig.root + "/mic");
  rig.environment.programDirectory = rig.env.dir().Path("bin");
  rig.recorded.messages.answers = {MessageResult::Yes};
  rig.Open();
  rig.view().UserClick(ctl::kSetup);
  EXPECT_EQ(rig.Line("Lens"), "Lens=             Lens1            None     0");
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].buttons, qzui::MessageButtons::YesNo);
  EXPECT_EQ(rig.recorded.messages.shown[0].icon, qzui::MessageIcon::Question);
  ASSERT_EQ(rig.recorded.processes.started.size(), 1u);
  EXPECT_EQ(rig.recorded.processes.started[0].first, beside);
  EXPECT_TRUE(rig.recorded.processes.started[0].second.empty());
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Ok);
}

TEST_F(SetupTest, FallsBackToTheKitsMicFolderThenToTheSearchPath) {
  const std::string inKit = MakeProgram(rig.root + "/mic");
  // The folder was not created, so the search beside the editor finds nothing.
  rig.environment.programDirectory = rig.env.dir().Path("empty");
  rig.recorded.messages.defaultAnswer = MessageResult::Yes;
  rig.Open().OnSetup();
  ASSERT_EQ(rig.recorded.processes.started.size(), 1u);
  EXPECT_EQ(rig.recorded.processes.started[0].first, inKit);

  CalvestrRig bare;
  bare.recorded.messages.defaultAnswer = MessageResult::Yes;
  bare.recorded.processes.startSucceeds = false;
  bare.Open().OnSetup();
  ASSERT_EQ(bare.recorded.processes.started.size(), 1u);
  // With no file found, the bare lower-case name is passed on for the system to find on its search
  // path.
  EXPECT_EQ(bare.recorded.processes.started[0].first, "sundrell");
  ASSERT_EQ(bare.recorded.messages.shown.size(), 2u);
  EXPECT_EQ(bare.recorded.messages.shown[1].text, "Could not find the Setup Wizard! Check the path, please!");
  EXPECT_EQ(bare.recorded.messages.shown[1].icon, qzui::MessageIcon::Error);
  EXPECT_EQ(bare.dlg().ended(), DialogEnd::Ok) << "the editor ends all the same";
}

TEST_F(SetupTest, NoKeepsTheDialogOpenWithTheFilesWritten) {
  rig.recorded.messages.answers = {MessageResult::No};
  rig.Open().OnSetup();
  // No comes after the save, so the file is written though nothing is started.
  EXPECT_TRUE(rig.recorded.processes.started.empty());
  EXPECT_EQ(rig.dlg().ended(), DialogEnd::Open);
  EXPECT_EQ(rig.Line("Lamp1"), "Lamp1=            HAL              COM1     1");
}

}  // namespace

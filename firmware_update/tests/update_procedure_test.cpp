// The update job of a package on a scripted stand: order, journal, banks,
// configuration backup, and the ways an update fails.
#include "firmware_update/update_procedure.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "firmware_update/firmware_package.h"
#include "firmware_update/journal.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/tests/fake_stand.h"
#include "firmware_update/tests/hex_fixtures.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

// What the user is told to do once the stand stopped answering (no settings saved).
const std::string kStandGoneNextStep =
    "Switch the microscope on and check its cable and port, then start the update again: the modules not updated "
    "yet are still out of date.";

using test::FakeClock;
using test::FakeSavedStates;
using test::FakeStand;
using test::HexFile;
using test::MakeModule;
using test::RecordingProgress;
using test::WriteText;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs whole updates against a scripted stand. The constructor writes the record files and scripts
// the units 70, 71 and 76; ReadPackage writes and reads a package that refers to those files,
// AttachStandModules matches it with what the stand reports, Select marks modules, and Run starts
// the job. What happened is then read from four recorders: the calls and flashed banks of stand_,
// the lines of journal_, the log of states_ and the events of progress_. ReadPackage has to come
// before the other helpers, since they work on the modules it reads.
class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());  // the history log lands here
    ClearHistoryLog();
    ResetStandDisplay();
    journal_.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
    journal_.AddEntry(kCodeInfo, "JORVEKT Version: 4.2.1.0");
    std::filesystem::create_directory(dir_.Path("Data"));
    // The backup is expected in this directory; its name is built during the update from the
    // identity the stand reports.
    states_.savePath = dir_.path() + "\\Data";
    stand_.modules[70] = MakeModule("Stand", "V1.00");
    // The version the unit reports once it has accepted its update. Setting it to something other
    // than the package's version plays a module that did not take the new firmware.
    stand_.modules[70].newVersion = "V2.00";
    stand_.modules[71] = MakeModule("Focus", "V1.40");
    stand_.modules[71].newVersion = "V1.50";
    stand_.modules[76] = MakeModule("Nosepiece", "V3.0");
    // Each text becomes one data record and an end record follows, so this file has three lines.
    // The tests that count commands or name a line rely on that.
    Hex("stand0.hex", {"stand bank 0 V2.00", "more code"});
    Hex("stand2.hex", {"stand bank 2"});
    Hex("standsum.hex", {"sum"});
    Hex("focus0.hex", {"focus V1.50"});
    Hex("focussum.hex", {"fsum"});
    Hex("nose0.hex", {"nose"});
    Hex("nosesum.hex", {"nsum"});
  }
  ~UpdateTest() override {
    // The history log and the display state outlive the fixture, so they are cleared here as well
    // as in the constructor.
    ClearHistoryLog();
    ResetStandDisplay();
    std::filesystem::current_path(previous_);
  }

  void Hex(const std::string& name, const std::vector<std::string>& data) { WriteText(dir_.Path(name), HexFile(data)); }

  // Builds one module element. In banks the position is the bank id and the character is the last
  // part of the file name; a dash leaves the bank out. For Stand, "0-2" gives bank 0 from
  // Stand0.hex and bank 2 from Stand2.hex, and "-0" would give only bank 1, from Stand0.hex.
  static std::string Module(const std::string& name, const std::string& attributes, const std::string& banks,
                            const std::string& checksum, const std::string& extra = "") {
    std::string text = "<module name=\"" + name + "\" " + attributes + "><hex-records>";
    for (std::size_t b = 0; b < banks.size(); ++b) {
      if (banks[b] != '-') text += "<bank id=\"" + std::to_string(b) + "\" file=\"" + name + std::string(1, banks[b]) + ".hex\"/>";
    }
    // An empty name leaves the checksum element out altogether, which one of the failing cases
    // needs.
    if (!checksum.empty()) text += "<checksum file=\"" + checksum + "\"/>";
    return text + "</hex-records>" + extra + "</module>";
  }

  // The standard package: Stand (banks 0 and 2), Focus (ext start-up, ticket
  // 1.5), Nosepiece; configure as given.
  void ReadPackage(const std::string& configure, const std::string& more = "") {
    const std::string text =
        "<firmware version=\"1.4\"><package version=\"P-1\">" + configure +
        Module("Stand", "id=\"70\" version=\"V2.00\" priority=\"1\"", "0-2", "standsum.hex") +
        Module("Focus", "id=\"71\" version=\"V1.50\" priority=\"5\" update-startup=\"ext\"", "0", "focussum.hex",
               "<update-intro ticket=\"1.5\"/><description>Focus drive</description>") +
        Module("Nosepiece", "id=\"76\" version=\"V3.0\" priority=\"5\"", "0", "nosesum.hex") + more +
        "</package></firmware>";
    // bank files are named <module><digit>.hex
    std::filesystem::copy_file(dir_.Path("stand0.hex"), dir_.Path("Stand0.hex"), std::filesystem::copy_options::skip_existing);
    // Existing copies are skipped because some tests read a package several times in a loop, and a
    // second copy would otherwise throw.
    std::filesystem::copy_file(dir_.Path("stand2.hex"), dir_.Path("Stand2.hex"), std::filesystem::copy_options::skip_existing);
    std::filesystem::copy_file(dir_.Path("focus0.hex"), dir_.Path("Focus0.hex"), std::filesystem::copy_options::skip_existing);
    std::filesystem::copy_file(dir_.Path("nose0.hex"), dir_.Path("Nosepiece0.hex"), std::filesystem::copy_options::skip_existing);
    WriteText(dir_.Path("firmware.dld"), text);
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on with a package that was not read.
    ASSERT_EQ(package_->ReadFile(dir_.path() + "\\firmware.dld"), PackageReadResult::kOk);
    package_->SetUpdateServices(&journal_, &states_);
    for (std::size_t i = 0; i < package_->modules().Count(); ++i) package_->modules().At(i)->set_rowIndex(static_cast<std::int32_t>(i));
  }

  // Matches the package with the stand as the module list would.
  void AttachStandModules() {
    // The session is open just for this read. It is closed again below so that the update starts
    // from a closed session and opens it itself.
    session_->Open();
    const Ref<StandModuleSet> set = MakeRef<StandModuleSet>();
    ASSERT_TRUE(ReadStandModuleVersions(*session_, set.get(), 70, package_->aliases().get()));
    for (std::size_t i = 0; i < set->modules().Count(); ++i) {
      ModuleRecord* record = set->modules().At(i);
      // Records are matched by name after the package's aliases are applied; a stand module that
      // the package does not know is passed over.
      if (CFirmwareModule* m = package_->modules().Find(record->name())) m->AttachStandRecord(Ref<ModuleRecord>::Retain(record));
    }
    session_->Close();
    // Forgets the commands of this read, so that later checks on the calls see only those of the
    // update.
    stand_.calls.clear();
  }

  // Replaces the earlier selection, so a test can call it again before a second run. The result of
  // Find is used unchecked: each name has to be in the package.
  void Select(std::initializer_list<const char*> names) {
    package_->ClearUpdateMarks();
    for (const char* n : names) package_->modules().Find(n)->Select();
  }

  bool Run() { return package_->RunUpdate(*session_, &progress_); }

  std::vector<std::string> Journal() const { return test::JournalLines(journal_); }

  std::vector<std::string> Lines(const std::string& file) const { return test::HexRecordLines(dir_.Path(file)); }

  qztest::TempDir dir_;
  std::filesystem::path previous_;
  FakeClock clock_;
  // Keep clock_, stand_ and session_ in this order, since each is built from those before it.
  FakeStand stand_{&clock_};
  Ref<CStandSession> session_ = MakeRef<CStandSession>(stand_, clock_);
  FakeSavedStates states_;
  CJournal journal_;
  Ref<CFirmwarePackage> package_ = MakeRef<CFirmwarePackage>();
  RecordingProgress progress_;
};

TEST_F(UpdateTest, FullUpdateInPriorityOrderWithBackup) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/><set-to-defaults enabled=\"yes\"/></configure>");
  AttachStandModules();
  EXPECT_EQ(package_->modules().Find("Stand")->verdict(), kVerdictPackageNewer);
  EXPECT_EQ(package_->modules().Find("Nosepiece")->verdict(), kVerdictSame);
  // Named in the wrong order on purpose: Stand has priority 1 and Focus 5, so Stand has to be
  // updated first. Nosepiece is left out.
  Select({"Focus", "Stand"});
  ASSERT_TRUE(Run());

  // The name is made from the serial number and the stand type in the scripted identity. The path
  // was set with a backslash and is recorded with a slash.
  const std::string saved = dir_.path() + "/Data/jorvekt SN-12345 MAIN-STAND.QZS";
  // The order to keep: the backup is complete before the first module starts, each module is reset
  // to its defaults after its own success, and the settings are restored after the last module,
  // just before the final result.
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-1 ( Format: 1.4)", "103",
                                     "101", "102 " + saved, "110 Stand V2.00", "119 =1",
                                     "120 SET_TO_DEFAULTS: 70", "110 Focus V1.50", "119 =1", "120 SET_TO_DEFAULTS: 71",
                                     "104 File restored!", "105 " + saved, "199 =1"));
  // the stand holds the new firmware, bank by bank
  EXPECT_EQ(stand_.modules[70].version, "V2.00");
  EXPECT_EQ(stand_.modules[71].version, "V1.50");
  EXPECT_EQ(stand_.modules[76].version, "V3.0");
  EXPECT_EQ(stand_.modules[70].flashed[0], Lines("stand0.hex"));
  EXPECT_EQ(stand_.modules[70].flashed[2], Lines("stand2.hex"));
  // The package gives no file for bank 1, so this bank must not be touched.
  EXPECT_EQ(stand_.modules[70].flashed.count(1), 0u);
  EXPECT_EQ(stand_.modules[70].checksum, Lines("standsum.hex"));
  EXPECT_EQ(stand_.modules[71].flashed[0], Lines("focus0.hex"));
  EXPECT_TRUE(stand_.modules[76].flashed.empty());
  EXPECT_TRUE(stand_.updateEnded);
  // The saved states are created twice, once for saving and once for loading; the restore works
  // from the file and not from what the first one still holds.
  EXPECT_THAT(states_.log, ElementsAre("create", "open", "comment Firmware Update", "save " + saved, "create",
                                       "load " + saved, "restore"));
  // Stand before Focus; the ticket sends 71099; the ext module is asked whether it is ready
  const std::vector<std::string> commands = stand_.Commands();
  const auto first71 = std::find_if(commands.begin(), commands.end(), [](const std::string& c) { return c.rfind("71010", 0) == 0; });
  const auto last70 = std::find_if(commands.rbegin(), commands.rend(), [](const std::string& c) { return c.rfind("70010", 0) == 0; });
  // last70 is a reverse iterator, and its base() points one past the element found. If the last
  // 70010 is command 9, base() stands for 10, so the first 71010 has to come later than that.
  EXPECT_LT(last70.base() - commands.begin(), first71 - commands.begin());
  // One selection with 1 for each bank that has a file, and a closing one with 0 after the banks.
  // Bank 1 does not appear.
  EXPECT_THAT(stand_.CommandsWithCode("70009"), ElementsAre("70009| 0 1", "70009| 2 1", "70009| 0 0"));
  EXPECT_THAT(stand_.CommandsWithCode("71009"), ElementsAre("71009| 0 1", "71009| 0 0"));
  // Two questions for the two selections above: the module is asked before each of them, the
  // closing one included.
  EXPECT_THAT(stand_.CommandsWithCode("71008"), ElementsAre("71008|", "71008|"));
  EXPECT_THAT(stand_.CommandsWithCode("71099"), ElementsAre("71099"));
  EXPECT_THAT(stand_.CommandsWithCode("70099"), IsEmpty());
  // CommandsWithCode compares the start of a command, so the unit number alone finds everything
  // sent to that unit.
  EXPECT_THAT(stand_.CommandsWithCode("76"), IsEmpty());
  EXPECT_THAT(stand_.CommandsWithCode("71020"), ElementsAre("71020"));
  // The bank selection and the 011 command get a longer time-out, which has to be taken back at
  // once: the records in between run with the session's usual 2000.
  for (const FakeStand::Call& c : stand_.calls) {
    if (c.command == "70009" || c.command == "70011") {
      EXPECT_EQ(c.timeout, 45000) << c.command;
    }
    if (c.command == "71008" || c.command == "70010") {
      EXPECT_EQ(c.timeout, 2000) << c.command;
    }
  }
  EXPECT_EQ(stand_.timeout(), 2000);
}

TEST_F(UpdateTest, ProgressOfAnUpdate) {
  ReadPackage("");
  AttachStandModules();
  Select({"Focus"});
  ASSERT_TRUE(Run());
  // Each Begin has its End, so the list reads as a tree. Step 4 with its 100 parts comes twice,
  // once for the bank file inside step 3 and once for the checksum file inside step 5; both lie
  // inside step 2, the module.
  EXPECT_THAT(progress_.Outline(),
              ElementsAre("Begin 1 1", "Position 0", "Begin 2 1 Focus drive", "Position 1", "Begin 3 1",
                          "Position 0", "Begin 4 100", "End 1", "End 1", "Begin 5 1", "Begin 4 100", "End 1",
                          "End 1", "End 1", "End 1"));
  const std::vector<std::string> events = progress_.events;
  // The outline leaves the positions within a file out, so the full event list is searched for the
  // one that reaches 100.
  EXPECT_THAT(events, Contains("Position 100"));
}

TEST_F(UpdateTest, NothingSelectedSendsNothing) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/><format-modules enabled=\"yes\"/></configure>");
  // An empty selection is a success. Neither the backup nor the formatting configured above may
  // start, and even the end command is not sent.
  Select({});
  ASSERT_TRUE(Run());
  EXPECT_THAT(Journal(), ElementsAre("199 =1"));
  EXPECT_TRUE(stand_.calls.empty());
  EXPECT_THAT(progress_.events, ElementsAre("Begin 1 0", "End 1"));
}

TEST_F(UpdateTest, SkippingTheModuleDownloads) {
  ReadPackage("<configure><skip-update-module/><set-to-defaults enabled=\"yes\"/></configure>");
  AttachStandModules();
  Select({"Stand", "Focus"});
  ASSERT_TRUE(Run());
  // Only the download is left out: each module gets a note in place of the 110 and 119 lines, and
  // the reset to defaults still follows.
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-1 ( Format: 1.4)",
                                     "2 Update Module skipped!", "120 SET_TO_DEFAULTS: 70", "2 Update Module skipped!",
                                     "120 SET_TO_DEFAULTS: 71", "199 =1"));
  EXPECT_THAT(stand_.CommandsWithCode("70010"), IsEmpty());
  EXPECT_EQ(stand_.CommandsWithCode("70001").size(), 2u);  // the stand is waited for after each module
  EXPECT_THAT(stand_.CommandsWithCode("71020"), ElementsAre("71020"));
  EXPECT_TRUE(package_->modules().Find("Stand")->IsHandled());
}

TEST_F(UpdateTest, FormattingRunsBackwardsOverEverySlot) {
  ReadPackage("<configure><format-modules enabled=\"true\"/></configure>");
  AttachStandModules();
  Select({"Stand", "Focus"});
  ASSERT_TRUE(Run());
  std::vector<std::string> formats;
  for (const FakeStand::Call& c : stand_.calls) {
    // Formatting and bank selection share the code 009. Only formatting passes an answer buffer,
    // which is what tells them apart here.
    if (c.command.substr(2) == "009" && c.answerBuffer) formats.push_back(c.command + c.params);
  }
  // Backwards applies to the modules, 71 before 70; within a module the banks go upwards. Bank 1
  // of Stand is formatted although the package has no file for it, as it lies below the highest
  // bank.
  EXPECT_THAT(formats, ElementsAre("71009 0 1", "70009 0 1", "70009 1 1", "70009 2 1"));
  EXPECT_THAT(Journal(), Contains("1 Formatting Banks id: 71"));
  EXPECT_THAT(progress_.events, Contains("Begin 8 1 Formatting Microscope Modules"));
}

TEST_F(UpdateTest, ModulesFoundAfterTheMasterJoinTheUpdate) {
  stand_.modules[77] = MakeModule("Lamp", "V1.0");
  // The unit stays hidden until 70 has been updated, so the read in AttachStandModules does not
  // find it and it can only join during the run.
  stand_.modules[77].listedAfter = 70;
  stand_.modules[77].newVersion = "V1.1";
  stand_.modules[78] = MakeModule("Tube", "V2.0");
  stand_.modules[78].listedAfter = 70;
  Hex("Lamp0.hex", {"lamp"});
  Hex("Tube0.hex", {"tube"});
  ReadPackage("", Module("Lamp", "id=\"77\" version=\"V1.1\" priority=\"0\"", "0", "nosesum.hex") +
                      Module("Tube", "id=\"78\" version=\"V2.0\"", "0", "nosesum.hex"));
  AttachStandModules();
  Select({"Stand"});
  // The first option has the modules read again during the update, the second limits what joins to
  // modules that are out of date.
  package_->SetUpdateOptions(true, true);
  ASSERT_TRUE(Run());
  EXPECT_EQ(stand_.modules[77].version, "V1.1");
  EXPECT_FALSE(stand_.modules[78].accepted);  // same version: not out of date
  EXPECT_FALSE(package_->modules().Find("Tube")->IsSelected());
  // The total grows from the one module selected to three, as Lamp and Focus join. Nosepiece and
  // Tube already have the package's version and stay out.
  EXPECT_THAT(progress_.events, Contains("Total 3"));
  std::vector<std::string> started;
  for (const std::string& line : Journal())
    if (line.rfind("110", 0) == 0) started.push_back(line);
  // Lamp came with the master; Focus was out of date on the re-reading
  EXPECT_THAT(started, ElementsAre("110 Stand V2.00", "110 Lamp V1.1", "110 Focus V1.50"));
}

TEST_F(UpdateTest, ReReadingModulesAlreadyChosenEndsTheUpdate) {
  ReadPackage("");
  AttachStandModules();
  Select({"Stand", "Focus", "Nosepiece"});
  package_->SetUpdateOptions(true, false);  // all modules: each re-reading lists the chosen ones again
  // If a module already chosen could join again, each re-reading would add to the list and the run
  // would not end. Each one has to start exactly once.
  ASSERT_TRUE(Run());
  std::vector<std::string> results;
  for (const std::string& line : Journal())
    if (line.rfind("110", 0) == 0 || line.rfind("199", 0) == 0) results.push_back(line);
  EXPECT_THAT(results, ElementsAre("110 Stand V2.00", "110 Focus V1.50", "110 Nosepiece V3.0", "199 =1"));
  EXPECT_THAT(progress_.events, Not(Contains("Total 4")));
  EXPECT_THAT(stand_.CommandsWithCode("71020"), ElementsAre("71020"));
}

TEST_F(UpdateTest, BadRecordFileFailsTheModuleBeforeAnyCommand) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>");
  AttachStandModules();
  // The bytes before the last add up to E2, so the closing checksum would have to be 1E; with 1F
  // the record is invalid. The file is changed after ReadPackage, so it is the update that has to
  // notice it.
  WriteText(dir_.Path("Focus0.hex"), HexFile({"focus"}) + ":0300300002337A1F\r\n");
  Select({"Focus"});
  EXPECT_FALSE(Run());
  // The valid record in front of the bad one is not sent either: a file is checked to its end
  // before the module gets its first command.
  EXPECT_THAT(stand_.CommandsWithCode("71"), IsEmpty());
  EXPECT_THAT(stand_.CommandsWithCode("70010"), IsEmpty());
  const std::vector<std::string> journal = Journal();
  ASSERT_GE(journal.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(journal.end() - 3, journal.end()),
              ElementsAre("110 Focus V1.50", "119 =0", "199 =0"));
  EXPECT_THAT(states_.log, Not(Contains("restore")));  // the saved file stays for the next update
  // After a failure the end command is left out, yet the module still counts as handled below.
  EXPECT_FALSE(stand_.updateEnded);
  EXPECT_TRUE(package_->modules().Find("Focus")->IsHandled());
}

TEST_F(UpdateTest, FilesThatCannotBeSentFailTheModuleBeforeAnyCommand) {
  const struct {
    const char* what;
    std::string module;
    std::string reason;  // what the user is told
  } cases[] = {
      {"no checksum file", Module("Lamp", "id=\"77\"", "0", ""), "Lamp: nothing was sent"},
      {"a missing bank file", Module("Lamp", "id=\"77\"", "09", "nosesum.hex"),
       "Lamp9.hex\": the file cannot be opened"},
      {"a bank file without records", Module("Lamp", "id=\"77\"", "0E", "nosesum.hex"),
       "LampE.hex\": the file holds no record line"},
      {"a line cut at 1023 characters", Module("Lamp", "id=\"77\"", "0L", "nosesum.hex"),
       "LampL.hex\", line 1: the record line has more than 1023 characters"},
      {"a record longer than the command line", Module("Lamp", "id=\"77\"", "0R", "nosesum.hex"),
       "LampR.hex\", line 2: the record line has 411 characters, the stand takes 256 at most"},
      {"a record of no type of the format", Module("Lamp", "id=\"77\"", "0T", "nosesum.hex"),
       "LampT.hex\", line 1: unknown record type 07"},
      {"data past the end of the segment", Module("Lamp", "id=\"77\"", "A", "nosesum.hex"),
       "LampA.hex\", line 1: the data runs past address FFFF of its segment"},
      {"a file name too long for a path", "<module name=\"Lamp\" id=\"77\"><hex-records><bank id=\"0\" file=\"" +
                                              std::string(300, 'x') + "\"/><checksum file=\"nosesum.hex\"/>"
                                              "</hex-records></module>",
       "a file name of the module does not make a path"},
  };
  Hex("Lamp0.hex", {"lamp"});
  // Holds only a comment line, so the file opens and reads but offers nothing to send.
  WriteText(dir_.Path("LampE.hex"), "; nothing\r\n");
  WriteText(dir_.Path("LampL.hex"), ":10" + std::string(1100, '0') + "\r\n");
  Hex("LampR.hex", {"short", std::string(200, 'r'), "after"});
  WriteText(dir_.Path("LampT.hex"), test::HexRecord(0, 7, "ab") + "\r\n" + HexFile({"lamp"}));
  // From FFF0 there is room for 16 bytes up to FFFF, so the seventeenth would fall outside the
  // segment.
  WriteText(dir_.Path("LampA.hex"), test::HexRecord(0xFFF0, 0, std::string(17, 'a')) + "\r\n");
  for (const auto& c : cases) {
    // Each case runs with formatting as well, because erasing the banks of a module whose files
    // cannot be sent would leave it without firmware.
    for (const bool format : {false, true}) {
      stand_.calls.clear();
      progress_.reasons.clear();
      stand_.modules[77] = MakeModule("Lamp", "V0.1");
      ReadPackage(format ? "<configure><format-modules enabled=\"yes\"/></configure>" : "", c.module);
      Select({"Lamp"});
      EXPECT_FALSE(Run()) << c.what;
      EXPECT_THAT(stand_.CommandsWithCode("77"), IsEmpty()) << c.what << (format ? " (formatting)" : "");
      EXPECT_THAT(Journal(), Contains("119 =0")) << c.what;
      // One failure gives one reason, even where both the formatting and the download come across
      // the same unusable file.
      ASSERT_EQ(progress_.reasons.size(), 1u) << c.what;
      EXPECT_THAT(progress_.reasons[0], ::testing::StartsWith("Lamp: nothing was sent")) << c.what;
      EXPECT_THAT(progress_.reasons[0], ::testing::HasSubstr(c.reason)) << c.what;
    }
  }
  EXPECT_NE(test::ReadText(dir_.Path("histlog.txt")).find("update failed: Lamp: nothing was sent"), std::string::npos);
}

// Formatting erases only the banks of modules whose files can be sent.
TEST_F(UpdateTest, FormattingPassesOverAModuleWhoseFilesCannotBeSent) {
  // 200 bytes again make a record line of 411 characters, more than the stand takes.
  Hex("LampR.hex", {std::string(200, 'r')});
  stand_.modules[77] = MakeModule("Lamp", "V0.1");
  ReadPackage("<configure><format-modules enabled=\"yes\"/></configure>",
              Module("Lamp", "id=\"77\" priority=\"9\"", "R", "nosesum.hex"));
  AttachStandModules();
  Select({"Focus", "Lamp"});
  // Lamp has priority 9, so Focus is updated before it and keeps its new version even though the
  // run as a whole fails.
  EXPECT_FALSE(Run());
  EXPECT_THAT(stand_.CommandsWithCode("77"), IsEmpty());
  EXPECT_THAT(stand_.CommandsWithCode("71009"), Contains("71009| 0 1"));
  EXPECT_EQ(stand_.modules[71].version, "V1.50");
}

TEST_F(UpdateTest, StandThatStopsAnsweringDuringADownload) {
  ReadPackage("");
  AttachStandModules();
  Select({"Stand", "Focus"});
  stand_.answersLeft = 3;  // the bank selection and two of the three records of bank 0
  EXPECT_FALSE(Run());
  // Two records were accepted with one command each, and the third, the end record of the file,
  // used up all its tries.
  EXPECT_EQ(stand_.CommandsWithCode("70010").size(), 2u + 20u);  // the third record tried 20 times
  EXPECT_EQ(std::count(clock_.sleeps.begin(), clock_.sleeps.end(), 2000u), 20);
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-1 ( Format: 1.4)",
                                     "110 Stand V2.00", "119 =0", "199 =0"));
  EXPECT_THAT(stand_.CommandsWithCode("71"), IsEmpty());  // no further module, no end command
  const std::string history = test::ReadText(dir_.Path("histlog.txt"));
  EXPECT_NE(history.find("kyrByPass:70010 :"), std::string::npos);
  EXPECT_NE(history.find("Error: Device QZH2 timed out."), std::string::npos);
  EXPECT_EQ(progress_.events.back(), "End 0");
  // The reason names the line within the file and is followed by the advice for a stand that is
  // gone.
  EXPECT_THAT(progress_.reasons,
              ElementsAre("Stand: line 3 of Stand0.hex was not accepted after 20 tries: the stand did not answer\r\n\r\n" +
                          kStandGoneNextStep));
  EXPECT_NE(history.find("update failed: Stand: line 3 of Stand0.hex"), std::string::npos);
  EXPECT_NE(history.find("update next step: " + kStandGoneNextStep), std::string::npos);
}

// The stand's line fails during a download (its port gone): the reason
// says that the stand stopped answering, not that the module refused.
TEST_F(UpdateTest, ALineThatFailsDuringADownloadIsToldAsTheStandStoppingToAnswer) {
  ReadPackage("");
  AttachStandModules();
  Select({"Stand"});
  stand_.answersLeft = 3;
  // These two replace what a silent stand reports in the test before. The reason has to carry this
  // text, while the number of tries and the advice stay the same.
  stand_.silentNumber = 502;
  stand_.silentText = "Device QZKEV2 reports port error 5.";
  EXPECT_FALSE(Run());
  ASSERT_EQ(progress_.reasons.size(), 1u);
  EXPECT_EQ(progress_.reasons[0],
            "Stand: line 3 of Stand0.hex was not accepted after 20 tries: the stand stopped answering: its line "
            "failed (Device QZKEV2 reports port error 5.)\r\n\r\n" +
                kStandGoneNextStep);
}

// A module whose version after its update is not the package's: the update
// ends, and the user is told which version the stand reports; a module
// that reports the package's version is not mentioned.
TEST_F(UpdateTest, AVersionReadBackThatDiffersFromThePackagesIsTold) {
  ReadPackage("");
  AttachStandModules();
  Select({"Stand", "Focus"});
  // The package holds V1.50 for Focus. The difference gives only a notice and the run stays a
  // success, while Stand reports the V2.00 of the package and is not mentioned.
  stand_.modules[71].newVersion = "V1.45";
  EXPECT_TRUE(Run());
  EXPECT_THAT(progress_.notices,
              ElementsAre("Focus: after the update the microscope reports the version V1.45, the package holds V1.50."));
}

TEST_F(UpdateTest, RefusedRecordEndsTheUpdate) {
  ReadPackage("");
  AttachStandModules();
  Select({"Focus"});
  stand_.modules[71].rejectRecord = 1;
  EXPECT_FALSE(Run());
  EXPECT_EQ(stand_.CommandsWithCode("71010").size(), 1u + 20u);
  EXPECT_EQ(stand_.modules[71].version, "V1.40");
  // The step after the banks must not start once a record has failed, and the module keeps its old
  // version.
  EXPECT_THAT(stand_.CommandsWithCode("71011"), IsEmpty());
  EXPECT_THAT(Journal(), Contains("119 =0"));
  EXPECT_THAT(progress_.reasons, ElementsAre("Focus: line 2 of Focus0.hex was not accepted after 20 tries: the "
                                             "module refused it (stand error)"))
      << "a stand that answers with a refusal needs no switching on";
}

TEST_F(UpdateTest, StandThatDoesNotComeBackAfterAModule) {
  ReadPackage("");
  AttachStandModules();
  Select({"Stand", "Focus"});
  // The stand goes silent as soon as unit 70 has accepted its update, so the download succeeds and
  // the wait after it fails.
  stand_.silentAfterAccepting = 70;
  // Starts the clock at 0, so that its reading after the run can be taken as the time that has
  // passed.
  clock_.nowMs = 0;
  EXPECT_FALSE(Run());
  EXPECT_EQ(stand_.modules[70].version, "V2.00");
  EXPECT_GE(clock_.nowMs, 60000u);  // the wait for the stand ran out
  EXPECT_TRUE(package_->modules().Find("Focus")->IsHandled());
  // Stand keeps its success. The failure is entered for Focus, the next module, which is closed as
  // failed in its turn.
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-1 ( Format: 1.4)",
                                     "110 Stand V2.00", "119 =1", "110 Focus V1.50", "119 =0", "199 =0"));
  EXPECT_FALSE(stand_.updateEnded);
  ASSERT_EQ(progress_.reasons.size(), 1u);
  EXPECT_THAT(progress_.reasons[0], ::testing::EndsWith("the stand did not answer\r\n\r\n" + kStandGoneNextStep));
}

TEST_F(UpdateTest, RefusedBankCheck) {
  Hex("Lamp0.hex", {"lamp"});
  // Only bank 1 has a file, and the module asks for the bank check before its download.
  ReadPackage("", Module("Lamp", "id=\"77\" check-num-banks=\"true\"", "-0", "nosesum.hex"));
  stand_.modules[77] = MakeModule("Lamp", "V0.1");
  stand_.modules[77].refusedBanks = {1};
  Select({"Lamp"});
  EXPECT_FALSE(Run());
  // The check selects each bank from 0 up to the highest one with a 0 in second place, including
  // bank 0 that has no file. The refusal of bank 1 ends the module before any download command.
  EXPECT_THAT(stand_.CommandsWithCode("77"), ElementsAre("77009| 0 0", "77009| 1 0"));
  EXPECT_THAT(Journal(), ElementsAre("100 Starting Update", "1 DLD File Version: Package: P-1 ( Format: 1.4)",
                                     "110 Lamp not available", "2 Bank Validation failed!", "119 =0", "199 =0"));
  EXPECT_THAT(progress_.events, Contains("Begin 9 1 bank check"));
  EXPECT_THAT(clock_.sleeps, Contains(1000u));
  EXPECT_THAT(progress_.reasons, ElementsAre("Lamp: the bank check failed: the module refused it (stand error)"));

  stand_.modules[77].refusedBanks.clear();
  stand_.calls.clear();
  Select({"Lamp"});
  EXPECT_TRUE(Run());
  const std::vector<std::string> selections = stand_.CommandsWithCode("77009");
  // The first two are the check, which passes now; then bank 1 is selected for its file, and the
  // closing selection follows.
  EXPECT_THAT(selections, ElementsAre("77009| 0 0", "77009| 1 0", "77009| 1 1", "77009| 0 0"));
}

TEST_F(UpdateTest, ModuleNotReadyIsAskedAgain) {
  ReadPackage("");
  AttachStandModules();
  // The answers are used in turn: 1 stands for not ready, 0 for ready.
  stand_.modules[71].readyAnswers = {" 1", " 0"};
  Select({"Focus"});
  ASSERT_TRUE(Run());
  const std::vector<std::string> commands = stand_.CommandsWithCode("7100");
  ASSERT_GE(commands.size(), 4u);
  // After the answer 1 the module gets a selection with 0 and is asked again; only the answer 0
  // lets the real bank selection follow. The pause of 2000 is checked below.
  EXPECT_THAT(std::vector<std::string>(commands.begin(), commands.begin() + 4),
              ElementsAre("71008|", "71009| 0 0", "71008|", "71009| 0 1"));
  EXPECT_THAT(clock_.sleeps, Contains(2000u));

  // A second answer of 1 is final: the module is not asked a third time and the update fails.
  stand_.modules[71].readyAnswers = {" 1", " 1"};
  Select({"Focus"});
  EXPECT_FALSE(Run());
}

TEST_F(UpdateTest, TicketDecidesTheIntroCommand) {
  const struct {
    const char* ticket;
    const char* version;
    bool sent;
  } cases[] = {{"1.5", "V1.50", true}, {"1.5", "V1.49", false}, {"0", "V1.50", false}, {"1.5", "V1.5001", true}};
  Hex("Lamp0.hex", {"lamp"});
  for (const auto& c : cases) {
    stand_.calls.clear();
    stand_.modules[77] = MakeModule("Lamp", "V0.1");
    ReadPackage("", Module("Lamp", std::string("id=\"77\" version=\"") + c.version + "\"", "-0", "nosesum.hex",
                           std::string("<update-intro ticket=\"") + c.ticket + "\"/>"));
    std::filesystem::copy_file(dir_.Path("Lamp0.hex"), dir_.Path("Lamp1.hex"), std::filesystem::copy_options::skip_existing);
    Select({"Lamp"});
    ASSERT_TRUE(Run()) << c.ticket << " " << c.version;
    EXPECT_EQ(stand_.CommandsWithCode("77099").size(), c.sent ? 1u : 0u) << c.ticket << " " << c.version;
    if (c.sent) {
      const std::vector<std::string> commands = stand_.CommandsWithCode("77");
      EXPECT_EQ(commands.front(), "77099");  // before the first bank file
    }
  }
}

// Settings that could not be saved are told before anything is loaded,
// and the user chooses: going on loads the modules without them (none are
// written back); not going on loads nothing, formats nothing and fails the
// update with why.
TEST_F(UpdateTest, AFailedSaveAsksBeforeAnythingIsLoaded) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/><format-modules enabled=\"yes\"/></configure>");
  AttachStandModules();
  states_.failSave = true;
  states_.failure = "the file could not be written: No space left on device";
  const std::string why = "the file could not be written: No space left on device";
  // The refusal has to come first: it must leave Focus at V1.40, and going on afterwards changes
  // the version for good.
  for (const bool goOn : {false, true}) {
    SCOPED_TRACE(goOn ? "going on" : "not going on");
    stand_.calls.clear();
    progress_.askedWithoutSettings.clear();
    progress_.reasons.clear();
    progress_.notices.clear();
    progress_.goOnWithoutSettings = goOn;
    package_->ClearUpdateMarks();
    Select({"Focus"});
    EXPECT_EQ(Run(), goOn);
    EXPECT_THAT(progress_.askedWithoutSettings, ElementsAre(why));
    EXPECT_EQ(Journal().back(), goOn ? "199 =1" : "199 =0");
    EXPECT_THAT(Journal(), Not(Contains("104 File restored!")));
    EXPECT_EQ(stand_.modules[71].version, goOn ? "V1.50" : "V1.40");
    if (goOn) {
      // Going on turns the failed save into a notice and the run counts as a success; not going on
      // gives a reason instead and fails it.
      EXPECT_THAT(progress_.notices, ElementsAre(::testing::HasSubstr("so none are written back after it")));
      EXPECT_THAT(progress_.reasons, IsEmpty());
      continue;
    }
    EXPECT_THAT(stand_.CommandsWithCode("71009"), IsEmpty()) << "no bank formatted or selected";
    EXPECT_THAT(stand_.CommandsWithCode("71010"), IsEmpty());
    EXPECT_THAT(Journal(), Not(Contains(::testing::StartsWith("110 "))));
    EXPECT_THAT(progress_.reasons, ElementsAre("nothing was loaded into the microscope: its settings could not be "
                                               "saved before the update (" + why + ")"));
  }
}

// A backup that cannot be saved (the module reads no settings, as from a
// stand in its loader): the user is told that no settings are written back
// and why, whatever the update's outcome.
TEST_F(UpdateTest, SettingsNotSavedAreToldWithTheReason) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>");
  AttachStandModules();
  Select({"Stand"});
  // Here the states cannot even be opened, whereas the test before let them open and failed the
  // save. The update still runs to a success and tells the missing backup as a notice.
  states_.failOpen = true;
  states_.failure = "the stand runs its firmware loader, which holds none of the stand's settings";
  EXPECT_TRUE(Run());
  EXPECT_THAT(Journal(), Contains("2 Microscope is not saved!"));
  EXPECT_THAT(progress_.notices,
              ElementsAre("The microscope's settings were not saved before the update (the stand runs its firmware "
                          "loader, which holds none of the stand's settings), so none are written back after it."));
  EXPECT_THAT(states_.log, Not(Contains("restore")));
}

TEST_F(UpdateTest, FailedRestoreFailsTheUpdate) {
  ReadPackage("<configure><save-and-restore enabled=\"yes\"/></configure>");
  AttachStandModules();
  // Only the writing back fails, so the module is already updated by then and the end command goes
  // out all the same. The result is still a failure, since the user's settings are not back on the
  // stand.
  states_.failRestore = true;
  Select({"Focus"});
  EXPECT_FALSE(Run());
  EXPECT_TRUE(stand_.updateEnded);
  EXPECT_THAT(Journal(), Not(Contains("104 File restored!")));
  EXPECT_EQ(Journal().back(), "199 =0");
  ASSERT_EQ(progress_.reasons.size(), 1u);
  EXPECT_THAT(progress_.reasons[0], ::testing::StartsWith("the saved settings could not be written back"));
  EXPECT_THAT(progress_.reasons[0],
              ::testing::EndsWith("\r\n\r\nCheck that the microscope is switched on and answers: the Firmware "
                                  "Update then offers to write these settings back (once it reads the microscope "
                                  "again, or at its next start)."));
}

TEST_F(UpdateTest, DisplayShowsTheUpdate) {
  stand_.modules[75] = MakeModule("Display", "V1");
  ReadPackage("<configure><mic-display display-id=\"75\"/></configure>");
  AttachStandModules();
  Select({"Focus"});
  session_->Open();
  // This read leaves the display marked as not found, so the next one, with a set, has to follow
  // it or the update would show no text.
  ASSERT_TRUE(ReadStandModuleVersions(*session_, nullptr, 70, nullptr));  // without a set nothing is found
  ASSERT_TRUE(ReadStandModuleVersions(*session_, MakeRef<StandModuleSet>().get(), 70, nullptr));
  ASSERT_TRUE(Run());
  // The text has 15 characters, so centring it in 16 leaves no blank before it and one after it.
  // It is sent twice during the run.
  EXPECT_THAT(stand_.displayTexts, ElementsAre(" 00 FIRMWARE UPDATE " + std::string(16, ' '),
                                               " 00 FIRMWARE UPDATE " + std::string(16, ' ')));
}

}  // namespace
}  // namespace jorvekt

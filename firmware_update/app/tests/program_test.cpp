// Start-up and end of the program: language library, expert switch,
// private configuration before the first poll, the journal file with its
// start entries, the status timer, the command line, the recent-file list,
// the About texts and the history log's last line.
#include "firmware_update/app/jorvekt_program.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "firmware_update/app/program_setup.h"
#include "firmware_update/app/start_dialog.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/app/tests/program_fixture.h"
#include "platform/testsupport/abandoned_temporaries.h"

namespace jorvekt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ProgramStartTest : public test::ProgramTest {
 protected:
  void SetLanguage(const char* code) { kyr_.On("GetOrviaLang").Default(qz::testing::Result(1).Text("dst", code)); }
  void CopyLanguageLibrary(const std::string& code) {
    fs::copy_file(std::string(JORVEKT_LANGUAGE_FIXTURE_DIR) + "/dld_GER.so", Path("bin/dld_" + code + ".so"),
                  fs::copy_options::overwrite_existing);
  }
  std::vector<std::string> JournalTexts(const CJournal& journal) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < journal.GetCount(); ++i) {
      const JournalEntry* e = journal.GetAt(i);
      std::string line = std::to_string(e->code);
      if (e->GetKind() == kEntryText) line += " " + static_cast<const JournalTextEntry*>(e)->text;
      texts.push_back(line);
    }
    return texts;
  }
  std::string JournalFile() const { return kit_.root() + "/LOG/jorvekt.lbo"; }
};

// Writers of the kit killed on the way (the journal's, a restore's) left
// their temporary files; the start removes them.
TEST_F(ProgramStartTest, TheStartRemovesWhatKilledWritersOfTheKitLeft) {
  fs::create_directories(kit_.root() + "/LOG");
  ASSERT_TRUE(qztest::LeaveKilledRestoresTemporaries(kit_.root()));
  ASSERT_TRUE(qztest::LeaveAbandonedTemporary(kit_.root() + "/LOG/jorvekt.lbo"));
  ASSERT_EQ(qztest::TemporariesBelow(kit_.root()).size(), 4u);
  ASSERT_TRUE(Make().InitInstance({}));
  EXPECT_THAT(qztest::TemporariesBelow(kit_.root()), ::testing::IsEmpty());
}

TEST_F(ProgramStartTest, LanguageLibraryOnlyForAKnownCodeBesideTheProgram) {
  CopyLanguageLibrary("GER");
  CopyLanguageLibrary("XYZ");
  struct Case {
    const char* code;
    std::string column;
    std::int32_t packageLanguage;
  } cases[] = {
      {"GER", "Modul", 16},
      {"ENG", "Module", 17},
      {"XYZ", "Module", 20},       // unknown: no library, though one is there
      {"../GER", "Module", 20},    // no path can be smuggled in
      {"FRE", "Module", 20},       // known, but there is no library
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    strings_.SetLanguage({});
    SetLanguage(c.code);
    ASSERT_TRUE(Make().InitInstance({}));
    EXPECT_EQ(strings_.Text(kIdsColumnModule), c.column);
    EXPECT_EQ(GetPackageLanguage(), c.packageLanguage);
    program_->ExitInstance();
    program_.reset();
  }
  EXPECT_TRUE(LoadLanguageStrings(Path("elsewhere"), "GER").empty());
}

TEST_F(ProgramStartTest, ExpertSwitchAnywhereInAnyCase) {
  EXPECT_TRUE(IsExpertCommandLine("/PLENX"));
  EXPECT_TRUE(IsExpertCommandLine("file.dld x/plenxy"));
  EXPECT_FALSE(IsExpertCommandLine("/plen x"));
  ASSERT_TRUE(Make().InitInstance({"-X", "/PlEnX"}));
  EXPECT_TRUE(program_->expertMode());
  program_->ExitInstance();
}

// The worker's first poll already opens the stand through the private
// configuration, and the journal lies below the private root.
TEST_F(ProgramStartTest, PrivateConfigurationIsReadBeforeTheFirstPoll) {
  fs::create_directories(Path("private"));
  test::WriteText(Path("bin/jorvekt-config.xml"),
                  "<jorvekt-config><kyr-config root=\"private\" kyr-ini=\"MIC\\KYR.INI\"/>"
                  "<kyr-config root=\"other\"/></jorvekt-config>");
  ASSERT_TRUE(Make(1).InitInstance({}));
  ASSERT_TRUE(window_.WaitForTask());  // the first reading
  program_->CloseFrame();
  ASSERT_FALSE(stand_.privateOpens.empty());
  EXPECT_EQ(stand_.privateOpens[0], env_.dir().path() + "\\private|MIC\\KYR.INI||ENG");
  EXPECT_TRUE(fs::exists(Path("private/LOG/jorvekt.lbo")));
  program_->ExitInstance();
}

TEST_F(ProgramStartTest, WithoutConfigurationFileTheKitsOwnIsUsed) {
  test::WriteText(Path("bin/jorvekt-config.xml"), "<jorvekt-config/>");
  ASSERT_TRUE(Make(1).InitInstance({}));
  ASSERT_TRUE(window_.WaitForTask());
  program_->CloseFrame();
  EXPECT_TRUE(stand_.privateOpens.empty());
  EXPECT_GE(stand_.opens, 1);
  program_->ExitInstance();
}

TEST_F(ProgramStartTest, JournalIsLoadedAndSavedWithItsStartEntries) {
  ASSERT_TRUE(Make().InitInstance({}));
  EXPECT_EQ(program_->frame().journalPath(), kit_.root() + "/LOG/jorvekt.lbo") << "one separator throughout";
  EXPECT_THAT(JournalTexts(program_->journal()), ElementsAre("1 JORVEKT Version: 4.2.1.0", "1 Orvia SDK Version: 7.1"));
  program_->ExitInstance();
  ASSERT_TRUE(fs::exists(JournalFile()));
  program_.reset();

  kyr_.On("GetOrviaSDKVersion").Default(qz::testing::Result(0));
  ASSERT_TRUE(Make().InitInstance({}));
  EXPECT_THAT(JournalTexts(program_->journal()),
              ElementsAre("1 JORVEKT Version: 4.2.1.0", "1 Orvia SDK Version: 7.1", "1 JORVEKT Version: 4.2.1.0",
                          "90001 No Orvia SDK Version"));
  program_->ExitInstance();
}

// Without a kit root that exists nothing is made (no "0/LOG" in the working
// folder, no "<root>/LOG"), and the user is told that no kit is configured.
TEST_F(ProgramStartTest, WithoutAnExistingKitRootNothingIsMadeAndTheUserIsTold) {
  const struct {
    const char* what;
    std::function<void()> set;
    std::string message;
  } cases[] = {
      {"no kit registered", [&] { fs::remove(env_.registryFile()); },
       "No microscope kit is configured on this computer: no kit root folder is registered."},
      {"a root that does not exist",
       [&] { qztest::TempKit::SetRegistry(Path("gone").c_str(), "MIC\\KYR.INI", "MIC\\ZOV.INI", "ENG", "FALSE"); },
       "No microscope kit is configured on this computer: the kit root folder\r\n" + Path("gone") +
           "\r\ndoes not exist."},
      {"a private root that does not exist",
       [&] {
         test::WriteText(Path("bin/jorvekt-config.xml"),
                         "<jorvekt-config><kyr-config root=\"gone\"/></jorvekt-config>");
       },
       "No microscope kit is configured on this computer: the kit root folder\r\n" + env_.dir().path() +
           "\\gone\r\ndoes not exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    rec_.messages.shown.clear();
    ASSERT_TRUE(Make().InitInstance({}));
    EXPECT_EQ(program_->frame().journalPath(), "");
    program_->ExitInstance();
    program_.reset();
    ASSERT_FALSE(MessageTexts().empty());
    EXPECT_THAT(MessageTexts()[0], ::testing::StartsWith(c.message));
    EXPECT_EQ(rec_.messages.shown[0].caption, "Orvia Firmware Update");
    EXPECT_FALSE(fs::exists(Path("0"))) << "nothing in the working folder";
    EXPECT_FALSE(fs::exists(Path("gone")));
    EXPECT_FALSE(fs::exists(Path("LOG")));
  }
}

// Whatever the next run must know is on disk before the next step starts:
// each journal entry before the stand is sent another command or the saved
// settings are touched, each history line once its exchange has ended. A
// run that dies anywhere leaves the journal and the history of what it did.
TEST_F(ProgramStartTest, AnUpdatesJournalAndHistoryAreOnDiskBeforeEachNextStep) {
  WritePackage("bin/firmware", StandardModules(), "<configure><save-and-restore enabled=\"yes\"/></configure>");
  stand_.modules[70].newVersion = "V2.00";
  rec_.messages.defaultAnswer = qzui::MessageResult::Yes;
  dialogs_.choice = kChoiceOutOfDate;
  ASSERT_TRUE(Make().InitInstance({}));
  const auto onDisk = [&] {
    CJournal journal;
    journal.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
    FileInputStream stream(JournalFile());
    journal.Load(stream);
    return test::JournalLines(journal);
  };
  std::vector<std::string> journalBehind;
  std::vector<std::string> historyBehind;
  std::string previous;
  stand_.onCommand = [&](const test::FakeStand::Call& call) {
    if (onDisk() != test::JournalLines(program_->journal())) journalBehind.push_back(call.command);
    if (!previous.empty() && test::ReadText(Path("histlog.txt")).find(previous) == std::string::npos)
      historyBehind.push_back(previous);
    previous = "kyrByPass:" + call.command + call.params + "==> rc:";
  };
  backup_.onStep = [&](const std::string& step) {
    if (onDisk() != test::JournalLines(program_->journal())) journalBehind.push_back(step);
  };
  program_->worker().RunRound();  // the reading, then the question and the start
  window_.RunAll();
  ASSERT_TRUE(program_->worker().IsJobPending());
  program_->worker().RunRound();
  ASSERT_TRUE(stand_.modules[70].accepted);
  EXPECT_THAT(backup_.log, ::testing::Contains("restore"));
  EXPECT_THAT(journalBehind, ::testing::IsEmpty());
  EXPECT_THAT(historyBehind, ::testing::IsEmpty());
  // The update's end is on disk while the program still runs.
  const std::vector<std::string> journal = onDisk();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back(), "199 =1");
  EXPECT_THAT(journal, ::testing::Contains(::testing::StartsWith("105 ")));
  EXPECT_THAT(test::ReadText(Path("histlog.txt")), HasSubstr("kyrByPass:71020"));
  stand_.onCommand = nullptr;
  backup_.onStep = nullptr;
  program_->ExitInstance();
}

// A second updater of the same kit, while the first holds the stand:
// Start Update says that another update holds the microscope (not that
// the microscope cannot be updated); once the first has ended, it does not.
TEST_F(ProgramStartTest, ASecondUpdaterSaysThatAnotherUpdateHoldsTheStand) {
  WritePackage("bin/firmware", StandardModules());
  ASSERT_TRUE(Make().InitInstance({}));
  const auto second = [&] {
    return std::make_unique<JorvektProgram>(ProgramSetting{kyr_, stand_, backup_, strings_, Services(), window_,
                                                           notes_, dialogs_, recent_, ProgramPath(), &clock_, 1000});
  };
  stand_.openFailures = 1000;  // the port is the first one's
  stand_.openErrorNumber = 501;
  std::unique_ptr<JorvektProgram> other = second();
  ASSERT_TRUE(other->InitInstance({}));
  other->worker().RunRound();
  window_.RunAll();
  // (The first program's own reading, when its worker's first round came
  // before the port was taken, asked its question meanwhile.)
  rec_.messages.shown.clear();
  other->view().OnStartUpdate();
  EXPECT_THAT(MessageTexts(), ElementsAre(::testing::StartsWith("Another Orvia Firmware Update is running and holds "
                                                                "the microscope")));
  other->ExitInstance();
  other.reset();
  program_->ExitInstance();
  program_.reset();
  window_.DropPending();

  rec_.messages.shown.clear();
  other = second();
  ASSERT_TRUE(other->InitInstance({}));
  other->worker().RunRound();
  window_.RunAll();
  other->view().OnStartUpdate();
  EXPECT_THAT(MessageTexts(), ElementsAre(::testing::Not(::testing::StartsWith("Another"))));
  other->ExitInstance();
}

// Closing the window while an update runs is refused with a message that
// says why and when it can close.
TEST_F(ProgramStartTest, ClosingDuringAnUpdateSaysWhyAndWhen) {
  WritePackage("bin/firmware", StandardModules());
  ASSERT_TRUE(Make().InitInstance({}));
  EXPECT_TRUE(program_->RequestClose());
  UpdateJob job;
  program_->worker().QueueJob(&job, nullptr);
  EXPECT_FALSE(program_->RequestClose());
  EXPECT_THAT(MessageTexts(), ElementsAre(::testing::AllOf(HasSubstr("cannot be stopped"),
                                                           HasSubstr("can be closed once the update has ended"))));
  program_->worker().RunRound();
  EXPECT_TRUE(program_->RequestClose());
  program_->ExitInstance();
}

// Saved settings whose writing back did not end (the program doing it was
// killed): the next start says so and offers to write them again; Yes
// writes them and journals it, No forgets the mark.
TEST_F(ProgramStartTest, AnInterruptedRestoreIsOfferedAgainAtTheStart) {
  // The mark as another program wrote it; shown and journalled with one
  // separator throughout.
  const std::string saved = kit_.root() + "\\Data\\jorvekt SN-12345 MAIN-STAND.QZS";
  const std::string shown = kit_.root() + "/Data/jorvekt SN-12345 MAIN-STAND.QZS";
  test::WriteText(shown, "saved state");
  // A default package as the stand holds it: nothing else is asked.
  WritePackage("bin/firmware", {{"Stand", "id=\"70\" version=\"V1.00\"", ""}, {"Focus", "id=\"71\" version=\"V1.40\"", ""}});
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    backup_.interrupted = InterruptedRestore{saved, "2026-03-14 12:05"};
    backup_.log.clear();
    rec_.messages.shown.clear();
    rec_.messages.answers = {yes ? qzui::MessageResult::Yes : qzui::MessageResult::No};
    ASSERT_TRUE(Make().InitInstance({}));
    ASSERT_FALSE(MessageTexts().empty());
    EXPECT_THAT(MessageTexts()[0], ::testing::StartsWith("Writing saved settings back to the microscope did not end"));
    EXPECT_THAT(MessageTexts()[0], HasSubstr("\r\n" + shown + "\r\nbegun 2026-03-14 12:05"));
    EXPECT_EQ(program_->worker().IsJobPending(), yes);
    program_->worker().RunRound();
    window_.RunAll();
    if (yes) {
      EXPECT_THAT(backup_.log, ElementsAre("create", "load " + saved, "restore"));
      EXPECT_THAT(JournalTexts(program_->journal()), ::testing::Contains("105 " + shown));
      EXPECT_EQ(MessageTexts().back(), "The saved settings\r\n" + shown + "\r\nwere written back to the microscope.");
    } else {
      EXPECT_THAT(backup_.log, ElementsAre("clear interrupted"));
    }
    program_->ExitInstance();
    program_.reset();
  }
}

TEST_F(ProgramStartTest, UnreadableJournalIsKeptAside) {
  fs::create_directories(kit_.root() + "/LOG");
  test::WriteText(JournalFile(), "not a journal");
  ASSERT_TRUE(Make().InitInstance({}));
  EXPECT_EQ(program_->journal().GetCount(), 2u);
  program_->ExitInstance();
  EXPECT_EQ(test::ReadText(JournalFile() + ".bad"), "not a journal");
  CJournal reread;
  FileInputStream stream(JournalFile());
  EXPECT_TRUE(reread.Load(stream));
  EXPECT_EQ(reread.GetCount(), 2u);
}

// A pipe or a link to an endless device at the journal's name is put aside
// as an unreadable journal at once, not waited for or read without end
// (the child has a generous alarm).
TEST_F(ProgramStartTest, APipeOrADeviceAtTheJournalsNameIsPutAside) {
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "link to /dev/zero");
    fs::remove_all(kit_.root() + "/LOG");
    fs::create_directories(kit_.root() + "/LOG");
    const std::string file = JournalFile();
    ASSERT_EQ(pipe ? ::mkfifo(file.c_str(), 0600) : ::symlink("/dev/zero", file.c_str()), 0);
    const int status = qztest::RunInChild([&] {
      ::alarm(20);
      if (!Make().InitInstance({})) return 1;
      const std::size_t entries = program_->journal().GetCount();
      program_->ExitInstance();
      program_.reset();
      return entries == 2 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(fs::is_fifo(fs::symlink_status(file + ".bad")), pipe);
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(file + ".bad")), !pipe);
  }
}

TEST_F(ProgramStartTest, StatusTimerFollowsTheStand) {
  ASSERT_TRUE(Make(1).InitInstance({}));
  EXPECT_TRUE(rec_.timers.IsSet(MainFrame::kWindowId, MainFrame::kStatusTimer));
  EXPECT_EQ(rec_.timers.Interval(MainFrame::kWindowId, MainFrame::kStatusTimer), 1000u);
  EXPECT_FALSE(program_->frame().standConnected());
  // Readings until the stand answered (a reading may also report that it
  // did not, on a machine slow to start the worker's first round).
  for (int reading = 0; reading < 20 && !program_->frame().standConnected(); ++reading) {
    ASSERT_TRUE(window_.WaitForTask());
    window_.RunAll();
    rec_.timers.Fire(MainFrame::kWindowId, MainFrame::kStatusTimer);
  }
  EXPECT_TRUE(program_->frame().standConnected());
  program_->CloseFrame();
  EXPECT_FALSE(rec_.timers.IsSet(MainFrame::kWindowId, MainFrame::kStatusTimer));
  program_->ExitInstance();
}

TEST_F(ProgramStartTest, CommandLineFileOrTheDefaultPackage) {
  WritePackage("bin/firmware", StandardModules());
  const std::string named = WritePackage("named", {{"Focus", "id=\"71\" version=\"V1.40\"", ""}});
  ASSERT_TRUE(Make().InitInstance({"/plenx", named}));
  EXPECT_EQ(program_->document().pathName(), named);
  EXPECT_EQ(program_->view().RowCount(), 1);
  EXPECT_EQ(recent_.files, std::vector<std::string>{named});
  program_->ExitInstance();
  program_.reset();

  ASSERT_TRUE(Make().InitInstance({}));
  EXPECT_EQ(program_->view().RowCount(), 2);
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update");
  const JorvektProgram::AboutTexts about = program_->About();
  EXPECT_EQ(about.title, "About Orvia Firmware Update 4.2.1.0");
  EXPECT_EQ(about.package, "Package: P-7");
  EXPECT_EQ(about.extra, "");
  program_->ExitInstance();
}

TEST_F(ProgramStartTest, ANamedPackageThatDoesNotExistEndsTheStartWithItsMessage) {
  WritePackage("bin/firmware", StandardModules());
  const std::string missing = Path("missing.dld");
  EXPECT_FALSE(Make().InitInstance({missing}));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The firmware package cannot be opened:\r\n" + missing +
                                                      "\r\n\r\nThere is no such file."});
  EXPECT_EQ(program_->frame().title(), "Orvia Firmware Update") << "no package name in the title";
  EXPECT_TRUE(recent_.files.empty());
  program_->ExitInstance();
}

// A named cabinet that is refused, or a file that is no package, ends the
// start after its message as a missing one does.
TEST_F(ProgramStartTest, ANamedPackageThatCannotBeOpenedEndsTheStart) {
  fs::create_directories(Path("tmp"));
  const qztest::ScopedEnv tmp("TMPDIR", Path("tmp").c_str());
  WritePackage("bin/firmware", StandardModules());
  const std::string cabinet = Path("evil.cab");
  test::WriteBytes(cabinet,
                   test::CabinetBytes({{"firmware.dld", PackageText(StandardModules())}, {"../evil.txt", "x"}}));
  const std::string bad = Path("bad.dld");
  test::WriteText(bad, "not xml");
  for (const std::string& named : {cabinet, bad}) {
    SCOPED_TRACE(named);
    rec_.messages.shown.clear();
    EXPECT_FALSE(Make().InitInstance({named}));
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(rec_.messages.shown[0].caption, "Orvia Firmware Update");
    EXPECT_EQ(program_->frame().title(), "Orvia Firmware Update") << "no package name in the title";
    EXPECT_TRUE(recent_.files.empty());
    program_->ExitInstance();
    program_.reset();
  }
  EXPECT_FALSE(fs::exists(Path("evil.txt")));
  EXPECT_TRUE(fs::is_empty(Path("tmp")));
}

TEST_F(ProgramStartTest, RecentFilesKeepTheLastFour) {
  recent_.files = {"a", "b"};
  RecentFileList list(recent_);
  list.Load();
  for (const char* f : {"c", "A", "d", "e"}) list.Add(f);
  EXPECT_THAT(list.files(), ElementsAre("e", "d", "A", "c"));
  EXPECT_EQ(recent_.files, list.files());
}

TEST_F(ProgramStartTest, ExitWritesTheLastHistoryLine) {
  ASSERT_TRUE(Make().InitInstance({}));
  program_->ExitInstance();
  const std::string log = test::ReadText(Path("histlog.txt"));
  EXPECT_THAT(log, HasSubstr("at the end: "));
  EXPECT_THAT(log, HasSubstr(" objects"));
}

}  // namespace
}  // namespace jorvekt

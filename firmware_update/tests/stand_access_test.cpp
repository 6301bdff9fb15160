// The stand session and the stand queries against a scripted stand.
#include "firmware_update/stand_access.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "firmware_update/journal.h"
#include "firmware_update/package_language.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/tests/fake_stand.h"
#include "firmware_update/tests/hex_fixtures.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

using test::FakeClock;
using test::FakeModule;
using test::FakeStand;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs a session against a scripted stand and a fake clock, so no hardware answers and no real
// time passes. Three units are scripted: 70 as master, 71, and 76, which sits in its boot loader.
// A test opens the session itself unless the closed state is its subject, sets failure switches on
// stand_, and then reads back what the stand recorded: calls, time-outs, display texts and the
// sleeps of the clock. The display state lives outside the session, which is why the fixture
// resets it before and after each test.
class StandAccessTest : public ::testing::Test {
 protected:
  StandAccessTest() {
    ResetStandDisplay();
    stand_.modules[70] = test::MakeModule("Stand", "V1.10");
    stand_.modules[71] = test::MakeModule("Focus", "V2.00b3");
    stand_.modules[76] = test::MakeModule("Nosepiece", "", true);
  }
  // The display id and the found flag are set through free functions, so without this reset a test
  // that calls SetDisplayId would change the start of the next one in the same process.
  ~StandAccessTest() override { ResetStandDisplay(); }

  FakeClock clock_;
  // The order of these members matters: stand_ takes the address of clock_, and session_ is built
  // from both, while members are initialized in the order of their declaration.
  FakeStand stand_{&clock_};
  Ref<CStandSession> session_ = MakeRef<CStandSession>(stand_, clock_);
};

// Support is known once an open tells: a stand that does not answer (or
// another failure) is not one without the download functions.
TEST_F(StandAccessTest, OpenSetsTheSessionTimeOutAndTracksSupport) {
  EXPECT_FALSE(session_->notSupported());  // before the first open
  // One scripted failure is used up by one Open, so the call below fails with 8 and the next Open,
  // with nothing changed in between, succeeds.
  stand_.openFailures = 1;
  stand_.openErrorNumber = 8;
  session_->Open();
  EXPECT_EQ(session_->handle(), nullptr);
  EXPECT_FALSE(session_->notSupported());
  EXPECT_EQ(session_->lastOpenError().number, 8);
  EXPECT_STREQ(session_->lastOpenError().text, "open failed");
  session_->Open();
  ASSERT_NE(session_->handle(), nullptr);
  EXPECT_FALSE(session_->notSupported());
  EXPECT_EQ(session_->lastOpenError().number, 0) << "an open that succeeded leaves no failure";
  // The session sets 2000 as its own time-out when it opens; the later tests expect to find this
  // value again after each command that used another one.
  EXPECT_EQ(stand_.timeout(), 2000);
  KyrDownloadHandle* first = session_->handle();
  session_->Open();  // already open: nothing happens
  EXPECT_EQ(session_->handle(), first);
  // The count is 1 after three calls of Open: the failed one does not count as an open, and the
  // one on an open session does not reach the stand.
  EXPECT_EQ(stand_.opens, 1);

  session_->Close();
  EXPECT_EQ(session_->handle(), nullptr);
  EXPECT_EQ(stand_.closes, 1);
  // The session has to be closed at this point, since Open on an open session returns without
  // asking the stand and the scripted failure would stay unused.
  stand_.openFailures = 1;
  stand_.openErrorNumber = 12;
  session_->Open();
  EXPECT_FALSE(session_->notSupported());  // another failure leaves the flag
  stand_.openFailures = 1;
  stand_.openErrorNumber = kErrMissingServerFunction;
  session_->Open();
  EXPECT_TRUE(session_->notSupported());
  // The flag was set by the open before. A different error, 501, clears it again, so it follows
  // the latest attempt and does not stick.
  stand_.openFailures = 1;
  stand_.openErrorNumber = 501;
  session_->Open();
  EXPECT_FALSE(session_->notSupported()) << "the last open tells";
  stand_.openFailures = 1;
  stand_.openErrorNumber = kErrMissingServerFunction;
  // The first Open uses up the scripted failure that sets the flag, the second one succeeds and
  // has to clear it.
  session_->Open();
  session_->Open();
  EXPECT_FALSE(session_->notSupported());
}

// Private paths are handed to the stand at the open, recorded here as root, two file names and
// language joined by bars. A null file name arrives as empty text and a null language as ENG.
TEST_F(StandAccessTest, PrivateConfigurationOpensWithItsPaths) {
  session_->SetPrivateConfigPaths("\\kit", "kyr.ini", nullptr, nullptr);
  session_->Open();
  // New paths reach the stand only with a new open, so the session is closed before they are set a
  // second time.
  session_->Close();
  session_->SetPrivateConfigPaths(std::string(300, 'r').c_str(), "l", "p", std::string(40, 'L').c_str());
  session_->Open();
  ASSERT_EQ(stand_.privateOpens.size(), 2u);
  EXPECT_EQ(stand_.privateOpens[0], "\\kit|kyr.ini||ENG");
  // Overlong texts are cut instead of refused: the root of 300 characters to 260, the language of
  // 40 to 31.
  EXPECT_EQ(stand_.privateOpens[1], std::string(260, 'r') + "|l|p|" + std::string(31, 'L'));
  // A buffer that is too small gets a cut, terminated text and the call still returns 1: 8 bytes
  // hold seven letters and the terminator. A caller cannot tell the cut from the return value.
  char root[8];
  EXPECT_EQ(session_->GetUpdateRootDir(root, sizeof root), 1);
  EXPECT_STREQ(root, "rrrrrrr");
}

TEST_F(StandAccessTest, RootDirectoryOfTheKit) {
  // No private paths are set here, so the root comes from the registry entry written below, and
  // the session need not be open for it.
  qztest::TestEnv env;
  ASSERT_TRUE(qztest::TempKit::SetRegistry("/kit/root", "kyr.ini", "phys.ini", "ENG", "FALSE"));
  char root[64];
  EXPECT_EQ(session_->GetUpdateRootDir(root, sizeof root), 1);
  EXPECT_STREQ(root, "/kit/root");
}

TEST_F(StandAccessTest, TemporaryTimeOutIsRestoredAlsoWhenTheCommandFails) {
  session_->Open();
  char answer[kStandAnswerSize] = {};
  // Starts at a value that is neither 0 nor 1, so that the check below proves the command wrote
  // the flag.
  std::uint32_t err = 9;
  EXPECT_EQ(SendStandCommand(*session_, "71002", nullptr, answer, &err, 5000), 1);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(answer, " Focus V2.00b3");
  EXPECT_EQ(SendStandCommand(*session_, "99002", nullptr, answer, &err, 5000), 0);  // no such unit
  EXPECT_EQ(err, 1u);
  // Traced: 2000 from the open, then 5000 and back to 2000 for the command that works, and the
  // same pair for the one that fails.
  EXPECT_THAT(stand_.timeouts, ElementsAre(2000, 5000, 2000, 5000, 2000));
  EXPECT_EQ(stand_.calls[0].timeout, 5000);
  EXPECT_EQ(stand_.calls[1].timeout, 5000);
}

TEST_F(StandAccessTest, NothingIsSentWithoutHandleOrTimeOut) {
  std::uint32_t err = 0;
  // The session has not been opened yet. The missing handle is reported like a failed command:
  // return value 0 and error flag 1.
  EXPECT_EQ(SendStandCommand(*session_, "70001", nullptr, nullptr, &err, 0), 0);
  EXPECT_EQ(err, 1u);
  session_->Open();
  stand_.failSetTimeout = true;
  err = 0;
  EXPECT_EQ(SendStandCommand(*session_, "70001", nullptr, nullptr, &err, 5000), 0);
  EXPECT_EQ(err, 1u);
  stand_.failSetTimeout = false;
  // Setting would work now, but the time-out in force cannot be read, so there would be no value
  // to put back afterwards. The command is not sent.
  stand_.failGetTimeout = true;
  err = 0;
  EXPECT_EQ(SendStandCommand(*session_, "70001", nullptr, nullptr, &err, 5000), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_TRUE(stand_.calls.empty());
  // Works although reading the time-out still fails: a time-out of 0 asks for no change, so it is
  // neither read nor set. The check for no calls stands before this line because this command does
  // go out.
  EXPECT_EQ(SendStandCommand(*session_, "70001", nullptr, nullptr, nullptr, 0), 1);  // no error flag given
}

TEST_F(StandAccessTest, EveryCommandLeavesATraceLine) {
  qztest::TempDir dir;
  const auto previous = std::filesystem::current_path();
  // The history log is written to the current directory, so the test moves into its temporary one
  // and moves back before that is deleted.
  std::filesystem::current_path(dir.path());
  // Drops the lines that earlier tests left in the log; the numbers in the expected text start at
  // 0 only then.
  ClearHistoryLog();
  session_->Open();
  char answer[kStandAnswerSize] = {};
  std::uint32_t err = 0;
  SendStandCommand(*session_, "71002", nullptr, answer, &err, 0);
  SendStandCommand(*session_, "75020", " x", nullptr, &err, 0);
  SendStandCommand(*session_, "99002", "", answer, &err, 0);
  WriteHistoryLog();
  ClearHistoryLog();
  std::filesystem::current_path(previous);
  // A null parameter or answer shows as <NULL>, an empty parameter as nothing. The third command
  // fails without touching the answer buffer, so its line still carries the Focus answer of the
  // first command in front of the error text.
  EXPECT_EQ(test::ReadText(dir.Path("histlog.txt")),
            "(0):kyrByPass:71002<NULL>==> rc:1 Focus V2.00b3\n"
            "(1):kyrByPass:75020 x==> rc:1<NULL>\n"
            "(2):kyrByPass:99002==> rc:0 Focus V2.00b3Error: stand error\n");
}

// An error text's kit path is written as the platform writes paths.
TEST_F(StandAccessTest, TheTraceLineOfAnErrorShowsItsPathWithThePlatformSeparator) {
  qztest::TempDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  ClearHistoryLog();
  session_->Open();
  // Both separators are mixed in one path on purpose: the slashes have to stay and the two
  // backslashes have to become slashes.
  stand_.failText = "File /home/u/kit\\mic\\qzh2.dat could not be found.";
  char answer[kStandAnswerSize] = {};
  std::uint32_t err = 0;
  SendStandCommand(*session_, "99002", "", answer, &err, 0);
  WriteHistoryLog();
  ClearHistoryLog();
  std::filesystem::current_path(previous);
  const std::string history = test::ReadText(dir.Path("histlog.txt"));
  EXPECT_NE(history.find("Error: File /home/u/kit/mic/qzh2.dat could not be found."), std::string::npos) << history;
}

TEST_F(StandAccessTest, RetriesWithPausesAfterFlaggedFailures) {
  session_->Open();
  stand_.answering = false;
  std::uint32_t err = 7;
  EXPECT_EQ(SendStandCommandRetry(*session_, "71010", " :00000001FF", nullptr, &err, 20), 0);
  // The flag ends at 0 even though each try failed with it set; only the return value tells that
  // the command did not get through.
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(stand_.calls.size(), 20u);
  // There are as many pauses as tries, 20 and not 19, because the last failure is followed by a
  // pause too.
  EXPECT_EQ(clock_.sleeps, std::vector<std::uint32_t>(20, 2000));

  stand_.calls.clear();
  err = 7;
  // With no tries allowed nothing is sent, the result is a failure, and the error flag is still
  // written.
  EXPECT_EQ(SendStandCommandRetry(*session_, "71010", nullptr, nullptr, &err, 0), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_TRUE(stand_.calls.empty());

  stand_.answering = true;
  stand_.unbound = true;  // failures without the error flag are tried again at once
  clock_.sleeps.clear();
  err = 7;
  EXPECT_EQ(SendStandCommandRetry(*session_, "71002", nullptr, nullptr, &err, 5), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(stand_.calls.size(), 5u);
  EXPECT_TRUE(clock_.sleeps.empty());

  stand_.unbound = false;
  stand_.calls.clear();
  EXPECT_EQ(SendStandCommandRetry(*session_, "71002", nullptr, nullptr, &err, 20), 1);
  EXPECT_EQ(stand_.calls.size(), 1u);
  EXPECT_TRUE(clock_.sleeps.empty());
}

TEST_F(StandAccessTest, WaitingForTheStand) {
  // The stand is asked every 500 ms: the tries at 500, 1000 and 1500 get no answer, the one at
  // 2000 does. That makes four commands and no pause after the last. The session is opened by the
  // wait itself.
  stand_.silentUntilSecond = 2;  // answers after 1.5 s of silence
  clock_.nowMs = 500;
  EXPECT_TRUE(session_->WaitForStand(60000));
  EXPECT_NE(session_->handle(), nullptr);
  EXPECT_EQ(clock_.nowMs, 2000u);
  EXPECT_EQ(stand_.CommandsWithCode("70001").size(), 4u);

  stand_.calls.clear();
  stand_.answering = false;
  clock_.sleeps.clear();
  clock_.nowMs = 0;
  EXPECT_FALSE(session_->WaitForStand(60000));
  // 60000 ms in steps of 500 ms make 120 tries, each followed by a pause, so the fake clock ends
  // at exactly the limit.
  EXPECT_EQ(clock_.sleeps.size(), 120u);
  EXPECT_EQ(clock_.nowMs, 60000u);
  EXPECT_EQ(stand_.CommandsWithCode("70001").size(), 120u);
}

TEST_F(StandAccessTest, ModulesAndVersions) {
  session_->Open();
  const Ref<StandModuleSet> set = MakeRef<StandModuleSet>();
  ASSERT_TRUE(ReadStandModuleVersions(*session_, set.get(), 70, nullptr));
  ASSERT_EQ(set->modules().Count(), 3u);
  ModuleRecord* stand = set->modules().Find("Stand");
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->id(), 70);
  EXPECT_EQ(stand->version(), "V1.10");
  EXPECT_FALSE(stand->IsBoot());
  ModuleRecord* nosepiece = set->modules().Find("Nosepiece");
  EXPECT_EQ(nosepiece->version(), "");
  EXPECT_TRUE(nosepiece->IsBoot());  // "76001" answered BIOS
  // A command is the unit number followed by a three-digit code. The master is asked first; each
  // unit found then gets 002 for its name and version and 001 for its loader state. The unused
  // numbers between 71 and 76 get no command.
  EXPECT_THAT(stand_.Commands(), ElementsAre("70001", "70002", "70001", "71002", "71001", "76002", "76001"));
}

TEST_F(StandAccessTest, MasterInItsBootLoaderListsOnlyItself) {
  session_->Open();
  // Units 71 and 76 are still scripted, but once the master answers from its loader no other unit
  // is asked.
  stand_.masterInLoader = true;
  const Ref<StandModuleSet> set = MakeRef<StandModuleSet>();
  ASSERT_TRUE(ReadStandModuleVersions(*session_, set.get(), 70, nullptr));
  EXPECT_EQ(set->modules().Count(), 1u);
  EXPECT_TRUE(set->modules().Find("Stand")->IsBoot());
  EXPECT_THAT(stand_.Commands(), ElementsAre("70001", "70002", "70001"));
}

TEST_F(StandAccessTest, ModulesCountedWithoutASet) {
  session_->Open();
  stand_.modules[72] = test::MakeModule("");  // answers without a name word
  EXPECT_TRUE(ReadStandModuleVersions(*session_, nullptr, 70, nullptr));
  // Only the nameless unit 72 is left, without a master. The result tells whether anything was
  // counted, not whether a usable name was found.
  stand_.modules.clear();
  stand_.modules[72] = test::MakeModule("");
  EXPECT_TRUE(ReadStandModuleVersions(*session_, nullptr, 70, nullptr));  // counted, though nameless
  stand_.modules.clear();
  EXPECT_FALSE(ReadStandModuleVersions(*session_, nullptr, 70, nullptr));
  stand_.answering = false;
  EXPECT_FALSE(ReadStandModuleVersions(*session_, nullptr, 70, nullptr));
  session_->Close();
  EXPECT_FALSE(ReadStandModuleVersions(*session_, nullptr, 70, nullptr));
}

TEST_F(StandAccessTest, AliasesRenameOrDropModules) {
  stand_.modules[72] = test::MakeModule("FOC");  // an alias under 71 only
  stand_.modules[73] = test::MakeModule("LDR", "V0.1");
  const Ref<AliasTable> aliases = MakeRef<AliasTable>();
  // Aliases belong to one unit number. FOC is known under 71 only, so unit 72, which answers with
  // it, is dropped. The second alias matches Focus in spite of its lower case, and the last
  // argument of the third marks unit 73 as being in its loader.
  aliases->AddAlias(71, "FOC", "Focus2", false);
  aliases->AddAlias(71, "focus", "FocusDrive", false);
  aliases->AddAlias(73, "LDR", "Stage", true);
  session_->Open();
  const Ref<StandModuleSet> set = MakeRef<StandModuleSet>();
  ASSERT_TRUE(ReadStandModuleVersions(*session_, set.get(), 70, aliases.get()));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < set->modules().Count(); ++i) names.push_back(set->modules().At(i)->name());
  EXPECT_THAT(names, ElementsAre("Stand", "FocusDrive", "Stage", "Nosepiece"));
  EXPECT_TRUE(set->modules().Find("Stage")->IsBoot());
  EXPECT_THAT(set->modules().Find("Stage")->ids(), ElementsAre(73));
}

TEST_F(StandAccessTest, ReadingTheIdentity) {
  session_->Open();
  StandIdentity identity;
  ASSERT_TRUE(ReadStandIdentity(identity, *session_, 70));
  EXPECT_EQ(identity.Field(1), "SYS");
  EXPECT_EQ(identity.Field(2), "2001");
  EXPECT_EQ(identity.Field(3), "X4");
  EXPECT_EQ(identity.Field(4), "QZ-STAND 5");
  EXPECT_EQ(identity.Field(5), "MAIN-STAND");
  EXPECT_EQ(identity.Field(6), "0815");
  EXPECT_EQ(identity.Field(7), "REV C");
  EXPECT_EQ(identity.Field(8), "SN-12345");
  // Six items are asked for and eight fields come out, so some answers are split into several
  // fields.
  EXPECT_THAT(stand_.Commands(), ElementsAre("70024| 1", "70024| 2", "70024| 3", "70024| 4", "70024| 5", "70024| 6"));

  // These answers lack the marks at which the first items are split. The read still succeeds: the
  // whole first text goes to field 4 without its leading space, and the fields that depend on a
  // split are empty.
  stand_.identity = {" no type", " no slash", " no separator", " 4", " 5", " 6"};
  ASSERT_TRUE(ReadStandIdentity(identity, *session_, 70));
  EXPECT_EQ(identity.Field(4), "no type");
  EXPECT_EQ(identity.Field(1), "");
  EXPECT_EQ(identity.Field(5), "");
  EXPECT_EQ(identity.Field(3), "");
  EXPECT_EQ(identity.Field(6), "");

  const StandIdentity before = identity;
  // The sixth item no longer comes, which fails the read; the fields compared below keep the
  // values of the read before.
  stand_.identityItems = 5;
  EXPECT_FALSE(ReadStandIdentity(identity, *session_, 70));
  EXPECT_EQ(identity.Field(8), before.Field(8));
  EXPECT_EQ(identity.Field(4), before.Field(4));
}

TEST_F(StandAccessTest, DisplayTextNeedsTheDisplayOfThePackage) {
  stand_.modules[75] = test::MakeModule("Display");
  session_->Open();
  EXPECT_EQ(ShowStandDisplayText(*session_, "ABC"), 0);  // no display id
  SetDisplayId(75);
  EXPECT_EQ(ShowStandDisplayText(*session_, "ABC"), 0);  // not found yet
  // Finding the display takes a read with a module set after the id has been set, which is why the
  // two calls above send nothing.
  ASSERT_TRUE(ReadStandModuleVersions(*session_, MakeRef<StandModuleSet>().get(), 70, nullptr));
  EXPECT_TRUE(IsDisplayFound());
  EXPECT_EQ(ShowStandDisplayText(*session_, "ABC"), 1);
  EXPECT_EQ(ShowStandDisplayText(*session_, "FIRMWARE UPDATE!!"), 1);
  EXPECT_EQ(ShowStandDisplayText(*session_, nullptr), 0);
  // The text is centred in 16 characters and 16 blanks follow. ABC leaves 13 blanks, 6 before and
  // 7 after it; the second text has 17 characters and loses its last one. The null text adds no
  // entry.
  EXPECT_THAT(stand_.displayTexts, ElementsAre(" 00       ABC       " + std::string(16, ' '),
                                               " 00 FIRMWARE UPDATE!" + std::string(16, ' ')));
  const FakeStand::Call& last = stand_.calls.back();
  EXPECT_FALSE(last.answerBuffer);
  SetDisplayId(76);
  ASSERT_TRUE(ReadStandModuleVersions(*session_, nullptr, 70, nullptr));  // without a set nothing is found
  EXPECT_FALSE(IsDisplayFound());
}

TEST_F(StandAccessTest, EndOfUpdate) {
  // Without a handle the result is 0. Below, a silent stand still gives 1: the result tells that
  // the command was sent, not that it was answered. It goes out once, without retries, and the
  // usual time-out is back afterwards.
  EXPECT_EQ(SendUpdateEnd(*session_), 0);
  session_->Open();
  stand_.answering = false;
  EXPECT_EQ(SendUpdateEnd(*session_), 1);
  ASSERT_EQ(stand_.calls.size(), 1u);
  EXPECT_EQ(stand_.calls[0].command, "71020");
  EXPECT_FALSE(stand_.calls[0].answerBuffer);
  EXPECT_EQ(stand_.calls[0].timeout, 60000);
  EXPECT_EQ(stand_.timeout(), 2000);
}

}  // namespace
}  // namespace jorvekt

// The program Jorvekt on the simulated current stand, killed after each
// step its journal records during an update that saves the stand's
// settings first and writes them back last (the master, the focus and the
// lamp out of date), then started again: what the next start asks and
// offers, and what the stand holds after it. A kill leaves the journal
// file as it was at that step and a stand that the dead program no longer
// reaches.
#include <gmock/gmock.h>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "firmware_update/qt/tests/program_on_simulated_stand.h"
#include "firmware_update/tests/fake_stand.h"

namespace jorvekt {
namespace {

using ::testing::IsEmpty;

// The download link of a program killed once its journal holds the given
// number of entries of the update (counted from "Starting Update"): from
// the first call after that nothing reaches the stand, the stand falls
// silent (the save-and-restore module reaches it on its own way), and the
// journal file is kept as it was then.
class KilledAtJournalStep : public StandLink {
 public:
  KilledAtJournalStep(StandLink& link, qzsim::Simulator& sim) : link_(link), sim_(sim) {}

  void Arm(const CJournal* journal, std::string journalFile, std::size_t afterEntries) {
    journal_ = journal;
    journalFile_ = std::move(journalFile);
    afterEntries_ = afterEntries;
  }
  bool killed() const { return killed_; }
  const std::string& journalAtKill() const { return journalAtKill_; }

  KyrDownloadHandle* DownloadOpen(std::uint32_t* err) override {
    if (Dead()) return Refused(err);
    return link_.DownloadOpen(err);
  }
  KyrDownloadHandle* PrivateDownloadOpen(const char* r, const char* l, const char* p, const char* g,
                                         std::uint32_t* err) override {
    if (Dead()) return Refused(err);
    return link_.PrivateDownloadOpen(r, l, p, g, err);
  }
  std::int32_t DownloadClose(KyrDownloadHandle* h, std::uint32_t* err) override { return link_.DownloadClose(h, err); }
  std::int32_t ByPass(KyrDownloadHandle* h, const char* command, const char* params, char* answer,
                      std::uint32_t* err) override {
    if (Dead()) {
      *err = 1;
      return 0;
    }
    return link_.ByPass(h, command, params, answer, err);
  }
  std::int32_t GetStandTimeout(KyrDownloadHandle* h, std::uint32_t* err) override {
    return link_.GetStandTimeout(h, err);
  }
  std::int32_t SetStandTimeout(KyrDownloadHandle* h, std::int32_t t, std::uint32_t* err) override {
    return link_.SetStandTimeout(h, t, err);
  }
  std::int32_t GetLastError(ErrorRecord* record) override {
    if (!killed_) return link_.GetLastError(record);
    *record = ErrorRecord{};
    record->number = qz::kErrTimeout;
    std::snprintf(record->text, sizeof record->text, "Device QZKEV2 timed out.");
    return 1;
  }

 private:
  static KyrDownloadHandle* Refused(std::uint32_t* err) {
    *err = 1;
    return nullptr;
  }
  // The update's entries so far (from its "Starting Update" on).
  std::size_t UpdateEntries() const {
    for (std::size_t i = journal_->GetCount(); i > 0; --i)
      if (journal_->GetAt(i - 1)->code == kCodeUpdateStarted) return journal_->GetCount() - (i - 1);
    return 0;
  }
  bool Dead() {
    if (killed_) return true;
    if (journal_ == nullptr || UpdateEntries() < afterEntries_) return false;
    killed_ = true;
    journalAtKill_ = test::ReadText(journalFile_);
    sim_.SetSilent(true);
    return true;
  }

  StandLink& link_;
  qzsim::Simulator& sim_;
  const CJournal* journal_ = nullptr;
  std::string journalFile_;
  std::size_t afterEntries_ = 0;
  bool killed_ = false;
  std::string journalAtKill_;
};

// The update's journal steps: "Starting Update", the package's version,
// the backup (103, 101, 102), three modules started and ended, the
// settings written back (104, 105) and the update's result.
constexpr std::size_t kUpdateSteps = 14;

class JorvektKilledAtAJournalStep : public simtest::ProgramOnSimulatedStand,
                                    public ::testing::WithParamInterface<std::size_t> {
 protected:
  void SetUp() override {
    ProgramOnSimulatedStand::SetUp();
    WritePackage("V1.50");
    // The lab's own focus settings, which new firmware forgets.
    ASSERT_TRUE(sim().SetValue(71, "ramp", 2));
    ASSERT_TRUE(sim().SetValue(71, "speed", 40000));
  }
  void TearDown() override {
    if (program_) program_->ExitInstance();
    program_.reset();
    window_.DropPending();
    ProgramOnSimulatedStand::TearDown();
  }

  // The program as the user starts it with the package; its worker's own
  // rounds wait long, the test runs them.
  JorvektProgram& Start(StandLink& link) {
    program_ = MakeProgram(link, 3600 * 1000);
    EXPECT_TRUE(program_->InitInstance({Path("pkg/firmware.dld")}));
    return *program_;
  }
  // Ends the program as a kill does: the journal file as it was at the kill.
  void Kill(const std::string& journalAtKill) {
    const std::string file = program_->frame().journalPath();
    program_->ExitInstance();
    program_.reset();
    window_.DropPending();
    if (!journalAtKill.empty()) test::WriteText(FileSystemPath(file), journalAtKill);
  }
  // Rounds until the worker read the stand and the window took it (and
  // whatever that asked the user), or a job waits.
  void PollUntilRead() {
    for (int i = 0; i < 4 && !program_->worker().IsJobPending(); ++i) Poll();
  }
  // A queued job run to its end.
  void RunJob() {
    ASSERT_TRUE(program_->worker().IsJobPending());
    test::RunRoundWithTheWindow(program_->worker(), window_);
  }

  std::vector<std::string> Shown(const std::string& start) const {
    std::vector<std::string> texts;
    for (const auto& m : rec_.messages.shown)
      if (m.text.rfind(start, 0) == 0) texts.push_back(m.text);
    return texts;
  }
  std::vector<std::string> JournalOnDisk() const {
    CJournal journal;
    journal.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
    FileInputStream stream(stand_.root() + "/LOG/jorvekt.lbo");
    EXPECT_TRUE(journal.Load(stream));
    std::vector<std::string> lines = test::JournalLines(journal);
    lines.insert(lines.begin(), "");  // JournalLines leaves the first entry out
    return lines;
  }
  static std::vector<std::string> Since(const std::vector<std::string>& lines, const std::string& first) {
    for (std::size_t i = lines.size(); i > 0; --i)
      if (lines[i - 1].rfind(first, 0) == 0) return {lines.begin() + static_cast<std::ptrdiff_t>(i - 1), lines.end()};
    return {};
  }

};

const char kUpdateQuestion[] = "The Orvia Microscope Firmware Update Wizard has detected";
const char kWriteBackOffer[] = "An earlier update of this microscope saved its settings and ended before";
const char kReuseQuestion[] = "An earlier update of this microscope did not end";

TEST_P(JorvektKilledAtAJournalStep, TheNextStartOffersWhatWasLeftUndone) {
  const std::size_t step = GetParam();
  // ---- the update, killed after the step
  KilledAtJournalStep killable(link_, sim());
  Start(killable);
  killable.Arm(&program_->journal(), FileSystemPath(program_->frame().journalPath()), step);
  rec_.messages.defaultAnswer = qzui::MessageResult::Yes;  // update when asked
  dialogs_.choice = kChoiceOutOfDate;
  PollUntilRead();
  RunJob();
  Kill(killable.journalAtKill());
  sim().SetSilent(false);

  const std::vector<std::string> left = Since(JournalOnDisk(), "100 ");
  ASSERT_FALSE(left.empty());
  SCOPED_TRACE("the journal at the kill: " + ::testing::PrintToString(left));
  const auto has = [&](const std::string& line) { return std::find(left.begin(), left.end(), line) != left.end(); };
  const bool backedUp = std::any_of(left.begin(), left.end(), [](const std::string& l) { return l.rfind("102 ", 0) == 0; });
  const auto modulesDone = std::count(left.begin(), left.end(), "119 =1");
  const bool writtenBack = has("104 File restored!");
  EXPECT_GE(left.size(), step) << "the steps up to the kill are on disk";
  if (writtenBack) {
    EXPECT_EQ(sim().Value(71, "ramp"), 2);
  } else if (modulesDone >= 2) {
    EXPECT_EQ(sim().Value(71, "ramp"), 5) << "the focus's new firmware started with its factory settings";
    EXPECT_EQ(sim().Value(71, "speed"), 100000);
  }

  // ---- the next start
  rec_.messages.shown.clear();
  rec_.messages.defaultAnswer = qzui::MessageResult::No;
  // Yes to the first question and to the backup offered with the update.
  rec_.messages.answers = {qzui::MessageResult::Yes, qzui::MessageResult::Yes};
  dialogs_.choice = kChoiceOutOfDate;
  sim().ClearTranscript();
  Start(link_);
  PollUntilRead();

  if (modulesDone < 3) {
    // A module is still out of date: the update is offered, and with it the
    // backup, which is written back after the rest of the update.
    EXPECT_EQ(Shown(kUpdateQuestion).size(), 1u);
    EXPECT_THAT(Shown(kWriteBackOffer), IsEmpty());
    EXPECT_EQ(Shown(kReuseQuestion).size(), backedUp ? 1u : 0u);
    RunJob();
    EXPECT_EQ(rec_.messages.shown.back().text, "Firmware Update finished successfully!");
  } else if (!writtenBack) {
    // Every module is current and the settings were never written back: the
    // start offers them, alone.
    EXPECT_THAT(Shown(kUpdateQuestion), IsEmpty());
    ASSERT_EQ(Shown(kWriteBackOffer).size(), 1u);
    RunJob();
    EXPECT_THAT(rec_.messages.shown.back().text, ::testing::StartsWith("The saved settings\r\n"));
    EXPECT_THAT(rec_.messages.shown.back().text, ::testing::EndsWith("were written back to the microscope."));
    for (const char* code : {"009", "010", "011", "018"})
      for (const char* unit : {"70", "71", "77"})
        EXPECT_THAT(Sent(std::string(unit) + code), IsEmpty()) << "no firmware sent: " << unit << code;
  } else {
    // Written back: nothing to ask.
    EXPECT_THAT(rec_.messages.shown, IsEmpty());
  }
  EXPECT_EQ(sim().Value(71, "ramp"), 2) << "the lab's settings are the stand's again";
  EXPECT_EQ(sim().Value(71, "speed"), 40000);
  for (int unit : {70, 71, 77}) ASSERT_TRUE(sim().Firmware(unit)) << unit;
  EXPECT_EQ(sim().Firmware(77)->accepted, 1) << "each module flashed once";

  // Nothing is left to offer at the start after that.
  program_->ExitInstance();
  program_.reset();
  window_.DropPending();
  rec_.messages.shown.clear();
  Start(link_);
  PollUntilRead();
  EXPECT_THAT(rec_.messages.shown, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryStep, JorvektKilledAtAJournalStep, ::testing::Range<std::size_t>(1, kUpdateSteps + 1),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return "After" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace jorvekt

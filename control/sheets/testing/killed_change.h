// A change made by the program's objects on the kit the registry points at,
// in a child process that is killed (SIGKILL, as kill -9) at one step of
// it: right before or right after one of its writes of the kit's files and
// the stand (the facade's write functions of the objective, filter cube and
// position data). What the kit and the simulated stand hold afterwards is
// what such a kill leaves.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_common/kyr_api/forwarding_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/kit_stand_change.h"
#include "control/sheets/testing/session_rig.h"
#include "platform/paths.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/test_env.h"

namespace pelvoran::testing {

// Counts the writes; kills its process at step killAt (2k - 1: before write
// k, 2k: after it; 0: never).
class KillingKyrApi : public qz::ForwardingKyrApi {
 public:
  KillingKyrApi(qz::KyrApi& next, int killAt) : qz::ForwardingKyrApi(next), killAt_(killAt) {}
  int writes() const { return writes_; }

  std::int32_t TurSetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position, const char* key,
                                 std::int32_t value, std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::TurSetLensPosData(tur, source, position, key, value, err); });
  }
  std::int32_t FloSetUserDefinedData(FloHandle* flo, const char* filter, const char* field, const char* value,
                                     std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::FloSetUserDefinedData(flo, filter, field, value, err); });
  }
  std::int32_t FloSetPosName(FloHandle* flo, std::int32_t source, std::int32_t pos, const char* name,
                             std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::FloSetPosName(flo, source, pos, name, err); });
  }
  std::int32_t FloSetPosDescription(FloHandle* flo, std::int32_t pos, const char* text, std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::FloSetPosDescription(flo, pos, text, err); });
  }
  std::int32_t FloSetOrviaFilterNameAndType(FloHandle* flo, std::int32_t index, const char* name, std::int32_t type,
                                            std::uint32_t* err) override {
    return Step([&] { return ForwardingKyrApi::FloSetOrviaFilterNameAndType(flo, index, name, type, err); });
  }

 private:
  std::int32_t Step(const std::function<std::int32_t()>& write) {
    ++writes_;
    if (2 * writes_ - 1 == killAt_) ::raise(SIGKILL);
    const std::int32_t result = write();
    if (2 * writes_ == killAt_) ::raise(SIGKILL);
    return result;
  }
  int killAt_;
  int writes_ = 0;
};

// The program's objects on the kit (as KitSessionRig) with the writes going
// through a KillingKyrApi.
class KillingSessionRig : public SessionRig {
 public:
  explicit KillingSessionRig(int killAt) : killer(production, killAt) {
    kyr.PassThrough(killer, FakeKyrApi::FunctionNames());
    settings.expertMode = 1;
    opened = session.Open();
    if (opened == 1) setupData.Load();
  }
  ~KillingSessionRig() {
    if (session.stand == nullptr) return;
    std::uint32_t err = 0;
    production.KyrClo(session.stand, &err);
  }
  KillingKyrApi killer;
  int opened = 0;
};

// Runs change in a child process killed at step killAt; the child's writes
// when it was not killed (-1: killed, -2: the kit did not open or the child
// failed otherwise).
inline int RunKilledChange(int killAt, const std::function<void(KillingSessionRig&)>& change) {
  const pid_t child = ::fork();
  if (child == 0) {
    int writes = 254;
    {
      KillingSessionRig rig(killAt);
      if (rig.opened != 1) ::_exit(255);
      change(rig);
      writes = rig.killer.writes();
    }
    ::_exit(writes > 250 ? 250 : writes);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -2;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) >= 254) return -2;
  return WEXITSTATUS(status);
}

// The "key=value;" lines of a section of an INI text whose keys begin with
// prefix, in key order.
inline std::string SectionLines(const std::string& text, const std::string& section, const std::string& prefix) {
  std::string found;
  for (const auto& [key, value] : qztest::SectionValues(text, section))
    if (key.rfind(prefix, 0) == 0) found += key + "=" + value + ";";
  return found;
}

// A change killed at every step in turn on the kit of a simulated stand:
// each kill leaves the change marked, and the start after it puts the
// component's data file and the stand back (Yes). The run that is no longer
// killed leaves both changed.
class KitChangeKills : public ::testing::Test {
 protected:
  // The kit of the stand; what is compared: the data file of the slot's
  // component and the simulator's state lines (section, prefix).
  void MakeKit(const std::string& stand, const char* slot, std::vector<std::pair<std::string, std::string>> lines) {
    standLines = std::move(lines);
    simulated = std::make_unique<qztest::ScriptedKit>(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh",
                                                      QZ_BIN_PARENT, kit, stand);
    ASSERT_TRUE(simulated->ok()) << simulated->error();
    char file[512] = {};
    ASSERT_GT(production.GetZovServerData(slot, file, sizeof file), 0);
    dataFile = plat::MapPath(file);
    ASSERT_TRUE(std::filesystem::exists(dataFile)) << dataFile;
  }

  struct Held {
    std::string file, stand;
  };
  Held Now() const {
    const std::string state = simulated->StandState();
    Held held{qztest::ReadFile(dataFile), ""};
    for (const auto& [section, prefix] : standLines) held.stand += SectionLines(state, section, prefix);
    return held;
  }
  bool Marked() const {
    return std::filesystem::exists(plat::MapPath(qzsetup::SetupRestoreJournalPath(kit, kKitChangeJournal)));
  }

  // named: what the offer at the next start names.
  void KillAtEveryStep(const std::function<void(KillingSessionRig&)>& change, const std::string& named,
                       const std::function<void(const Held& before, const Held& after)>& check) {
    const Held before = Now();
    for (int step = 1; step <= 80; ++step) {
      SCOPED_TRACE("killed at step " + std::to_string(step));
      const int writes = RunKilledChange(step, change);
      ASSERT_NE(writes, -2) << "the change did not run";
      if (writes >= 0) {
        EXPECT_EQ(writes * 2, step - 1) << "the last run was not killed";
        EXPECT_FALSE(Marked()) << "a change that ended leaves no mark";
        check(before, Now());
        return;
      }
      ASSERT_TRUE(Marked()) << "killed while it wrote, the change is marked";
      qzui::testing::RecordingServices recorded;
      recorded.messages.answers = {qzui::MessageResult::Yes};
      OfferToSettleKitChange(production, recorded.messages);
      ASSERT_EQ(recorded.messages.shown.size(), 2u) << qzui::testing::ShownBoxes(recorded.messages);
      EXPECT_NE(recorded.messages.shown[0].text.find(named), std::string::npos) << recorded.messages.shown[0].text;
      EXPECT_NE(recorded.messages.shown[1].text.find("hold what they held before"), std::string::npos)
          << recorded.messages.shown[1].text;
      EXPECT_FALSE(Marked());
      const Held now = Now();
      EXPECT_EQ(now.file, before.file) << "the kit's data file";
      EXPECT_EQ(now.stand, before.stand) << "the stand";
    }
    FAIL() << "the change was killed at every step";
  }

  qztest::TestEnv env;
  std::string kit = env.dir().Path("kit-sim");
  std::unique_ptr<qztest::ScriptedKit> simulated;
  qz::ProductionKyrApi production;
  std::string dataFile;
  std::vector<std::pair<std::string, std::string>> standLines;
};

}  // namespace pelvoran::testing

// The updater on the simulated current stand: the demo kit with its stand
// on COM1 (a simulator on a pseudo-terminal), QZ_KYR with Qzh2.so behind
// the download link, Fenwold.so registered for the configuration backup,
// and packages with their HEX files written into the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ZOV/server_test_rigs/demo_kit_on_com1.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "app_common/kyr_api/production_kyr_api.h"
#include "firmware_update/journal.h"
#include "firmware_update/links/fenwold_saved_states.h"
#include "firmware_update/links/kyr_stand_link.h"
#include "firmware_update/stand_access.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/tests/hex_fixtures.h"
#include "platform/dynload.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt::simtest {

// Waits pass quickly: a pause of the update sleeps a twentieth of it, while
// the update's own reckoning of seconds goes by the whole pause.
class QuickClock : public UpdateClock {
 public:
  void Sleep(std::uint32_t ms) override {
    virtualMs_ += ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms / 20));
  }
  std::int64_t NowSeconds() override { return static_cast<std::int64_t>(virtualMs_ / 1000); }

 private:
  std::uint64_t virtualMs_ = 0;
};

// The download link with every stand time-out the updater sets divided
// (the stand answers within milliseconds; a silent stand fails sooner),
// and a hook after each command.
class ScaledTimeouts : public StandLink {
 public:
  ScaledTimeouts(StandLink& link, std::int32_t divisor) : link_(link), divisor_(divisor) {}
  KyrDownloadHandle* DownloadOpen(std::uint32_t* err) override { return link_.DownloadOpen(err); }
  KyrDownloadHandle* PrivateDownloadOpen(const char* r, const char* l, const char* p, const char* g,
                                         std::uint32_t* err) override {
    return link_.PrivateDownloadOpen(r, l, p, g, err);
  }
  std::int32_t DownloadClose(KyrDownloadHandle* h, std::uint32_t* err) override { return link_.DownloadClose(h, err); }
  std::int32_t ByPass(KyrDownloadHandle* h, const char* command, const char* params, char* answer,
                      std::uint32_t* err) override {
    const std::int32_t result = link_.ByPass(h, command, params, answer, err);
    if (afterCommand) afterCommand(command);
    return result;
  }
  std::int32_t GetStandTimeout(KyrDownloadHandle* h, std::uint32_t* err) override {
    return link_.GetStandTimeout(h, err) * divisor_;
  }
  std::int32_t SetStandTimeout(KyrDownloadHandle* h, std::int32_t t, std::uint32_t* err) override {
    const std::int32_t set = link_.SetStandTimeout(h, t / divisor_, err);
    return set < 0 ? set : set * divisor_;
  }
  std::int32_t GetLastError(ErrorRecord* record) override { return link_.GetLastError(record); }

  std::function<void(const std::string& command)> afterCommand;  // called after each command

 private:
  StandLink& link_;
  std::int32_t divisor_;
};

// The stand simulated with the given profile changes, the demo kit on COM1
// and Fenwold.so registered; the working folder is the test's own (the
// history log lands there).
class SimulatedKit : public ::testing::Test {
 protected:
  explicit SimulatedKit(std::function<void(qzsim::Profile&)> change = {}, bool loader = false)
      : stand_("qzkev2", Options(std::move(change), loader)), previous_(std::filesystem::current_path()) {}

  void SetUp() override {
    ASSERT_TRUE(stand_.running());
    std::filesystem::remove_all(stand_.root());
    ASSERT_TRUE(qzh2test::CopyDemoKitOnCom1(std::string(QZ_SOURCE_DIR) + "/kit", stand_.root()));
    std::filesystem::current_path(folder_.path());
    ClearHistoryLog();
    ResetStandDisplay();
    fenwold_ = plat::LoadLibrary((std::string(QZ_BIN_DIR) + "/Fenwold.so").c_str());
    ASSERT_NE(fenwold_, nullptr) << plat::LastLoadError();
    auto registerServer = reinterpret_cast<plat::com::HRESULT (*)()>(plat::GetProcAddress(fenwold_, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), plat::com::S_OK);
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
  }
  void TearDown() override {
    ClearHistoryLog();
    ResetStandDisplay();
    std::filesystem::current_path(previous_);
  }
  ~SimulatedKit() override {
    if (fenwold_ != nullptr) plat::FreeLibrary(fenwold_);
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  void Hex(const std::string& name, const std::vector<std::string>& data) const {
    test::WriteText(Path(name), test::HexFile(data));
  }
  // The lines the simulated stand received that begin with the code.
  std::vector<std::string> Sent(const std::string& code) const {
    std::vector<std::string> lines;
    for (const std::string& line : stand_.HostLines())
      if (line.rfind(code, 0) == 0) lines.push_back(line);
    return lines;
  }
  qzsim::Simulator& sim() { return stand_.sim(); }

  static qzh2test::StandOptions Options(std::function<void(qzsim::Profile&)> change, bool loader) {
    qzh2test::StandOptions options(std::move(change), loader);
    options.motionScale = 0.0;
    return options;
  }

  qzh2test::SimulatedStand stand_;
  qztest::TempDir folder_;
  std::filesystem::path previous_;
  plat::HModule fenwold_ = nullptr;
  qz::ProductionKyrApi kyr_;
  KyrStandLink link_{kyr_};
  FenwoldSavedStates backup_;
  QuickClock clock_;
};

}  // namespace jorvekt::simtest

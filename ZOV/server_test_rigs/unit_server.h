// A simulated unit on COM1 of an isolated kit whose one component is served
// in hardware mode by a fresh copy of the unit's server (server_copy.h),
// and a test fixture that opens that component for each test with the
// server's "Open" and closes it with its "Close".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "ZOV/server_test_rigs/server_copy.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/server_contract.h"

namespace qzservertest {

// What the kit holds: the unit's profile, the server library, the
// component with its device entry in the physical configuration (section
// KitServer) and its data file.
struct UnitKit {
  std::string profile;    // "qzwu"
  std::string library;    // "Qzwu.so"
  std::string component;  // "Photo"
  std::string device;     // "UNI QZWU S KitServer PhotoGlobal PhotoOper"
  std::string dataFile;   // "mic/photo.dat"
  std::string serverApi;  // "qzwu.api"
};

class UnitServer {
 public:
  // settings: [InputOutputOperData] of the data file.
  UnitServer(const UnitKit& kit, const std::string& settings = "Timeout=300\n")
      : unit_(kit.profile), server_(unit_.root(), kit.library) {
    std::string windowsName = kit.dataFile;
    for (char& c : windowsName) c = c == '/' ? '\\' : c;
    const std::string base = kit.library.substr(0, kit.library.find('.'));
    unit_.kit().WriteFile("kyr.ini", "[Configuration]\n" + kit.component + "=DEVICE COM1 1\nNoPort=DEVICE\n\n" +
                                         "[GeneralSettings]\nMultipleInstances=None\n");
    unit_.kit().WriteFile("phys.ini", "[" + kit.component + "]\nDEVICE=" + kit.device + "\n[NoPort]\nDEVICE=" +
                                          kit.device + "\n\n[KitServer]\nServer=servers\\" + base +
                                          ".dll\nServerApi=mic\\" + kit.serverApi + "\nServerData=" + windowsName +
                                          "\nGlobalData=" + windowsName + "\nOperData=" + windowsName +
                                          "\nNextLayer=None\n");
    dataFile_ = unit_.WriteDataFile(kit.dataFile, settings);
  }

  // An export of the server copy, typed as the server declares it
  // (SERVER_EXPORT).
  template <typename Fn>
  Fn* Export(const char* name) const {
    return server_.Export<Fn>(name);
  }

  qzsim::Simulator& sim() { return unit_.sim(); }
  bool running() const { return unit_.running(); }
  std::vector<std::string> HostLines() const { return unit_.HostLines(); }
  // The server copy's directory, with its serial library.
  const std::string& servers() const { return server_.directory(); }
  // The data file's file-system path.
  const std::string& dataFile() const { return dataFile_; }

 private:
  qzh2test::SimulatedStand unit_;
  ServerCopy server_;
  std::string dataFile_;
};

// Each test starts with the component open (its lines forgotten) and ends
// by closing it; flag and record are what the test passes to the exports.
class UnitServerTest : public ::testing::Test {
 protected:
  UnitServerTest(const UnitKit& kit, std::int32_t module, const char* openExport, const char* closeExport)
      : unit(kit),
        module_(module),
        component_(kit.component),
        open_(unit.Export<qz::server::TextArg>(openExport)),
        close_(unit.Export<qz::server::NoArgs>(closeExport)) {}

  void SetUp() override {
    ASSERT_TRUE(unit.running());
    ASSERT_EQ(open_(component_.c_str(), module_, &flag, &record), 1) << record.text;
    unit.sim().ClearTranscript();
  }
  void TearDown() override { close_(module_, &flag, &record); }

  // Flag, record and the lines sent so far cleared.
  void Clear() {
    flag = 0;
    record = ErrorRecord{};
    unit.sim().ClearTranscript();
  }
  // The flag set and the record filled for the component's module.
  void ExpectError(std::int32_t errClass, std::int32_t number, const std::string& what) const {
    qztest::ExpectErrorRecord(flag, record,
                              {.module = module_, .errClass = errClass, .number = number, .context = what});
  }

  UnitServer unit;
  std::uint32_t flag = 0;
  ErrorRecord record{};

 private:
  std::int32_t module_;
  std::string component_;
  qz::server::TextArg* open_;
  qz::server::NoArgs* close_;
};

}  // namespace qzservertest

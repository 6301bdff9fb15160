// Shared pieces of the inverted-stand tests: an owner over the scriptable
// fake logical microscope, and readers of the fake's call log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/procedures/procedures.h"
#include "app_common/procedures/testing/fake_ujo2_owner.h"
#include "app_common/ui/testing/recording_services.h"

namespace ujo2test {

using qz::CUJO2VerfahrensUmschaltung;
using qz::kMethodBF;
using qz::kMethodDF;
using qz::kMethodIC;
using qz::kMethodPH;
using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::Failure;
using qz::testing::Result;

using FakeOwner = qz::testing::FakeUjo2Owner;

// The command texts of every KyrByPass call, in order.
inline std::vector<std::string> ByPassCommands(const FakeKyrApi& kyr) {
  std::vector<std::string> commands;
  for (const FakeCall& call : kyr.CallsTo("KyrByPass")) commands.push_back(call.Arg("command"));
  return commands;
}

// The calls to the named functions only, each as "Function arg arg ...",
// the error flag and out-parameters left out.
inline std::vector<std::string> CallsAmong(const FakeKyrApi& kyr, const std::vector<std::string>& functions) {
  std::vector<std::string> out;
  for (const FakeCall& call : kyr.calls()) {
    if (std::find(functions.begin(), functions.end(), call.function) == functions.end()) continue;
    std::string line = call.function;
    for (const auto& arg : call.args) {
      if (arg.text == "<out>" || arg.name == "handle" || arg.text.rfind("0x", 0) == 0) continue;
      line += ' ' + arg.text;
    }
    out.push_back(line);
  }
  return out;
}

// The acknowledge bracket and raw commands as one log: "get", "set <mode>"
// and the commands.
inline std::vector<std::string> AckAndCommands(const FakeKyrApi& kyr) {
  std::vector<std::string> out;
  for (const FakeCall& call : kyr.calls()) {
    if (call.function == "KyrGetStandAckMode") out.push_back("get");
    if (call.function == "KyrSetStandAckMode") out.push_back("set " + call.Arg("mode"));
    if (call.function == "KyrByPass") out.push_back(call.Arg("command"));
  }
  return out;
}

// A link that sends: nosepiece with its server, every handle present.
inline void ScriptHardware(FakeKyrApi& kyr) { kyr.On("TurGetHardwareMode").Returns(1); }

// An engine linked to the owner with the given policy and UI.
struct EngineKit {
  explicit EngineKit(qz::ProcedureEnginePolicy& policy) : owner(kyr) {
    ui.messages = &services.messages;
    ui.waitCursor = &services.waitCursor;
    ui.clock = &services.clock;
    engine.SetLinks(&owner, &policy, ui);
    engine.SetDirectRemoteMode(true);
  }
  FakeKyrApi kyr;
  FakeOwner owner;
  qzui::testing::RecordingServices services;
  qz::ProcedureEngineUi ui;
  qz::CUJO2VerfahrensUmschaltung engine;
};

// Stand setup data of a test: objective records, IC prism codes with their
// names, filter cubes.
class FakeSetupData : public qz::ProcedureSetupData {
 public:
  std::string ObjectiveRecordName(int hole) const override {
    return hole >= 1 && hole <= static_cast<int>(objectives.size()) ? objectives[hole - 1] : std::string();
  }
  std::vector<int> ICPrismCodes() const override { return prismCodes; }
  std::string PrismName(int code) const override {
    return code >= 0 && code < static_cast<int>(prismNames.size()) ? prismNames[code] : std::string();
  }
  std::vector<std::string> FilterCubeNames() const override { return cubes; }

  std::vector<std::string> objectives{"5x", "10x", "20x", "40x", "63x", "100x"};
  std::vector<int> prismCodes{1, 3, 0, 2};
  std::vector<std::string> prismNames{"--", "H", "A", "B", "C", "D", "E", "F"};
  std::vector<std::string> cubes{"DAPI", "FITC", "TRITC", "Cy5"};
};

// A linked engine with the control program's policy over FakeSetupData.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : policy(setup), kit(policy) {}

  // The nosepiece and the IC turret run with their servers; the link sends.
  void Hardware() {
    kit.kyr.On("TurGetHardwareMode").Returns(1);
    kit.kyr.On("IctGetHardwareMode").Returns(1);
    ASSERT_TRUE(kit.engine.DirectRemote().MicCheckHardware());
    kit.kyr.ClearCalls();
  }

  qz::CUJO2VerfahrensUmschaltung& e() { return kit.engine; }
  FakeKyrApi& kyr() { return kit.kyr; }
  FakeOwner& owner() { return kit.owner; }

  FakeSetupData setup;
  qz::ControlProcedurePolicy policy;
  EngineKit kit;
};

}  // namespace ujo2test

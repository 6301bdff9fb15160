// Test rig of the tube sheet and dialogs: a connection on the fake logical
// microscope with recorded services, the program's strings, user settings in
// a temporary file and the stand setup data.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "control/sheets/testing/session_rig.h"

namespace pelvoran::testing {

class TubeRig : public SessionRig {
 public:
  TubeRig() {
    session.stand = FakeKyrApi::Handle<KyrHandle>(1);
    session.tube = FakeKyrApi::Handle<TubHandle>(2);
    session.tubeOptic = FakeKyrApi::Handle<TopHandle>(3);
    session.turret = FakeKyrApi::Handle<TurHandle>(4);
    kyr.On("KyrGetStandAckMode").Returns(1);
    kyr.On("TubGetHardwareMode").Returns(1);
    kyr.PassThrough(production, qz::testing::kPureHelperFunctions);
  }

  // The calls since the last Clear, one line each: the function and its
  // number and text arguments (handles, buffers and sizes left out).
  std::vector<std::string> Calls(const std::vector<std::string>& only = {}) const {
    return CallLines(only, {"handle", "buf", "size", "component", "flo"});
  }

  // Named data of the tube's data file (exit, adapter and chip values)
  // served through the fake, keyed by (name, field).
  void ServeTubeData() {
    const auto get = [this](const FakeCall& call) {
      auto it = tubeData.find({call.Arg("name"), call.Arg("field")});
      if (it == tubeData.end()) return Failure(7, 3, 20, "unknown").Text("buf", "Undefined");
      return Result(1).Text("buf", it->second);
    };
    const auto set = [this](const FakeCall& call) {
      tubeData[{call.Arg("name"), call.Arg("field")}] = call.Arg("value");
      return Result(1);
    };
    kyr.On("TubGetExitData").Handle(get);
    kyr.On("TubGetConstAdapterData").Handle(get);
    kyr.On("TubGetChipData").Handle(get);
    kyr.On("TubSetExitData").Handle(set);
    kyr.On("TubSetConstAdapterData").Handle(set);
    kyr.On("TubSetChipData").Handle(set);
  }
  std::map<std::pair<std::string, std::string>, std::string> tubeData;
};

}  // namespace pelvoran::testing

// Test rig of the focus and nosepiece sheets: a connection on the fake
// logical microscope with recorded services, the program's strings, user
// settings in a temporary file and the stand setup data.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "control/sheets/testing/session_rig.h"

namespace pelvoran::testing {

class MotionRig : public SessionRig {
 public:
  MotionRig() {
    session.stand = FakeKyrApi::Handle<KyrHandle>(1);
    session.focus = FakeKyrApi::Handle<ZdrHandle>(2);
    session.turret = FakeKyrApi::Handle<TurHandle>(3);
    kyr.On("KyrGetStandAckMode").Returns(1);
    kyr.On("ZdrGetHardwareMode").Returns(1);
    kyr.On("TurGetHardwareMode").Returns(1);
  }

  // The calls since the last Clear, one line each: the function and its
  // number and text arguments (handles, buffers and out-parameters left out).
  std::vector<std::string> Calls(const std::vector<std::string>& only = {}) const {
    return CallLines(only, {"handle", "zdr", "tur", "ict", "trd", "lens", "buf", "size", "kyr", "lamp"});
  }
  // The stand's objective data per (hole, key), read and written through
  // TurGetLensPosData and TurSetLensPosData; unknown keys read 0.
  void ServeObjectiveData() {
    kyr.On("TurGetLensPosData").Handle([this](const FakeCall& call) {
      auto it = standData.find({static_cast<int>(call.IntArg("position")), call.Arg("key")});
      return Result(2).Out("value", it == standData.end() ? 0 : it->second);
    });
    kyr.On("TurSetLensPosData").Handle([this](const FakeCall& call) {
      standData[{static_cast<int>(call.IntArg("position")), call.Arg("key")}] =
          static_cast<int>(call.IntArg("value"));
      return Result(1);
    });
  }
  std::map<std::pair<int, std::string>, int> standData;
};

}  // namespace pelvoran::testing

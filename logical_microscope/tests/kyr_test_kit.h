// Test kit for QZ_KYR: an isolated environment, a kit root whose servers are
// the fake server, and a stand-in component family that uses the common
// open sequence, installable into any slot.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/start_up.h"
#include "logical_microscope/kyr_handle.h"
#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "logical_microscope/tests/fixtures/kyr_fake_server.h"
#include "platform/testsupport/qz_testsupport.h"

namespace kyrtest {

// Every tag of the fake server, as a [ServerApi] map.
inline const char* const kFakeApiEntries[][2] = {
    {"Open", "FakeOpen"},
    {"Close", "FakeClose"},
    {"SetManualControl", "FakeSetManualControl"},
    {"SetAckMode", "FakeSetAckMode"},
    {"GetAckMode", "FakeGetAckMode"},
    {"ByPass", "FakeByPass"},
    {"SetTimeout", "FakeSetTimeout"},
    {"GetTimeout", "FakeGetTimeout"},
    {"SetStandSettings", "FakeSetStandSettings"},
    {"GetStandSettings", "FakeGetStandSettings"},
    {"GetStandEpromVersion", "FakeGetStandEpromVersion"},
    {"GetSetupChanges", "FakeGetSetupChanges"},
    {"GetStandDescription", "FakeGetStandDescription"},
    {"GetStandManualControl", "FakeGetStandManualControl"},
    {"InitializeStand", "FakeInitializeStand"},
    {"BreakStand", "FakeBreakStand"},
    {"OpenDownload", "FakeOpenDownload"},
    {"CloseDownload", "FakeCloseDownload"},
    {"PhysEvtCreate", "FakePhysEvtCreate"},
    {"PhysEvtEnableEvent", "FakePhysEvtEnableEvent"},
    {"PhysEvtClose", "FakePhysEvtClose"},
    {"SetLamp", "FakeSetLamp"},
    {"GetLamp", "FakeGetLamp"},
};

// The full map with some tags left out or renamed ({"Tag", nullptr} drops it).
inline std::string FakeApi(const std::vector<std::pair<std::string, const char*>>& changes = {}) {
  std::string text = "[ServerApi]\n";
  for (const auto& entry : kFakeApiEntries) {
    const char* value = entry[1];
    for (const auto& [tag, replacement] : changes)
      if (tag == entry[0]) value = replacement;
    if (value != nullptr) text += std::string(entry[0]) + "=" + value + "\n";
  }
  return text;
}

}  // namespace kyrtest

// The stand-in family: opens with the common sequence and the tags Open,
// Close, SetLamp (required) and GetLamp (optional).
#define KYRTEST_STAND_IN_FAMILY(X)      \
  X(Open, Required, kAlways, TextArg)   \
  X(Close, Required, kAlways, NoArgs)   \
  X(SetLamp, Required, kAlways, IntArg) \
  X(GetLamp, Optional, kAlways, NoArgs)
namespace qz::server {
QZ_SERVER_FAMILY(stand_in, KYRTEST_STAND_IN_FAMILY)
}  // namespace qz::server

namespace kyrtest {

struct TestRecord : kyr::Component<qz::server::stand_in::Functions> {};

struct TestFamilyBehaviour {
  std::string returnWithError;  // this component's open returns its handle with error 13
  std::string failClose;        // this component's close fails with error 16
  std::vector<std::string> closed;
  std::vector<std::uint64_t> startUps;  // the start-up under way at each open
};

inline TestFamilyBehaviour& Behaviour() {
  static TestFamilyBehaviour behaviour;
  return behaviour;
}

inline void* TestOpen(const char* name, std::int32_t mode, std::uint32_t* err) {
  kyr::ClearFlag(err);
  Behaviour().startUps.push_back(qzu::StartUpUnderWay());
  auto* rec = kyr::NewRecord<TestRecord>(kyr::kTypeLamp, err);
  if (rec == nullptr) return nullptr;
  if (!kyr::OpenComponent(*rec, name, mode, {kyr::kTypeLamp}, err)) {
    delete rec;
    return nullptr;
  }
  if (Behaviour().returnWithError == name) kyr::Fail(err, kyr::kTypeLamp, kyr::kErrNoEntry, "Description", "S", "F");
  return rec;
}

inline void TestClose(void* handle, std::uint32_t* err) {
  kyr::ClearFlag(err);
  auto* rec = static_cast<TestRecord*>(handle);
  kyr::CloseComponentServer(*rec, err);
  Behaviour().closed.push_back(rec->name);
  if (Behaviour().failClose == rec->name) kyr::Fail(err, kyr::kTypeLamp, kyr::kErrLogical, rec->name);
  delete rec;
}

// QZ_KYR's shared state taken from the block of this test's isolated
// environment from its first use on: declare it after the qztest::TestEnv.
struct IsolatedSharedState {
  IsolatedSharedState() { kyr::DetachSharedState(); }
};

// The slot table with the stand-in family in slots (all by default); Open
// opens a logical microscope with it as KyrOpn does with the real one.
class StandInFamily {
 public:
  explicit StandInFamily(std::vector<int> slots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
    std::copy(std::begin(kyr::kSlots), std::end(kyr::kSlots), slots_);
    for (int i : slots) {
      slots_[i].open = TestOpen;
      slots_[i].close = TestClose;
      slots_[i].openParams = nullptr;
    }
    Behaviour() = TestFamilyBehaviour{};
  }
  KyrHandle* Open(std::uint32_t* err) const { return kyr::OpenLogicalMicroscope(slots_, err); }

 private:
  kyr::SlotTable slots_;
};

// An isolated environment with a kit root in it, pointed to by the
// registry stand-in. Every slot has two devices: "DEV" served by the stand
// and "PER", a peripheral; both use the fake server through server section
// "Srv" unless a test writes its own.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    // The fake servers the kit names relative to its root.
    for (const char* fixture : {"KyrFakeServer.so", "KyrFakeLampFocus.so", "FakeFocusScore.so"}) {
      ASSERT_TRUE(kit.LinkFile(std::string(QZ_FIXTURE_DIR) + "/" + fixture));
    }
  }

  // configuration: lines of section [Configuration], such as "Lamp1=DEV COM1 1".
  void WriteKit(const std::string& configuration, const std::string& opticalPath = "",
                const std::string& standName = "KEV2", const std::string& eventsEnabled = "No") {
    kit.WriteFile("kyr.ini", "[MicStand]\nStand=STD COM1\n\n[Configuration]\n" + configuration +
                                 "\n[OpticalPath]\n" + opticalPath + "\n");
    std::string phys = "[Stand]\nSTD=" + standName + "\n\n[S" + standName +
                       "]\nServer=KyrFakeServer.so\nServerApi=mic\\fake.api\n\n";
    for (const kyr::SlotOps& slot : kyr::kSlots) {
      const std::string s = slot.name;
      phys += "[" + s + "]\nDEV=a b M Srv " + s + "Global " + s + "Oper\nPER=a b - Srv " + s + "Global " + s +
              "Oper\n" + extraDevices;
    }
    phys += "\n[Srv]\nServer=KyrFakeServer.so\nServerApi=mic\\fake.api\nServerData=mic\\data.ini\n" + extraPhys;
    kit.WriteFile("phys.ini", phys);
    kit.WriteFile("mic/fake.api", FakeApi());
    kit.WriteFile("mic/data.ini", "[Events]\nEnabled=" + eventsEnabled + "\n");
  }

  static ErrorRecord LastError() {
    ErrorRecord rec{};
    KyrGetLastError(&rec);
    return rec;
  }

  static std::string Log() { return FakeCallLog(); }

  std::string extraPhys;     // appended to phys.ini by WriteKit
  std::string extraDevices;  // appended to every slot's device section
  qztest::TestEnv env;
  IsolatedSharedState sharedState;
  qztest::TempKit kit{env.dir().path()};
  std::uint32_t err = 0;
};

}  // namespace kyrtest

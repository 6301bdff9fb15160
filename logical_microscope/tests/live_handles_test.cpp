// Handles are checked against the live handles of their own family before any
// use: another family's handle, a closed one or any other pointer is error
// 17, never a dereference (the sanitized build reports any that slips).
#include <gmock/gmock.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "UTILS/QZ_UTILS/testing/expect_error.h"
#include "logical_microscope/tests/kyr_test_kit.h"

namespace {

namespace fs = std::filesystem;

// One export of a family, called with a handle given as void*.
struct FamilyCall {
  // Must match a name in kyr::kSlots. It selects the slot's own handle in components and, through
  // TypeIdOf, the module number expected in the error record.
  const char* slot;
  // Drops the export's return value, so the tests judge a call by the error flag and the last
  // error record alone.
  std::function<void(void* handle, std::uint32_t* err)> call;
};

// The order matters: ClosedHandlesAreError17 takes kCalls[2] as the Focus call. Lamp1 and Lamp2 go
// through the same export, because both slots hold an LmpHandle.
const FamilyCall kCalls[] = {
    {"Lamp1", [](void* h, std::uint32_t* e) { LmpGetBrightness(static_cast<LmpHandle*>(h), e); }},
    {"Lamp2", [](void* h, std::uint32_t* e) { LmpGetBrightness(static_cast<LmpHandle*>(h), e); }},
    {"Focus", [](void* h, std::uint32_t* e) { ZdrGetPos(static_cast<ZdrHandle*>(h), 0, e); }},
    {"Turret", [](void* h, std::uint32_t* e) { TurGetPos(static_cast<TurHandle*>(h), e); }},
    {"Lens",
     [](void* h, std::uint32_t* e) {
       // "x" need not name a real objective. A lookup failure is accepted for the slot's own
       // handle, as long as it is not error 17.
       char buf[32] = {};
       LenGetOrderName(static_cast<LenHandle*>(h), buf, sizeof(buf), "x", e);
     }},
    {"Stage", [](void* h, std::uint32_t* e) { StgGetPosX(static_cast<StgHandle*>(h), e); }},
    {"Tube", [](void* h, std::uint32_t* e) { TubGetZoomPos(static_cast<TubHandle*>(h), e); }},
    {"Tubeoptic", [](void* h, std::uint32_t* e) { TopGetCurrentPos(static_cast<TopHandle*>(h), e); }},
    {"Fluomod", [](void* h, std::uint32_t* e) { FloGetPos(static_cast<FloHandle*>(h), e); }},
    {"Trdiamod", [](void* h, std::uint32_t* e) { TrdGetFieldDiaPos(static_cast<TrdHandle*>(h), e); }},
    {"Photo", [](void* h, std::uint32_t* e) { PhoStatus(static_cast<PhoHandle*>(h), e); }},
    {"ICTurret", [](void* h, std::uint32_t* e) { IctGetPos(static_cast<IctHandle*>(h), e); }},
};

// The exports of the logical microscope handle, KyrByPassEx among them.
const std::pair<const char*, std::function<void(void*, std::uint32_t*)>> kMicroscopeCalls[] = {
    {"KyrGetStandName",
     [](void* h, std::uint32_t* e) {
       char buf[32] = {};
       KyrGetStandName(static_cast<KyrHandle*>(h), buf, sizeof(buf), e);
     }},
    {"KyrGetComponentHandle",
     [](void* h, std::uint32_t* e) { KyrGetComponentHandle(static_cast<KyrHandle*>(h), "Focus", e); }},
    {"KyrByPassEx",
     [](void* h, std::uint32_t* e) {
       char answer[256] = {};
       KyrByPassEx(static_cast<KyrHandle*>(h), "70001", "", answer, sizeof(answer), e);
     }},
    {"KyrGetStandTimeout", [](void* h, std::uint32_t* e) { KyrGetStandTimeout(static_cast<KyrHandle*>(h), e); }},
    {"KyrGetEventHandle", [](void* h, std::uint32_t* e) { KyrGetEventHandle(static_cast<KyrHandle*>(h), e); }},
    {"KyrClo", [](void* h, std::uint32_t* e) { KyrClo(static_cast<KyrHandle*>(h), e); }},
};

// The type id doubles as the module number of the family's errors: Focus gives 2 and Turret 3, as
// the close calls further down expect. A name not in kSlots gives -1.
std::int32_t TypeIdOf(const std::string& slot) {
  for (const kyr::SlotOps& ops : kyr::kSlots) {
    if (slot == ops.name) return ops.typeId;
  }
  return -1;
}

class LiveHandlesTest : public ::testing::Test {
 protected:
  // Opens the whole demo kit from a private copy. The registry must point at that copy before
  // KyrOpn. If an assertion fails here, the test body is skipped but TearDown still runs, which is
  // why it checks for null.
  void SetUp() override {
    fs::copy(QZ_DEMO_KIT_DIR, root, fs::copy_options::recursive);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    ErrorRecord ignored;
    KyrGetLastError(&ignored);
    microscope = KyrOpn(&err);
    ASSERT_NE(microscope, nullptr) << LastError().text;
    for (const kyr::SlotOps& ops : kyr::kSlots) {
      components[ops.name] = KyrGetComponentHandle(microscope, ops.name, &err);
      ASSERT_NE(components[ops.name], nullptr) << ops.name;
    }
  }
  // The pointer is null when the open failed or when the test has closed the microscope itself.
  void TearDown() override {
    if (microscope != nullptr) KyrClo(microscope, &err);
  }

  static ErrorRecord LastError() {
    ErrorRecord rec{};
    KyrGetLastError(&rec);
    return rec;
  }

  // The call fails with error 17 of module.
  static void ExpectError17(const std::function<void(void*, std::uint32_t*)>& call, void* handle,
                            std::int32_t module) {
    // Starts at zero, so a set flag can only come from this call. The record is fetched right
    // after it, before another export can replace it.
    std::uint32_t flag = 0;
    call(handle, &flag);
    qztest::ExpectErrorRecord(flag, LastError(), {.module = module, .number = 17});
  }

  // Declared before root, whose initializer takes its directory from env. Members are initialized
  // in order of declaration.
  qztest::TestEnv env;
  kyrtest::IsolatedSharedState sharedState;
  std::string root = env.dir().Path("kit");
  std::uint32_t err = 0;
  KyrHandle* microscope = nullptr;
  // These handles go with the microscope: once KyrClo has run on it they are refused as closed,
  // though the pointers stay in the map.
  std::map<std::string, void*> components;
};

// Offers each component call its own handle, then those of other families, then the microscope
// handle. Afterwards the microscope calls get the components.
TEST_F(LiveHandlesTest, AHandleOfAnotherFamilyIsError17) {
  for (const FamilyCall& c : kCalls) {
    SCOPED_TRACE(c.slot);
    std::uint32_t flag = 0;
    c.call(components[c.slot], &flag);
    // The own handle only has to pass the handle check. The call itself may still fail for another
    // reason, and the record is looked at only when this call set the flag.
    if (flag != 0) {
      EXPECT_NE(LastError().number, 17) << "its own handle passes the check";
    }
    for (const auto& [slot, other] : components) {
      // Slots of one family accept each other's handles, so Lamp1's call must not be expected to
      // refuse Lamp2's handle.
      if (TypeIdOf(slot) == TypeIdOf(c.slot)) continue;
      SCOPED_TRACE(slot);
      ExpectError17(c.call, other, TypeIdOf(c.slot));
    }
    ExpectError17(c.call, microscope, TypeIdOf(c.slot));
  }
  // KyrClo is the last of these calls. Its refusal must close nothing, since the Turret component
  // is used again below.
  for (const auto& [name, call] : kMicroscopeCalls) {
    SCOPED_TRACE(name);
    for (const auto& [slot, component] : components) ExpectError17(call, component, 10);
  }
  // The hardware mode is read from any family's component, but from nothing else.
  EXPECT_EQ(ZdrGetHardwareMode(components["Turret"], &err), 0);
  EXPECT_EQ(err, 0u);
  // The error carries the module of the export called, 2 for Focus, not that of the handle passed
  // in.
  ExpectError17([](void* h, std::uint32_t* e) { ZdrGetHardwareMode(h, e); }, microscope, 2);
}

TEST_F(LiveHandlesTest, ClosedHandlesAreError17) {
  // A reopened slot's old handle is closed.
  void* oldFocus = components["Focus"];
  // The new component may get the address of the old one, and then the old pointer is a live
  // handle again. So error 17 is expected only when the two differ.
  void* newFocus = KyrReopnComponent(microscope, "Focus", &err);
  ASSERT_NE(newFocus, nullptr);
  if (newFocus != oldFocus) ExpectError17(kCalls[2].call, oldFocus, 2);

  // Closing the microscope closes its components too, which the loop below checks slot by slot.
  // For Focus the map still holds the pointer from before the reopening.
  KyrClo(microscope, &err);
  ASSERT_EQ(err, 0u);
  for (const FamilyCall& c : kCalls) {
    SCOPED_TRACE(c.slot);
    ExpectError17(c.call, components[c.slot], TypeIdOf(c.slot));
  }
  for (const auto& [name, call] : kMicroscopeCalls) {
    SCOPED_TRACE(name);
    ExpectError17(call, microscope, 10);
  }
  // A second close of a component is error 17 as well.
  ExpectError17([](void* h, std::uint32_t* e) { LmpClo(static_cast<LmpHandle*>(h), e); }, components["Lamp1"], 1);
  ExpectError17([](void* h, std::uint32_t* e) { TurClo(static_cast<TurHandle*>(h), e); }, components["Turret"], 3);
  // Keeps TearDown from closing the microscope a second time.
  microscope = nullptr;
}

TEST_F(LiveHandlesTest, GarbagePointersAreError17) {
  char* block = new char[4096];
  // Kept in a volatile word: the compiler is not to follow it past the delete.
  volatile std::uintptr_t freedAddress = reinterpret_cast<std::uintptr_t>(block);
  delete[] block;
  void* dangling = reinterpret_cast<void*>(freedAddress);
  // Aligned and filled with nonzero bytes, so neither a misaligned address nor a zero field can be
  // what gives the pointer away.
  alignas(8) unsigned char filled[4096];
  std::memset(filled, 0xAB, sizeof(filled));
  void* const garbage[] = {
      reinterpret_cast<void*>(std::uintptr_t{0x1000}),  // unmapped
      dangling,                                           // freed memory
      filled,                                             // memory that is no handle
      reinterpret_cast<char*>(microscope) + 8,            // inside a live handle
  };
  // Each pointer goes through every export of both tables, the closing KyrClo included. The
  // microscope must survive this, as its stand name is read at the end.
  for (void* g : garbage) {
    SCOPED_TRACE(g);
    for (const FamilyCall& c : kCalls) {
      SCOPED_TRACE(c.slot);
      ExpectError17(c.call, g, TypeIdOf(c.slot));
    }
    for (const auto& [name, call] : kMicroscopeCalls) {
      SCOPED_TRACE(name);
      ExpectError17(call, g, 10);
    }
    ExpectError17([](void* h, std::uint32_t* e) { StgGetHardwareMode(h, e); }, g, 5);
    ExpectError17([](void* h, std::uint32_t* e) { ZdrClo(static_cast<ZdrHandle*>(h), e); }, g, 2);
    // The event functions have no error argument and report a refused object by returning -1.
    EXPECT_EQ(KyrEvtSetEvent(static_cast<KyrEvtObject*>(g), 1, 1), -1);
    EXPECT_EQ(KyrEvtSubscribe(static_cast<KyrEvtObject*>(g), 1, nullptr, nullptr, 0), -1);
  }
  // Everything still works on the live handles.
  char buf[32] = {};
  EXPECT_EQ(KyrGetStandName(microscope, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "KEV2");
}

}  // namespace

/*
 * Exercises the path from registry entries to live COM objects, using a fixture library loaded at
 * run time. Tests write the class keys first, then create objects by class id and compare result
 * codes, interface identity and the library's answer to DllCanUnloadNow. That answer serves as a
 * leak check: S_FALSE while an object or server lock is held, S_OK once everything is released.
 * The calling thread must be initialised before it creates anything, which the test fixture does
 * for the main thread.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com/com.h"
#include "platform/com/tests/fixtures/com_fixture.h"
#include "platform/dynload.h"
#include "platform/registry.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using namespace plat::com;

// The macro comes from the build and is joined as a string, so it must expand to a quoted
// directory.
const std::string kFixturePath = std::string(QZ_FIXTURE_DIR) + "/QzComFixture.so";
constexpr Guid kTypeLib = MakeGuid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

// Fills the fields in declaration order. The path can be replaced so that a test can point the
// class at a library that does not exist.
ClassRegistration CounterRegistration(const std::string& path = kFixturePath) {
  return {kCounterClsid, "Counter Class", "QzCom.Counter.1", "QzCom.Counter", path, "Free", kTypeLib};
}

// Returns a marker instead of failing, so one EXPECT_EQ can tell a missing key from a key without
// that value.
std::string ReadText(const std::string& key, const char* name = "") {
  plat::reg::HKey handle = nullptr;
  if (plat::reg::OpenKey(plat::reg::kClassesRoot, key.c_str(), plat::reg::kRead, &handle) != plat::reg::kOk)
    return "<no key>";
  // Holds texts up to 511 characters plus the zero; a longer fixture path would need a larger
  // buffer.
  char buffer[512] = {};
  std::uint32_t size = sizeof buffer;
  std::uint32_t type = 0;
  const std::int32_t status = plat::reg::QueryValue(handle, name, &type, buffer, &size);
  plat::reg::CloseKey(handle);
  return status == plat::reg::kOk ? buffer : "<no value>";
}

// DllCanUnloadNow of the fixture as loaded in this process.
HRESULT FixtureCanUnloadNow() {
  // Loading the path again reaches the copy that the created objects live in, so its counts are
  // the ones asked about. FreeLibrary below balances this load.
  plat::HModule module = plat::LoadLibrary(kFixturePath.c_str());
  if (module == nullptr) return E_FAIL;
  auto canUnload = reinterpret_cast<HRESULT (*)()>(plat::GetProcAddress(module, "DllCanUnloadNow"));
  // E_FAIL differs from both S_OK and S_FALSE, so a failed lookup cannot pass for either expected
  // answer.
  const HRESULT hr = canUnload ? canUnload() : E_FAIL;
  plat::FreeLibrary(module);
  return hr;
}

// Initialises COM around each test and undoes it afterwards.
class Activation : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  void TearDown() override {
    // The injected failure is process-wide test state; clearing it here keeps a test that stopped
    // early from affecting the next one.
    test_hooks::FailFreeThreadedMarshaler(S_OK);
    CoUninitialize();
  }
  // As a member it is built before SetUp and destroyed after TearDown, so it encloses the COM
  // initialisation.
  qztest::TestEnv env_;
};

// Follows one class and one type library through writing, reading back and removal.
TEST_F(Activation, RegistrationWritesTheClassKeys) {
  ASSERT_FALSE(IsClassRegistered(kCounterClsid));
  ASSERT_EQ(RegisterClassKeys(CounterRegistration()), S_OK);
  const std::string id = "{9E3F6A12-0B4C-4D8E-A1F2-3C5D7E9B0A64}";
  const std::string clsidKey = "CLSID\\" + id;
  EXPECT_EQ(ReadText("QzCom.Counter.1"), "Counter Class");
  EXPECT_EQ(ReadText("QzCom.Counter.1\\CLSID"), id);
  EXPECT_EQ(ReadText("QzCom.Counter"), "Counter Class");
  EXPECT_EQ(ReadText("QzCom.Counter\\CLSID"), id);
  EXPECT_EQ(ReadText("QzCom.Counter\\CurVer"), "QzCom.Counter.1");
  EXPECT_EQ(ReadText(clsidKey), "Counter Class");
  EXPECT_EQ(ReadText(clsidKey + "\\ProgID"), "QzCom.Counter.1");
  EXPECT_EQ(ReadText(clsidKey + "\\VersionIndependentProgID"), "QzCom.Counter");
  // The key is there but was created without a default value.
  EXPECT_EQ(ReadText(clsidKey + "\\Programmable"), "<no value>");
  EXPECT_EQ(ReadText(clsidKey + "\\InprocServer32"), kFixturePath);
  EXPECT_EQ(ReadText(clsidKey + "\\InprocServer32", "ThreadingModel"), "Free");
  EXPECT_EQ(ReadText(clsidKey + "\\TypeLib"), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  EXPECT_TRUE(IsClassRegistered(kCounterClsid));

  ASSERT_EQ(RegisterTypeLibKeys({kTypeLib, 1, 0, 0x409, "Counter 1.0 Type Library", kFixturePath, "/lib"}), S_OK);
  const std::string libKey = "TypeLib\\{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\\1.0";
  EXPECT_EQ(ReadText(libKey), "Counter 1.0 Type Library");
  EXPECT_EQ(ReadText(libKey + "\\FLAGS"), "0");
  EXPECT_EQ(ReadText(libKey + "\\HELPDIR"), "/lib");
  EXPECT_EQ(ReadText(libKey + "\\409\\win32"), kFixturePath);
  EXPECT_TRUE(IsTypeLibRegistered(kTypeLib, 1, 0));

  // Another class stays when this one goes.
  ClassRegistration other = CounterRegistration();
  // Class id and both program ids must differ, since each names a tree that unregistering deletes.
  other.clsid = MakeGuid("{11111111-2222-3333-4444-555555555555}");
  other.progId = "QzCom.Other.1";
  other.versionIndependentProgId = "QzCom.Other";
  ASSERT_EQ(RegisterClassKeys(other), S_OK);
  ASSERT_EQ(UnregisterClassKeys(CounterRegistration()), S_OK);
  EXPECT_FALSE(IsClassRegistered(kCounterClsid));
  EXPECT_EQ(ReadText("QzCom.Counter.1"), "<no key>");
  EXPECT_EQ(ReadText("QzCom.Counter"), "<no key>");
  EXPECT_EQ(ReadText(clsidKey), "<no key>");
  EXPECT_TRUE(IsClassRegistered(other.clsid));
  EXPECT_EQ(ReadText("QzCom.Other.1"), "Counter Class");
  ASSERT_EQ(UnregisterTypeLibKeys(kTypeLib, 1, 0), S_OK);
  EXPECT_FALSE(IsTypeLibRegistered(kTypeLib, 1, 0));
  EXPECT_EQ(UnregisterClassKeys(CounterRegistration()), S_OK);  // nothing left to remove
}

TEST_F(Activation, CreatesRegisteredClassesFromTheirLibrary) {
  ASSERT_EQ(RegisterClassKeys(CounterRegistration()), S_OK);
  ComPtr<ICounter> counter;
  ASSERT_EQ(counter.CreateInstance(kCounterClsid), S_OK);
  std::int32_t value = 0;
  ASSERT_EQ(counter->Next(&value), S_OK);
  EXPECT_EQ(value, 1);
  // The live counter keeps the library in use.
  EXPECT_EQ(FixtureCanUnloadNow(), S_FALSE);

  // The free-threaded marshaler answers IMarshal with the object's identity.
  ComPtr<IMarshal> marshal;
  ASSERT_EQ(counter.As(&marshal), S_OK);
  ComPtr<IUnknown> fromMarshal;
  ComPtr<IUnknown> fromObject;
  ASSERT_EQ(marshal.As(&fromMarshal), S_OK);
  ASSERT_EQ(counter.As(&fromObject), S_OK);
  // COM identity: asking for IUnknown through any interface of one object gives the same pointer,
  // so the marshaler must pass the query on to its owner.
  EXPECT_EQ(fromMarshal.get(), fromObject.get());
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(marshal.As(&dispatch), S_OK);
  std::uint32_t count = 7;
  EXPECT_EQ(dispatch->GetTypeInfoCount(&count), E_NOTIMPL);  // no late binding
  ComPtr<IClassFactory> notAnswered;
  EXPECT_EQ(counter.As(&notAnswered), E_NOINTERFACE);

  // Five pointers hold references to the one object, and each must go before the library may
  // report itself unused.
  counter.reset();
  marshal.reset();
  fromMarshal.reset();
  fromObject.reset();
  dispatch.reset();
  EXPECT_EQ(FixtureCanUnloadNow(), S_OK);

  // Class objects, their lock and aggregation.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(kCounterClsid, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::kIid, factory.put_void()),
            S_OK);
  ASSERT_EQ(factory->LockServer(1), S_OK);
  // The lock alone holds the library here; no counter exists at this point.
  EXPECT_EQ(FixtureCanUnloadNow(), S_FALSE);
  ASSERT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(FixtureCanUnloadNow(), S_OK);
  ComPtr<ICounter> outer;
  ASSERT_EQ(outer.CreateInstance(kCounterClsid), S_OK);
  // Starts non-null so that the check below shows the factory clearing it on failure.
  void* object = &value;
  EXPECT_EQ(factory->CreateInstance(outer.get(), ICounter::kIid, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
}

TEST_F(Activation, MissingRegistrationAndOtherContexts) {
  // Any non-null start value will do; its own address is at hand.
  void* object = &object;
  EXPECT_EQ(CoCreateInstance(kCounterClsid, nullptr, CLSCTX_ALL, IUnknown::kIid, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  ComPtr<ICounter> counter;
  EXPECT_EQ(counter.CreateInstance(kCounterClsid), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(counter);

  ASSERT_EQ(RegisterClassKeys(CounterRegistration()), S_OK);
  // The class is registered as an in-process server only, so asking for a local server finds
  // nothing.
  EXPECT_EQ(counter.CreateInstance(kCounterClsid, nullptr, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);

  // A class the library does not serve, and a library that is not there.
  ClassRegistration stranger = CounterRegistration();
  stranger.clsid = MakeGuid("{22222222-3333-4444-5555-666666666666}");
  stranger.progId = "QzCom.Stranger.1";
  stranger.versionIndependentProgId = "QzCom.Stranger";
  ASSERT_EQ(RegisterClassKeys(stranger), S_OK);
  // The library loads, but its class lookup does not know this id.
  EXPECT_EQ(CoCreateInstance(stranger.clsid, nullptr, CLSCTX_ALL, IUnknown::kIid, &object), CLASS_E_CLASSNOTAVAILABLE);
  // Registering again replaces the stored server path, so the next creation tries the missing
  // library.
  ASSERT_EQ(RegisterClassKeys(CounterRegistration("/no/such/dir/NoSuchServer.so")), S_OK);
  EXPECT_EQ(CoCreateInstance(kCounterClsid, nullptr, CLSCTX_ALL, IUnknown::kIid, &object), E_MODULE_NOT_FOUND);
}

// Initialisation counts per thread: the worker starts uninitialised although SetUp has initialised
// the main thread.
TEST_F(Activation, ThreadsInitialiseOnTheirOwn) {
  ASSERT_EQ(RegisterClassKeys(CounterRegistration()), S_OK);
  HRESULT uninitialised = S_OK;
  HRESULT first = E_FAIL;
  HRESULT second = E_FAIL;
  HRESULT created = E_FAIL;
  HRESULT afterUninitialise = S_OK;
  // The worker only records results; they are checked after join, when no other thread writes
  // them.
  std::thread worker([&] {
    void* object = nullptr;
    uninitialised = CoCreateInstance(kCounterClsid, nullptr, CLSCTX_ALL, IUnknown::kIid, &object);
    first = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Counts as a second initialisation of the same thread, hence S_FALSE and a matching
    // OleUninitialize.
    second = OleInitialize(nullptr);
    ComPtr<ICounter> counter;
    created = counter.CreateInstance(kCounterClsid);
    // The object is released while the thread is still initialised.
    counter.reset();
    OleUninitialize();
    CoUninitialize();
    afterUninitialise = CoCreateInstance(kCounterClsid, nullptr, CLSCTX_ALL, IUnknown::kIid, &object);
  });
  worker.join();
  EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);
  EXPECT_EQ(first, S_OK);
  EXPECT_EQ(second, S_FALSE);
  EXPECT_EQ(created, S_OK);
  EXPECT_EQ(afterUninitialise, CO_E_NOTINITIALIZED);
  // S_FALSE still counts, so it needs the CoUninitialize below; TearDown undoes the first.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);  // this thread's second
  CoUninitialize();
}

TEST_F(Activation, FailingMarshalerFailsTheCreation) {
  ASSERT_EQ(RegisterClassKeys(CounterRegistration()), S_OK);
  constexpr HRESULT kInjected = E_OUTOFMEMORY;
  // The second argument lets one call through: the first creation succeeds and the next one fails.
  test_hooks::FailFreeThreadedMarshaler(kInjected, 1);
  ComPtr<ICounter> first;
  ComPtr<ICounter> second;
  EXPECT_EQ(first.CreateInstance(kCounterClsid), S_OK);
  EXPECT_EQ(second.CreateInstance(kCounterClsid), kInjected);
  EXPECT_FALSE(second);
  first.reset();
  EXPECT_EQ(FixtureCanUnloadNow(), S_OK);  // the failed object is gone as well
  test_hooks::FailFreeThreadedMarshaler(S_OK);
  EXPECT_EQ(second.CreateInstance(kCounterClsid), S_OK);
}

}  // namespace

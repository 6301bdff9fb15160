// The save-and-restore client: against Fenwold.so for what the module does
// today (stored objects, saved-state files, the save folder), and against a
// scripted manager for the calls that need the stand part.
#include "firmware_update/links/fenwold_saved_states.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Fenwold/tests/fenwold_client.h"
#include "firmware_update/text_paths.h"
#include "platform/dynload.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

namespace com = plat::com;
using com::ComPtr;
using com::HRESULT;
using com::VARIANT;
using namespace fenwold;

// ---- a scripted manager, stored object and info record

std::string TextOf(const VARIANT* v) {
  // AsText belongs to the owning Variant, so the borrowed argument is copied first; the copy frees
  // its own text and leaves the caller's variant alone.
  com::Variant copy;
  com::VariantCopy(copy.get(), v);
  return copy.AsText();
}

// Shows the variant's type along with its value, so a handle passed with another type gives a
// different call line and fails the comparison.
std::string HandleOf(const VARIANT* v) {
  if (v->vt == com::VT_I8) return "i8:" + std::to_string(v->llVal);
  return "vt" + std::to_string(v->vt);
}

// Fills the error variant and returns the same code, so a caller sees one consistent answer in
// both places. Clearing first frees whatever the variant held.
HRESULT Report(VARIANT* error, HRESULT code) {
  com::VariantClear(error);
  error->vt = com::VT_I4;
  error->lVal = code;
  return code;
}

// Reference counting and IDispatch of the fakes.
template <class Interface>
class Counted : public Interface {
 public:
  // Only the fake's own interface and IUnknown are answered. A request for a report interface
  // therefore gets E_NOINTERFACE and a null pointer.
  HRESULT QueryInterface(const com::IID& iid, void** object) override {
    if (iid == Interface::kIid || iid == com::IUnknown::kIid) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
  }
  com::ULONG AddRef() override { return ++refs; }
  // Never deletes, unlike a usual component object: the fakes are members of the fixture. The
  // count starts at 0 and must return to 0 once the client has released everything.
  com::ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(std::uint32_t*) override { return com::E_NOTIMPL; }
  HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, void**) override { return com::E_NOTIMPL; }
  HRESULT GetIDsOfNames(const com::IID&, com::OLECHAR**, std::uint32_t, std::uint32_t, std::int32_t*) override {
    return com::E_NOTIMPL;
  }
  HRESULT Invoke(std::int32_t, const com::IID&, std::uint32_t, std::uint16_t, void*, VARIANT*, void*,
                 std::uint32_t*) override {
    return com::E_NOTIMPL;
  }
  int refs = 0;
};

// One script is shared by the manager, its object and the info record, so calls holds a single
// sequence across all three. Changing result makes every scripted method answer with that code
// from then on.
struct Script {
  std::vector<std::string> calls;
  HRESULT result = 0;  // what every method answers
  HRESULT Call(std::string what, VARIANT* error) {
    calls.push_back(std::move(what));
    return Report(error, result);
  }
};

// Only the user name and the comment are written into the call line; the other methods record just
// their names.
class FakeInfo : public Counted<ISRInfo> {
 public:
  explicit FakeInfo(Script& s) : s_(s) {}
  HRESULT CreateNewInfoObject(VARIANT* e) override { return s_.Call("CreateNewInfoObject", e); }
  HRESULT SetUserName(VARIANT* n, VARIANT* e) override { return s_.Call("SetUserName " + TextOf(n), e); }
  HRESULT SetUserPasswd(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("SetUserPasswd", e); }
  HRESULT SetComment(VARIANT* c, VARIANT* e) override { return s_.Call("SetComment " + TextOf(c), e); }
  HRESULT GetUserName(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("GetUserName", e); }
  HRESULT GetComment(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("GetComment", e); }
  HRESULT GetHostName(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("GetHostName", e); }
  HRESULT GetDate(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("GetDate", e); }
  HRESULT GetTime(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("GetTime", e); }
  HRESULT GetInfoCount(VARIANT*, VARIANT* e) override { return s_.Call("GetInfoCount", e); }
  HRESULT VerifyPasswd(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("VerifyPasswd", e); }
  HRESULT GetStorageClass(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("GetStorageClass", e); }
  HRESULT GetStorageVersion(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("GetStorageVersion", e); }
  HRESULT GetStorageType(VARIANT*, VARIANT*, VARIANT* e) override { return s_.Call("GetStorageType", e); }

 private:
  Script& s_;
};

class FakeObject : public Counted<ISRObject> {
 public:
  explicit FakeObject(Script& s) : s_(s), info(s) {}
  HRESULT GetSRInfo(ISRInfo** p, VARIANT* e) override {
    *p = &info;
    // The reference is handed out even when the scripted result is a failure, so the tests also
    // show that the client releases a pointer it received from a failed call.
    info.AddRef();
    return s_.Call("GetSRInfo", e);
  }
  HRESULT GetSRMic(ISRMic** p, VARIANT* e) override {
    *p = nullptr;
    return s_.Call("GetSRMic", e);
  }
  HRESULT LoadFromFile(VARIANT* f, VARIANT* p, VARIANT* e) override {
    // The brackets make an empty password visible: it is recorded as "[]".
    return s_.Call("LoadFromFile " + TextOf(f) + " [" + TextOf(p) + "]", e);
  }
  HRESULT SaveToFile(VARIANT* f, VARIANT* e) override { return s_.Call("SaveToFile " + TextOf(f), e); }
  HRESULT LoadFromSystem(VARIANT* h, VARIANT* n, VARIANT* e) override {
    return s_.Call("LoadFromSystem " + HandleOf(h) + " " + TextOf(n), e);
  }
  HRESULT SaveToSystem(VARIANT* h, VARIANT* p, VARIANT* e) override {
    return s_.Call("SaveToSystem " + HandleOf(h) + " [" + TextOf(p) + "]", e);
  }
  HRESULT LoadHeaderFromFile(VARIANT*, VARIANT* e) override { return s_.Call("LoadHeaderFromFile", e); }
  HRESULT GetSRSdk(ISRSdk** p, VARIANT* e) override {
    *p = nullptr;
    return s_.Call("GetSRSdk", e);
  }

 private:
  Script& s_;

 public:
  FakeInfo info;
};

class FakeManager : public Counted<ISRManager> {
 public:
  // The same script goes down to the object and, through it, to the info record. The object is a
  // member, so each GetSRObject call hands out the same one.
  explicit FakeManager(Script& s) : s_(s), object(s) {}
  HRESULT GetSRObject(ISRObject** p, VARIANT* e) override {
    *p = &object;
    object.AddRef();
    return s_.Call("GetSRObject", e);
  }
  HRESULT GetGlobalObjectSavePath(VARIANT* path, VARIANT* e) override {
    // The path is filled in whatever the scripted result is, so a failing code proves that the
    // client goes by the code and not by the text it finds.
    com::VariantClear(path);
    path->vt = com::VT_BSTR;
    path->bstrVal = com::BstrFromAnsi("C:\\Kit\\Data");
    return s_.Call("GetGlobalObjectSavePath", e);
  }

 private:
  Script& s_;

 public:
  FakeObject object;
};

class ScriptedClientTest : public ::testing::Test {
 protected:
  // The factory reads failCreate_ at each call, so a test can switch creation off and on after the
  // service has been built. Each success wraps the one fixture manager in a new counted pointer.
  FenwoldSavedStates service_{[this](ComPtr<ISRManager>* m) {
    if (failCreate_) return com::REGDB_E_CLASSNOTREG;
    *m = ComPtr<ISRManager>(&manager_);
    return com::S_OK;
  }};
  Script script_;
  FakeManager manager_{script_};
  bool failCreate_ = false;
  // A made-up value that is only passed along and never dereferenced; 0x4000 is 16384, which
  // appears as "i8:16384" in the recorded calls.
  KyrDownloadHandle* const handle_ = reinterpret_cast<KyrDownloadHandle*>(std::intptr_t{0x4000});
};

TEST_F(ScriptedClientTest, EachStepCallsItsMethodWithTheHandleAndNoPassword) {
  std::unique_ptr<SavedStateClient> client = service_.CreateClient();
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->Open(handle_));
  EXPECT_TRUE(client->SetComment("Firmware Update"));
  EXPECT_TRUE(client->SaveToFile("C:\\Kit\\Data\\jorvekt SN-1 X4.QZS"));
  EXPECT_TRUE(client->LoadFromFile("C:\\Kit\\Data\\jorvekt SN-1 X4.QZS"));
  EXPECT_TRUE(client->SaveToSystem(handle_));
  // The whole sequence is compared, so an extra, missing or reordered module call fails too.
  // GetSRInfo stands before SetComment because the client fetches the info record anew for each
  // comment.
  EXPECT_EQ(script_.calls, (std::vector<std::string>{
                               "GetSRObject",
                               "LoadFromSystem i8:16384 @MIC",
                               "GetSRInfo",
                               "SetComment Firmware Update",
                               "SaveToFile C:\\Kit\\Data\\jorvekt SN-1 X4.QZS",
                               "LoadFromFile C:\\Kit\\Data\\jorvekt SN-1 X4.QZS []",
                               "SaveToSystem i8:16384 []",
                           }));
  // The client must go first, since it holds the stored object's reference for as long as it
  // lives.
  client.reset();
  EXPECT_EQ(manager_.refs, 0);  // every reference handed out came back
  EXPECT_EQ(manager_.object.refs, 0);
  EXPECT_EQ(manager_.object.info.refs, 0);
  EXPECT_EQ(service_.GetGlobalSavePath(), "C:\\Kit\\Data");
}

TEST_F(ScriptedClientTest, AnyCodeButZeroFailsTheStep) {
  // Made while the script still answers 0; with a failing code there would be no client to test.
  std::unique_ptr<SavedStateClient> client = service_.CreateClient();
  ASSERT_TRUE(client);
  // The list mixes the module's own codes with a general component failure, since the client
  // compares with 0 and does not look at which code it got.
  for (HRESULT code : std::initializer_list<HRESULT>{fenwold::kResultFailed, fenwold::kResultWrongPassword, fenwold::kResultCannotOpenFile,
                       com::E_FAIL}) {
    script_.result = code;
    SCOPED_TRACE(code);
    EXPECT_FALSE(client->Open(handle_));
    // Fails at GetSRInfo, so SetComment on the record is not reached.
    EXPECT_FALSE(client->SetComment("x"));
    EXPECT_FALSE(client->SaveToFile("f"));
    EXPECT_FALSE(client->LoadFromFile("f"));
    EXPECT_FALSE(client->SaveToSystem(handle_));
    // The fake did supply a path here, but the failing code makes the service discard it.
    EXPECT_EQ(service_.GetGlobalSavePath(), "");
  }
  client.reset();
  EXPECT_EQ(manager_.object.info.refs, 0);
  EXPECT_EQ(manager_.object.refs, 0);
}

TEST_F(ScriptedClientTest, NoClientWithoutManagerOrObject) {
  failCreate_ = true;
  EXPECT_EQ(service_.CreateClient(), nullptr);
  EXPECT_EQ(service_.GetGlobalSavePath(), "");
  failCreate_ = false;
  // Creation works again but GetSRObject now fails, which is the second way to get no client. The
  // fake still hands out its object, so the counts below show that both references were given
  // back.
  script_.result = fenwold::kResultFailed;
  EXPECT_EQ(service_.CreateClient(), nullptr);
  EXPECT_EQ(manager_.refs, 0);
  EXPECT_EQ(manager_.object.refs, 0);
}

// ---- Fenwold.so

class FenwoldTest : public ::testing::Test {
 protected:
  // Takes its folder from env_, so env_ has to be declared before kit_.
  FenwoldTest() : kit_(env_.dir().path()) {}
  void SetUp() override {
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit_.root().c_str(), "MIC\\KYR.INI", "MIC\\ZOV.INI", "ENG", "FALSE"));
    library_ = plat::LoadLibrary((std::string(QZ_BIN_DIR) + "/Fenwold.so").c_str());
    ASSERT_NE(library_, nullptr) << plat::LastLoadError();
    // Registration makes the manager's class id known, which the default factory of service_
    // depends on. It has to come before the first client is made.
    auto registerServer = reinterpret_cast<HRESULT (*)()>(plat::GetProcAddress(library_, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), com::S_OK);
  }
  void TearDown() override {
    // Runs after the test body, whose local clients are gone by then; a client still alive would
    // hold an object whose code is being unloaded.
    if (library_ != nullptr) plat::FreeLibrary(library_);
  }

  qztest::TestEnv env_;
  qztest::TempKit kit_;
  plat::HModule library_ = nullptr;
  FenwoldSavedStates service_;
};

// The worker's thread never initialised component objects itself. A state
// loaded from a file (with an info record) gets the comment and is saved
// to another file, which loads again.
TEST_F(FenwoldTest, LoadsCommentsAndSavesAFileOnAThreadOfItsOwn) {
  const std::string source = kit_.root() + "/Data/source.QZS";
  std::filesystem::create_directories(kit_.root() + "/Data");
  fenwold_client::WriteFile(source, fenwold_client::InfoPart({{}}));
  // Written with backslashes while the source path uses slashes; the file is read back below
  // through slashes, so both forms must lead to the same folder.
  const std::string file = kit_.root() + "\\Data\\jorvekt test.QZS";
  std::string folder;
  // The worker only records outcomes, and they are checked after the join. A step that is not
  // reached stays false and so fails its check.
  bool created = false, loaded = false, commented = false, saved = false, reloaded = false;
  std::thread worker([&] {
    folder = service_.GetGlobalSavePath();
    std::unique_ptr<SavedStateClient> client = service_.CreateClient();
    created = client != nullptr;
    if (!client) return;
    loaded = client->LoadFromFile(source);
    commented = client->SetComment("Firmware Update");
    saved = client->SaveToFile(file);
    // A second client with a stored object of its own, made while the first is still alive, shows
    // that the saved file can be read without anything the first one holds.
    std::unique_ptr<SavedStateClient> second = service_.CreateClient();
    reloaded = second && second->LoadFromFile(file);
  });
  worker.join();
  EXPECT_EQ(folder, kit_.root() + "\\Data");
  EXPECT_TRUE(created);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(commented);
  EXPECT_TRUE(saved);
  // Searches the raw bytes of the file, so the comment must really have been written and not just
  // accepted by the object.
  EXPECT_NE(fenwold_client::ReadFile(kit_.root() + "/Data/jorvekt test.QZS").find("Firmware Update"), std::string::npos);
  EXPECT_TRUE(reloaded);
}

// A fresh stored object has no info record to comment; with no stand
// configured, reading "@MIC" fails.
TEST_F(FenwoldTest, FreshObjectHasNoRecordToComment) {
  std::unique_ptr<SavedStateClient> client = service_.CreateClient();
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->SetComment("Firmware Update"));
  // A null handle travels as the 64-bit number 0.
  EXPECT_FALSE(client->Open(nullptr));
}

TEST_F(FenwoldTest, MissingFileAndUnregisteredClassFail) {
  std::unique_ptr<SavedStateClient> client = service_.CreateClient();
  ASSERT_TRUE(client);
  EXPECT_FALSE(client->LoadFromFile(kit_.root() + "\\Data\\absent.QZS"));
  // Releases the object before its class is unregistered.
  client.reset();

  // The library stays loaded and only the registration goes, so the failures below come from
  // creating the manager by class id.
  auto unregisterServer = reinterpret_cast<HRESULT (*)()>(plat::GetProcAddress(library_, "DllUnregisterServer"));
  ASSERT_EQ(unregisterServer(), com::S_OK);
  EXPECT_EQ(service_.CreateClient(), nullptr);
  EXPECT_EQ(service_.GetGlobalSavePath(), "");
}

}  // namespace
}  // namespace jorvekt

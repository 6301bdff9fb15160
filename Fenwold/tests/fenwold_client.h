// For the tests that use Fenwold.so as its clients do: the library's
// exports, an isolated registry and kit root, and hand-assembled
// saved-state files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Fenwold/fenwold.h"
#include "Fenwold/tests/archive_bytes.h"
#include "platform/com/com.h"
#include "platform/dynload.h"
#include "platform/testsupport/qz_testsupport.h"

namespace fenwold_client {

using namespace plat::com;
using namespace fenwold;
using namespace archive_bytes;

inline const std::string kLibraryPath = std::string(QZ_BIN_DIR) + "/Fenwold.so";

// Fenwold.so as loaded in this process, with its exports.
struct Library {
  Library() : module(plat::LoadLibrary(kLibraryPath.c_str())) {
    if (module == nullptr) return;
    registerServer = Resolve<HRESULT (*)()>("DllRegisterServer");
    unregisterServer = Resolve<HRESULT (*)()>("DllUnregisterServer");
    canUnloadNow = Resolve<HRESULT (*)()>("DllCanUnloadNow");
    getClassObject = Resolve<HRESULT (*)(const CLSID&, const IID&, void**)>("DllGetClassObject");
    saveSdkSystemToFile = Resolve<int (*)(const char*)>("SaveSDKSystemToFile");
    saveFileToSystem = Resolve<int (*)(const char*)>("SaveFileToSystem");
  }
  ~Library() {
    if (module) plat::FreeLibrary(module);
  }
  template <class Fn>
  Fn Resolve(const char* name) {
    return reinterpret_cast<Fn>(plat::GetProcAddress(module, name));
  }
  plat::HModule module;
  HRESULT (*registerServer)() = nullptr;
  HRESULT (*unregisterServer)() = nullptr;
  HRESULT (*canUnloadNow)() = nullptr;
  HRESULT (*getClassObject)(const CLSID&, const IID&, void**) = nullptr;
  int (*saveSdkSystemToFile)(const char*) = nullptr;
  int (*saveFileToSystem)(const char*) = nullptr;
};

// An isolated registry with a kit root, an initialised thread and the
// library loaded (not registered).
class ClientTest : public ::testing::Test {
 protected:
  ClientTest() : kit_(env_.dir().path()) {}
  void SetUp() override {
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit_.root().c_str(), "MIC\\KYR.INI", "MIC\\ZOV.INI", "ENG", "FALSE"));
    ASSERT_NE(lib_.module, nullptr) << plat::LastLoadError();
    ASSERT_NE(lib_.registerServer, nullptr);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  }
  void TearDown() override {
    test_hooks::FailFreeThreadedMarshaler(S_OK);
    CoUninitialize();
  }
  std::string Path(const std::string& name) const { return env_.dir().Path(name); }

  qztest::TestEnv env_;
  qztest::TempKit kit_;
  Library lib_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::int32_t Code(const Variant& error) {
  EXPECT_EQ(error.type(), VT_I4);
  return error.value().lVal;
}

// What the object's last method said about its failure (ISRObjectReport).
inline std::string LastFailure(ISRObject& object) {
  ComPtr<ISRObjectReport> report;
  if (Failed(object.QueryInterface(ISRObjectReport::kIid, report.put_void())) || !report) return "<no report>";
  Variant text;
  Variant error;
  if (report->GetLastFailure(text.get(), error.get()) != 0) return "<no text>";
  return text.AsText();
}

// ---- saved-state files -------------------------------------------------------------

inline const std::string kInfoTag = "{5A1BCF44-4A93-4BAD-B994-E197AE2BB0DA}";
inline const std::string kMicTag = "{B45ECD83-88D5-4E7F-9A90-A0C5E3E96F6A}";
inline const std::string kSdkTag = "{DB7A9485-55DF-4B69-9941-162993361C71}";

inline std::string Tag(const std::string& text) { return Dword(0) + ShortText(text); }

struct Item {
  std::string host = "LABPC";
  std::string user = "anna";
  std::string digest;
  std::string date = "03/15/2004";
  std::string time = "14:05:09";
  std::string comment;
  std::string storageClass;  // no kind: no part is required beside the info part
  std::string storageVersion;
  std::string storageType;
};

// An item with some fields changed: MakeItem({{&Item::digest, "..."}}).
inline Item MakeItem(std::initializer_list<std::pair<std::string Item::*, std::string>> fields) {
  Item item;
  for (const auto& [field, value] : fields) item.*field = value;
  return item;
}

// MD5 digests of two passwords.
inline const std::string kSecretDigest = "5ebe2294ecd0e0f08eab7690d2a6ee69";  // "secret"
inline const std::string kPwDigest = "8fe4c11451281c094a6578e6ddbf5eed";      // "pw"

// An info part whose item class is introduced here, when it is the first
// part with items, or else was introduced with class index 1.
inline std::string InfoPart(const std::vector<Item>& items, bool classKnown = false) {
  std::string bytes = Tag(kInfoTag) + Word(static_cast<std::uint16_t>(items.size()));
  for (const Item& item : items) {
    bytes += classKnown ? OldClass(1) : NewClass("CObjectInfoItem");
    classKnown = true;
    bytes += Dword(0);
    for (const std::string* field : {&item.host, &item.user, &item.digest, &item.date, &item.time, &item.comment,
                                     &item.storageClass, &item.storageVersion, &item.storageType})
      bytes += ShortText(*field);
  }
  return bytes + Dword(0);
}

inline std::string SdkPart(const std::string& logicalConfiguration = "", const std::string& fluorochromes = "") {
  return Tag(kSdkTag) + Dword(0) + Dword(static_cast<std::uint32_t>(logicalConfiguration.size())) +
         logicalConfiguration + Dword(static_cast<std::uint32_t>(fluorochromes.size())) + fluorochromes + Word(0) +
         Word(0) + Word(0) + Word(0) + Word(0);
}

inline std::string MicPart(const std::string& standName) { return Tag(kMicTag) + ShortText(standName) + Word(0); }

}  // namespace fenwold_client

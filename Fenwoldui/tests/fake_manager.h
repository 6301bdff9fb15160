// A scripted save-and-restore module: a manager whose stored objects,
// info records and microscope parts log their calls into one script and
// answer with its codes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Fenwold/fenwold.h"
#include "platform/com/com.h"

namespace fenwoldui::testing {

namespace com = plat::com;

// Plays the save-and-restore module for tests without touching files or a microscope.
// MakeFakeManager starts the chain: the manager hands out stored objects, these hand out the info,
// microscope and SDK parts, and the failure and write reports are reached through QueryInterface.
// The fakes hold a reference to one ModuleScript, which both steers their answers and collects the
// log of calls, so it must outlive them. It is read at the moment of each call, so a test can
// change it between two steps and objects already handed out follow.
struct ModuleScript {
  std::vector<std::string> calls;
  // The key is the bare method name, without the arguments found in calls: {"LoadFromFile", 86}
  // fails that method whatever path it is given.
  std::map<std::string, com::HRESULT> codes;  // by method name; 0 when absent
  std::map<std::string, std::string> fields;  // info getters by field name ("StorageClass")
  std::string savePath = "/tmp/fake\\Data";
  bool hasPassword = false;
  std::string password;  // with hasPassword: the one VerifyPasswd accepts (none when empty)
  // Changes nothing but GetInfoCount's answer; the getters return the same fields for whichever
  // index they are asked.
  std::int32_t infoCount = 1;
  bool hasMic = false;
  bool hasSdk = false;
  // Matters just with hasMic, since the serial number is checked through the microscope part.
  bool serialEqual = true;
  // The microscope part's report of its last write; without
  // hasWriteReport the part has no such interface.
  bool hasWriteReport = false;
  // Module numbers separated by spaces, such as "85 77".
  std::string writtenModules;
  std::int32_t stoppedInModule = 0;
  std::string unreadable;  // header loads of paths that contain it fail
  std::string failure;         // what the objects' and the manager's reports say about a failure
  bool interrupted = false;    // a restore that did not end is marked
  std::string interruptedFile;
  std::string interruptedStarted;

  // Uses find because operator[] would add an entry and could not be called in a const method.
  com::HRESULT Code(const std::string& method) const {
    const auto it = codes.find(method);
    return it == codes.end() ? 0 : it->second;
  }
  // Logs the call, unless its text is empty, and gives the scripted code twice: as the return
  // value and as a VT_I4 in error. With codes {{"SaveToFile", 1}} both are 1. The variant is
  // cleared before it is written so that a string it owns is released; error must not be null.
  com::HRESULT Report(const std::string& call, const std::string& method, com::VARIANT* error) {
    if (!call.empty()) calls.push_back(call);
    const com::HRESULT code = Code(method);
    com::VariantClear(error);
    error->vt = com::VT_I4;
    error->lVal = code;
    return code;
  }
};

// Converts a copy, so the caller's variant keeps its type. The index 0 is logged as "0", and a
// value that has no text form as "?" instead of throwing out of a COM method.
inline std::string TextOf(com::VARIANT* v) {
  com::Variant copy;
  com::VariantCopy(copy.get(), v);
  try {
    return copy.AsText();
  } catch (const com::ComError&) {
    return "?";
  }
}

// The old value is released first, so v must be an initialised variant. Afterwards v owns the new
// string, and whoever holds v frees it with VariantClear.
inline void SetText(com::VARIANT* v, const std::string& text) {
  com::VariantClear(v);
  v->vt = com::VT_BSTR;
  v->bstrVal = com::BstrFromAnsi(text);
}

// Supplies the IUnknown and IDispatch half of a fake, leaving derived classes just their own
// methods. The count is a plain integer without locking, so an object may not be shared between
// threads at the same time.
template <class Interface>
class Counted : public Interface {
 public:
  explicit Counted(ModuleScript& script) : script(script) {}
  // Release deletes through this base, so the destructor must be virtual for the derived fake to
  // be destroyed properly.
  virtual ~Counted() = default;
  com::HRESULT QueryInterface(const com::IID& iid, void** object) override {
    if (iid == Interface::kIid || iid == com::IUnknown::kIid || iid == com::IDispatch::kIid) {
      *object = static_cast<Interface*>(this);
      // The caller gets a reference of its own and has to release it.
      AddRef();
      return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
  }
  com::ULONG AddRef() override { return ++refs; }
  com::ULONG Release() override {
    // The count is copied first, because refs is gone once the object has deleted itself.
    const com::ULONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  // The late-binding methods are stubs: callers of the fakes have to use the interface's own
  // methods directly.
  com::HRESULT GetTypeInfoCount(std::uint32_t*) override { return com::E_NOTIMPL; }
  com::HRESULT GetTypeInfo(std::uint32_t, std::uint32_t, void**) override { return com::E_NOTIMPL; }
  com::HRESULT GetIDsOfNames(const com::IID&, com::OLECHAR**, std::uint32_t, std::uint32_t, std::int32_t*) override {
    return com::E_NOTIMPL;
  }
  com::HRESULT Invoke(std::int32_t, const com::IID&, std::uint32_t, std::uint16_t, void*, com::VARIANT*, void*,
                      std::uint32_t*) override {
    return com::E_NOTIMPL;
  }
  ModuleScript& script;
  // Starts at 0, not 1, so code that hands out a new fake by raw pointer calls AddRef first.
  // Otherwise the receiver's Release would take the count below zero.
  com::ULONG refs = 0;
};

// The setters log their values without storing them: after SetComment, GetComment still answers
// what the script's fields hold.
class FakeInfo : public Counted<fenwold::ISRInfo> {
 public:
  using Counted::Counted;
  com::HRESULT CreateNewInfoObject(com::VARIANT* e) override { return script.Report("CreateNewInfoObject", "CreateNewInfoObject", e); }
  com::HRESULT SetUserName(com::VARIANT* v, com::VARIANT* e) override {
    return script.Report("SetUserName " + TextOf(v), "SetUserName", e);
  }
  // The new password is logged before the old one, so setting "new" over an empty password reads
  // "SetUserPasswd new " with a space at the end.
  com::HRESULT SetUserPasswd(com::VARIANT* v, com::VARIANT* o, com::VARIANT* e) override {
    return script.Report("SetUserPasswd " + TextOf(v) + " " + TextOf(o), "SetUserPasswd", e);
  }
  com::HRESULT SetComment(com::VARIANT* v, com::VARIANT* e) override {
    return script.Report("SetComment " + TextOf(v), "SetComment", e);
  }
  com::HRESULT GetUserName(com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) override { return Get("UserName", h, r, e); }
  com::HRESULT GetComment(com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) override { return Get("Comment", h, r, e); }
  com::HRESULT GetHostName(com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) override { return Get("HostName", h, r, e); }
  com::HRESULT GetDate(com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) override { return Get("Date", h, r, e); }
  com::HRESULT GetTime(com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) override { return Get("Time", h, r, e); }
  // The count is filled in even when a failure code is scripted, so a caller has to look at the
  // code.
  com::HRESULT GetInfoCount(com::VARIANT* count, com::VARIANT* e) override {
    com::VariantClear(count);
    count->vt = com::VT_I4;
    count->lVal = script.infoCount;
    return script.Report("GetInfoCount", "GetInfoCount", e);
  }
  // A scripted failure code comes first. After that, with hasPassword and password "pw", "wrong"
  // is answered with 1 and "pw" with 0. With hasPassword and an empty password even the empty text
  // is refused.
  com::HRESULT VerifyPasswd(com::VARIANT* h, com::VARIANT* p, com::VARIANT* e) override {
    const com::HRESULT hr = script.Report("VerifyPasswd " + TextOf(h) + " " + TextOf(p), "VerifyPasswd", e);
    if (hr == 0 && script.hasPassword && (script.password.empty() || TextOf(p) != script.password)) {
      // Report has already put 0 here, so the refusal must overwrite it to agree with the return
      // value.
      e->lVal = 1;
      return 1;
    }
    return hr;
  }
  com::HRESULT GetStorageClass(com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) override { return Get("StorageClass", h, r, e); }
  com::HRESULT GetStorageVersion(com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) override { return Get("StorageVersion", h, r, e); }
  com::HRESULT GetStorageType(com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) override { return Get("StorageType", h, r, e); }

 private:
  // A field missing from the script reads as empty text. The name is used for the log and the code
  // alike: "HostName" with index 0 logs "GetHostName 0" and looks up the code for "GetHostName".
  com::HRESULT Get(const std::string& field, com::VARIANT* h, com::VARIANT* r, com::VARIANT* e) {
    SetText(r, script.fields[field]);
    return script.Report("Get" + field + " " + TextOf(h), "Get" + field, e);
  }
};

class FakeWriteReport : public Counted<fenwold::ISRMicWriteReport> {
 public:
  using Counted::Counted;
  com::HRESULT GetLastWrite(com::VARIANT* written, com::VARIANT* stoppedIn, com::VARIANT* e) override {
    SetText(written, script.writtenModules);
    com::VariantClear(stoppedIn);
    stoppedIn->vt = com::VT_I4;
    stoppedIn->lVal = script.stoppedInModule;
    return script.Report("GetLastWrite", "GetLastWrite", e);
  }
};

class FakeMic : public Counted<fenwold::ISRMic> {
 public:
  using Counted::Counted;
  // Each successful request for the write report makes a new object with its own count, which
  // therefore outlives the microscope part if need be. While hasWriteReport is false the request
  // falls through to the base and gets E_NOINTERFACE.
  com::HRESULT QueryInterface(const com::IID& iid, void** object) override {
    if (iid == fenwold::ISRMicWriteReport::kIid && script.hasWriteReport) {
      auto* report = new FakeWriteReport(script);
      report->AddRef();
      *object = static_cast<fenwold::ISRMicWriteReport*>(report);
      return com::S_OK;
    }
    return Counted::QueryInterface(iid, object);
  }
  // The answer in equal is set even when the scripted code is a failure, so a caller that ignores
  // the code would take serialEqual at its word.
  com::HRESULT VerifySerialNumber(com::VARIANT* h, com::VARIANT* equal, com::VARIANT* e) override {
    com::VariantClear(equal);
    equal->vt = com::VT_BOOL;
    equal->boolVal = script.serialEqual ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return script.Report("VerifySerialNumber " + TextOf(h), "VerifySerialNumber", e);
  }
};

class FakeObjectReport : public Counted<fenwold::ISRObjectReport> {
 public:
  using Counted::Counted;
  com::HRESULT GetLastFailure(com::VARIANT* text, com::VARIANT* e) override {
    SetText(text, script.failure);
    // The empty call text keeps this query out of the log, so tests that compare the exact list of
    // calls need not mention it.
    return script.Report("", "GetLastFailure", e);
  }
};

class FakeManagerReport : public Counted<fenwold::ISRManagerReport> {
 public:
  using Counted::Counted;
  com::HRESULT GetLastFailure(com::VARIANT* text, com::VARIANT* e) override {
    SetText(text, script.failure);
    return script.Report("", "GetLastFailure", e);
  }
  // Both variants are cleared in any case and stay empty when no interrupted restore is scripted,
  // so no old text is left in them.
  com::HRESULT GetInterruptedRestore(com::VARIANT* file, com::VARIANT* started, com::VARIANT* e) override {
    com::VariantClear(file);
    com::VariantClear(started);
    if (script.interrupted) {
      SetText(file, script.interruptedFile);
      SetText(started, script.interruptedStarted);
    }
    return script.Report("", "GetInterruptedRestore", e);
  }
  // Logged, unlike the queries, because it changes state. The mark is dropped even if a failure
  // code is scripted.
  com::HRESULT ClearInterruptedRestore(com::VARIANT* e) override {
    script.interrupted = false;
    return script.Report("ClearInterruptedRestore", "ClearInterruptedRestore", e);
  }
};

// Answers a second interface of the fake's own with a new object.
template <class Second, class Object>
bool AnswerSecond(const com::IID& iid, void** object, ModuleScript& script) {
  // On false the output pointer is untouched, and the caller must go on to its base's
  // QueryInterface, which sets it.
  if (iid != Second::kIid) return false;
  auto* second = new Object(script);
  second->AddRef();
  *object = static_cast<Second*>(second);
  return true;
}

class FakeObject : public Counted<fenwold::ISRObject> {
 public:
  using Counted::Counted;
  com::HRESULT QueryInterface(const com::IID& iid, void** object) override {
    if (AnswerSecond<fenwold::ISRObjectReport, FakeObjectReport>(iid, object, script)) return com::S_OK;
    return Counted::QueryInterface(iid, object);
  }
  // On a failure code the pointer stays null, so a caller must check the code before using it.
  com::HRESULT GetSRInfo(fenwold::ISRInfo** info, com::VARIANT* e) override {
    const com::HRESULT hr = script.Report("GetSRInfo", "GetSRInfo", e);
    *info = nullptr;
    if (hr == 0) {
      *info = new FakeInfo(script);
      (*info)->AddRef();
    }
    return hr;
  }
  // Without hasMic the answer is 1 and a null part, whatever codes holds. With it the part is
  // handed out even beside a scripted failure.
  com::HRESULT GetSRMic(fenwold::ISRMic** mic, com::VARIANT* e) override {
    *mic = nullptr;
    if (!script.hasMic) {
      script.calls.push_back("GetSRMic");
      com::VariantClear(e);
      e->vt = com::VT_I4;
      e->lVal = 1;
      return 1;
    }
    const com::HRESULT hr = script.Report("GetSRMic", "GetSRMic", e);
    *mic = new FakeMic(script);
    (*mic)->AddRef();
    return hr;
  }
  // The password follows the path after a space, so an empty one leaves the entry ending in a
  // space, which expected call lists must include.
  com::HRESULT LoadFromFile(com::VARIANT* f, com::VARIANT* p, com::VARIANT* e) override {
    return script.Report("LoadFromFile " + TextOf(f) + " " + TextOf(p), "LoadFromFile", e);
  }
  com::HRESULT SaveToFile(com::VARIANT* f, com::VARIANT* e) override {
    return script.Report("SaveToFile " + TextOf(f), "SaveToFile", e);
  }
  com::HRESULT LoadFromSystem(com::VARIANT* h, com::VARIANT* s, com::VARIANT* e) override {
    return script.Report("LoadFromSystem " + TextOf(h) + " " + TextOf(s), "LoadFromSystem", e);
  }
  com::HRESULT SaveToSystem(com::VARIANT* h, com::VARIANT* p, com::VARIANT* e) override {
    return script.Report("SaveToSystem " + TextOf(h) + " " + TextOf(p), "SaveToSystem", e);
  }
  // A scripted code wins. Otherwise a path containing the unreadable text fails with 1, which
  // allows one bad file among good ones; an empty unreadable text must be excluded, since find
  // would match it in any path.
  com::HRESULT LoadHeaderFromFile(com::VARIANT* f, com::VARIANT* e) override {
    const std::string path = TextOf(f);
    const com::HRESULT hr = script.Report("LoadHeaderFromFile " + path, "LoadHeaderFromFile", e);
    if (hr != 0 || script.unreadable.empty() || path.find(script.unreadable) == std::string::npos) return hr;
    e->lVal = 1;
    return 1;
  }
  // Without hasSdk this succeeds with a null part, unlike GetSRMic, which answers 1, so callers
  // must test the pointer as well as the code.
  com::HRESULT GetSRSdk(fenwold::ISRSdk** sdk, com::VARIANT* e) override {
    *sdk = nullptr;
    const com::HRESULT hr = script.Report("GetSRSdk", "GetSRSdk", e);
    if (hr == 0 && script.hasSdk) {
      *sdk = new Counted<fenwold::ISRSdk>(script);
      (*sdk)->AddRef();
    }
    return hr;
  }
};

class FakeManager : public Counted<fenwold::ISRManager> {
 public:
  using Counted::Counted;
  com::HRESULT QueryInterface(const com::IID& iid, void** object) override {
    if (AnswerSecond<fenwold::ISRManagerReport, FakeManagerReport>(iid, object, script)) return com::S_OK;
    return Counted::QueryInterface(iid, object);
  }
  // Each success gives a new object that remembers nothing of files loaded through another one;
  // what they have in common is the script.
  com::HRESULT GetSRObject(fenwold::ISRObject** object, com::VARIANT* e) override {
    const com::HRESULT hr = script.Report("GetSRObject", "GetSRObject", e);
    *object = nullptr;
    if (hr == 0) {
      *object = new FakeObject(script);
      (*object)->AddRef();
    }
    return hr;
  }
  com::HRESULT GetGlobalObjectSavePath(com::VARIANT* path, com::VARIANT* e) override {
    SetText(path, script.savePath);
    return script.Report("GetGlobalObjectSavePath", "GetGlobalObjectSavePath", e);
  }
};

// A manager reference over the script.
inline com::ComPtr<fenwold::ISRManager> MakeFakeManager(ModuleScript& script) {
  return com::ComPtr<fenwold::ISRManager>(new FakeManager(script));
}

}  // namespace fenwoldui::testing

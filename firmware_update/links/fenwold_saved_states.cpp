/*
 * Saves, restores and annotates the stand's stored configuration by calling the module's manager
 * and stored-object interfaces, with arguments wrapped as variants. The service makes a fresh
 * manager through factory_ for each request; CreateClient asks it for one stored object and wraps
 * that in a client, which keeps the object for its later steps. A module method counts as done
 * only when it returns 0, while making a manager or querying an interface counts with any
 * succeeding result. Failures come back as false, null, empty text or no value, and the module's
 * error variants are dropped.
 */
#include "firmware_update/links/fenwold_saved_states.h"

#include <cstdint>

namespace jorvekt {

namespace com = plat::com;
using com::ComPtr;
using com::Variant;
using fenwold::ISRInfo;
using fenwold::ISRManager;
using fenwold::ISRObject;

namespace {

constexpr char kMicroscopeSystem[] = "@MIC";
constexpr char kNoPassword[] = "";

// The caller's download handle as the module takes it (a 64-bit integer,
// since pointers are 64 bits wide here).
Variant HandleVariant(KyrDownloadHandle* handle) {
  Variant v;
  // VT_I8 holds the bare number, so destroying the variant leaves the handle open; closing it
  // stays with the caller.
  v.get()->vt = com::VT_I8;
  v.get()->llVal = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(handle));
  return v;
}

Variant Text(const std::string& text) { return Variant(std::string_view(text)); }

// A module method succeeded: it returned 0.
bool Ok(com::HRESULT hr) { return hr == fenwold::kResultOk; }

class FenwoldClient : public SavedStateClient {
 public:
  explicit FenwoldClient(ComPtr<ISRObject> object) : object_(std::move(object)) {}

  bool Open(KyrDownloadHandle* handle) override {
    Variant mic = HandleVariant(handle);
    Variant system = Text(kMicroscopeSystem);
    Variant error;
    return Ok(object_->LoadFromSystem(mic.get(), system.get(), error.get()));
  }

  bool SetComment(const std::string& comment) override {
    ComPtr<ISRInfo> info;
    Variant error;
    // The pointer is tested as well as the code, because the next call goes through it.
    if (!Ok(object_->GetSRInfo(info.put(), error.get())) || !info) return false;
    Variant text = Text(comment);
    Variant commentError;
    return Ok(info->SetComment(text.get(), commentError.get()));
  }

  // The updater sets no user name and no password.
  bool SaveToFile(const std::string& path) override {
    Variant file = Text(path);
    Variant error;
    return Ok(object_->SaveToFile(file.get(), error.get()));
  }

  bool LoadFromFile(const std::string& path) override {
    Variant file = Text(path);
    Variant password = Text(kNoPassword);
    Variant error;
    return Ok(object_->LoadFromFile(file.get(), password.get(), error.get()));
  }

  bool SaveToSystem(KyrDownloadHandle* handle) override {
    Variant mic = HandleVariant(handle);
    Variant password = Text(kNoPassword);
    Variant error;
    return Ok(object_->SaveToSystem(mic.get(), password.get(), error.get()));
  }

  // Empty text covers three cases alike: no report interface, a failed call, and an answer that
  // cannot be turned into text.
  std::string LastFailure() override {
    ComPtr<fenwold::ISRObjectReport> report;
    if (!com::Succeeded(object_->QueryInterface(fenwold::ISRObjectReport::kIid, report.put_void())) || !report)
      return {};
    Variant text;
    Variant error;
    if (!Ok(report->GetLastFailure(text.get(), error.get()))) return {};
    try {
      return text.AsText();
    } catch (const com::ComError&) {
      return {};
    }
  }

 private:
  ComThreadScope thread_;  // outlives the object below
  ComPtr<ISRObject> object_;
};

}  // namespace

ComThreadScope::ComThreadScope() : result_(com::CoInitializeEx(nullptr, com::COINIT_MULTITHREADED)) {}

ComThreadScope::~ComThreadScope() {
  // A thread that was already initialised also gives a succeeding result, and each success needs
  // its own CoUninitialize; a failed initialisation must not be undone.
  if (com::Succeeded(result_)) com::CoUninitialize();
}

com::HRESULT CreateSavedStateManager(ComPtr<ISRManager>* manager) {
  return manager->CreateInstance(fenwold::SRManager::kClsid, nullptr,
                                 com::CLSCTX_INPROC_SERVER | com::CLSCTX_INPROC_HANDLER | com::CLSCTX_LOCAL_SERVER);
}

FenwoldSavedStates::FenwoldSavedStates() : factory_(CreateSavedStateManager) {}

std::unique_ptr<SavedStateClient> FenwoldSavedStates::CreateClient() {
  // Declared first so that it ends last, after the local pointers are released. The client's own
  // scope begins inside make_unique, before this one ends, so the thread stays initialised without
  // a gap while the object changes hands.
  ComThreadScope thread;
  ComPtr<ISRManager> manager;
  if (!com::Succeeded(factory_(&manager)) || !manager) return nullptr;
  ComPtr<ISRObject> object;
  Variant error;
  if (!Ok(manager->GetSRObject(object.put(), error.get())) || !object) return nullptr;
  return std::make_unique<FenwoldClient>(std::move(object));
}

std::string FenwoldSavedStates::GetGlobalSavePath() {
  ComThreadScope thread;
  ComPtr<ISRManager> manager;
  if (!com::Succeeded(factory_(&manager)) || !manager) return {};
  Variant path;
  Variant error;
  if (!Ok(manager->GetGlobalObjectSavePath(path.get(), error.get()))) return {};
  try {
    return path.AsText();
  } catch (const com::ComError&) {
    return {};
  }
}

// Callers open a ComThreadScope before this call and declare it ahead of the returned pointer, so
// the interface is released while the thread is still initialised.
ComPtr<fenwold::ISRManagerReport> FenwoldSavedStates::ManagerReport() {
  ComPtr<ISRManager> manager;
  ComPtr<fenwold::ISRManagerReport> report;
  if (!com::Succeeded(factory_(&manager)) || !manager) return report;
  if (!com::Succeeded(manager->QueryInterface(fenwold::ISRManagerReport::kIid, report.put_void()))) report = nullptr;
  return report;
}

std::optional<InterruptedRestore> FenwoldSavedStates::FindInterruptedRestore() {
  ComThreadScope thread;
  const ComPtr<fenwold::ISRManagerReport> report = ManagerReport();
  if (!report) return std::nullopt;
  Variant file;
  Variant started;
  Variant error;
  // A call that succeeds but leaves the file empty means that no restore was interrupted.
  if (!Ok(report->GetInterruptedRestore(file.get(), started.get(), error.get())) || file.type() == com::VT_EMPTY)
    return std::nullopt;
  try {
    // The start time may be absent and then becomes empty text; the file is required. If either
    // cannot be turned into text, the whole record is given up.
    return InterruptedRestore{file.AsText(), started.type() == com::VT_EMPTY ? std::string() : started.AsText()};
  } catch (const com::ComError&) {
    return std::nullopt;
  }
}

void FenwoldSavedStates::ClearInterruptedRestore() {
  ComThreadScope thread;
  if (const ComPtr<fenwold::ISRManagerReport> report = ManagerReport()) {
    Variant error;
    report->ClearInterruptedRestore(error.get());
  }
}

}  // namespace jorvekt

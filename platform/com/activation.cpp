// Per-thread initialisation, activation of registered in-process servers,
// class factories and the free-threaded marshaler.
#include <map>
#include <mutex>

#include "platform/com/com.h"
#include "platform/dynload.h"
#include "platform/registry.h"

namespace plat::com {

// ---- initialisation ----------------------------------------------------------------

namespace {

// Depth of initialise calls on this thread. It feeds the process-wide count below only when it
// leaves or returns to 0, so a thread that initialises three times counts once there.
thread_local int t_initCount = 0;
std::atomic<int> g_initialisedThreads{0};

}  // namespace

HRESULT CoInitializeEx(void* reserved, std::uint32_t model) {
  if (t_initCount++ > 0) return S_FALSE;
  g_initialisedThreads.fetch_add(1);
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// A call on a thread whose depth is already 0 is ignored, so a surplus call cannot drive either
// count negative. With depth 2, the first call only lowers it to 1 and the second gives up the
// thread's place.
void CoUninitialize() {
  if (t_initCount == 0 || --t_initCount > 0) return;
  // fetch_sub gives the value before the subtraction, so 1 means this was the last initialised
  // thread.
  if (g_initialisedThreads.fetch_sub(1) == 1) CoFreeUnusedLibraries();
}

HRESULT OleInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void OleUninitialize() { CoUninitialize(); }

// ---- loaded servers ----------------------------------------------------------------

namespace {

using GetClassObjectFn = HRESULT (*)(const CLSID&, const IID&, void**);
using CanUnloadNowFn = HRESULT (*)();

struct LoadedServer {
  HModule module = nullptr;
  GetClassObjectFn getClassObject = nullptr;
  CanUnloadNowFn canUnloadNow = nullptr;
};

// Guards the map from Servers(), which is keyed by library path, so classes that name the same
// path share one entry and one module handle.
std::mutex g_serversMutex;
std::map<std::string, LoadedServer>& Servers() {
  // Allocated once and never deleted, so the map stays usable by code that runs during static
  // destruction.
  static auto* servers = new std::map<std::string, LoadedServer>();
  return *servers;
}

// The InprocServer32 path of a class, or empty.
std::string ServerPathOf(const CLSID& clsid) {
  const std::string key = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
  reg::HKey handle = nullptr;
  if (reg::OpenKey(reg::kClassesRoot, key.c_str(), reg::kRead, &handle) != reg::kOk) return {};
  std::string path;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  // The first query has no buffer and only learns type and size. The size includes the terminator,
  // so 1 would be an empty text and counts as no path.
  if (reg::QueryValue(handle, "", &type, nullptr, &size) == reg::kOk && type == reg::kTypeString && size > 1) {
    path.resize(size);
    if (reg::QueryValue(handle, "", &type, path.data(), &size) == reg::kOk)
      path.resize(size - 1);
    else
      path.clear();
  }
  reg::CloseKey(handle);
  return path;
}

// The lock is held across the load, so two threads asking for the same path cannot both load it. A
// failed attempt is not recorded, and the next request tries again.
HRESULT LoadServer(const std::string& path, LoadedServer* out) {
  std::lock_guard<std::mutex> lock(g_serversMutex);
  auto it = Servers().find(path);
  if (it != Servers().end()) {
    *out = it->second;
    return S_OK;
  }
  LoadedServer server;
  server.module = LoadLibrary(path.c_str());
  if (server.module == nullptr) return E_MODULE_NOT_FOUND;
  server.getClassObject = reinterpret_cast<GetClassObjectFn>(GetProcAddress(server.module, "DllGetClassObject"));
  server.canUnloadNow = reinterpret_cast<CanUnloadNowFn>(GetProcAddress(server.module, "DllCanUnloadNow"));
  if (server.getClassObject == nullptr) {
    // The handle has not been stored in the map, so this is the only place left to give it back.
    FreeLibrary(server.module);
    return CO_E_ERRORINDLL;
  }
  Servers().emplace(path, server);
  *out = server;
  return S_OK;
}

bool ThreadInitialised() { return t_initCount > 0; }

}  // namespace

// The mutex is not recursive and is held while each DllCanUnloadNow runs, so that function must
// not activate a class or call back here on the same thread. A library without that export stays
// loaded.
void CoFreeUnusedLibraries() {
  std::lock_guard<std::mutex> lock(g_serversMutex);
  for (auto it = Servers().begin(); it != Servers().end();) {
    const LoadedServer& server = it->second;
    if (server.canUnloadNow != nullptr && server.canUnloadNow() == S_OK) {
      FreeLibrary(server.module);
      it = Servers().erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT CoGetClassObject(const CLSID& clsid, std::uint32_t context, void* serverInfo, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!ThreadInitialised()) return CO_E_NOTINITIALIZED;
  // CLSCTX_ALL is 1 + 2 + 4 + 16 = 23 and passes this test, while CLSCTX_LOCAL_SERVER alone (4)
  // does not.
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  const std::string path = ServerPathOf(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  LoadedServer server;
  const HRESULT hr = LoadServer(path, &server);
  if (Failed(hr)) return hr;
  return server.getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, std::uint32_t context, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::kIid, reinterpret_cast<void**>(&factory));
  if (Failed(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  // The factory reference was needed for this one creation and is dropped whether it succeeded or
  // not.
  factory->Release();
  return hr;
}

HRESULT OleRun(IUnknown* object) { return object == nullptr ? E_INVALIDARG : S_OK; }

// ---- class factories ---------------------------------------------------------------

HRESULT ClassFactory::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // No AddRef is needed before handing out the pointer, because the factory's AddRef and Release
  // return fixed numbers and count nothing.
  if (iid == IClassFactory::kIid || iid == IUnknown::kIid) {
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const IID& iid, void** object) {
  return create_(outer, iid, object);
}

// Any non-zero value adds one lock and zero removes one. The calls must balance, since the module
// reports that it can unload only at a count of exactly 0.
HRESULT ClassFactory::LockServer(std::int32_t lock) {
  if (lock != 0)
    module_.Lock();
  else
    module_.Unlock();
  return S_OK;
}

// ---- the free-threaded marshaler ------------------------------------------------------

namespace {

std::atomic<HRESULT> g_marshalerFailure{S_OK};
std::atomic<int> g_marshalersBeforeFailure{0};

// Inner object of an aggregate: its own IUnknown counts its references;
// its IMarshal belongs to the outer object's identity.
class FreeThreadedMarshaler {
 public:
  explicit FreeThreadedMarshaler(IUnknown* outer) : marshal_(outer), inner_(this) {}
  IUnknown* inner() { return &inner_; }

 private:
  // Forwards all three methods to the outer object, so a client holding this pointer keeps the
  // outer object alive and reaches its interfaces. The outer pointer is borrowed: counting it
  // would form a cycle, as the outer object owns the inner one.
  struct Marshal final : IMarshal {
    explicit Marshal(IUnknown* outer) : outer(outer) {}
    HRESULT QueryInterface(const IID& iid, void** object) override { return outer->QueryInterface(iid, object); }
    ULONG AddRef() override { return outer->AddRef(); }
    ULONG Release() override { return outer->Release(); }
    IUnknown* outer;
  };
  struct Inner final : IUnknown {
    explicit Inner(FreeThreadedMarshaler* self) : self(self) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
      if (object == nullptr) return E_POINTER;
      *object = nullptr;
      if (iid == IUnknown::kIid) {
        *object = this;
        AddRef();
        return S_OK;
      }
      if (iid == IMarshal::kIid) {
        *object = &self->marshal_;
        // This counts on the outer object, not on references below, because the matching Release
        // through the returned pointer also goes there.
        self->marshal_.AddRef();
        return S_OK;
      }
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return references.fetch_add(1) + 1; }
    ULONG Release() override {
      const ULONG left = references.fetch_sub(1) - 1;
      // Deleting self destroys this Inner as well, since it is a member of the marshaler. The
      // count to return is therefore kept in a local and no member is read afterwards.
      if (left == 0) delete self;
      return left;
    }
    FreeThreadedMarshaler* self;
    // Starts at 1, the reference that CoCreateFreeThreadedMarshaler hands to its caller.
    // FreeThreadedObject keeps it in marshaler_ and releases it in its destructor.
    std::atomic<ULONG> references{1};
  };

  Marshal marshal_;
  Inner inner_;
};

}  // namespace

namespace test_hooks {
void FailFreeThreadedMarshaler(HRESULT hr, int succeeding) {
  // Stored before the failure code, so a creation on another thread that sees the new code also
  // sees the new allowance.
  g_marshalersBeforeFailure.store(succeeding);
  g_marshalerFailure.store(hr);
}
}  // namespace test_hooks

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler) {
  if (marshaler == nullptr) return E_POINTER;
  *marshaler = nullptr;
  if (outer == nullptr) return E_INVALIDARG;
  const HRESULT failure = g_marshalerFailure.load();
  // The allowance is used up only while a failure is set. With 2 succeeding, fetch_sub yields 2, 1
  // and then 0, so the third creation is the first to fail.
  if (Failed(failure) && g_marshalersBeforeFailure.fetch_sub(1) <= 0) return failure;
  *marshaler = (new FreeThreadedMarshaler(outer))->inner();
  return S_OK;
}

}  // namespace plat::com

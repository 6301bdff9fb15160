/*
 * Keeps a table of the creatable classes, each row holding a name, a class id and a factory, and
 * serves creation and registration from it. The two creating functions clear the result, find the
 * row by class id and pass the request to its factory. The registering functions walk the same
 * rows and derive the keys from the name and id. All factories work with the one module object
 * defined ahead of the table.
 */
#include "Fenwold/server.h"

#include "Fenwold/sr_objects.h"
#include "platform/dynload.h"

namespace fenwold {

using namespace plat::com;

namespace {

// Has to stay above g_classes: globals of one file are initialized in the order of their
// definition, and the factories are given this object while the table is built.
ServerModule g_module;

// Binds the module object, so that each class gets a creation function of the one signature the
// factories are built with.
template <class T>
HRESULT Create(IUnknown* outer, const IID& iid, void** object) {
  return CreateServerObject<T>(outer, iid, object, g_module);
}

struct CoClass {
  const char* name;
  const CLSID& clsid;
  ClassFactory factory;
};

CoClass g_classes[] = {
    {"SRManager", SRManager::kClsid, ClassFactory(g_module, &Create<CSRManager>)},
    {"SRObject", SRObject::kClsid, ClassFactory(g_module, &Create<CSRObject>)},
    {"SRInfo", SRInfo::kClsid, ClassFactory(g_module, &Create<CSRInfo>)},
    {"SRMic", SRMic::kClsid, ClassFactory(g_module, &Create<CSRMic>)},
    {"SRSdk", SRSdk::kClsid, ClassFactory(g_module, &Create<CSRSdk>)},
};

constexpr std::uint16_t kTypeLibMajor = 1;
constexpr std::uint16_t kTypeLibMinor = 0;
constexpr std::uint32_t kTypeLibLocale = 0x409;

// The result points into the static table, so it can be kept without ownership. An unknown id
// gives null.
CoClass* FindClass(const CLSID& clsid) {
  for (CoClass& c : g_classes)
    if (c.clsid == clsid) return &c;
  return nullptr;
}

std::string ModulePath() { return plat::ModulePathOf(reinterpret_cast<const void*>(&RegisterServer)); }

ClassRegistration RegistrationOf(const CoClass& c) {
  // The row SRMic gives "SRMic Class", "Fenwold.SRMic.1" and "Fenwold.SRMic".
  const std::string name = c.name;
  return {c.clsid, name + " Class", "Fenwold." + name + ".1", "Fenwold." + name, ModulePath(), "Free", kLibId};
}

HRESULT RegisterTypeLibrary() {
  return RegisterTypeLibKeys({kLibId, kTypeLibMajor, kTypeLibMinor, kTypeLibLocale, "Fenwold 1.0 Type Library",
                              ModulePath(), plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&RegisterServer))});
}

HRESULT UnregisterTypeLibrary() { return UnregisterTypeLibKeys(kLibId, kTypeLibMajor, kTypeLibMinor); }

}  // namespace

ServerModule& Module() { return g_module; }

HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  CoClass* c = FindClass(clsid);
  if (c == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  // Here iid names an interface of the class object itself; in CreateModuleObject it names one of
  // the new object.
  return c->factory.QueryInterface(iid, object);
}

HRESULT CreateModuleObject(const CLSID& clsid, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  CoClass* c = FindClass(clsid);
  if (c == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  return c->factory.CreateInstance(nullptr, iid, object);
}

HRESULT RegisterServer() {
  for (const CoClass& c : g_classes) {
    const HRESULT hr = RegisterClassKeys(RegistrationOf(c));
    // Stops at the first failure: classes handled before it stay registered, and the type library
    // is not reached.
    if (Failed(hr)) return hr;
  }
  return RegisterTypeLibrary();
}

HRESULT UnregisterServer() {
  HRESULT result = S_OK;
  for (const CoClass& c : g_classes) {
    const HRESULT hr = UnregisterClassKeys(RegistrationOf(c));
    // Goes on after a failure so that one class does not keep the others registered. The last
    // class failure is kept, but a failure of the type library takes precedence over it.
    if (Failed(hr)) result = hr;
  }
  const HRESULT hr = UnregisterTypeLibrary();
  return Failed(hr) ? hr : result;
}

TemporaryRegistration::TemporaryRegistration() {
  for (const CoClass& c : g_classes) {
    // A class registered beforehand is not recorded, so the destructor leaves it in place.
    if (IsClassRegistered(c.clsid)) continue;
    // A partial registration is removed again as well.
    classes_.push_back(&c.clsid);
    RegisterClassKeys(RegistrationOf(c));
  }
  if (!IsTypeLibRegistered(kLibId, kTypeLibMajor, kTypeLibMinor)) {
    typeLib_ = true;
    RegisterTypeLibrary();
  }
}

TemporaryRegistration::~TemporaryRegistration() {
  for (const CLSID* clsid : classes_)
    if (const CoClass* c = FindClass(*clsid)) UnregisterClassKeys(RegistrationOf(*c));
  if (typeLib_) UnregisterTypeLibrary();
}

}  // namespace fenwold

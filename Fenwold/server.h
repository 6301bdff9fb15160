// The module as a component server: its lock count, its class objects,
// the creation of its own objects and the registration of its classes.
#pragma once

#include <string>
#include <vector>

#include "Fenwold/fenwold.h"

namespace fenwold {

plat::com::ServerModule& Module();

// The class object of one of the five classes; CLASS_E_CLASSNOTAVAILABLE
// for any other class id.
HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object);
// Creates an object of one of the five classes through the module's own
// class objects; no registration needed.
HRESULT CreateModuleObject(const CLSID& clsid, const IID& iid, void** object);

// The five classes and the type library, registered to this library.
HRESULT RegisterServer();
HRESULT UnregisterServer();

// Registers the classes and the type library that are not registered now,
// and removes exactly those again when it goes.
class TemporaryRegistration {
 public:
  TemporaryRegistration();
  ~TemporaryRegistration();
  TemporaryRegistration(const TemporaryRegistration&) = delete;
  TemporaryRegistration& operator=(const TemporaryRegistration&) = delete;

 private:
  std::vector<const CLSID*> classes_;
  bool typeLib_ = false;
};

}  // namespace fenwold

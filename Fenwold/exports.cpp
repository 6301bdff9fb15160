// The exports of Fenwold.so.
#include "Fenwold/entry_points.h"
#include "Fenwold/fenwold.h"
#include "Fenwold/server.h"

// Each export hands its arguments unchanged to the function in the fenwold namespace and returns
// that result as it is, so result codes and pointer rules are decided there.
QZ_EXPORT plat::com::HRESULT QZAPI DllCanUnloadNow() { return fenwold::Module().CanUnloadNow(); }

QZ_EXPORT plat::com::HRESULT QZAPI DllGetClassObject(const plat::com::CLSID& clsid, const plat::com::IID& iid,
                                                     void** object) {
  return fenwold::GetClassObject(clsid, iid, object);
}

QZ_EXPORT plat::com::HRESULT QZAPI DllRegisterServer() { return fenwold::RegisterServer(); }

QZ_EXPORT plat::com::HRESULT QZAPI DllUnregisterServer() { return fenwold::UnregisterServer(); }

// Returns an int, not an HRESULT: 0 or a negative step number.
QZ_EXPORT int QZAPI SaveSDKSystemToFile(const char* fileName) { return fenwold::RunSaveSdkSystemToFile(fileName); }

QZ_EXPORT int QZAPI SaveFileToSystem(const char* fileName) { return fenwold::RunSaveFileToSystem(fileName); }

// The microscope and SDK parts: their archive data, and their exchange
// with the system. Reading and writing the stand (through the logical
// microscope's stand commands) and the kit's configuration data (through
// its component functions) are not built yet: those operations fail with
// code 1 and change nothing on the system.
#include "method_frame.h"
#include "sr_objects.h"

namespace fenwold {

using namespace plat::com;

// ---- microscope part ------------------------------------------------------------

void CSRMic::LoadFromSystem(std::intptr_t handle) {
  microscope_.reset();
  throw CLError("Stand access not available!", kResultFailed);
}

void CSRMic::SaveToSystem(std::intptr_t handle) {
  if (!microscope_) throw CLError("No microscope object available!", kResultFailed);
  throw CLError("Stand access not available!", kResultFailed);
}

void CSRMic::Serialize(Archive& ar) {
  if (ar.IsLoading() && !microscope_) microscope_ = std::make_unique<CQZMicrosope>();
  if (!microscope_) throw CLError("No microscope object available!", kResultFailed);
  microscope_->Serialize(ar);
}

std::string CSRMic::GetStandName() const { return microscope_ ? microscope_->standName : std::string(); }

HRESULT CSRMic::VerifySerialNumber(VARIANT* pvarMicHandle, VARIANT* pvarNumberIsEqual, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] {
    if (pvarNumberIsEqual == nullptr) throw CLError("No result argument!", kResultFailed);
    VariantClear(pvarNumberIsEqual);
    pvarNumberIsEqual->vt = VT_BOOL;
    pvarNumberIsEqual->boolVal = VARIANT_FALSE;
    if (!microscope_) throw CLError("No microscope object available!", kResultFailed);
    throw CLError("Stand access not available!", kResultFailed);
  });
  return ReportCode(pError, code);
}

// ---- SDK part ----------------------------------------------------------------------

void CSRSdk::LoadFromSystem(std::intptr_t handle) {
  sdk_.reset();
  throw CLError("SDK data access not available!", kResultFailed);
}

void CSRSdk::SaveToSystem(std::intptr_t handle) {
  if (!sdk_) throw CLError("No SDK object available!", kResultFailed);
  throw CLError("SDK data access not available!", kResultFailed);
}

void CSRSdk::Serialize(Archive& ar) {
  if (ar.IsLoading() && !sdk_) sdk_ = std::make_unique<CSdk>();
  if (!sdk_) throw CLError("No SDK object available!", kResultFailed);
  sdk_->Serialize(ar);
}

}  // namespace fenwold

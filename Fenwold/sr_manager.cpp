/*
 * Creates state objects for callers and answers for the save folder, the last failure and the mark
 * of an interrupted restore. Each method runs its work inside RunMethod and passes the resulting
 * code to ReportCode. Those that also hand over lastFailure_ share it with GetLastFailure, which
 * reads it back.
 */
#include "Fenwold/kit_files.h"
#include "Fenwold/method_frame.h"
#include "Fenwold/restore_mark.h"
#include "Fenwold/server.h"
#include "Fenwold/sr_objects.h"
#include "platform/paths.h"

namespace fenwold {

CSRManager::CSRManager(ServerModule& module) : FreeThreadedObjectWith(module) {
  // Runs for each manager created, before any of its methods can be called.
  plat::RemoveAbandonedKitTemporaries(KitPath(""));
}

HRESULT CSRManager::GetSRObject(ISRObject** pSrObject, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] {
    // Has to come first, because the next step writes through the pointer.
    if (pSrObject == nullptr) throw CLError("No result argument!", kResultFailed);
    *pSrObject = nullptr;
    if (plat::com::Failed(CreateModuleObject(SRObject::kClsid, ISRObject::kIid, reinterpret_cast<void**>(pSrObject))))
      throw CLError("Creation of ISRObject interface not possible!", kResultFailed);
  });
  return ReportCode(pError, code);
}

HRESULT CSRManager::GetGlobalObjectSavePath(VARIANT* pPathName, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] { SetTextResult(pPathName, SaveFolder()); }, &lastFailure_);
  return ReportCode(pError, code);
}

HRESULT CSRManager::GetLastFailure(VARIANT* pText, VARIANT* pError) {
  // Does not hand lastFailure_ to RunMethod, so asking for the text cannot replace it.
  const std::int32_t code = RunMethod([&] { SetTextResult(pText, lastFailure_); });
  return ReportCode(pError, code);
}

HRESULT CSRManager::GetInterruptedRestore(VARIANT* pFileName, VARIANT* pStarted, VARIANT* pError) {
  const std::int32_t code = RunMethod(
      [&] {
        // Both results are cleared before the search, so without a mark the call succeeds and
        // leaves them cleared.
        ClearResult(pFileName);
        ClearResult(pStarted);
        if (const std::optional<RestoreMark> mark = FindRestoreMark()) {
          SetTextResult(pFileName, mark->file);
          SetTextResult(pStarted, mark->started);
        }
      },
      &lastFailure_);
  return ReportCode(pError, code);
}

HRESULT CSRManager::ClearInterruptedRestore(VARIANT* pError) {
  const std::int32_t code = RunMethod([&] { ClearRestoreMark(); }, &lastFailure_);
  return ReportCode(pError, code);
}

}  // namespace fenwold

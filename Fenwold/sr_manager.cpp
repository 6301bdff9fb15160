#include <sys/stat.h>

#include "Fenwold/method_frame.h"
#include "Fenwold/server.h"
#include "Fenwold/sr_objects.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace fenwold {

namespace {

constexpr std::int32_t kRootRoom = 260;

// "<root>\Data", created when missing (its parent must exist).
std::string SaveFolder() {
  char root[kRootRoom] = {};
  if (GetOrviaRootDir(root, kRootRoom) == 0) throw CLError("No root directory available!", kResultFailed);
  std::string folder = root;
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  folder += "\\Data";
  const std::string mapped = plat::MapPath(folder);
  struct stat st {};
  if (mapped.empty()) throw CLError("No save folder available!", kResultFailed);
  if (::stat(mapped.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) throw CLError("Save folder is no directory!", kResultFailed);
  } else if (!plat::MakeFolder(mapped)) {
    throw CLError("Creation of save folder not possible!", kResultFailed);
  }
  return folder;
}

}  // namespace

HRESULT CSRManager::GetSRObject(ISRObject** pSrObject, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] {
    if (pSrObject == nullptr) throw CLError("No result argument!", kResultFailed);
    *pSrObject = nullptr;
    if (plat::com::Failed(CreateModuleObject(SRObject::kClsid, ISRObject::kIid, reinterpret_cast<void**>(pSrObject))))
      throw CLError("Creation of ISRObject interface not possible!", kResultFailed);
  });
  return ReportCode(pError, code);
}

HRESULT CSRManager::GetGlobalObjectSavePath(VARIANT* pPathName, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] { SetTextResult(pPathName, SaveFolder()); });
  return ReportCode(pError, code);
}

}  // namespace fenwold

#include "app_common/kyr_api/write_batch_errors.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"

namespace qz {

std::vector<ErrorRecord> CommitWriteBatch(KyrApi& kyr, plat::ProfileWriteBatch& batch, std::int32_t module) {
  std::vector<ErrorRecord> records;
  if (batch.Commit()) return records;
  for (const std::string& file : batch.FailedFiles()) {
    ErrorRecord& record = records.emplace_back();
    std::uint32_t err = 0;
    kyr.SetError(&err, module, kClassConfig, kErrWriteFailed, file.c_str(), nullptr, nullptr, &record);
  }
  return records;
}

}  // namespace qz

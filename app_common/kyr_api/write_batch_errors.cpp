/*
 * Commits a batch of profile writes; success gives an empty vector, otherwise the batch's list of
 * failed files is walked in order and the library fills one record for each, with no second
 * attempt.
 */
#include "app_common/kyr_api/write_batch_errors.h"

#include "UTILS/QZ_UTILS/error_catalogue.h"

namespace qz {

ErrorRecord WriteFailureRecord(KyrApi& kyr, const std::string& file, std::int32_t module) {
  ErrorRecord record{};
  std::uint32_t err = 0;
  kyr.SetError(&err, module, kClassConfig, kErrWriteFailed, file.c_str(), nullptr, nullptr, &record);
  return record;
}

std::vector<ErrorRecord> CommitWriteBatch(KyrApi& kyr, plat::ProfileWriteBatch& batch, std::int32_t module) {
  std::vector<ErrorRecord> records;
  if (batch.Commit()) return records;
  for (const std::string& file : batch.FailedFiles()) records.push_back(WriteFailureRecord(kyr, file, module));
  return records;
}

}  // namespace qz

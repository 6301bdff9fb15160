// A profile write batch's commit with its failures as error records, the
// form the programs report library failures in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "platform/ini.h"

namespace qz {

// Commits the batch; for each file it could not write, the record
// "Could not write data into file ..." (configuration class, 36) of module,
// made by the utility library. Empty when everything was written.
std::vector<ErrorRecord> CommitWriteBatch(KyrApi& kyr, plat::ProfileWriteBatch& batch, std::int32_t module);

// The record "Could not write data into file ..." of module for file.
ErrorRecord WriteFailureRecord(KyrApi& kyr, const std::string& file, std::int32_t module);

}  // namespace qz

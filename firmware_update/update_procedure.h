// The steps of an update below the package's job: one module's banks and
// checksum file downloaded record by record, bank selection and checks,
// formatting and setting a module to its defaults.
#pragma once

#include <cstdint>
#include <string>

namespace jorvekt {

class CFirmwareModule;
class CStandSession;
class UpdateProgressView;

// Every bank file and the checksum file of the module open, hold at least
// one record line and only complete record lines with right checksums, and
// all its file names could be made into paths.
bool ValidateModuleFiles(const CFirmwareModule& module);

// Sends every record line of the file as "<id>010" after selecting the
// bank; non-zero on success.
std::int32_t DownloadHexFile(const CFirmwareModule& module, CStandSession& session, const std::string& file,
                             std::int32_t id, std::int32_t bank, bool bankFlag, UpdateProgressView* progress);
// "<id>009" with bank and flag; in mode 1 after the module reported ready
// ("<id>008").
bool SelectModuleBank(CStandSession& session, std::int32_t id, std::int32_t bank, bool bankFlag, std::int32_t mode);
// Every bank 0..n-1 answers "<id>009".
bool ValidateBanks(CStandSession& session, std::int32_t id, std::int32_t banks);
bool FormatModuleBanks(const CFirmwareModule& module, CStandSession& session, UpdateProgressView* progress);
bool SetModuleDefaults(const CFirmwareModule& module, CStandSession& session, UpdateProgressView* progress);

}  // namespace jorvekt

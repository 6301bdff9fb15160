// The steps of an update below the package's job: one module's banks and
// checksum file downloaded record by record, bank selection and checks,
// formatting and setting a module to its defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jorvekt {

class CFirmwareModule;
class CStandSession;
class UpdateProgressView;

// The longest record line that fits a stand's command line after "<id>010 ".
inline constexpr std::size_t kMaxSentRecordLine = 256;

// Why the module's files cannot be sent (the file, its line and the
// reason), or empty when every bank file and the checksum file open, hold
// record lines only of what the sending takes (CheckHexFileForSending) and
// all its file names could be made into paths.
std::string ModuleFileFault(const CFirmwareModule& module);

// Sends every record line of the file as "<id>010" after selecting the
// bank; non-zero on success. A failure tells the progress view why.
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

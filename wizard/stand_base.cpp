// The stand as the component models see it: predicates, error reporting.
#include "wizard/stand_base.h"

#include <cmath>
#include <cstdio>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "app_common/kyr_api/error_titles.h"
#include "app_common/kyr_api/failed_open.h"
#include "app_common/kyr_api/kyr_tokens.h"
#include "app_common/kyr_api/write_batch_errors.h"
#include "app_common/setup_data/stand_types.h"
#include "wizard/buffer_text.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qzsetup::kStandGyv;
using qzsetup::kStandHu;
using qzsetup::kStandHu2;
using qzsetup::kStandKev;
using qzsetup::kStandKev2;
using qzsetup::kStandNewerOska;
using qzsetup::kStandPe;
using qzsetup::kStandPej;
using qzsetup::kStandUjo2;

MagnificationEntry::MagnificationEntry(double magnification, int flags, const std::string& emptyText)
    : magnification(magnification), flags(flags) {
  if (std::fabs(magnification) <= 1e-9) {
    text = emptyText;
    return;
  }
  char formatted[64];
  std::snprintf(formatted, sizeof formatted, "%lf", magnification);
  text = formatted;
  while (!text.empty() && text.back() == '0') text.pop_back();
  while (!text.empty() && text.back() == '.') text.pop_back();
}

StandBase::StandBase(qz::KyrApi& kyr, qzui::Services& ui) : kyr_(kyr), ui_(ui) {}

bool StandBase::IsMotorizedStand() const {
  switch (standType) {
    case kStandKev2:
    case kStandUjo2:
    case kStandPe:
    case kStandGyv:
    case kStandHu2:
    case kStandPej:
      return true;
    default:
      return false;
  }
}

int StandBase::ObjectiveDataSource() const {
  return standType == kStandKev || standType == kStandNewerOska || standType == kStandHu || IsMotorizedStand() ? 2 : 1;
}

std::int32_t StandBase::ModuleCaptionId(std::int32_t module) {
  return qz::ModuleCaptionStringId(module, text::kCaptionIcTurret);
}

int StandBase::ReportKyrError() {
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
  if (record.number == 37) return 1;
  ShowError(record, record.module);
  return 1;
}

void StandBase::ReportFailedOpen() {
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
  ++reportedErrors;
  ui_.messages.Show(qz::FailedOpenBox(record, BufferText(record.text, sizeof(record.text)), ui_.strings));
}

bool StandBase::ReportIfFailed(std::uint32_t err) {
  if (err == 0) return false;
  ReportKyrError();
  return true;
}

bool StandBase::CommitWrites(plat::ProfileWriteBatch& batch, std::int32_t module) {
  const std::vector<ErrorRecord> failures = qz::CommitWriteBatch(kyr_, batch, module);
  for (const ErrorRecord& record : failures) ShowError(record, module);
  return failures.empty();
}

void StandBase::ReportWriteFailure(const std::string& file, std::int32_t module) {
  ShowError(qz::WriteFailureRecord(kyr_, file, module), module);
}

void StandBase::ShowError(const ErrorRecord& record, std::int32_t module) {
  ++reportedErrors;
  qzui::MessageRequest box;
  box.text = BufferText(record.text, sizeof(record.text));
  box.caption = Text(ModuleCaptionId(module));
  ui_.messages.Show(box);
}

std::vector<std::string> StandBase::SplitNames(const std::string& list, const char* delimiters) {
  return qz::TokensOf(kyr_, list, delimiters);
}

}  // namespace sundrell

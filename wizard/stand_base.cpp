// The stand as the component models see it: predicates, error reporting.
#include "wizard/stand_base.h"

#include <algorithm>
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

// Formats with six decimals, then strips zeros and after them the point: 2.5 goes "2.500000" to
// "2.5", and 100 goes "100.000000" to "100." to "100". The point stops the first loop, so zeros
// before it survive.
MagnificationEntry::MagnificationEntry(double magnification, int flags, const std::string& emptyText)
    : magnification(magnification), flags(flags) {
  // Catches zero within a tolerance, since a computed double may miss it slightly.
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

// Keeps references only, so kyr and ui must outlive the stand. call_ is built from kyr_, which
// therefore has to stay declared ahead of it.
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

int StandBase::ObjectiveDataSource() const { return qzsetup::ObjectiveDataSource(ObjectiveStand()); }

// Reads standType and standName afresh on each call, so the answer follows a later change of
// either.
qzsetup::ObjectiveStand StandBase::ObjectiveStand() const {
  return {standType, IsMotorizedStand(), qzsetup::StoresMotorisedObjectiveData(standName)};
}

std::int32_t StandBase::ModuleCaptionId(std::int32_t module) {
  return qz::ModuleCaptionStringId(module, text::kCaptionIcTurret);
}

// The 1 says nothing about whether a box appeared, because ReportRecord may keep the record quiet.
int StandBase::ReportKyrError() {
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
  ReportRecord(record);
  return 1;
}

void StandBase::ReportFailedOpen() {
  ErrorRecord record{};
  kyr_.KyrGetLastError(&record);
  // A line that does not answer is one episode, the open's box its first.
  if (record.number == 37 || (IsLineFault(record) && !LineLostFirstOfEpisode())) return;
  // Counted here because this box does not pass through ShowError, which counts the others.
  ++reportedErrors;
  ui_.messages.Show(qz::FailedOpenBox(record, BufferText(record.text, sizeof(record.text)), ui_.strings,
                                      LinePort(record)));
}

std::string StandBase::LinePort(const ErrorRecord& record) {
  return record.errClass == qz::kClassPort ? qz::LinePortOf(kyr_, record.module) : std::string();
}

void StandBase::ReportRecord(const ErrorRecord& record) {
  if (record.number == 37) return;
  // A file a save could not write: named once, in the save's message.
  if (openSaves > 0 && record.number == qz::kErrWriteFailed) {
    const std::string text = BufferText(record.text, sizeof record.text);
    if (std::find(unwrittenFiles.begin(), unwrittenFiles.end(), text) == unwrittenFiles.end())
      unwrittenFiles.push_back(text);
    return;
  }
  // A unit the stand no longer finds is the same fault as a line that does
  // not answer: one episode. A poll reads again what it missed.
  if (IsLineFault(record)) {
    // Asked before the episode check, so a reply missed in a poll does not use up the episode's
    // one message.
    if (PollReadMissed()) return;
    if (LineLostFirstOfEpisode()) ShowError(record, record.module, Text(text::kStandDoesNotAnswer));
    return;
  }
  ShowError(record, record.module);
}

bool StandBase::IsLineFault(const ErrorRecord& record) { return qz::IsReplyLostOrUnitSilent(record); }

bool StandBase::IsNotFitted(const ErrorRecord& record) {
  return record.number == qz::kErrNoFunctionUnit || record.number == qz::kErrNotImplemented;
}

// err serves only as a flag; the message comes from the library's pending record. True is returned
// even when that record is not shown.
bool StandBase::ReportIfFailed(std::uint32_t err) {
  if (err == 0) return false;
  ReportKyrError();
  return true;
}

bool StandBase::CommitWrites(plat::ProfileWriteBatch& batch, std::int32_t module) {
  std::vector<std::string> texts;
  // The swap also empties the member, so the next save starts with no names from this one.
  texts.swap(unwrittenFiles);
  ErrorRecord first{};
  for (const ErrorRecord& record : qz::CommitWriteBatch(kyr_, batch, module)) {
    const std::string text = BufferText(record.text, sizeof record.text);
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    first = record;
  }
  if (texts.empty()) return true;
  std::string all;
  for (const std::string& text : texts) all += (all.empty() ? "" : "\n") + text;
  // With a text given, ShowError takes neither message nor line from the record, and the caption
  // comes from module.
  ShowError(first, module, std::string(), all);
  return false;
}

// The mark is taken before the save's own writes. While openSaves is above 0, ReportRecord
// collects write failures instead of showing them.
SaveBatch::SaveBatch(StandBase& stand, std::int32_t module)
    : stand_(stand), module_(module), mark_(stand.NotedWrites()) {
  ++stand_.openSaves;
}

SaveBatch::~SaveBatch() { --stand_.openSaves; }

bool SaveBatch::Commit() {
  // The count includes this save: an inner one sees 2 and leaves the outcome to the outer, so true
  // does not yet mean written. Inner saves must be destroyed before the outer commits, or it would
  // return here too.
  if (stand_.openSaves > 1) return true;
  if (stand_.CommitWrites(batch_, module_)) return true;
  // With 5 writes noted at construction and 8 now, the last three are dropped from the journal.
  stand_.ForgetWritesSince(mark_);
  return false;
}

// Goes straight to ShowError, so it appears at once even during an open save.
void StandBase::ReportWriteFailure(const std::string& file, std::int32_t module) {
  ShowError(qz::WriteFailureRecord(kyr_, file, module), module);
}

// A given text replaces the record's and leaves out the line; advice follows after a blank line.
void StandBase::ShowError(const ErrorRecord& record, std::int32_t module, const std::string& advice,
                          const std::string& text) {
  ++reportedErrors;
  qzui::MessageRequest box;
  box.text = text.empty() ? BufferText(record.text, sizeof(record.text)) : text;
  // A port or protocol failure names the line it was on.
  const std::string line = text.empty() ? qz::LineFaultText(record, LinePort(record), ui_.strings) : std::string();
  if (!line.empty()) box.text += "\n" + line;
  if (!advice.empty()) box.text += "\n\n" + advice;
  box.caption = Text(ModuleCaptionId(module));
  ui_.messages.Show(box);
}

std::vector<std::string> StandBase::SplitNames(const std::string& list, const char* delimiters) {
  return qz::TokensOf(kyr_, list, delimiters);
}

}  // namespace sundrell

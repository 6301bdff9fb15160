// The nosepiece module: twelve fields per objective position of each
// nosepiece identifier, the mode, and the immersion mode fix-up.
#include <algorithm>
#include <map>
#include <string>

#include "Fenwold/answer_text.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/fenwold.h"
#include "Fenwold/modules.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "platform/text.h"

namespace fenwold {

namespace {

// Positions count from 1, so valid ones are 1 to 9. ReadFromSystem stops there even if the stand
// would answer for more, and CheckStoredValues holds stored records to the same limit.
constexpr std::int32_t kMaxPositions = 9;
// Fields also count from 1: 1 to 4 are texts and 5 to 12 are numbers. Field 4 therefore lives in
// texts[3], field 5 in values[0] and field 12 in values[7].
constexpr std::int32_t kFields = 12;
constexpr std::int32_t kMaxMode = 10;
const char kModeOutOfRange[] = "'GET_MODE(76026)' out of range!";
constexpr std::string_view kModeName = "the nosepiece's mode";
constexpr std::string_view kImmersionName = "the nosepiece's immersion mode";

namespace nosepiece = qzcmd::nosepiece;

// The widest text of fields 1 to 4 the stand keeps: the magnification
// ("1.25"), the phase ring ("PH0"), the immersion code and the IC prism.
constexpr std::size_t kTextWidths[] = {4, 3, 1, 1};

// The leading blank separates the address from whatever stands before it: nosepiece 1, position 3,
// field 5 gives " 1 3 5".
std::string Address(std::int32_t identifier, std::int32_t position, std::int32_t field) {
  return " " + std::to_string(identifier) + " " + std::to_string(position) + " " + std::to_string(field);
}

std::string FieldName(std::int32_t identifier, std::int32_t position, std::int32_t field) {
  return "the objective record of nosepiece " + std::to_string(identifier) + ", position " + std::to_string(position) +
         ", field " + std::to_string(field);
}

}  // namespace

// ---- one position --------------------------------------------------------------------

CTurretObj::CTurretObj(CQZMicrosope* mic, std::int32_t identifier, std::int32_t position)
    : CVersionStamp(2), identifier(identifier), position(position), m_pMic(mic) {}

// The order of the exchanges is the stored layout. The stamp comes first because readVersion()
// decides how field 1 is read.
void CTurretObj::Serialize(Archive& ar) {
  SerializeStamp(ar);
  ar.Exchange(identifier);
  ar.Exchange(position);
  // Records of version 1 hold field 1 as a number.
  if (ar.IsLoading() && readVersion() == 1) {
    // A stored 40 becomes the text "40", so the rest of the code handles one form only. The other
    // fields are read alike for both versions.
    std::int32_t magnification = 0;
    ar.Exchange(magnification);
    texts[0] = std::to_string(magnification);
  } else {
    ar.Exchange(texts[0]);
  }
  for (std::size_t i = 1; i < texts.size(); ++i) ar.Exchange(texts[i]);
  for (std::int32_t& value : values) ar.Exchange(value);
  // The flag itself is not in the archive; a loaded record counts as complete and may be written
  // to the stand.
  if (ar.IsLoading()) valid = 1;
}

std::int32_t CTurretObj::ReadFromSystem() {
  if (m_pMic == nullptr) throw CLError("m_pMic == NULL!", kResultFailed);
  // Cleared before the first command, so a throw midway leaves the record invalid and
  // WriteToSystem skips it.
  valid = 0;
  for (std::int32_t field = 1; field <= kFields; ++field) {
    const std::string params = Address(identifier, position, field);
    const std::string line = CQZMicrosope::CommandText(nosepiece::kObjectiveSetting, params);
    Named(FieldName(identifier, position, field), line, kNotRead, [&] {
      // The echo of the record's address, then the field's value.
      const WholeAnswer answer(line, m_pMic->SendCommand(nosepiece::kObjectiveSetting, params), 4,
                               "the record's address and its field");
      // The echoed address takes items 0 to 2 of the answer and the value is item 3, hence the
      // count of 4 above.
      answer.Echo(0, identifier).Echo(1, position).Echo(2, field);
      if (field <= 4)
        texts[field - 1] = answer.Text(3, kTextWidths[field - 1]);
      else
        values[field - 5] = answer.Number(3);
    });
  }
  valid = 1;
  return 1;
}

std::int32_t CTurretObj::WriteToSystem(CQZMicrosope& mic) const {
  // An invalid record sends nothing and returns 0.
  if (!valid) return 0;
  for (std::int32_t field = 1; field <= kFields; ++field) {
    const std::string value = field <= 4 ? texts[field - 1] : std::to_string(values[field - 5]);
    // The value follows the address after one more blank: value 7 for field 5 of nosepiece 1,
    // position 3 gives " 1 3 5 7". Since blanks separate the parameters, a text must be neither
    // empty nor hold a blank; CheckStoredValues tests this.
    const std::string params = Address(identifier, position, field) + " " + value;
    Named(FieldName(identifier, position, field), CQZMicrosope::CommandText(nosepiece::kSetObjectiveSetting, params),
          kNotWritten, [&] { mic.SendCommand(nosepiece::kSetObjectiveSetting, params); });
  }
  return valid;
}

// ---- one nosepiece identifier ------------------------------------------------------

void CTurret::Serialize(Archive& ar) {
  // Here the records come before the stamp, unlike in CTurretObj; changing the order would break
  // reading of stored states.
  SerializeArray(ar, records);
  SerializeStamp(ar);
  ar.Exchange(identifier);
  // The microscope pointer is not part of the archive, so each record gets it from its set.
  // Without it a record's ReadFromSystem throws.
  for (const std::unique_ptr<CTurretObj>& record : records) record->SetMicroscope(m_pMic);
}

// Tries positions from 1 upwards until the stand refuses one, so the records added have no gaps.
// MatchImmersionMode relies on this when it takes position - 1 as the index.
std::int32_t CTurret::ReadFromSystem() {
  for (std::int32_t position = 1; position <= kMaxPositions; ++position) {
    auto record = std::make_unique<CTurretObj>(m_pMic, identifier, position);
    try {
      record->ReadFromSystem();
    } catch (const CLError& e) {
      // The stand has no such position: the set ends here. A fault of the
      // line fails the read, naming the field.
      if (e.StandRefused()) break;
      throw;
    }
    // Added only after all its fields were read; a record refused partway is dropped.
    records.push_back(std::move(record));
  }
  return 1;
}

std::int32_t CTurret::WriteToSystem(CQZMicrosope& mic) const {
  for (const std::unique_ptr<CTurretObj>& record : records) record->WriteToSystem(mic);
  return 1;
}

// ---- the module ----------------------------------------------------------------------------

void CModulTurret::Serialize(Archive& ar) {
  CModulBase::Serialize(ar);
  SerializeArray(ar, sets);
  ar.Exchange(mode);
  if (ar.IsLoading()) valid_ = 1;
}

std::int32_t CModulTurret::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  // Stays 0 while reading, so after a throw CheckMode passes over the mode and WriteModuleData
  // does not send it.
  valid_ = 0;
  if (result == 1) {
    // The order matters: MatchImmersionMode finds nosepiece 1 at index 0 and nosepiece 2 at index
    // 1.
    sets.push_back(std::make_unique<CTurret>(m_pMic, 1));
    sets.push_back(std::make_unique<CTurret>(m_pMic, 2));
    for (const std::unique_ptr<CTurret>& set : sets) set->ReadFromSystem();
    mode = ReadValue(kModeName, nosepiece::kMode);
    if (mode > kMaxMode || mode < 0)
      throw CLError(kModeOutOfRange, kResultFailed,
                    "the nosepiece's mode on the stand is " + std::to_string(mode) + " (76026), outside 0 to " +
                        std::to_string(kMaxMode));
  }
  valid_ = 1;
  return result;
}

// Both limits are allowed, so 0 and 10 pass and 11 throws. Without valid_ there is no mode to
// judge.
void CModulTurret::CheckMode() const {
  if (valid_ && (mode > kMaxMode || mode < 0))
    throw CLError(kModeOutOfRange, kResultFailed,
                  "the saved state holds the nosepiece's mode " + std::to_string(mode) + ", outside 0 to " +
                      std::to_string(kMaxMode));
}

void CModulTurret::CheckStoredValues() const {
  if (!Writable()) return;
  CheckMode();
  // Each text one field of its width.
  for (const std::unique_ptr<CTurret>& set : sets) {
    for (const std::unique_ptr<CTurretObj>& record : set->records) {
      if (!record->valid) continue;
      for (std::int32_t field = 1; field <= 4; ++field) {
        const std::size_t width = kTextWidths[field - 1];
        // Field 1 may have four characters, so "1.25" fits and "12.50" does not.
        if (!IsFieldText(record->texts[field - 1], width))
          throw TextDoesNotFit(FieldName(record->identifier, record->position, field), record->texts[field - 1],
                               "a text of 1 to " + std::to_string(width) + " printable characters without a blank");
      }
      // Reading from the stand yields only positions 1 to 9, but a loaded record carries whatever
      // the archive held.
      if (record->position < 1 || record->position > kMaxPositions)
        throw StateDoesNotFit("the saved state holds an objective record of nosepiece " +
                              std::to_string(record->identifier) + " at position " + std::to_string(record->position) +
                              ", outside 1 to " + std::to_string(kMaxPositions));
    }
  }
}

// Asks for one row per nosepiece instead of every record, on the same assumption as the reader
// that positions run without gaps. With records 1 to 6 of nosepiece 1, only " 1 6 1" is asked for.
void CModulTurret::CheckStandHasRows() const {
  if (!Writable()) return;
  // The last position of each nosepiece the records name.
  std::map<std::int32_t, std::int32_t> lastPositions;
  for (const std::unique_ptr<CTurret>& set : sets) {
    for (const std::unique_ptr<CTurretObj>& record : set->records) {
      if (!record->valid) continue;
      // A new map entry starts at 0, below any valid position, so the first record sets it.
      std::int32_t& last = lastPositions[record->identifier];
      last = std::max(last, record->position);
    }
  }
  for (const auto& [identifier, position] : lastPositions)
    AskForRow("the objective record of nosepiece " + std::to_string(identifier) + ", position " +
                  std::to_string(position),
              nosepiece::kObjectiveSetting, Address(identifier, position, 1));
}

std::int32_t CModulTurret::WriteModuleData() {
  const std::int32_t result = CModulBase::WriteModuleData();
  if (result == 0) return 0;
  // Checked before the first record is sent, so a mode out of range throws with the stand's
  // objective records still untouched.
  CheckMode();
  for (const std::unique_ptr<CTurret>& set : sets) set->WriteToSystem(Mic());
  if (valid_) WriteValue(kModeName, nosepiece::kSetMode, " " + std::to_string(mode));
  MatchImmersionMode();
  return result;
}

// Sets the stand's immersion mode to the stored code of the objective in
// the light path; stops quietly when the stand names a nosepiece or a
// position the saved state holds no record of. A reply not read whole
// fails the write, naming it.
void CModulTurret::MatchImmersionMode() {
  const std::string turretLine(nosepiece::kTurretType);
  const std::int32_t identifier = Named("the nosepiece's type and size", turretLine, kNotRead, [&] {
    const WholeAnswer answer(turretLine, SendCommand(nosepiece::kTurretType), 2, "the nosepiece's type and size");
    // The second item is not used, but reading it as a number makes the whole reply count.
    answer.Number(1);
    return answer.Number(0);
  });
  // The identifier comes from the stand and becomes an index, so it is checked against the sets
  // held; with no sets every identifier returns here.
  if (identifier < 1 || identifier > static_cast<std::int32_t>(sets.size())) return;
  const CTurret& set = *sets[static_cast<std::size_t>(identifier - 1)];

  const std::int32_t position = ReadValue("the nosepiece's position", nosepiece::kPosition);
  // The index is right only while the records stand in order of position, starting at 1.
  if (position < 1 || position > static_cast<std::int32_t>(set.records.size())) return;

  // texts[2] is field 3, the immersion code. Both codes are put in upper case, so "o" and "O"
  // count as equal and cause no write.
  const std::string code = plat::Upper(set.records[static_cast<std::size_t>(position - 1)]->texts[2]);
  const std::string immersionLine(nosepiece::kImmersionDry);
  const std::string current = Named(kImmersionName, immersionLine, kNotRead, [&] {
    return plat::Upper(WholeAnswer(immersionLine, SendCommand(nosepiece::kImmersionDry), 1, "the immersion code")
                           .Text(0, 1));
  });
  // An empty stored code would make a command without its parameter.
  if (current != code && code != "C" && !code.empty()) WriteValue(kImmersionName, nosepiece::kSetImmersionDry, code);
}

}  // namespace fenwold

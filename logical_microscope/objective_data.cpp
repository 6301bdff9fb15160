// Objective data (slot "Lens", type id 4) and the unit-value exports:
// a read-only table of objectives in the lens data file, lists
// of objectives by magnification class, and the calibration-pair
// conversions LcvToDouble / LcvFromDouble.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/objective_data.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/ini.h"

namespace kyr {

namespace {

// Answers questions about objectives from one table in the lens data file and converts values by
// calibration pairs. LenOpn stores the file and section names in the record, and later calls read
// the file through them, with no table kept in memory. A lookup takes two steps: the column's name
// gives its number in the "ColumnName" row, and that number picks the token in the row of the
// objective, unit or factor. The exports reset the error flag and check the handle, while the
// helpers in the namespace rely on the caller for both. The pair conversions stand apart and use
// neither record nor file.
constexpr std::int32_t kModule = kTypeLens;
constexpr std::int32_t kValueSize = 261;  // one value of the lens data file

// Indexed directly by the class number, so entry 0 is a null filler. The order is not by size: 17
// is "MAG_250x", 18 is "MAG_0_5x" and 21 is "MAG_2x". Sorting the table would change which section
// a class number selects.
const char* const kMagClassSections[kMagClassCount + 1] = {
    nullptr,      "MAG_1x",   "MAG_1_25x", "MAG_1_6x", "MAG_2_5x", "MAG_4x",   "MAG_5x",    "MAG_10x",
    "MAG_16x",    "MAG_20x",  "MAG_25x",   "MAG_32x",  "MAG_40x",  "MAG_50x",  "MAG_63x",   "MAG_100x",
    "MAG_150x",   "MAG_250x", "MAG_0_5x",  "MAG_0_63x", "MAG_0_8x", "MAG_2x",
};

const char* Section(const LenHandle* lens) { return lens->operSection; }
const char* File(const LenHandle* lens) { return lens->dataFile; }

// Number (from 1) of a column in ColumnName; 0 when absent.
std::int32_t ColumnNumber(const LenHandle* lens, const char* column) {
  // A missing name gives 0, which callers treat like an unknown column because they test for a
  // number below 1.
  if (column == nullptr || column[0] == '\0') return 0;
  return GetNamedSubstringIndex(Section(lens), "ColumnName", column, File(lens));
}

// Token number of key (ColumnUnit, ColumnFactor) into buf; error
// missingError naming column when the token is not there.
char* ColumnToken(const LenHandle* lens, const char* key, std::int32_t number, std::int32_t missingError,
                  const char* column, char* buf, std::int32_t size, std::uint32_t* err) {
  // The token is read into a local buffer first, so a missing token is reported before the
  // caller's buffer is looked at.
  char token[kValueSize] = {};
  if (GetNamedSubstringString(Section(lens), key, number, token, sizeof(token), File(lens)) == nullptr) {
    Fail(err, kModule, missingError, column);
    return nullptr;
  }
  return CopyTextOut(kModule, buf, size, token, err);
}

}  // namespace

const char* MagClassSection(std::int32_t type) {
  if (type < 1 || type > kMagClassCount) return nullptr;
  return kMagClassSections[type];
}

double CalToDouble(std::int32_t value, std::int32_t first, std::int32_t second) {
  if (first == 0) return 0.0;  // never a division by zero
  // Both factors become double before the multiplication, so large int32 values do not overflow.
  // Value 50 with first 100 and second 25 gives 50 * 25 / 100 = 12.5.
  return static_cast<double>(value) * static_cast<double>(second) / static_cast<double>(first);
}

// The inverse of CalToDouble, with the roles of the pair swapped: 12.5 with first 100 and second
// 25 gives 12.5 * 100 / 25 = 50. Here second is the divisor, so it is the one tested for zero.
std::int32_t CalFromDouble(double value, std::int32_t first, std::int32_t second) {
  if (second == 0 || !std::isfinite(value)) return 0;
  // A finite value whose product overflows to infinity clamps.
  return plat::RoundToInt32(value * static_cast<double>(first) / static_cast<double>(second));
}

double CalToDouble(std::int32_t value, std::int64_t pair) {
  return CalToDouble(value, qz::ValuePairFirst(pair), qz::ValuePairSecond(pair));
}

std::int32_t CalFromDouble(double value, std::int64_t pair) {
  return CalFromDouble(value, qz::ValuePairFirst(pair), qz::ValuePairSecond(pair));
}

char* LensDatum(const LenHandle* lens, const char* objective, const char* column, char* buf, std::int32_t size,
                std::uint32_t* err) {
  // The checks run from column to objective to buffer, so a call with several bad arguments
  // reports the column first.
  const std::int32_t number = ColumnNumber(lens, column);
  if (number < 1) {
    Fail(err, kModule, 23, column != nullptr ? column : "", Section(lens), File(lens));
    return nullptr;
  }
  // From here on column is not null, because ColumnNumber returns 0 for a null name; the later
  // strcmp depends on that.
  char token[kValueSize] = {};
  if (objective == nullptr || objective[0] == '\0' ||
      GetNamedSubstringString(Section(lens), objective, number, token, sizeof(token), File(lens)) == nullptr) {
    Fail(err, kModule, 19, column, objective != nullptr ? objective : "");
    return nullptr;
  }
  if (buf == nullptr || size < 1) {
    Fail(err, kModule, kErrBadParameter);
    return nullptr;
  }
  plat::CopyText(buf, size, token);
  // The replacement works on the caller's copy, after any shortening to size, and does not change
  // the text's length.
  if (std::strcmp(column, "Description") == 0) {
    for (char* c = buf; *c != '\0'; ++c) {
      if (*c == '_') *c = ' ';
    }
  }
  return buf;
}

double LensMagnification(const LenHandle* lens, const char* objective, std::uint32_t* err) {
  char text[kValueSize] = {};
  if (LensDatum(lens, objective, "Magnification", text, sizeof(text), err) == nullptr) return -1.0;
  const char* end = nullptr;
  const double value = plat::ParseDouble(text, &end);
  // An unmoved end pointer means that no number was read. Text following a number is not examined.
  // Callers should judge failure by the error flag, as the image-path code does, and not by
  // comparing the result with -1.0.
  if (end == text || !std::isfinite(value)) {
    Fail(err, kModule, kErrUnexpectedResult);
    return -1.0;
  }
  return value;
}

}  // namespace kyr

using kyr::ClearFlag;
using kyr::Fail;

// Returns either a record with both data file and section filled in or null; each failure after
// the allocation deletes the record before leaving. The mode argument is ignored. The caller owns
// the record and gives it back through LenClo.
QZ_EXPORT LenHandle* QZAPI LenOpn(const char* name, std::int32_t /*mode*/, std::uint32_t* err) {
  ClearFlag(err);
  LenHandle* lens = kyr::NewRecord<LenHandle>(kyr::kTypeLens, err);
  if (lens == nullptr) return nullptr;
  lens->mode = 0;
  lens->typeId = kyr::kTypeLens;
  const char* component = name != nullptr ? name : "";
  plat::CopyText(lens->name, sizeof(lens->name), component);
  GetZovServerData(component, lens->dataFile, sizeof(lens->dataFile));
  if (TestNoneString(lens->dataFile) != 0) {
    Fail(err, kyr::kTypeLens, kyr::kErrNoDataFile, component);
    kyr::DeleteRecord(lens);
    return nullptr;
  }
  // Looked up once here, since every later table read passes this section together with the data
  // file.
  GetZovOperationalDataSection(component, lens->operSection, sizeof(lens->operSection));
  if (TestNoneString(lens->operSection) != 0) {
    Fail(err, kyr::kTypeLens, kyr::kErrNoOperData, component);
    kyr::DeleteRecord(lens);
    return nullptr;
  }
  return lens;
}

QZ_EXPORT void QZAPI LenClo(LenHandle* lens, std::uint32_t* err) {
  ClearFlag(err);
  // NULL closes nothing; any other pointer that is no open lens is error 17.
  if (lens == nullptr || !kyr::CheckHandle(lens, kyr::kTypeLens, err)) return;
  kyr::DeleteRecord(lens);
}

QZ_EXPORT char* QZAPI LenGetData(LenHandle* lens, const char* objective, const char* column, char* buf,
                                 std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lens, kyr::kTypeLens, err)) return nullptr;
  return kyr::LensDatum(lens, objective, column, buf, size, err);
}

// The buffer comes before the objective here, unlike in LenGetData, which also does the flag reset
// and the handle check for this call.
QZ_EXPORT char* QZAPI LenGetOrderName(LenHandle* lens, char* buf, std::int32_t size, const char* objective,
                                      std::uint32_t* err) {
  return LenGetData(lens, objective, "OrderName", buf, size, err);
}

QZ_EXPORT char* QZAPI LenGetDescription(LenHandle* lens, char* buf, std::int32_t size, const char* objective,
                                        std::uint32_t* err) {
  return LenGetData(lens, objective, "Description", buf, size, err);
}

QZ_EXPORT char* QZAPI LenGetUnits(LenHandle* lens, const char* column, char* buf, std::int32_t size,
                                  std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lens, kyr::kTypeLens, err)) return nullptr;
  const std::int32_t number = kyr::ColumnNumber(lens, column);
  if (number < 1) {
    // An unknown column is error 23 here, as in LensDatum, while LenGetUnitFactor reports the same
    // case as a missing "ColumnName" entry.
    Fail(err, kyr::kTypeLens, 23, column != nullptr ? column : "", lens->operSection, lens->dataFile);
    return nullptr;
  }
  return kyr::ColumnToken(lens, "ColumnUnit", number, 20, column, buf, size, err);
}

QZ_EXPORT char* QZAPI LenGetUnitFactor(LenHandle* lens, const char* column, char* buf, std::int32_t size,
                                       std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lens, kyr::kTypeLens, err)) return nullptr;
  const std::int32_t number = kyr::ColumnNumber(lens, column);
  if (number < 1) {
    Fail(err, kyr::kTypeLens, kyr::kErrNoEntry, "ColumnName", lens->operSection, lens->dataFile);
    return nullptr;
  }
  return kyr::ColumnToken(lens, "ColumnFactor", number, 21, column, buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI LenGetAllNamesPerMag(LenHandle* lens, std::int32_t type, char* buf, std::int32_t size,
                                                  std::uint32_t* err) {
  ClearFlag(err);
  if (!kyr::CheckHandle(lens, kyr::kTypeLens, err)) return -1;
  const char* section = kyr::MagClassSection(type);
  // Type 0 also has no section but is a valid request for an empty list, so it is let through and
  // answered below, before the null section could be used.
  if (type != 0 && section == nullptr) {
    Fail(err, kyr::kTypeLens, kyr::kErrBadParameter);
    return -1;
  }
  if (buf == nullptr || size < 1) {
    Fail(err, kyr::kTypeLens, kyr::kErrBufferTooSmall);
    return -1;
  }
  buf[0] = '\0';
  if (type == 0) return 0;
  const std::int32_t lines = plat::GetPrivateProfileInt(section, "Lines", -1, lens->dataFile);
  if (lines < 0) {  // -1: missing; below: no count at all
    Fail(err, kyr::kTypeLens, kyr::kErrNoEntry, "Lines", section, lens->dataFile);
    return -1;
  }
  std::string text;
  const std::size_t room = static_cast<std::size_t>(size) - 1;
  for (std::int32_t i = 1; i <= lines; ++i) {
    const std::string key = "L" + std::to_string(i);
    char value[kyr::kValueSize] = {};
    // "NONE" is the default for an absent key, so an entry whose stored text is exactly "NONE" is
    // also treated as missing.
    plat::GetPrivateProfileString(section, key.c_str(), "NONE", value, sizeof(value), lens->dataFile);
    if (std::strcmp(value, "NONE") == 0) {
      buf[0] = '\0';
      Fail(err, kyr::kTypeLens, kyr::kErrNoEntry, key.c_str(), section, lens->dataFile);
      return -1;
    }
    // Counts the separating blank for all but the first name. With size 10, room is 9: two names
    // of 4 characters need 4 + 1 + 4 = 9 and just fit.
    const std::size_t added = (i > 1 ? 1 : 0) + std::strlen(value);
    if (text.size() + added > room) {
      buf[0] = '\0';
      Fail(err, kyr::kTypeLens, kyr::kErrBufferTooSmall);
      return -1;
    }
    if (i > 1) text += ' ';
    text += value;
  }
  // The list reaches the caller only when complete; until then the buffer holds an empty string,
  // so a failure leaves no partial list behind.
  plat::CopyText(buf, size, text.c_str());
  return lines;
}

// There is no error flag, so a null pair gives 0.0, the same result as a pair whose first value is
// 0.
QZ_EXPORT double QZAPI LcvToDouble(std::int32_t value, const KyrCalPair* pair) {
  if (pair == nullptr) return 0.0;
  return kyr::CalToDouble(value, pair->first, pair->second);
}

QZ_EXPORT std::int32_t QZAPI LcvFromDouble(double value, const KyrCalPair* pair) {
  if (pair == nullptr) return 0;
  return kyr::CalFromDouble(value, pair->first, pair->second);
}

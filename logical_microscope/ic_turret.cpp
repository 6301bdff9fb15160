// The IC turret: coarse positions with a prism code each and, on a
// motorised turret, a fine position; served by the bound server or
// emulated in the shared state and the process.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "logical_microscope/component_queries.h"
#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/ini.h"

// An open turret: the server binding and data file names come from the base, and the kind of
// turret is added at open. Position count, fine range and fine position are kept per process, and
// the coarse position is in the shared state, so handles see each other's changes. Setting a
// position and reading or setting a fine one require a motorised turret, while the prism codes can
// be used on any.
struct IctHandle : kyr::Component<qz::server::ic_turret::Functions> {
  // Set once by ReadTurretKind, before the server is bound, because the binding conditions depend
  // on it.
  std::int32_t motorised = 0;  // Description contains "motorized"
};

namespace kyr::icturret {

namespace {

constexpr std::int32_t kType = kTypeICTurret;
// Chooses where prism codes are read and written: the data file, or the stand by way of its
// server.
constexpr std::int32_t kSourceFile = 1;
constexpr std::int32_t kSourceStand = 2;
constexpr std::int32_t kKindCoarse = 1;
constexpr std::int32_t kKindFine = 2;
// Codes run from 0 to this value inclusive.
constexpr std::int32_t kMaxCode = 7;
// One more than the characters examined, for the terminator.
constexpr int kDescriptionSize = 29;  // 28 characters are examined
constexpr int kCodeTextSize = 10;

// Per process, refreshed by every open and by a motorised turret's server;
// handles of several threads use it.
struct ProcessState {
  // The start value equals the default for a missing PosNo entry. It bounds the positions that
  // every handle accepts.
  std::atomic<std::int32_t> positionCount{4};
  std::atomic<std::int32_t> fineMinimum{-10};
  std::atomic<std::int32_t> fineMaximum{10};
  // Written by IctSetFinePos in both modes but read back only without a server.
  std::atomic<std::int32_t> finePosition{1};
  std::atomic<std::int16_t> openCount{0};
};

ProcessState& Process() {
  // Created on first use, and the language guarantees that this happens once even when several
  // threads arrive together.
  static ProcessState state;
  return state;
}

// Builds the data file key, such as "Pos3" for position 3.
std::string PositionKey(std::int32_t position) { return "Pos" + std::to_string(position); }

void ReadTurretKind(IctHandle& h) {
  // Starts out empty, so a missing Description counts as a turret without motor.
  char description[kDescriptionSize] = {};
  GetNamedString(h.globalSection, "Description", description, sizeof description, h.dataFile);
  // The test is case-sensitive and the whole word must lie within the 28 characters read.
  h.motorised = std::strstr(description, "motorized") != nullptr ? 1 : 0;
  // Replaces the count for the whole process, including handles that are already open.
  Process().positionCount = plat::GetPrivateProfileInt(h.globalSection, "PosNo", 4, h.dataFile);
}

// The coarse (kind 1) or fine (kind 2) range of a motorised turret, from
// the server (and cached) or from the cache.
std::int32_t MinMaxCached(IctHandle& h, std::int32_t kind, std::int32_t* minimum, std::int32_t* maximum,
                          std::uint32_t* err) {
  // Comes before the check of kind, so a turret without motor gets -1 and a bad kind on a
  // motorised one gets 0.
  if (h.motorised == 0) {
    Fail(err, kType, kErrNotImplemented);
    return -1;
  }
  if (kind != kKindCoarse && kind != kKindFine) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  ProcessState& p = Process();
  // Coarse positions count from 1 up to the position count; the fine range is the last one cached.
  if (h.bound != 1) {
    *minimum = kind == kKindCoarse ? 1 : p.fineMinimum.load();
    *maximum = kind == kKindCoarse ? p.positionCount.load() : p.fineMaximum.load();
    return 1;
  }
  const std::int32_t result = h.server.GetIctMinMax(kind, minimum, maximum, kType, err, ErrorRec());
  // On a server error the cached ranges keep their former values.
  if (Failed(err)) return result;
  if (kind == kKindFine) {
    p.fineMinimum = *minimum;
    p.fineMaximum = *maximum;
  } else {
    // Only the maximum is taken from the server; the coarse minimum is reported as 1 whatever it
    // answered, in line with the position checks, which start at 1.
    p.positionCount = *maximum;
    *minimum = 1;
  }
  return result;
}

// Asks both ranges at open; their errors do not fail the open.
void RefreshRanges(IctHandle& h) {
  // The queries use their own flags and the record is saved, so a failure in either leaves no
  // trace for the caller of the open.
  const ErrorRecord kept = *ErrorRec();
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::uint32_t coarseFlag = 0;
  std::uint32_t fineFlag = 0;
  // The returned limits are not used; the call is made for the values that MinMaxCached stores for
  // the process.
  MinMaxCached(h, kKindCoarse, &minimum, &maximum, &coarseFlag);
  MinMaxCached(h, kKindFine, &minimum, &maximum, &fineFlag);
  if (coarseFlag == 0 && fineFlag == 0) return;
  *ErrorRec() = kept;
}

bool NotMotorised(const IctHandle& h, std::uint32_t* err) {
  // A result of true means that the error has already been set and the caller only has to return.
  if (h.motorised != 0) return false;
  Fail(err, kType, kErrNotImplemented);
  return true;
}

bool ValidBuffer(const char* buf, std::int32_t size, std::uint32_t* err) {
  if (buf != nullptr && size >= 1) return true;
  Fail(err, kType, kErrBadParameter);
  return false;
}

bool ValidSourceAndPosition(std::int32_t source, std::int32_t position, std::uint32_t* err) {
  // Accepts positions from 1 up to the count now cached, so the upper end can change with another
  // open or a server answer.
  if ((source == kSourceFile || source == kSourceStand) && position >= 1 && position <= Process().positionCount)
    return true;
  Fail(err, kType, kErrBadParameter);
  return false;
}

}  // namespace

}  // namespace kyr::icturret

using namespace kyr;
using namespace kyr::icturret;

QZ_EXPORT IctHandle* QZAPI IctOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  if (name == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return nullptr;
  }
  IctHandle* h = NewRecord<IctHandle>(kType, err);
  if (h == nullptr) return nullptr;
  // The file names and sections must be known before ReadTurretKind can look up the description.
  if (!ReadComponentFiles(*h, name, mode, kType, err)) {
    kyr::DeleteRecord(h);
    return nullptr;
  }
  ReadTurretKind(*h);
  BindingRules rules{kType, CallsForServerModeOne};
  // A motorised turret binds under its own conditions, which is why its kind has to be read first.
  if (h->motorised != 0) rules.conditions = qz::server::ic_turret::kMotorised;
  if (!BindComponentServer(*h, rules, err)) {
    kyr::DeleteRecord(h);
    return nullptr;
  }
  // MinMaxCached refuses a turret without motor, and without a server there is nothing to fetch.
  if (h->bound == 1 && h->motorised != 0) RefreshRanges(*h);
  // Counted last, so a failed open leaves the count alone.
  ++Process().openCount;
  return h;
}

QZ_EXPORT void QZAPI IctClo(IctHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  CloseComponentServer(*h, err);
  // Never goes below zero.
  if (Process().openCount > 0) --Process().openCount;
  kyr::DeleteRecord(h);
}

QZ_EXPORT char* QZAPI IctGetDescription(IctHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return nullptr;
  return DescriptionOf(*h, h->server.GetIctDescription, buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI IctGetMaxPos(IctHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound == 1 && h->motorised != 0) {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    // Called to refresh the cached count. If the server fails, the old count is returned below
    // with the error in err.
    MinMaxCached(*h, kKindCoarse, &minimum, &maximum, err);
  }
  return Process().positionCount;
}

QZ_EXPORT std::int32_t QZAPI IctGetPos(IctHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  SharedState& s = Shared();
  if (h->bound == 1) {
    const std::int32_t position = h->server.GetIctPos(kType, err, ErrorRec());
    // The cached position is left alone on an error, and 0, which is no valid position, is
    // returned.
    if (Failed(err)) return 0;
    Store(s.ictPos, position);
  }
  return Load(s.ictPos);
}

QZ_EXPORT std::int32_t QZAPI IctSetPos(IctHandle* h, std::int32_t position, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || NotMotorised(*h, err)) return -1;
  // Checked against the cached count, without asking the server.
  if (position < 1 || position > Process().positionCount) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  // A negative server answer is a refusal, and the shared position then stays where it was.
  if (h->bound == 1 && h->server.SetIctPos(position, kType, err, ErrorRec()) < 0) return -1;
  Store(Shared().ictPos, position);
  return position;
}

QZ_EXPORT std::int32_t QZAPI IctGetFinePos(IctHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || NotMotorised(*h, err)) return -1;
  if (h->bound != 1) return Process().finePosition;
  // The server's answer is passed on and not cached.
  const std::int32_t position = h->server.GetIctFinePos(kType, err, ErrorRec());
  return Failed(err) ? -1 : position;
}

QZ_EXPORT std::int32_t QZAPI IctSetFinePos(IctHandle* h, std::int32_t position, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || NotMotorised(*h, err)) return -1;
  ProcessState& p = Process();
  // The range is -10 to 10 until a server supplies another one, both ends included.
  if (position < p.fineMinimum || position > p.fineMaximum) {
    Fail(err, kType, kErrBadParameter);
    return -1;
  }
  if (h->bound == 1 && h->server.SetIctFinePos(position, kType, err, ErrorRec()) < 0) return -1;
  p.finePosition = position;
  return position;
}

QZ_EXPORT std::int32_t QZAPI IctSetPosData(IctHandle* h, std::int32_t source, std::int32_t position,
                                           std::int32_t code, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !ValidSourceAndPosition(source, position, err)) return 0;
  if (code < 0 || code > kMaxCode) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // Only a bound server can reach the stand. Without one, a request for the stand falls through to
  // the data file, so the emulated turret still keeps its codes.
  if (source == kSourceStand && h->bound == 1) {
    h->server.SetIctSettings(position, code, kType, err, ErrorRec());
    return Failed(err) ? 0 : 1;
  }
  // Code 5 for position 2 is written as the entry Pos2 with the text 5.
  const std::string text = std::to_string(code);
  if (!plat::WritePrivateProfileString(h->operSection, PositionKey(position).c_str(), text.c_str(), h->dataFile)) {
    Fail(err, kType, kErrWriteFailed, h->dataFile);
    return 0;
  }
  return 1;
}

QZ_EXPORT std::int32_t QZAPI IctGetPosData(IctHandle* h, std::int32_t source, std::int32_t position,
                                           std::int32_t* code, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err) || !ValidSourceAndPosition(source, position, err)) return 0;
  if (code == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // The same choice as in IctSetPosData, so a code is read from where it was written.
  if (source == kSourceStand && h->bound == 1) {
    h->server.GetIctSettings(position, code, kType, err, ErrorRec());
    return Failed(err) ? 0 : 1;
  }
  char text[kCodeTextSize] = {};
  // A missing entry reads as code 0 without an error. The value is not held against the range of
  // codes that IctSetPosData enforces.
  plat::GetPrivateProfileString(h->operSection, PositionKey(position).c_str(), "0", text, sizeof text, h->dataFile);
  *code = plat::ParseInt32(text);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI IctGetHrdwError(IctHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  return HardwareErrorOf(*h, h->server.GetIctError, err);
}

QZ_EXPORT std::int32_t QZAPI IctGetChg(IctHandle* h, std::int32_t* flag, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (flag == nullptr) {
    Fail(err, kType, kErrBadParameter);
    return 0;
  }
  // With a server the change flag is the server's own; the shared flag serves only the emulated
  // turret.
  if (h->bound == 1) return h->server.GetIctChng(flag, kType, err, ErrorRec());
  *flag = TakeChange(Shared().ictChg);
  return 1;
}

QZ_EXPORT void QZAPI IctGetVersion(IctHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  // The buffer is checked here before the version query, so a null or empty one is a bad parameter
  // in both modes.
  if (!CheckHandle(h, kType, err) || !ValidBuffer(buf, size, err)) return;
  VersionOf(*h, h->server.GetIctVersion, buf, size, err);
}

QZ_EXPORT std::int32_t QZAPI IctSetManualControl(IctHandle* h, std::int32_t on, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return kyr::SetManualControl(*h, h->server.SetIctManualControl, on, err);
}

QZ_EXPORT std::int32_t QZAPI IctGetManualControl(IctHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return -1;
  return kyr::GetManualControl(*h, h->server.GetIctManualControl, err);
}

/*
 * Reads a lamp's brightness in control units and moves the focus to a low position, selecting the
 * units each step needs. Failures are returned through an optional int, 1 for failed and 0 for
 * success.
 */
#include "app_common/procedures/lamp_focus_helpers.h"

#include <array>

#include "platform/qzdefs.h"

namespace qz {

namespace {

constexpr std::int32_t kUnitNameSize = 128;
constexpr double kSafeFocusOffsetMicrons = -4000.0;

void SetError(int* error, bool failed) {
  if (error != nullptr) *error = failed ? 1 : 0;
}

}  // namespace

int GetLampBrightnessInControlUnits(KyrApi& kyr, LmpHandle* lamp, int* error) {
  if (lamp == nullptr) {
    SetError(error, true);
    return -1;
  }
  std::array<char, kUnitNameSize> units{};
  std::uint32_t err = 0;
  kyr.LmpGetUnits(lamp, units.data(), kUnitNameSize, &err);
  units.back() = '\0';
  // Without the current units the lamp could not be switched back.
  if (err != 0) {
    SetError(error, true);
    return -1;
  }
  kyr.LmpSelectUnits(lamp, "Control", &err);
  if (err != 0) {
    SetError(error, true);
    return -1;
  }
  // A separate error, because the old units are restored even after a failed read and that call
  // overwrites err. The brightness is returned either way, so callers have to look at error.
  std::uint32_t readErr = 0;
  const int brightness = kyr.LmpGetBrightness(lamp, &readErr);
  kyr.LmpSelectUnits(lamp, units.data(), &err);
  SetError(error, readErr != 0 || err != 0);
  return brightness;
}

std::int32_t FocusMicronsToUnits(KyrApi& kyr, ZdrHandle* focus, double microns, std::uint32_t* err) {
  std::uint32_t calErr = 0;
  const std::int64_t cal = kyr.ZdrGetCal(focus, &calErr);
  if (err != nullptr) *err = calErr;
  // A result of 0 can also be a real conversion, so only err tells them apart.
  if (calErr != 0) return 0;
  const KyrCalPair pair{ValuePairFirst(cal), ValuePairSecond(cal)};
  return kyr.LcvFromDouble(microns, &pair);
}

bool LowerFocusToSafePosition(KyrApi& kyr, ZdrHandle* focus, int* error) {
  if (focus == nullptr) return false;
  std::uint32_t err = 0;
  const std::int32_t threshold = kyr.ZdrGetLowThreshold(focus, &err);
  if (err != 0) {
    SetError(error, true);
    return false;
  }
  if (threshold > 0) {
    // A threshold in control units is never driven in other units.
    kyr.ZdrSelectUnits(focus, "Control", &err);
    if (err != 0) {
      SetError(error, true);
      return false;
    }
    // Kept apart so that Microns is selected again even after a failed move; the result depends on
    // the move alone.
    std::uint32_t moveErr = 0;
    kyr.ZdrSetPos(focus, threshold, ZDR_POS_ABSOLUTE, &moveErr);
    SetError(error, moveErr != 0);
    kyr.ZdrSelectUnits(focus, "Microns", &err);
    return moveErr == 0;
  }
  kyr.ZdrSelectUnits(focus, "Microns", &err);
  if (err != 0) {
    SetError(error, true);
    return false;
  }
  // A threshold of 0 or less is not used as a target. The focus is moved by an offset of -4000
  // microns instead, converted with the calibration read after Microns was selected.
  const std::int32_t offset = FocusMicronsToUnits(kyr, focus, kSafeFocusOffsetMicrons, &err);
  if (err != 0) {
    SetError(error, true);
    return false;
  }
  kyr.ZdrSetOffs(focus, offset, 0, &err);
  SetError(error, err != 0);
  return err == 0;
}

}  // namespace qz

// The focus drive and stage models.
#include "wizard/drive_models.h"

#include <cstring>

#include "app_common/setup_data/stand_types.h"
#include "platform/text.h"
#include "wizard/stand_base.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qzsetup::kStandKev;
using qzsetup::kStandNewerOska;

namespace {

constexpr std::int32_t kStageTextSize = 255;
constexpr std::int32_t kStageDescriptionSize = 128;
constexpr std::int32_t kUnboundedRange = 9999999;
constexpr std::int64_t kRangeMargin = 30000;

// The range of one axis after the run: the load position when the stage
// ended at most 30000 beyond it, else 30000 short of where it ended.
std::int32_t NewRange(std::int32_t end, std::int32_t loadPosition) {
  // Widened before subtracting, since two 32-bit positions far apart can differ by more than 32
  // bits hold.
  const std::int64_t beyond = static_cast<std::int64_t>(end) - loadPosition;
  // With a load position of 100000, an end at 120000 gives 100000, while an end at 140000 gives
  // 110000. Ending exactly on the load position is not beyond it and gives 70000.
  if (beyond > 0 && beyond <= kRangeMargin) return loadPosition;
  return plat::SaturateToInt32(end - kRangeMargin);
}

}  // namespace

// ---------------------------------------------------------------- CFDrive

void CFDrive::Load() {
  if (stand == nullptr || stand->focusHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  ZdrHandle* focus = stand->focusHandle;
  std::uint32_t err = 0;
  hardwareMode = kyr.ZdrGetHardwareMode(focus, &err);
  stand->ReportIfFailed(err);
  const int type = stand->standType;
  // On other stands the thresholds and their read flags keep the values they had.
  if (!(type == kStandKev || type == kStandNewerOska || stand->IsPeStand() || stand->IsGeneration2Stand())) return;
  const std::int32_t lower = kyr.ZdrGetLowThreshold(focus, &err);
  // ReportIfFailed returns true on an error, hence the negation. A failed read leaves the old
  // threshold in place, so lowerRead has to be checked before the value is relied on.
  lowerRead = !stand->ReportIfFailed(err);
  if (lowerRead) lowerThreshold = lower;
  const std::int32_t upper = kyr.ZdrGetUpperThreshold(focus, &err);
  upperRead = !stand->ReportIfFailed(err);
  if (upperRead) upperThreshold = upper;
}

// ---------------------------------------------------------------- CStage

void CStage::Load() {
  if (stand == nullptr || stand->stageHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  std::uint32_t err = 0;
  hardwareMode = kyr.StgGetHardwareMode(stand->stageHandle, &err);
  stand->ReportIfFailed(err);
  char description[kStageDescriptionSize] = {};
  kyr.StgGetDescription(stand->stageHandle, description, kStageDescriptionSize, &err);
  // A failed description is not reported and leaves dawmic as it was; this method only sets the
  // flag and does not clear it.
  if (err == 0 && std::strstr(description, "DAWMIC") != nullptr) dawmic = 1;
}

// Expects a stage handle, which Init has checked, and a speed already set: when the version cannot
// be read or the factors match no case, that speed stays in force.
void CStage::AdjustSpeedToFactors() {
  qz::KyrApi& kyr = stand->kyr();
  std::uint32_t err = 0;
  char version[kStageTextSize] = {};
  kyr.StgGetVersion(stand->stageHandle, version, kStageTextSize, &err);
  if (err != 0) return;
  // Zero matches none of the cases below, so factors left unfilled do not change the speed.
  std::int32_t a = 0;
  std::int32_t b = 0;
  kyr.StgGetFactor(stand->stageHandle, &a, &b, &err);
  if (b == 1 && a == 2)
    speed = 7500;
  else if (b == 1 && a == 1)
    speed = 15000;
  else if (b == 2 && a == 2)
    speed = 15000;
}

// Moves the focus to its lower threshold where the stand allows it; false
// when the user has to lower the stage instead.
bool CStage::RetractFocus(int& savedPosition) {
  ZdrHandle* focus = stand->focusHandle;
  if (focus == nullptr || !(stand->standType == kStandKev || stand->IsKev2OrHu2Stand())) return false;
  qz::KyrApi& kyr = stand->kyr();
  std::uint32_t err = 0;
  // Without focus hardware there is nothing to retract, and Init falls back to asking the user.
  if (kyr.ZdrGetHardwareMode(focus, &err) == 0) return false;
  const std::int32_t lower = kyr.ZdrGetLowThreshold(focus, &err);
  // A threshold of -1 counts as not set and must not be used as a target.
  if (err != 0 || lower == -1) return false;
  // Read before the move, because Init brings the focus back to this position. It is meaningful to
  // the caller only when the method returns true.
  savedPosition = kyr.ZdrGetPos(focus, ZDR_POS_ABSOLUTE, &err);
  if (err != 0) return false;
  kyr.ZdrSetPos(focus, lower, ZDR_POS_ABSOLUTE, &err);
  return err == 0;
}

// Any result other than Cancel lets the initialization go on.
bool CStage::AskToLowerStage() {
  qzui::MessageRequest box;
  box.text = stand->Text(text::kLowerStageForInit);
  box.caption = "Information";
  box.buttons = qzui::MessageButtons::OkCancel;
  box.icon = qzui::MessageIcon::Information;
  box.modality = qzui::MessageModality::Task;
  return stand->ui().messages.Show(box) != qzui::MessageResult::Cancel;
}

void CStage::Init() {
  if (stand == nullptr || stand->stageHandle == nullptr) return;
  qz::KyrApi& kyr = stand->kyr();
  StgHandle* stg = stand->stageHandle;
  std::int32_t loadX = kLoadPositionX;
  std::int32_t loadY = kLoadPositionY;
  std::uint32_t err = 0;
  hardwareMode = kyr.StgGetHardwareMode(stg, &err);
  // Must come before AdjustSpeedToFactors, which overrides it only for the factor pairs it knows.
  speed = kReferenceSpeed;
  // With no stage hardware only the limits are set, from 0 to the default load position; nothing
  // is moved and nobody is asked.
  if (hardwareMode == 0) {
    kyr.StgSetLowLimit(stg, 0, 0, &err);
    kyr.StgSetUpperLimit(stg, kLoadPositionX, kLoadPositionY, &err);
    return;
  }
  AdjustSpeedToFactors();
  kyr.StgSetAckMode(stg, 1, &err);
  stand->ReportIfFailed(err);

  int focusBack = 0;
  const bool focusRetracted = RetractFocus(focusBack);
  // The box appears only if the focus could not be retracted. Cancel leaves before the stage is
  // moved and before the saved range is touched.
  if (!focusRetracted && !AskToLowerStage()) return;

  kyr.StgSetRange(stg, kUnboundedRange, kUnboundedRange, &err);
  // -1 marks an axis without a saved value. Each axis is judged alone, so a saved x can be
  // combined with the default y.
  std::int32_t savedX = -1;
  std::int32_t savedY = -1;
  kyr.StgLoadRange(stg, &savedX, &savedY, &err);
  if (savedX != -1) loadX = savedX;
  if (savedY != -1) loadY = savedY;

  kyr.StgSetTimeout(stg, kReferenceTimeout, &err);
  kyr.StgSetAckMode(stg, 1, &err);
  kyr.StgInit(stg, 1, &err);
  kyr.StgSetSpeed(stg, speed, speed, &err);
  // The move towards the load position lies between the two StgInit steps, so loadX and loadY have
  // to be settled before the run starts.
  kyr.StgSetPosXYOffs(stg, loadX, loadY, &err);
  kyr.StgInit(stg, 2, &err);
  kyr.StgSetAckMode(stg, 0, &err);
  kyr.StgSetTimeout(stg, kNormalTimeout, &err);

  // Both positions are taken before the next move, since NewRange needs where the run ended. An
  // end at x = 220000 then sends the stage to 110000.
  const std::int32_t x = kyr.StgGetPosX(stg, &err);
  const std::int32_t y = kyr.StgGetPosY(stg, &err);
  kyr.StgSetPosXY(stg, x / 2, y / 2, &err);
  const std::int32_t rangeX = NewRange(x, loadX);
  const std::int32_t rangeY = NewRange(y, loadY);
  // Nothing is saved if both ranges are negative, as when both axes end at 20000 with load
  // positions of 100000, which gives -10000 each. One range of 0 or more is enough to save the
  // pair.
  if (rangeX >= 0 || rangeY >= 0) kyr.StgSaveRange(stg, rangeX, rangeY, &err);

  // The focus returns last, after the stage commands, and only if RetractFocus moved it; otherwise
  // focusBack is no position to go to.
  if (focusRetracted) kyr.ZdrSetPos(stand->focusHandle, focusBack, ZDR_POS_ABSOLUTE, &err);
}

}  // namespace sundrell

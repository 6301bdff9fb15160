// The engine applies settings to the stand: most go into the stand's
// per-objective method table through the direct remote link; aperture
// diaphragm, lamp and nosepiece are driven directly, the filter cube both
// ways.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/procedures/procedure_engine.h"
#include "logical_microscope/server_contract.h"
#include "platform/qzdefs.h"
#include "platform/text.h"

namespace qz {

// Carries changed settings from the engine's records to the stand, with the waiting, voltage text
// and wait cursor helpers around that. A table write takes selectedObjective_, passes the check
// here and sends the stored values of the four methods, so a new value must be in the record
// before its MicSet method is called. The check refuses an item not marked as read and warns once
// per objective; MarkAllTableItems makes the warning due again. Without a message service the
// objective is not marked as told, so a later refusal can still be shown.
bool CUJO2VerfahrensUmschaltung::TableItemWritable(int ob, TableItem item) {
  if (IsTableItemRead(ob, item)) return true;
  if (IsObjective(ob) && !toldNotWritten_[ob] && ui_.messages != nullptr) {
    toldNotWritten_[ob] = true;
    qzui::MessageRequest request;
    request.text = "The procedure settings of objective " + std::to_string(ob) +
                   " could not be read from the microscope: the change is not written to it, which keeps its own "
                   "settings. Open the procedure settings again to read them.";
    request.icon = qzui::MessageIcon::Warning;
    ui_.messages->Show(request);
  }
  return false;
}

// The link methods take the values in the order brightfield, darkfield, phase contrast,
// interference contrast. SetAllowedMethods and SetSelectedMethods use another order, and since the
// arguments are plain ints a swap would compile unnoticed.
void CUJO2VerfahrensUmschaltung::WriteTableItem(TableItem item, TableWrite write, MethodGetter get) {
  const int ob = selectedObjective_;
  if (!TableItemWritable(ob, item)) return;
  (link_.*write)(ob, (this->*get)(ob, kMethodBF), (this->*get)(ob, kMethodDF), (this->*get)(ob, kMethodPH),
                 (this->*get)(ob, kMethodIC));
}

void CUJO2VerfahrensUmschaltung::MicSetCondensorDisc(int) {
  WriteTableItem(TableItem::kCondensorHole, &CUJO2DirectRemote::MicSetCondensor, &CUJO2VerfahrensUmschaltung::GetCondensorDiscHole);
}

void CUJO2VerfahrensUmschaltung::MicSetPolarisator(int) {
  WriteTableItem(TableItem::kPolarisator, &CUJO2DirectRemote::MicSetPolarisator, &CUJO2VerfahrensUmschaltung::GetPolarisator);
}

void CUJO2VerfahrensUmschaltung::MicSetICDisc(int) {
  if (ICTurretWithServer())
    WriteTableItem(TableItem::kICDiscHole, &CUJO2DirectRemote::MicSetICTurret, &CUJO2VerfahrensUmschaltung::GetICDiscHole);
}

void CUJO2VerfahrensUmschaltung::MicSetICDiscFinePos(int) {
  if (ICTurretWithServer())
    WriteTableItem(TableItem::kICDiscFine, &CUJO2DirectRemote::MicSetICTurretFine, &CUJO2VerfahrensUmschaltung::GetICDiscFinePos);
}

// The hole argument reaches only the direct move; the table write sends the holes stored in the
// record. Without a fluorescence module neither of the two happens.
void CUJO2VerfahrensUmschaltung::MicSetFilterCube(int hole) {
  if (owner_ == nullptr || owner_->Fluomod() == nullptr) return;
  WithAckMode(
      [&] {
        std::uint32_t err = 0;
        Kyr().FloSetPos(owner_->Fluomod(), hole, &err);
      },
      qz::server::kTypeFluomod);
  WriteTableItem(TableItem::kFilterCube, &CUJO2DirectRemote::MicSetFluoCube, &CUJO2VerfahrensUmschaltung::GetFilterCubeHole);
}

void CUJO2VerfahrensUmschaltung::MicApertureDiaValue(int position) {
  if (owner_ == nullptr || owner_->Trdiamod() == nullptr) return;
  // The upper limit is applied last, so it wins if the two limits ever cross; std::clamp would be
  // undefined in that case.
  position = std::max(position, MicGetApertureDiaMinPos());
  position = std::min(position, MicGetApertureDiaMaxPos());
  WithAckMode(
      [&] {
        std::uint32_t err = 0;
        Kyr().TrdSetApertureDiaPos(owner_->Trdiamod(), position, &err);
        if (err != 0) Report();
      },
      qz::server::kTypeTrdiamod);
}

// The stored lamp value counts in thousandths of the lamp's range. The lamp is driven directly,
// for the selected method alone, and not at all when either limit cannot be read.
void CUJO2VerfahrensUmschaltung::MicSetLampValue(int) {
  if (owner_ == nullptr || owner_->Lamp1() == nullptr) return;
  LmpHandle* lamp = owner_->Lamp1();
  std::uint32_t err = 0;
  // The limits are held as long long so that neither their difference nor its product with up to
  // 1000 overflows.
  const long long lower = Kyr().LmpGetLowLimit(lamp, &err);
  if (err != 0) {
    Report();
    return;
  }
  const long long upper = Kyr().LmpGetUpperLimit(lamp, &err);
  if (err != 0) {
    Report();
    return;
  }
  const int ob = selectedObjective_;
  std::array<std::int32_t, kMethodCount + 1> brightness{};
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    // The clamp matters for untouched records: their default of 9000 counts as 1000, the full
    // range. With limits 0 and 255 a stored 500 gives 255 * 500 / 1000 = 127, the fraction being
    // cut off.
    const long long v = std::clamp(GetLampValue(ob, m), 0, 1000);
    brightness[m] = plat::SaturateToInt32((upper - lower) * v / 1000);
  }
  if (!IsMethod(selectedMethod_)) return;
  Kyr().LmpSetBrightness(lamp, brightness[selectedMethod_], &err);
  if (err != 0) Report();
}

// An objective of the other kind (dry or immersion) turned in: the
// nosepiece's dry/immersion mode follows it and the focus goes to its safe
// position first, as the control program's nosepiece pages do on the
// motorised stands.
void CUJO2VerfahrensUmschaltung::MicSetObjective(int ob) {
  if (owner_ == nullptr || owner_->Turret() == nullptr) return;
  ZdrHandle* focus = owner_->Focus();
  const int target = std::clamp(ob, 1, kObjectiveCount);
  // The dry/immersion check is needed only when the nosepiece really changes position and there is
  // a focus drive to lower.
  if (focus != nullptr && target != MicGetObjective()) {
    TurHandle* turret = owner_->Turret();
    std::uint32_t err = 0;
    const std::int32_t mode = Kyr().TurGetImmDryMode(turret, &err);
    std::int32_t dim = -1;
    err = 0;
    Kyr().TurGetLensPosData(turret, 2, target, "DIM", &dim, &err);
    // Only a clear disagreement between mode and lens counts, such as mode 1 with a lens whose DIM
    // is 0. The start value -1 of dim matches neither case, so a lens without a usable entry
    // changes nothing.
    if (err == 0 && ((mode == 1 && dim == 0) || (mode == 0 && dim == 1))) {
      Kyr().TurSetImmDryMode(turret, dim, &err);
      if (err != 0) Report();
      int failed = 0;
      LowerFocusToSafePosition(Kyr(), focus, &failed);
      if (failed != 0) Report(qz::server::kTypeFocus);
    }
  }
  WithAckMode(
      [&] {
        std::uint32_t err = 0;
        Kyr().TurSetPos(owner_->Turret(), std::clamp(ob, 1, kObjectiveCount), &err);
        if (err != 0) Report();
      },
      qz::server::kTypeTurret);
}

void CUJO2VerfahrensUmschaltung::MicSetPreferredMethod(int ob, int m, bool on) {
  // The current method is read before the nosepiece turns, so the comparison below is with the
  // method that was active on entry.
  const int current = MicGetActualMethod();
  if (ob != MicGetObjective()) MicSetObjective(ob);
  Wait(2);
  if (m != current) MicSetMethod(m);
  // The objective's old preference is cleared before a new one is sent. With on set and m not a
  // method, this reset is all that happens to the preference.
  MicResetPreferredObjective(ob);
  if (!IsObjective(ob)) return;
  constexpr const char* kSetPreferred = qzcmd::WithBlank<qzcmd::condenser::kSetPreferredMethod>::text;
  if (on && IsMethod(m))
    SendStandCommand(kSetPreferred + std::to_string(ob) + " " + std::to_string(StandCodeOfMethod(m)));
  else if (!on)
    SendStandCommand(kSetPreferred + std::to_string(ob) + " -1");
}

// Maps 8..100 percent linearly onto positions 1..largest; 7 percent or less is position 0. With
// largest 47 a percent is worth 46 / 92 = 0.5 positions, so 54 percent gives 46 * 0.5 + 1 = 24.
int CUJO2VerfahrensUmschaltung::ApertureValueToPosition(int percent, int largest) {
  if (percent <= 7 || largest <= 1) return 0;
  const double x = (static_cast<double>(percent) - 8) * ((static_cast<double>(largest) - 1) / 92) + 1;
  const double whole = std::trunc(x);
  // An exact half rounds down: with largest 47, 9 percent gives 1.5 and so position 1.
  const double value = x - whole > 0.5 ? whole + 1 : whole;
  // percent has no upper check, so the value is capped before the cast, which would be undefined
  // beyond the int range.
  return static_cast<int>(std::min(value, 2147483647.0));
}

// Without a lamp the text is "0.0 V". Otherwise the brightness is converted with the lamp's
// calibration, which arrives as two values packed into one 64-bit number.
std::string CUJO2VerfahrensUmschaltung::GetLampVoltageText() {
  double volts = 0.0;
  if (owner_ != nullptr && owner_->Lamp1() != nullptr) {
    std::uint32_t err = 0;
    const std::int32_t brightness = Kyr().LmpGetBrightness(owner_->Lamp1(), &err);
    const std::int64_t cal = Kyr().LmpGetCal(owner_->Lamp1(), &err);
    const KyrCalPair pair{ValuePairFirst(cal), ValuePairSecond(cal)};
    volts = Kyr().LcvToDouble(brightness, &pair);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f V", volts);
  return text;
}

void CUJO2VerfahrensUmschaltung::Wait(int seconds) {
  if (seconds <= 0) return;
  const std::uint32_t span = static_cast<std::uint32_t>(seconds) * 1000;
  if (ui_.clock == nullptr) {
    std::this_thread::sleep_for(std::chrono::milliseconds(span));
    return;
  }
  const std::uint32_t start = ui_.clock->TickCount();
  // Sleeps again for the remainder if Sleep returns early. The unsigned subtraction survives a
  // wrap of the tick counter: from 4294967000 to 704 it still gives 1000 ms.
  for (std::uint32_t elapsed = 0; elapsed < span; elapsed = ui_.clock->TickCount() - start)
    ui_.clock->Sleep(span - elapsed);
}

void CUJO2VerfahrensUmschaltung::SetWaitCursor(int flag) {
  // Acts only on a change of state, so repeated calls with the same flag keep Begin and End
  // paired; they do not nest, and one call with 0 ends the wait cursor.
  if (ui_.waitCursor == nullptr || (flag != 0) == waitCursorShown_) return;
  waitCursorShown_ = flag != 0;
  if (waitCursorShown_)
    ui_.waitCursor->Begin();
  else
    ui_.waitCursor->End();
}

}  // namespace qz

// The Information dialog: tube line, missing components and one row per
// tube exit with its total magnification and object field.
#include <cmath>
#include <cstdio>

#include "app_common/setup_data/stand_types.h"
#include "control/sheets/tube/tube_dialogs.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

namespace {

// Describes the mounted tube in a text line and a table of its exits. UpdateTubeLine writes the
// tube's name and the components that failed, and FillExitRows makes a row for each exit present
// in the setup data. UpdateValues then runs a chain: ComputeMagnifications measures the exits,
// ShowMagnifications writes column 1, ComputeObjectFields divides the chip sizes by those
// magnifications, and ShowObjectFields writes columns 2 and 3. The two Show methods find their
// rows by following the row order of FillExitRows, so a change to that order has to be made in all
// three.
constexpr const char* kMicrometres = " \xC2\xB5m";

// The values index magnification_ and magInvalid_. The object field arrays leave out the visual
// exit, so their index is one less: kFirst is field 0 and kPort2 is field 3.
enum Exit { kVisual = 0, kFirst = 1, kSecond = 2, kPort1 = 3, kPort2 = 4 };
// The stand setup data's record of each exit.
constexpr int kRecordOf[] = {1, 0, 2, 3, 4};

bool HasTop(const std::string& topType) { return topType != "NoTop" && topType != "Undefined"; }

}  // namespace

CTubeInfoDlg::CTubeInfoDlg() : InformationDialogHooks("Information") {
  view_.Declare(infoids::kTubeType, qzui::ControlKind::Static);
  view_.Declare(infoids::kMissing, qzui::ControlKind::Static);
  view_.Declare(infoids::kHelp, qzui::ControlKind::PushButton);
  view_.Declare(infoids::kCancel, qzui::ControlKind::PushButton);
  view_.SetText(infoids::kTubeType, "ORVIA  WUK 28");
  view_.SetText(infoids::kHelp, "Help");
  view_.SetText(infoids::kCancel, "Cancel");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code != qzui::NotifyCode::Clicked) return;
    if (n.id == infoids::kHelp) OnHelp();
    if (n.id == infoids::kCancel) Hide();  // leaves the main dialog's shown flag
  });
}

std::string CTubeInfoDlg::Text(std::int32_t id) const {
  static const struct : qzui::StringTable {
    std::string Text(std::int32_t) const override { return {}; }
  } kNoTable;
  CMicSession* session = links().session;
  return SheetText(session != nullptr ? session->ui().strings : kNoTable, id);
}

void CTubeInfoDlg::Create() {
  baseInvalid_ = false;
  magInvalid_[kVisual] = false;
  InformationDialogHooks::Create();
  unavailable_ = Text(59220);
}

void CTubeInfoDlg::Show() {
  InformationDialogHooks::Show();
  UpdateValues();
}

void CTubeInfoDlg::InitList() {
  CreateColumns();
  FillExitRows();
  UpdateTubeLine();
}

void CTubeInfoDlg::UpdateTubeAndExits() {
  // Rebuilding the rows empties the value columns, and nothing here refills them; they stay blank
  // until UpdateValues runs.
  FillExitRows();
  UpdateTubeLine();
}

// A component the kit does not configure (no tube optic by design) counts
// as 1x; one that is configured and has no handle failed.
bool CTubeInfoDlg::Failed(const void* handle, const char* slot) const {
  // The session is read when the handle is null, without a check of its own, so callers test
  // links().session first. A null tubeOptic fails on a kit that configures "Tubeoptic" and passes
  // on one that does not.
  return handle == nullptr && links().session->IsConfigured(slot);
}

void CTubeInfoDlg::UpdateValues() {
  UpdateTubeLine();
  const CMicSession* session = links().session;
  // A failed optic or a code of 0 or less ends the update after the tube line, and the value cells
  // keep their contents. The session test has to come first, since the other tests read through
  // it.
  if (session == nullptr || session->tubeCode <= 0 || Failed(session->tubeOptic, "Tubeoptic")) return;
  ComputeMagnifications();
  ShowMagnifications();
  ComputeObjectFields();
  ShowObjectFields();
  ListChanged();
}

void CTubeInfoDlg::OnHelp() {
  if (links().mainDialog != nullptr) links().mainDialog->ShowHelp(kInformationHelpContext);
}

void CTubeInfoDlg::UpdateTubeLine() {
  const CMicSession* session = links().session;
  if (session == nullptr) return;
  const int code = session->tubeCode;
  const int stand = session->standType;
  const bool optic = !Failed(session->tubeOptic, "Tubeoptic");
  std::string tube;
  switch (code) {
    case 1: tube = "WUK28 "; break;
    case 2: tube = "QZHO "; break;
    case 3: tube = stand == qzsetup::kStandGyv ? "Y3KJ GY " : "GYV "; break;
    case 4: tube = "NUQ25 "; break;
    case 20: tube = "Binocular "; break;
    case 21: tube = "Trinocular "; break;
    case 30: tube = "ZAV3T22 "; break;
    case 31: tube = "ZAVB(V)22 "; break;
    case 102:
      tube = (stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2) ? "GYV mot. "
             : stand == qzsetup::kStandUjo2                                ? Text(59249)
                                                                           : "";
      break;
    case 103: tube = (stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2) ? "GYV mot. WOX" : ""; break;
    default: tube = " ? "; break;
  }
  // Both tests replace the name chosen above. Code 0 arrives here as " ? " and gets one of two
  // texts, depending on the optic; a negative code keeps " ? ".
  if (code == 0) tube = Text(optic ? 59190 : 59191);
  else if (code > 0 && !optic) tube = Text(59192);
  if ((code == 3 || code == 30 || code == 20 || code == 21) && optic && links().setupData != nullptr) {
    switch (links().setupData->topKind) {
      case 1: tube += Text(59176); break;
      case 2: tube += Text(stand == qzsetup::kStandGyv ? 405 : 59177); break;
      case 3: tube += Text(59178); break;
      default: break;
    }
  }
  // Each failed component adds its name and a "|", so the list also ends with one. With no failure
  // the field is cleared, which removes the message of an earlier update.
  std::string missing;
  if (Failed(session->turret, "Turret")) missing += Text(59143) + "|";
  if (Failed(session->tube, "Tube")) missing += Text(107) + "|";
  if (!optic) missing += Text(121) + "|";
  view_.SetText(infoids::kMissing, missing.empty() ? std::string() : Text(59257) + missing);
  view_.SetText(infoids::kTubeType, tube);
}

void CTubeInfoDlg::CreateColumns() {
  columns_.clear();
  for (std::int32_t id : {125, 126, 127, 128}) columns_.push_back(Text(id));
  ListChanged();
}

void CTubeInfoDlg::FillExitRows() {
  rows_.clear();
  const CMicSession* session = links().session;
  const CStandSetupData* data = links().setupData;
  int counter = 0;
  const auto insert = [&](const std::string& text) {
    Row row;
    row[0] = text;
    if (counter > static_cast<int>(rows_.size())) counter = static_cast<int>(rows_.size());
    rows_.insert(rows_.begin() + counter, row);
  };
  // Records 0 to 4 are read by index below, so fewer than five give an empty list and a count of
  // 0.
  if (session != nullptr && data != nullptr && data->exits.size() >= 5) {
    const int code = session->tubeCode;
    const int stand = session->standType;
    const auto& exits = data->exits;
    // Record 1, the visual exit, goes in before record 0, because the Show methods expect it in
    // row 0.
    if (exits[1].present) {
      insert(exits[1].exitName);
      ++counter;
    }
    if (exits[0].present) {
      insert(stand == qzsetup::kStandGyv                   ? "Y3KJ_TOP_EXIT"
             : code == 102 && stand == qzsetup::kStandUjo2 ? "TUBE_TOP_EXIT"
             : code == 30                                  ? "ZAV_TOP_EXIT"
                                                           : exits[0].exitName);
      ++counter;
    }
    if (exits[2].present) {
      insert(code == 103                                   ? "WOX-PORT"
             : stand == qzsetup::kStandGyv                 ? "Y3KJ_REAR_EXIT"
             : code == 102 && stand == qzsetup::kStandUjo2 ? "TUBE_REAR_EXIT"
                                                           : exits[2].exitName);
      ++counter;
    }
    if (stand == qzsetup::kStandUjo2) {
      if (exits[3].present) {
        insert(code == 102 ? "SIDE_PORT" : "");
        ++counter;
      }
      if (exits[4].present) {
        insert(code == 102 && session->HasMotorizedPortSwitcher() ? "BOTTOM_PORT" : "");
        ++counter;
      }
    } else if (stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2) {
      if (exits[3].present) {
        insert("PORT_1");
        ++counter;
      }
      if (exits[4].present) {
        if (code == 102) insert("PORT_2");
        else if (code == 103) insert("PORT_WOX");
        ++counter;
      }
    }
  }
  exitRows_ = counter;
  ListChanged();
}

double CTubeInfoDlg::Measure(const char* exitName, bool& invalid) {
  CMicSession& session = *links().session;
  qz::KyrApi& kyr = session.kyr();
  std::uint32_t err = 0;
  // The path must lead to the exit before the magnification is read, since TubGetMag is given no
  // exit name. err is cleared in between, so the report below concerns the reading alone.
  kyr.TubSetOpticalPath(session.tube, "StandardEntry", exitName, 0, &err);
  err = 0;
  const double m = kyr.TubGetMag(session.tube, &err);
  if (err != 0) {
    // No box while polling is off (an error box is open, or the user
    // stopped it) and never a box inside another.
    const CTest1Dlg* main = links().mainDialog;
    if (!reporting_ && (main == nullptr || main->pollingEnabled != 0)) {
      reporting_ = true;
      session.ReportKyrError();
      reporting_ = false;
    }
  }
  // The negated comparison makes NaN invalid along with zero and negative values. A failed call is
  // judged by this test too, not by err.
  invalid = !(m > 0);
  return m;
}

void CTubeInfoDlg::ComputeMagnifications() {
  CMicSession& session = *links().session;
  CStandSetupData* data = links().setupData;
  if (data == nullptr) return;
  // Reached without a tube optic only where the kit has none.
  const double optic = session.tubeOptic == nullptr ? 1.0 : data->topMagnification;
  const double objective = session.IsConfigured("Turret") ? data->currentMagnification : 1.0;
  // With an optic of 1.6 and an objective of 10 the base is 16, and an exit measured at 0.5 is
  // then shown as "8.0 x".
  const double base = optic * objective;
  if (!(data->topMagnification > 0)) data->topMagnification = 1.0;
  baseInvalid_ = !(base > 0);
  if (session.tube == nullptr) return;
  const int code = session.tubeCode;
  const int stand = session.standType;
  const bool switchable = data->exits[0].topType == "SwitchableEyepieceTube";
  const bool gyv = code == 3 || code == 20 || code == 21 || code == 30 || code == 31 || code == 102 || code == 103;
  const auto measure = [&](int exit, const char* name) {
    // A null name means that no exit is known for this tube. The magnification of 0 makes
    // ComputeObjectFields mark its object field invalid as well.
    if (name == nullptr) {
      magInvalid_[exit] = true;
      magnification_[exit] = 0;
      return;
    }
    bool invalid = false;
    const double m = Measure(name, invalid);
    magInvalid_[exit] = invalid;
    magnification_[exit] = base * m;
  };
  measure(kVisual, data->visualExitName.c_str());
  const char* first = code == 1 ? "WUK_TOP_EXIT" : gyv ? data->topExitName.c_str() : nullptr;
  const char* second = code == 1 ? "WUK_LEFT_EXIT"
                       : code == 2 ? "HO_LEFT_EXIT"
                       : gyv && switchable ? "GYV_BACK_EXIT"
                                           : nullptr;
  if (code != 2) measure(kFirst, first);
  else magInvalid_[kFirst] = true;
  // Code 3 is measured here only with the switchable eyepiece tube. Codes 21, 31 and 102 get in
  // without it, but second is then null and measure marks the exit invalid.
  if (code == 1 || code == 2 || code == 21 || code == 31 || code == 102 || (code == 3 && switchable))
    measure(kSecond, second);
  else magInvalid_[kSecond] = true;
  magInvalid_[kPort1] = magInvalid_[kPort2] = true;
  if (code == 102 || code == 103) {
    measure(kPort1, "GYVMOT_PORT1");
    // ShowMagnifications and ShowObjectFields repeat this condition to decide whether port 2 gets
    // a row; the three have to stay in step.
    if (((stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2) && code == 102) ||
        (stand == qzsetup::kStandUjo2 && session.HasMotorizedPortSwitcher()))
      measure(kPort2, "GYVMOT_PORT2");
  }
}

std::string CTubeInfoDlg::FormatTrimmed(double value) {
  // Rounds to thousandths first and picks the decimals from that integer, so binary noise adds no
  // digits: 1.25 gives 1250 and "1.25", 0.125 gives 125 and "0.125", 10 gives 10000 and "10.0".
  // The value has to be finite, and its thousandths must fit a long long.
  const long long thousandths = std::llround(std::fabs(value) * 1000.0);
  const char* format = thousandths % 10 != 0 ? "%.3f" : (thousandths / 10) % 10 != 0 ? "%.2f" : "%.1f";
  char text[64];
  std::snprintf(text, sizeof(text), format, std::round(value * 1000.0) / 1000.0);
  return text;
}

void CTubeInfoDlg::SetCell(int row, int column, const std::string& text) {
  // Callers count rows from the tube code and may name one that the setup data did not produce;
  // such a write is dropped. The column is not checked.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

void CTubeInfoDlg::ShowMagnifications() {
  const CMicSession& session = *links().session;
  const CStandSetupData& data = *links().setupData;
  const int code = session.tubeCode;
  const int stand = session.standType;
  const std::string& topType = data.exits[0].topType;
  const auto value = [&](int exit) {
    if (baseInvalid_ || magInvalid_[exit]) return unavailable_;
    return FormatTrimmed(magnification_[exit]) + " x";
  };
  int row = 0;
  SetCell(row++, 1, value(kVisual));
  if (code == 1 || HasTop(topType)) SetCell(row++, 1, value(kFirst));
  if (code == 1 || code == 3 || code == 20 || code == 21 || (code == 102 && topType == "SwitchableEyepieceTube"))
    SetCell(row++, 1, value(kSecond));
  if (code == 102 || code == 103) {
    SetCell(row++, 1, value(kPort1));
    if ((stand == qzsetup::kStandUjo2 && session.HasMotorizedPortSwitcher()) ||
        ((stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2) && code == 102))
      SetCell(row, 1, value(kPort2));
    if (code == 103) SetCell(row, 1, "--");
  }
  // Comes last because it overwrites row 1: if the setup data has a top, the line for kFirst has
  // already written the unavailable text there.
  if (code == 2) SetCell(1, 1, value(kSecond));
}

void CTubeInfoDlg::ComputeObjectFields() {
  const CStandSetupData& data = *links().setupData;
  fieldInvalid_.fill(false);
  const int exits[] = {kFirst, kSecond, kPort1, kPort2};
  for (int k = 0; k < 4; ++k) {
    const double total = magnification_[exits[k]];
    const TubeExitRecord& record = data.exits[static_cast<std::size_t>(kRecordOf[exits[k]])];
    if (total > 0 && record.tvCameraChipName != "Undefined") {
      // Chip sizes are in millimetres, and the factor 1000 turns the result into micrometres: 8.8
      // mm at a total of 20 gives 440.
      fieldX_[k] = record.chipXSize / total * 1000.0;
      fieldY_[k] = record.chipYSize / total * 1000.0;
    } else {
      fieldInvalid_[k] = true;
    }
  }
}

void CTubeInfoDlg::ShowObjectFields() {
  const CMicSession& session = *links().session;
  const CStandSetupData& data = *links().setupData;
  const int code = session.tubeCode;
  const int stand = session.standType;
  const std::string& topType = data.exits[0].topType;
  const auto pair = [&](int row, int k) {
    if (fieldX_[k] == 0 || fieldY_[k] == 0 || baseInvalid_ || fieldInvalid_[k]) {
      SetCell(row, 2, unavailable_);
      SetCell(row, 3, unavailable_);
    } else {
      SetCell(row, 2, FormatTrimmed(fieldX_[k]) + kMicrometres);
      SetCell(row, 3, FormatTrimmed(fieldY_[k]) + kMicrometres);
    }
  };
  // Row 0, the visual exit, gets no field. Rows 1 and 2 are written provisionally; the line for
  // code 2 and the ports below overwrite them where another exit owns the row.
  pair(1, 0);
  pair(2, 1);
  if (code == 2) pair(1, 1);
  if (code == 102 || code == 103) {
    // The ports follow the visual exit and the rows of the top. For code 102 a switchable eyepiece
    // tube passes both tests and puts port 1 in row 3, while "NoTop" passes neither and leaves it
    // in row 1.
    int row = 1;
    if (HasTop(topType)) ++row;
    if (topType == "SwitchableEyepieceTube") ++row;
    pair(row, 2);
    ++row;
    if ((stand == qzsetup::kStandUjo2 && session.HasMotorizedPortSwitcher()) ||
        ((stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2) && code == 102))
      pair(row, 3);
    if (code == 103 && (stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2)) {
      SetCell(row, 2, "--");
      SetCell(row, 3, "--");
    }
  }
}

void CTubeInfoDlg::ListChanged() {
  if (onListChanged) onListChanged();
}

}  // namespace pelvoran

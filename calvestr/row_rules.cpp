// The rules that keep rows, stand and serial ports consistent while the
// user edits the main dialog.
#include <set>

#include "calvestr/calvestr_dlg.h"
#include "calvestr/calvestr_strings.h"

namespace calvestr {

namespace {

constexpr const char* kPcBus = "PCBUS1";
// The one device that serves both the photo and the tube row, which may therefore hold the same
// port.
constexpr const char* kSharedPhotoTubeUnit = "QZHO";

bool FocusRulesApply(const std::string& standName) {
  static const std::set<std::string> kStands{"KEV", "OSKA", "PE", "PGYV", "UJO2", "KEV2"};
  return kStands.count(standName) != 0;
}

}  // namespace

// except is the row that asks, whose own port does not count against it. nullptr means that the
// stand asks, and then the stand's present port is not counted either. Only rows of kind S hold a
// port of their own. Rows of kind M merely repeat the stand's.
bool CCalvestrDlg::PortFree(const std::string& port, const ComponentRow* except) const {
  if (!ports_.IsAvailable(port)) return false;
  if (except != nullptr && standPort_ == port) return false;
  for (const ComponentRow& row : rows_)
    if (&row != except && row.portKind == "S" && row.port == port) return false;
  return true;
}

// An empty result means no trouble. Unlike PortFree, this looks at the connect boxes, so two rows
// may name the same port as long as only one of them is connected.
CCalvestrDlg::PortCheck CCalvestrDlg::CheckPort(const ComponentRow& row) const {
  if (view_.Check(row.spec->connectBox) != 1 || row.portKind == "N" || row.portKind == "P") return {};
  // Asked before the kind is narrowed to S, so that a row of kind M is also reported when the
  // stand's port is absent.
  if (!ports_.IsAvailable(row.port)) return {PortTrouble::NotFound};
  if (row.portKind != "S") return {};
  if (standPort_ == row.port) return {PortTrouble::HeldByStand};
  const bool sharedUnit = row.deviceName == kSharedPhotoTubeUnit;
  for (const ComponentRow& other : rows_) {
    if (&other == &row || other.portKind != "S" || other.port != row.port) continue;
    if (view_.Check(other.spec->connectBox) != 1) continue;  // its server does not open the port
    // Two connected rows may share a port only when both have the shared unit and the other one is
    // the photo or the tube row.
    const bool partner = sharedUnit && other.deviceName == kSharedPhotoTubeUnit &&
                         (&other == &rows_[kRowPhoto] || &other == &rows_[kRowTube]);
    if (!partner) return {PortTrouble::HeldByRow, &other};
  }
  return {};
}

bool CCalvestrDlg::ShowsPort(const ComponentRow& row) const {
  const qzui::ControlId list = row.spec->portList;
  // False when nothing is selected, even if the row holds a port. This is how a row whose port the
  // list lacks is noticed.
  return view_.CurSel(list) >= 0 && SelectedText(list) == row.port;
}

// Tries the ports in table order and gives an empty string when none is left, which the callers
// have to turn into None.
std::string CCalvestrDlg::FirstFreePort(const ComponentRow* except) const {
  for (int i = 0; i < SerialPortTable::kCount; ++i)
    if (PortFree(ports_.Name(i), except)) return ports_.Name(i);
  return std::string();
}

// Searches the row's component section, where token 1 of an entry is the stand, token 2 the device
// and token 3 the kind of port. The first match wins. Without a match the two outputs keep their
// values, so callers clear the row first.
bool CCalvestrDlg::FindDeviceEntry(const ComponentRow& row, const std::string& deviceName, std::string& serverKey,
                                   std::string& portKind) const {
  const std::string component = row.spec->name;
  for (const std::string& key : physical_.Keys(component)) {
    const std::string entry = physical_.Read(component, key);
    const std::string owner = Token(entry, 1);
    // Entries owned by UNI fit any stand. With KEV2 chosen, both KEV2 and UNI entries are found,
    // but those of PE are not.
    if ((owner == standName_ || owner == "UNI") && Token(entry, 2) == deviceName) {
      serverKey = key;
      portKind = Token(entry, 3);
      return true;
    }
  }
  return false;
}

// Changes only what the list shows. row.port is left to the caller, and forgetting it would let
// list and row disagree.
void CCalvestrDlg::SetPortListFixed(const ComponentRow& row, const std::string& port) {
  const qzui::ControlId list = row.spec->portList;
  view_.ResetContent(list);
  view_.AddString(list, port);
  view_.SetCurSel(list, 0);
  view_.Enable(list, false);
}

// Leaves the refilled list without a chosen entry, so the caller has to select one.
void CCalvestrDlg::FillSerialPortList(qzui::ControlId list) {
  view_.ResetContent(list);
  view_.AddString(list, kNone);
  for (const std::string& name : ports_.AvailableNames()) view_.AddString(list, name);
  view_.Enable(list, true);
}

// A row without a port cannot be connected. A row that gains one gets its box enabled but not
// checked.
void CCalvestrDlg::UpdateConnectBox(ComponentRow& row) {
  const bool hasPort = row.port != kNone;
  view_.Enable(row.spec->connectBox, hasPort);
  if (!hasPort) view_.SetCheck(row.spec->connectBox, 0);
}

// Reads the chosen device, looks up its kind of port and sets list and port to suit. It touches
// this row only. What the choice means for other rows is left to ApplyCompatibilityRules.
void CCalvestrDlg::OnServerChanged(ComponentRow& row) {
  const ComponentRowSpec& s = *row.spec;
  row.Clear();
  row.deviceName = SelectedText(s.serverList);
  if (row.HasDevice()) {
    FindDeviceEntry(row, row.deviceName, row.serverKey, row.portKind);
    view_.Enable(s.testButton, true);
  } else {
    view_.Enable(s.testButton, false);
  }

  if (row.portKind == "N") {
    SetPortListFixed(row, kNone);
  } else if (row.portKind == "M") {
    SetPortListFixed(row, standPort_);
    row.port = standPort_;
  } else if (row.portKind != "S") {
    SetPortListFixed(row, kPcBus);
    row.port = kPcBus;
  } else {
    FillSerialPortList(s.portList);
    // A provisional choice, which the branches below replace with the row's port.
    view_.SetCurSel(s.portList, 0);
    const ComponentRow* partner = nullptr;
    if (row.deviceName == kSharedPhotoTubeUnit && &row == &rows_[kRowPhoto]) partner = &rows_[kRowTube];
    if (row.deviceName == kSharedPhotoTubeUnit && &row == &rows_[kRowTube]) partner = &rows_[kRowPhoto];
    // With the tube row on COM2, the photo row gets COM2 too. FirstFreePort would skip it as
    // taken, so the partner is asked first.
    if (partner != nullptr && partner->port != kNone) {
      // One unit serves both: the row shares its partner's port.
      row.port = partner->port;
      view_.SelectString(s.portList, -1, row.port);
    } else if (std::string port = FirstFreePort(&row); !port.empty()) {
      row.port = port;
      view_.SelectString(s.portList, -1, port);
    } else {
      ShowMessage(text::kNoFreePort, qzui::MessageIcon::Warning);
      view_.SelectString(s.portList, -1, kNone);
    }
  }
  // Comes last because it goes by the final row.port.
  UpdateConnectBox(row);
}

// Goes through OnServerChanged as if the user had chosen the device, but not through
// ApplyCompatibilityRules, so rules that set each other's rows cannot run in a circle. A device
// the list lacks leaves the row as it is.
void CCalvestrDlg::SetRowToDevice(ComponentRow& row, const std::string& deviceName) {
  const int index = view_.FindString(row.spec->serverList, -1, deviceName);
  if (index < 0) return;
  view_.SetCurSel(row.spec->serverList, index);
  OnServerChanged(row);
}

// Expects the row to hold its new device already and adjusts the rows that depend on it.
void CCalvestrDlg::ApplyCompatibilityRules(ComponentRow& row) {
  ComponentRow& focus = rows_[kRowFocus];
  ComponentRow& photo = rows_[kRowPhoto];
  ComponentRow& tube = rows_[kRowTube];
  if (&row == &photo) {
    // Works in one direction: choosing the shared unit brings the partner along, while leaving it
    // does not change the partner.
    if (photo.deviceName == kSharedPhotoTubeUnit) SetRowToDevice(tube, kSharedPhotoTubeUnit);
    return;
  }
  if (&row == &tube) {
    if (tube.deviceName == kSharedPhotoTubeUnit) SetRowToDevice(photo, kSharedPhotoTubeUnit);
    return;
  }
  if (!FocusRulesApply(standName_)) return;
  if (&row == &focus) {
    ComponentRow& turret = rows_[kRowTurret];
    ComponentRow& turret2 = rows_[kRowTurret2];
    if (focus.HasDevice()) {
      // A turret is added only when neither row has one: 7_Holes for KEV and KEV2, 6_Holes for the
      // other stands in the set, such as PE.
      if (!turret.HasDevice() && !turret2.HasDevice())
        SetRowToDevice(turret, standName_ == "KEV" || standName_ == "KEV2" ? "7_Holes" : "6_Holes");
    } else {
      if (turret.HasDevice()) SetRowToDevice(turret, kNone);
      if (turret2.HasDevice()) SetRowToDevice(turret2, kNone);
    }
    return;
  }
  if (&row == &rows_[kRowTurret] || &row == &rows_[kRowTurret2]) {
    ComponentRow& other = &row == &rows_[kRowTurret] ? rows_[kRowTurret2] : rows_[kRowTurret];
    // While the other turret has a device, the focus stays as it is. Otherwise the first turret
    // brings a motorized focus and removing the last one takes the focus away.
    if (!other.HasDevice()) {
      if (row.HasDevice() && !focus.HasDevice()) SetRowToDevice(focus, "Motorized");
      else if (!row.HasDevice() && focus.HasDevice()) SetRowToDevice(focus, kNone);
    }
    // A turret chosen while the focus is connected is connected as well, in line with
    // OnConnectClicked.
    if (row.HasDevice() && focus.HasDevice() && view_.Check(focus.spec->connectBox) == 1)
      view_.SetCheck(row.spec->connectBox, 1);
  }
}

void CCalvestrDlg::OnPortChanged(ComponentRow& row) {
  const qzui::ControlId list = row.spec->portList;
  const std::string newPort = SelectedText(list);
  if (newPort == row.port) return;
  if (newPort == kNone || PortFree(newPort, &row)) {
    row.port = newPort;
    UpdateConnectBox(row);
    return;
  }
  // The list goes back to the old port before the message appears, so the refused one is not on
  // show behind it. If the list lacks the old port, nothing is selected. row.port has not changed.
  if (view_.SelectString(list, -1, row.port) < 0) view_.SetCurSel(list, -1);
  ShowMessage(text::kPortInUse, qzui::MessageIcon::Warning);
}

// The box has already changed when this runs, so checked(row) gives the new state.
void CCalvestrDlg::OnConnectClicked(ComponentRow& row) {
  auto checked = [this](const ComponentRow& r) { return view_.Check(r.spec->connectBox) == 1; };
  auto check = [this](ComponentRow& r, bool on) { view_.SetCheck(r.spec->connectBox, on ? 1 : 0); };
  auto checkUnlessDisabled = [this](ComponentRow& r) {
    // A disabled box belongs to a row without a port and must stay unchecked.
    if (view_.IsEnabled(r.spec->connectBox)) view_.SetCheck(r.spec->connectBox, 1);
  };
  ComponentRow& focus = rows_[kRowFocus];
  ComponentRow& turret = rows_[kRowTurret];
  ComponentRow& turret2 = rows_[kRowTurret2];
  ComponentRow& tube = rows_[kRowTube];
  ComponentRow& photo = rows_[kRowPhoto];
  if (&row == &focus) {
    if (checked(focus)) {
      checkUnlessDisabled(turret);
      checkUnlessDisabled(turret2);
    } else {
      check(turret, false);
      check(turret2, false);
    }
  } else if (&row == &turret || &row == &turret2) {
    ComponentRow& other = &row == &turret ? turret2 : turret;
    if (checked(row)) {
      // A connected turret needs a connected focus, and the other turret follows if it can.
      check(focus, true);
      checkUnlessDisabled(other);
    } else if (!checked(other)) {
      // The focus is disconnected only once both turrets are. Unchecking one while the other stays
      // checked leaves it connected.
      check(focus, false);
    }
  } else if ((&row == &tube || &row == &photo) && row.deviceName == kSharedPhotoTubeUnit) {
    ComponentRow& other = &row == &tube ? photo : tube;
    if (checked(row)) {
      checkUnlessDisabled(other);
    } else {
      check(other, false);
    }
  }
}

void CCalvestrDlg::OnStandChanged() {
  standName_ = SelectedText(ctl::kStandList);
  // Has to come before any port is handed out, or PortFree would still see the old stand's rows
  // holding theirs.
  for (ComponentRow& row : rows_) row.port = kNone;  // every row gives its port back

  for (const std::string& key : physical_.Keys("Stand")) {
    const std::string entry = physical_.Read("Stand", key);
    if (Token(entry, 1) != standName_) continue;
    standKey_ = key;
    // Y marks a stand with a serial port of its own. Any other value fixes its list to None.
    if (Token(entry, 2) == "Y") {
      FillSerialPortList(ctl::kStandPortList);
      view_.SetCurSel(ctl::kStandPortList, 0);
      // The stand takes its port before the rows are filled, so that FirstFreePort passes over it.
      standPort_ = SelectedText(ctl::kStandPortList);
    } else {
      view_.ResetContent(ctl::kStandPortList);
      view_.AddString(ctl::kStandPortList, kNone);
      view_.SetCurSel(ctl::kStandPortList, 0);
      view_.Enable(ctl::kStandPortList, false);
      standPort_ = kNone;
    }
    break;
  }

  // Rows are served in table order. With COM1 and COM2 present and the stand on COM1, the first
  // row of kind S gets COM2 and the next one gets None.
  for (ComponentRow& row : rows_) {
    FillServerList(row, standName_);
    AutoFillRow(row);
  }

  // These defaults have to follow the loop, since AutoFillRow would overwrite them.
  if (standName_ == "OSK") SetRowToDevice(rows_[kRowTubeoptic], "Tubl.1x");
  static const std::set<std::string> kMagChangerStands{"PD", "PZ", "PG", "PJ", "PZG"};
  if (kMagChangerStands.count(standName_) != 0) SetRowToDevice(rows_[kRowTubeoptic], "QZP-Mag.Chng");
  if (standName_ == "GY") SetRowToDevice(rows_[kRowStage], "QZVUD");
  EnableComSettings();
}

void CCalvestrDlg::AutoFillRow(ComponentRow& row) {
  const ComponentRowSpec& s = *row.spec;
  row.Clear();
  // The index is -1 when the list lacks None. If the list is also empty, that -1 becomes the
  // selection, so nothing is chosen.
  const int noDevice = view_.FindString(s.serverList, -1, kNone);
  if (noDevice >= 0 || view_.Count(s.serverList) == 0) {
    // A list that offers no device at all is treated like the choice "None".
    view_.SetCurSel(s.serverList, noDevice);
    SetPortListFixed(row, kNone);
    view_.Enable(s.connectBox, false);
    view_.SetCheck(s.connectBox, 0);
    view_.Enable(s.testButton, false);
    return;
  }
  // Only a list that has devices but no None gets here, so the row must have one and takes the
  // first.
  view_.SetCurSel(s.serverList, 0);
  row.deviceName = view_.ItemText(s.serverList, 0);
  FindDeviceEntry(row, row.deviceName, row.serverKey, row.portKind);
  view_.Enable(s.testButton, true);

  if (row.portKind == "N") {
    SetPortListFixed(row, kNone);
  } else if (row.portKind == "P") {
    SetPortListFixed(row, kPcBus);
    row.port = kPcBus;
  } else if (row.portKind == "S") {
    FillSerialPortList(s.portList);
    // If no port is free, the row quietly starts on None. The warning is kept for a choice made by
    // the user.
    const std::string port = FirstFreePort(&row);
    row.port = port.empty() ? kNone : port;
    view_.SelectString(s.portList, -1, row.port);
  } else {
    SetPortListFixed(row, standPort_);
    row.port = standPort_;
  }
  UpdateConnectBox(row);
}

void CCalvestrDlg::OnStandPortChanged() {
  const std::string newPort = SelectedText(ctl::kStandPortList);
  if (newPort == standPort_) return;
  // nullptr leaves the stand's own port out of the test, so only the rows of kind S can refuse the
  // new one.
  if (newPort == kNone || PortFree(newPort, nullptr)) {
    standPort_ = newPort;
    for (ComponentRow& row : rows_) {
      // Only rows with a device that works through the stand follow its port. When the stand goes
      // from COM1 to None, they show None and their connect boxes are cleared and disabled.
      if (row.serverKey == kNone || row.portKind != "M") continue;
      SetPortListFixed(row, standPort_);
      row.port = standPort_;
      UpdateConnectBox(row);
    }
  } else {
    if (view_.SelectString(ctl::kStandPortList, -1, standPort_) < 0) view_.SetCurSel(ctl::kStandPortList, -1);
    ShowMessage(text::kPortInUse, qzui::MessageIcon::Warning);
  }
  EnableComSettings();
}

}  // namespace calvestr

// CSarvikDlg: the stereo microscope control dialog (template 102) as a page
// model. A motor focus with five memories in the focus hand unit, a motor
// zoom with five memories in the zoom hand unit and a list of pre-set
// magnifications, and one or two objectives whose magnifications are kept
// in the turret's lens data and handed to the zoom unit. A 500 ms timer
// shows the positions and runs the held + and - buttons. A reply lost or
// garbled now and then is read again at the next tick; a part whose line
// stays silent (or whose read fails otherwise) shows no value and has its
// controls disabled until a read works again; one box tells of it per
// episode of the stand not answering.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/kyr_api/line_watch.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/data_exchange.h"
#include "app_common/ui/services.h"
#include "stereo_control/man_ctrl.h"

namespace sarvik {

namespace ctl {
inline constexpr qzui::ControlId kFocusText = 1004;
inline constexpr qzui::ControlId kZoomText = 1005;
inline constexpr qzui::ControlId kFocusPlus = 1010;
inline constexpr qzui::ControlId kFocusMinus = 1011;
inline constexpr qzui::ControlId kZoomPlus = 1012;
inline constexpr qzui::ControlId kZoomMinus = 1013;
inline constexpr qzui::ControlId kFocusMemory1 = 1014;  // .. 1018
inline constexpr qzui::ControlId kFocusStore = 1019;
inline constexpr qzui::ControlId kFocusGo = 1020;
inline constexpr qzui::ControlId kZoomMemory1 = 1023;  // .. 1027
inline constexpr qzui::ControlId kZoomStore = 1028;
inline constexpr qzui::ControlId kZoomGo = 1029;
inline constexpr qzui::ControlId kInitialise = 1030;
inline constexpr qzui::ControlId kPresetList = 1031;
inline constexpr qzui::ControlId kPresetGo = 1032;
inline constexpr qzui::ControlId kFocusUnit = 1033;
inline constexpr qzui::ControlId kFocusGroup = 1034;
inline constexpr qzui::ControlId kFocusMemoryGroup = 1035;
inline constexpr qzui::ControlId kZoomMemoryGroup = 1036;
inline constexpr qzui::ControlId kZoomGroup = 1037;
inline constexpr qzui::ControlId kPresetLabel = 1038;
inline constexpr qzui::ControlId kUpper = 1039;
inline constexpr qzui::ControlId kLower = 1040;
inline constexpr qzui::ControlId kThresholdsLabel = 1042;
inline constexpr qzui::ControlId kObjectiveStore = 1044;
inline constexpr qzui::ControlId kObjectivesLabel = 1045;
inline constexpr qzui::ControlId kZoomUnit = 1048;
inline constexpr qzui::ControlId kObjective1List = 1049;
inline constexpr qzui::ControlId kObjective2List = 1050;
inline constexpr qzui::ControlId kObjective1Radio = 1051;
inline constexpr qzui::ControlId kObjective2Radio = 1052;
inline constexpr qzui::ControlId kObjective1Label = 1053;
inline constexpr qzui::ControlId kObjective2Label = 1054;
inline constexpr qzui::ControlId kHelp = 57670;
}  // namespace ctl

// Magnification codes of the turret's "Mag" lens datum.
int MagnificationCode(double magnification);  // 0 for a magnification not in the table
double MagnificationOfCode(int code);          // 0 for a code not in the table
// "0.50" ... "2.00"; "Empty" for 0.
std::string ObjectiveEntry(double magnification);
// A text read as a number ("1.60", "2.01x"); 0 when it begins with none.
double NumberOfText(const std::string& text);
// A magnification or zoom factor in thousandths, rounded to the nearest.
std::int64_t Thousandths(double value);

class CSarvikDlg {
 public:
  static constexpr qzui::WindowId kDialogId = 102;
  static constexpr std::int32_t kTimerId = 1;
  static constexpr std::uint32_t kTimerMs = 500;
  static constexpr const char* kCaption = "Stereo Microscope Control";
  // The program's help file in the kit's mic folder; its context the dialog's number.
  static constexpr const char* kHelpFile = "SarvikEng.hlp";
  static constexpr const char* kNoPosition = "       -";
  // The position text while its read fails.
  static constexpr const char* kNoReading = "-";

  CSarvikDlg(qz::KyrApi& kyr, qzui::Services& ui);
  ~CSarvikDlg();
  CSarvikDlg(const CSarvikDlg&) = delete;
  CSarvikDlg& operator=(const CSarvikDlg&) = delete;

  qzui::ControlView& view() { return view_; }
  const qzui::ControlView& view() const { return view_; }

  int OnInitDialog();
  // The timer's work; an error box it brings up is shown last, with the
  // timer started anew, so that the timer goes on while the box waits.
  void OnTimer();
  // The binding reports when a + or - button goes down and comes up. A
  // press counts at the next tick even when the button is up again by then
  // (a tap moves until the tick after it), for focus and zoom alike. Letting
  // go of a button whose move runs stops the move at once.
  void SetPressed(qzui::ControlId button, bool pressed);

  void OnInitialize();
  void OnUpperThreshold();
  void OnLowerThreshold();
  void OnFocusStore();
  void OnFocusGo();
  void OnZoomStore();
  void OnZoomGo();
  void OnPresetGo();
  void OnObjectiveStore();
  void OnObjective1Changed();
  void OnObjective2Changed();
  // Help: the program's help at the dialog's context.
  void OnHelp();
  // Closes the logical microscope and stops the timer.
  void DestroyWindow();

  void ShowFocusMemories();
  void ShowZoomMemories();
  void FillPresetPositions();
  void RefillPresetPositions();
  void InitObjectiveCombos();
  double GetObjectiveMag(int position);
  // The magnification of the objective in the light path (at that turret
  // position): what the zoom unit holds, else the position's lens data.
  double ObjectiveInUse(int position);
  void SetObjectiveMag(int position, double magnification);
  // Shows the last error when the program-wide error flag is set.
  void ReportKyrError();

  bool focusEnabled() const { return focusEnabled_; }
  bool zoomEnabled() const { return zoomEnabled_; }
  bool turretTwoPositions() const { return turretTwoPositions_; }
  bool focusHandUnitOpen() const { return focusHandOpen_; }
  bool zoomHandUnitOpen() const { return zoomHandOpen_; }
  KyrHandle* microscope() const { return microscope_; }
  // Whether the last position read of the part failed.
  bool focusReadFailing() const { return focusFailing_; }
  bool zoomReadFailing() const { return zoomFailing_; }

 private:
  struct HeldButton {
    qzui::ControlId id;
    int ticks = 0;
    bool moving = false;
  };
  // The last stop of a part's move until a read shows that the stand
  // answers after it: when a read fails first, the stop may be lost and is
  // sent again once the part's reads work.
  struct SentStop {
    bool unconfirmed = false;
    bool lost = false;
  };

  void DeclareControls();
  void OnNotify(const qzui::Notification& n);
  void DisableFocusControls();
  void DisableFocusMemory();
  void DisableZoomControls();
  void DisableZoomMemory();
  void Disable(std::initializer_list<qzui::ControlId> ids);
  void EnableAll(std::initializer_list<qzui::ControlId> ids, bool enabled);
  // The controls of a part that need the stand, as start-up left them
  // enabled, on or off.
  void EnableFocusPart(bool enabled);
  void EnableZoomPart(bool enabled);
  // The units of the stand the program asks, as a box names those that do
  // not answer.
  enum class Unit { FocusDrive, FocusHand, Zoom, ZoomHand };
  // Takes the record of a read that failed: true when it is a reply lost
  // or garbled which the next read may well get (its line is not silent).
  bool ReadMissed(ErrorRecord& record);
  // A part's read failed or worked: the part's controls follow, a move of
  // the part is stopped (its buttons count as up), and the first failure
  // while the stand answered keeps its record for a box, which names the
  // unit and every other one that fails before the box is shown.
  void ReadFailed(bool& failing, void (CSarvikDlg::*enablePart)(bool), Unit unit, const ErrorRecord& record);
  void ReadWorked(bool& failing, void (CSarvikDlg::*enablePart)(bool));
  // A read the user asked for failed: said at once; a reply lost or
  // garbled leaves the part as it is (the next tick reads again), else as
  // ReadFailed.
  void UserReadFailed(bool& failing, void (CSarvikDlg::*enablePart)(bool), Unit unit);
  // Shows the error a failed read took, unless a box is up already.
  void ShowPendingError();
  // Shows the last error of the logical microscope (or that record); a
  // failed open of it as every program says it (failed_open.h), else under
  // the module's title. Once the dialog runs, a line that broke or a unit
  // that no longer answers (which the stand's server reports as no
  // hardware) is captioned by the connection to the stand, names the line
  // and the units that do not answer (those whose reads failed, else the
  // record's) and says what to check.
  void ShowLastError(bool failedOpen = false);
  // The units a box names as not answering (none: the record's), and
  // whether ReadFailed disabled their controls.
  struct NoAnswer {
    std::vector<Unit> units;
    bool disabled = false;
  };
  void ShowError(const ErrorRecord& record, bool failedOpen, const NoAnswer& noAnswer);
  // "No answer on the stand's line COM1 (/dev/ttyS0) from the focus drive
  // and the zoom", with the line of each unit; disabled: their controls
  // are off until they answer.
  std::string NoAnswerText(const std::vector<Unit>& units, bool disabled);
  // The port a unit (none: the stand) answers on ("COM1"); "" when the kit
  // names none.
  std::string PortOf(std::optional<Unit> unit);
  // Stops a part's move now and notes the stop as not yet confirmed.
  void StopFocus();
  void StopZoom();
  // After a read of the part: a stop a failed read may have lost is sent
  // again once a read works; a working read confirms the last one.
  void ConfirmStop(SentStop& stop, bool readWorked, void (CSarvikDlg::*stopPart)());
  // The memory slot's position is empty: said in a box.
  void TellEmptyMemory(const char* memory, int slot);
  void TickFocus();
  void TickZoom();
  // One timer tick of a + or - button: counts while held, 0 when released.
  static void CountTick(HeldButton& button, bool pressed);
  int CheckedSlot(const qzui::RadioGroup& memories) const;  // 1..5, 0 none
  double SelectedMagnification(qzui::ControlId list) const;
  void SelectObjectiveEntry(qzui::ControlId list, double magnification);
  bool Pressed(qzui::ControlId id) const;
  // Held now, or pressed since the last tick (the press is then seen).
  bool HeldOrTapped(qzui::ControlId id);

  // Every call goes through it: it tells a reply lost or garbled now and
  // then from a line that stays silent.
  qz::LineWatchKyrApi line_;
  qz::KyrApi& kyr_ = line_;
  qzui::Services& ui_;
  qzui::ControlView view_;
  qzui::RadioGroup focusMemories_;
  qzui::RadioGroup zoomMemories_;

  KyrHandle* microscope_ = nullptr;
  ZdrHandle* focus_ = nullptr;
  TopHandle* tubeOptic_ = nullptr;
  TurHandle* turret_ = nullptr;
  bool focusEnabled_ = false;
  bool zoomEnabled_ = false;
  bool turretTwoPositions_ = false;
  bool focusHandOpen_ = false;
  bool zoomHandOpen_ = false;
  CZoomCtrl zoom_;
  std::unique_ptr<CManCtrl> focusHand_;
  std::unique_ptr<CManCtrl> zoomHand_;
  bool timerRunning_ = false;

  std::uint32_t err_ = 0;  // the error flag most calls receive
  HeldButton focusPlus_{ctl::kFocusPlus};
  HeldButton focusMinus_{ctl::kFocusMinus};
  HeldButton zoomPlus_{ctl::kZoomPlus};
  HeldButton zoomMinus_{ctl::kZoomMinus};
  std::map<qzui::ControlId, bool> pressed_;
  std::map<qzui::ControlId, bool> pressNotSeen_;  // pressed since the last tick
  bool focusFailing_ = false;
  bool zoomFailing_ = false;
  SentStop focusStop_;
  SentStop zoomStop_;
  std::optional<ErrorRecord> pendingError_;  // shown once the handler's work is done
  std::vector<Unit> pendingUnits_;  // the units the pending box names
  bool boxUp_ = false;
  bool running_ = false;  // start-up is over: every part in use answered then
};

}  // namespace sarvik

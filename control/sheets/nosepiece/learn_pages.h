// The learn pages of the nosepiece sheet: parfocality (CTURparf), home
// position (CTURhome, both dialog 293) and Koehler illumination
// (CTURkoehler, dialog 292); and the lamp memory per objective.
// Every page steps through its learn order, bounded by the order's length.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"
#include "control/sheets/lamp/turret_light_memory.h"
#include "control/sheets/nosepiece/nosepiece_page_host.h"
#include "control/shell/sheet_hooks.h"

namespace pelvoran {

class CStandSetupData;
struct ObjectiveRecord;

namespace learnids {
// Dialog 293.
inline constexpr qzui::ControlId kHole = 1017;
inline constexpr qzui::ControlId kMagnification = 1018;
inline constexpr qzui::ControlId kModeLabel = 1290;
inline constexpr qzui::ControlId kMode = 1021;
inline constexpr qzui::ControlId kInstruction = 1092;
inline constexpr qzui::ControlId kHint = 494;
inline constexpr qzui::ControlId kLearn = 332;
inline constexpr qzui::ControlId kBack = 1236;
inline constexpr qzui::ControlId kNext = 480;
inline constexpr qzui::ControlId kRaiseStage = 498;
inline constexpr qzui::ControlId kHelp = 57670;
inline constexpr qzui::ControlId kUseAutofocus = 1273;
inline constexpr qzui::ControlId kStart = 381;
inline constexpr qzui::ControlId kStop = 382;
inline constexpr qzui::ControlId kSuccessMark = 1295;
inline constexpr qzui::ControlId kDeleteAll = 1009;
inline constexpr qzui::ControlId kSuccessText = 1316;
inline constexpr qzui::ControlId kDeletedText = 1315;
inline constexpr qzui::ControlId kBrightnessText = 1317;
inline constexpr qzui::ControlId kReferenceText = 1339;
// Dialog 292.
inline constexpr qzui::ControlId kKoehlerHole = 1019;
inline constexpr qzui::ControlId kKoehlerMagnification = 1020;
inline constexpr qzui::ControlId kKoehlerMode = 1022;
inline constexpr qzui::ControlId kKoehlerLearn = 333;
inline constexpr qzui::ControlId kKoehlerMark = 1311;
inline constexpr qzui::ControlId kKoehlerText = 1318;
}  // namespace learnids

inline constexpr qzui::WindowId kParfocalityDialog = 293;
inline constexpr qzui::WindowId kKoehlerDialog = 292;
inline constexpr qzui::WindowId kHomeHelpContext = 774;

// The common state and stepping of the three learn pages.
// Before a page moves the focus drive of its own accord: tells the user
// (with Cancel where the move may be left out); true when it may move. No
// box for a focus drive without hardware.
bool AnnounceFocusMove(CMicSession& session, std::int32_t textId, bool mayCancel);
inline constexpr std::int32_t kTextLowerFocusNotice = 407;
inline constexpr std::int32_t kTextHomeFocusNotice = 408;

class CLearnPage : public qzui::PropertyPage {
 public:
  CLearnPage();
  void SetLinks(const SheetLinks& links, NosepiecePageHost* control) {
    links_ = links;
    control_ = control;
  }
  qzui::ControlView& view() { return view_; }

  void OnNext();
  void OnBack();
  int learnIndex() const { return learnIndex_; }
  int holeCount() const { return holeCount_; }
  // The hole index (from 0) of the objective shown, -1 when none.
  int ShownHole() const;
  // The colour of a colour label.
  qzui::ColorRef LabelColour(qzui::ControlId id) const;
  std::function<void()> onDecorChanged;

 protected:
  virtual const std::vector<std::int16_t>& Order() const = 0;
  virtual bool SkipsEmpty() const { return false; }
  virtual bool TurnsEmptyObjectives() const { return true; }
  virtual bool SetsImmersionMode() const { return true; }
  virtual void BeforeStep(bool forward) { (void)forward; }
  virtual void BeforeShow() {}
  virtual void AfterTurn(const ObjectiveRecord& record) { (void)record; }
  virtual void AfterShow() {}
  virtual qzui::ControlId HoleId() const { return learnids::kHole; }
  virtual qzui::ControlId MagnificationId() const { return learnids::kMagnification; }
  virtual qzui::ControlId ModeId() const { return learnids::kMode; }
  virtual qzui::ControlId LearnId() const { return learnids::kLearn; }
  virtual void HideSuccessMarks() = 0;

  void UpdateNavigation();
  // On activation an objective already in the light path is not turned in
  // again.
  void ShowObjective(bool onActivation = false);
  int OrderLength() const { return static_cast<int>(Order().size()); }
  // Mag of the objective at a learn index (0 outside the order or records).
  int MagAt(int index) const;
  // Position of hole (TurGetPos - 1) in the order, 0 when not there.
  int IndexOfCurrentObjective();
  void LoadModeTexts();
  void SetLabelColour(qzui::ControlId id, qzui::ColorRef colour);
  CMicSession& session() const { return *links_.session; }
  int Stand() const;
  bool Motorised() const;
  CStandSetupData& data() const { return *links_.setupData; }

  SheetLinks links_;
  NosepiecePageHost* control_ = nullptr;
  qzui::ControlView view_;
  int learnIndex_ = 0;
  int holeCount_ = 0;
  std::string modeTexts_[3];
  std::vector<std::pair<qzui::ControlId, qzui::ColorRef>> colours_;
};

class CTURparf : public CLearnPage {
 public:
  CTURparf();
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void OnLearn();
  void OnDeleteAll();
  void OnUseAutofocus();
  void OnStart();
  void OnStop() { stopRequested_ = true; }
  bool referenceSet() const { return referenceSet_ != 0; }
  int useAutofocus() const { return useAutofocus_; }
  // Lets the window deliver waiting user input between objectives of the
  // automatic run (a Stop click among it).
  std::function<void()> pumpEvents;

 protected:
  const std::vector<std::int16_t>& Order() const override;
  bool SkipsEmpty() const override;
  bool TurnsEmptyObjectives() const override { return false; }
  void BeforeShow() override;
  void HideSuccessMarks() override;

 private:
  void OnCommand(const qzui::Notification& n);
  void ModeControls();
  bool RunAutofocus();

  int referenceSet_ = 0;
  int useAutofocus_ = 0;
  bool stopRequested_ = false;
};

class CTURhome : public CLearnPage {
 public:
  CTURhome();
  void OnInitDialog() override;
  void OnSetActive() override;
  void OnLearn();

 protected:
  const std::vector<std::int16_t>& Order() const override;
  bool SetsImmersionMode() const override { return false; }
  void BeforeStep(bool forward) override;
  void HideSuccessMarks() override;

 private:
  void OnCommand(const qzui::Notification& n);
};

class CTURkoehler : public CLearnPage {
 public:
  CTURkoehler();
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void OnLearn();

 protected:
  const std::vector<std::int16_t>& Order() const override;
  void AfterTurn(const ObjectiveRecord& record) override;
  void AfterShow() override;
  qzui::ControlId HoleId() const override { return learnids::kKoehlerHole; }
  qzui::ControlId MagnificationId() const override { return learnids::kKoehlerMagnification; }
  qzui::ControlId ModeId() const override { return learnids::kKoehlerMode; }
  qzui::ControlId LearnId() const override { return learnids::kKoehlerLearn; }
  void HideSuccessMarks() override;

 private:
  void OnCommand(const qzui::Notification& n);
};

}  // namespace pelvoran

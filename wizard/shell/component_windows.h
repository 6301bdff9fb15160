// The wizard's three modeless component windows beside the sheet: Z-drive
// control (131), transmitted-light control (132) and lamp (168). Each
// drives a control view, polls its component on its own timer while it is
// shown (with hardware only) and reports library errors through the stand
// model.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "app_common/kyr_api/kyr_call.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/services.h"
#include "wizard/shell/busy_cursor.h"

namespace sundrell {

class CStand;

struct WindowRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int right() const { return left + width; }
};

// A modeless window: made hidden, shown and hidden, placed by the sheet.
class ComponentWindow {
 public:
  ComponentWindow(std::int32_t templateId, std::string title, WindowRect size)
      : templateId_(templateId), title_(std::move(title)), rect_(size) {}
  virtual ~ComponentWindow() = default;
  ComponentWindow(const ComponentWindow&) = delete;
  ComponentWindow& operator=(const ComponentWindow&) = delete;

  void Create();
  void Destroy();
  bool IsCreated() const { return created_; }
  void Show();
  void Hide();
  bool IsVisible() const { return visible_; }
  void MoveTo(int left, int top);
  // The window side makes the window as wide as its title needs; the sheet
  // places it by the width it then has.
  void WidenTo(int width);
  const WindowRect& rect() const { return rect_; }
  std::int32_t templateId() const { return templateId_; }
  const std::string& title() const { return title_; }
  qzui::ControlView& view() { return view_; }
  // The window side's listener (placement and visibility).
  void SetOnChanged(std::function<void()> changed) { changed_ = std::move(changed); }

 protected:
  virtual void OnInitDialog() {}
  virtual void OnShowWindow(bool /*show*/) {}
  virtual void OnNotify(const qzui::Notification& /*n*/) {}

  qzui::ControlView view_;

 private:
  std::int32_t templateId_;
  std::string title_;
  WindowRect rect_;
  bool created_ = false;
  bool visible_ = false;
  std::function<void()> changed_;
};

// What the windows need of the program: the stand model, the services, the
// busy cursor and the mouse (recentred on the Z slider).
struct ComponentWindowLinks {
  CStand* stand = nullptr;
  qzui::Services* ui = nullptr;
  qzui::Timers* timers = nullptr;
  BusyCursor* busy = nullptr;
  // Puts the mouse cursor on the middle of a control.
  std::function<void(qzui::ControlId)> centreCursorOn;
};

namespace zctl {
inline constexpr qzui::ControlId kSlider = 1032;
inline constexpr qzui::ControlId kStepFirst = 1100;  // 1100..1104
inline constexpr qzui::ControlId kPosition = 1048;
inline constexpr qzui::ControlId kReference = 1124;
inline constexpr qzui::ControlId kLowerThreshold = 1009;
inline constexpr std::int32_t kTimer = 2107;
inline constexpr int kSliderMax = 5000;
inline constexpr int kRest = 2500;
}  // namespace zctl

class CZDriveControlDlg : public ComponentWindow {
 public:
  explicit CZDriveControlDlg(const ComponentWindowLinks& links);

  // The slider's scroll codes 0..8 (thumb codes with the position).
  void OnVScroll(int code, int position);
  void OnStepWidth(int index);
  void OnReferencePoint();
  void OnLowerThreshold();
  void OnTimer();

  // For the sheet and the pages.
  void Refresh(bool recentre);
  void UpdateDisplay();
  std::int32_t GetAbsolutePosition();
  std::int32_t GetRelativePosition();
  void ReloadStepWidth();

  int lineStep() const { return lineStep_; }
  int pageStep() const { return pageStep_; }
  int lowLimit() const { return lowLimit_; }
  int highLimit() const { return highLimit_; }
  // The position text of a relative position on this stand.
  std::string PositionText(std::int32_t relative);

 protected:
  void OnInitDialog() override;
  void OnShowWindow(bool show) override;
  void OnNotify(const qzui::Notification& n) override;

 private:
  void LoadStepWidth();
  void SetSteps(int index);
  void MoveBy(int distance);
  bool ResetThumbAtEnd();
  int CurrentObjective();

  const ComponentWindowLinks& links_;
  int lineStep_ = 1;
  int pageStep_ = 10;
  std::int32_t lastPosition_ = 0;
  int lowLimit_ = -250000;
  int highLimit_ = 250000;
  bool timerRunning_ = false;
};

namespace tlctl {
inline constexpr qzui::ControlId kAperture = 1044;
inline constexpr qzui::ControlId kApertureText = 1045;
inline constexpr qzui::ControlId kField = 1033;
inline constexpr qzui::ControlId kFieldText = 1046;
inline constexpr qzui::ControlId kIn = 1031;
inline constexpr qzui::ControlId kOut = 1003;
inline constexpr std::int32_t kTimer = 2106;
inline constexpr int kApertureMax = 90;
inline constexpr int kFieldMax = 97;
}  // namespace tlctl

// The condenser top lens as the learning and Koehler pages keep it per
// objective: 1 In, 0 Out, both ways.
inline constexpr int kTopLensStoredIn = 1;
inline constexpr int kTopLensStoredOut = 0;

class CTransLightControlDlg : public ComponentWindow {
 public:
  explicit CTransLightControlDlg(const ComponentWindowLinks& links);

  void OnTimer();
  void OnIn();
  void OnOut();
  void Refresh();
  // Values in the stored convention (top lens 1 In, 0 Out); a diaphragm
  // value out of range becomes 50. The top lens is only shown.
  void SetValues(int aperture, int field, int topLens);
  void GetValues(int& aperture, int& field, int& topLens) const;
  int topLensSelection() const { return topLensSelection_; }
  // The numerical aperture text of an aperture value with the current
  // top-lens selection.
  std::string NumericalApertureText(int aperture);
  static constexpr const char* kNotReported = "---";

 protected:
  void OnInitDialog() override;
  void OnShowWindow(bool show) override;
  void OnNotify(const qzui::Notification& n) override;

 private:
  void SelectTopLens(int selection);
  void ShowField(int field);
  void ShowAperture(int aperture);
  // One part's position; when it cannot be read its controls are disabled
  // and its text says so (a fault other than a missing unit is reported).
  qz::Called<std::int32_t> Read(std::int32_t (qz::KyrApi::*get)(TrdHandle*, std::uint32_t*),
                                std::initializer_list<qzui::ControlId> controls, qzui::ControlId text);

  const ComponentWindowLinks& links_;
  int topLensSelection_ = 1;  // 0 In, 1 Out
  int topLensType_ = 1;
  bool timerRunning_ = false;
};

namespace lampctl {
inline constexpr qzui::ControlId kSlider = 1120;
inline constexpr qzui::ControlId kVoltage = 1119;
inline constexpr std::int32_t kTimer = 2109;
inline constexpr int kSliderMax = 1000;
}  // namespace lampctl

class CLampControlDlg : public ComponentWindow {
 public:
  explicit CLampControlDlg(const ComponentWindowLinks& links);

  void SetStand(CStand* stand);
  void OnTimer();
  void OnSlider(int position);
  void Refresh();
  // The slider position of a brightness within the limits: 1000 for equal
  // limits.
  static int SliderPosition(std::int32_t brightness, std::int32_t low, std::int32_t high);
  int errorCount() const { return errorCount_; }
  bool HasLamp() const { return lamp_ != nullptr; }

 protected:
  void OnInitDialog() override;
  void OnShowWindow(bool show) override;
  void OnNotify(const qzui::Notification& n) override;

 private:
  // The first error of a showing period is reported and stops everything.
  void OnError();
  void StopTimer();

  const ComponentWindowLinks& links_;
  CStand* stand_ = nullptr;
  void* lamp_ = nullptr;
  int errorCount_ = 0;
  bool timerRunning_ = false;
  // The slider position last sent or read: a scroll message that leaves it
  // sends nothing.
  std::optional<int> shownPos_;
};

}  // namespace sundrell

// CUJO2PCOReset2Default: the wizard page (dialog 211) that writes the
// procedure engine's default data into a new UJO2 stand, optionally after a
// backup to a procedure file, and loads or saves the procedure data from or
// to a procedure file. The page model, without windows.
#pragma once

#include <map>
#include <string>

#include "app_common/procedures/procedure_engine.h"
#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"

namespace sundrell {

class CStand;

namespace resetctl {
inline constexpr qzui::ControlId kRecommendation = 1173;
inline constexpr qzui::ControlId kResetButton = 1174;
inline constexpr qzui::ControlId kImportant = 1175;
inline constexpr qzui::ControlId kInformation = 1176;
inline constexpr qzui::ControlId kProgress = 1449;
inline constexpr qzui::ControlId kLoadButton = 1178;
inline constexpr qzui::ControlId kSaveButton = 1179;
inline constexpr qzui::ControlId kResetGroup = -2;  // group boxes without an id
inline constexpr qzui::ControlId kRestoreGroup = -3;
}  // namespace resetctl

inline constexpr std::int32_t kResetPageHelpContext = 5020;

class CUJO2PCOReset2Default : public qzui::PropertyPage {
 public:
  static constexpr const char* kCaption = "Setup - Reset UJO2 Procedure Change Over to default data";

  CUJO2PCOReset2Default(qzui::Services& ui, std::string helpFile);

  // The objects the main dialog lends the page before it is shown.
  void SetEngine(qz::CUJO2VerfahrensUmschaltung* engine) { engine_ = engine; }
  void SetStand(CStand* stand) { stand_ = stand; }

  void OnInitDialog() override;
  void OnToDefault();
  void OnLoadProcedureSettings();
  void OnSaveProcedureSettings();
  void OnHelp();
  // The page never holds the user back.
  bool OnWizardNext() { return true; }

  qzui::ControlView& view() { return view_; }
  // The text colour of a colour label; kDefaultColor for the system colour.
  qzui::ColorRef TextColor(qzui::ControlId id) const;

 private:
  void OnNotify(const qzui::Notification& n);
  void ReloadFromStand();
  void BrightfieldFirst();
  void ShowProgressLabel(const std::string& text);
  void HideProgressLabel();

  qzui::Services& ui_;
  std::string helpFile_;
  qz::CUJO2VerfahrensUmschaltung* engine_ = nullptr;
  CStand* stand_ = nullptr;
  qzui::ControlView view_;
  std::map<qzui::ControlId, qzui::ColorRef> textColors_;
};

}  // namespace sundrell

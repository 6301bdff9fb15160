/*
 * Models the page that resets, loads and saves the procedure engine's data. The constructor fills
 * the control view and routes its clicks through OnNotify to one of three actions. Each action
 * asks its questions through the engine, shows the progress label and the wait cursor around the
 * engine's work, and takes both back at the end. Engine and stand are borrowed pointers: without
 * an engine the actions return at once, and without a stand the steps that depend on its type are
 * skipped.
 */
#include "wizard/reset_to_default.h"

#include "wizard/stand_model.h"
#include "wizard/wizard_procedures.h"

namespace sundrell {

namespace {

constexpr qzui::ColorRef kBlue = qzui::Rgb(0, 128, 200);
constexpr qzui::ColorRef kRed = qzui::Rgb(200, 0, 0);

}  // namespace

CUJO2PCOReset2Default::CUJO2PCOReset2Default(qzui::Services& ui, std::string helpFile)
    : ui_(ui), helpFile_(std::move(helpFile)) {
  using qzui::ControlKind;
  using namespace resetctl;
  for (qzui::ControlId id : {kRecommendation, kImportant, kInformation, kProgress, kResetGroup, kRestoreGroup})
    view_.Declare(id, ControlKind::Static);
  for (qzui::ControlId id : {kResetButton, kLoadButton, kSaveButton}) view_.Declare(id, ControlKind::PushButton);
  view_.SetText(kRecommendation,
                "It is recommended to reset the UJO2 settings for the procedure change over to be default if the "
                "microscope is brand new. This is to make sure that all adjustments within the UJO2 are working well!");
  view_.SetText(kResetGroup, "  Reset UJO2 Data to default  ");
  view_.SetText(kResetButton, "Reset to default data");
  view_.SetText(kImportant, "IMPORTANT INFORMATION");
  view_.SetText(kInformation,
                "To have a unique start configuration you can write into the UJO2 microscope  tested default data for "
                "each objective. The procedures will adjust the system to have brightfield for each objective as "
                "default!");
  view_.SetText(kProgress, "writing default data ...");
  // Stays hidden until an action calls ShowProgressLabel, which also replaces this text.
  view_.Show(kProgress, false);
  view_.SetText(kRestoreGroup, " Restore UJO2 Procedure Settings ");
  view_.SetText(kLoadButton, "&Load Settings ...");
  view_.SetText(kSaveButton, "&Save Settings ...");
  // The handler keeps a raw pointer to the page, so the page must stay at its address while the
  // view can still notify.
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

qzui::ColorRef CUJO2PCOReset2Default::TextColor(qzui::ControlId id) const {
  // Entries exist only once OnInitDialog has run; until then each label reports the default
  // colour.
  auto it = textColors_.find(id);
  return it == textColors_.end() ? qzui::kDefaultColor : it->second;
}

void CUJO2PCOReset2Default::OnNotify(const qzui::Notification& n) {
  if (n.code != qzui::NotifyCode::Clicked) return;
  switch (n.id) {
    case resetctl::kResetButton:
      OnToDefault();
      break;
    case resetctl::kLoadButton:
      OnLoadProcedureSettings();
      break;
    case resetctl::kSaveButton:
      OnSaveProcedureSettings();
      break;
    default:
      break;
  }
}

void CUJO2PCOReset2Default::OnInitDialog() {
  textColors_[resetctl::kRecommendation] = kBlue;
  textColors_[resetctl::kImportant] = kRed;
  textColors_[resetctl::kProgress] = kRed;
  // The colours are set before this check, so a page without an engine still gets them.
  if (engine_ == nullptr) return;
  engine_->DirectRemote().LOGFileDelete();
  engine_->SetDirectRemoteMode(true);
  engine_->DirectRemote().MicCheckHardware();
}

void CUJO2PCOReset2Default::OnHelp() { ui_.help.ShowContext(helpFile_, kResetPageHelpContext); }

// Does not check engine_ itself: both callers return early when it is null, and a new caller must
// do the same.
void CUJO2PCOReset2Default::ReloadFromStand() {
  if (stand_ == nullptr || !UsesProcedureEngine(*stand_)) return;
  engine_->ReadComponentNames();
  engine_->LoadFromMicroscopeOneTime();
}

// Allows brightfield before selecting it, and only then switches the microscope. Like
// ReloadFromStand, it relies on the caller having checked engine_.
void CUJO2PCOReset2Default::BrightfieldFirst() {
  if (stand_ == nullptr || !stand_->IsUjo2Stand()) return;
  engine_->SetMethodAllowed(1, qz::kMethodBF, true);
  engine_->SetSelectedMethod(qz::kMethodBF);
  engine_->MicSetMethod(qz::kMethodBF);
}

void CUJO2PCOReset2Default::ShowProgressLabel(const std::string& text) {
  view_.SetText(resetctl::kProgress, text);
  view_.Show(resetctl::kProgress, true);
}

void CUJO2PCOReset2Default::HideProgressLabel() { view_.Show(resetctl::kProgress, false); }

void CUJO2PCOReset2Default::OnToDefault() {
  if (engine_ == nullptr) return;
  engine_->SetDialogVisible(true);
  // AskYesNo answers with an int, hence the cast. Any answer but Yes leaves before data is
  // written.
  const auto yes = static_cast<int>(qzui::MessageResult::Yes);
  if (engine_->AskYesNo("You will overwrite now all(!) actual UJO2 Settings with default values! Are you sure to "
                        "do that?") != yes)
    return;
  // The backup has to come before SetWizardDefaults, which replaces the data being saved. Any
  // answer but Yes skips only the backup; the reset goes on.
  if (engine_->AskYesNo("Would you like to save the old REVAR2 data?") == yes) {
    engine_->SetWaitCursor(1);
    const std::string path =
        engine_->AskSaveFileName("Select the name of the file you like to make your data backup ...");
    engine_->SaveProcedureToFile(path);
  }
  engine_->SetWaitCursor(1);
  // The text is set anew because a load or save leaves its own wording in the same label.
  ShowProgressLabel("writing default data ...");
  BrightfieldFirst();
  engine_->SetWizardDefaults();
  ReloadFromStand();
  engine_->ShowInfoMessage("Your Microscope is now reseted to default values! Please start the configuration.");
  HideProgressLabel();
  // Unlike BrightfieldFirst, this runs whatever the stand type, and after the reload.
  engine_->MicSetMethod(qz::kMethodBF);
  engine_->SetWaitCursor(0);
}

void CUJO2PCOReset2Default::OnLoadProcedureSettings() {
  if (engine_ == nullptr) return;
  const std::string path = engine_->AskLoadFileName("Load a REVAR2 procedure change over file...");
  ShowProgressLabel("loading data ...");
  engine_->SetWaitCursor(1);
  BrightfieldFirst();
  engine_->LoadProcedureFromFile(path);
  ReloadFromStand();
  HideProgressLabel();
  engine_->SetWaitCursor(0);
}

// Saving leaves method and stand alone, so it needs neither BrightfieldFirst nor ReloadFromStand.
void CUJO2PCOReset2Default::OnSaveProcedureSettings() {
  if (engine_ == nullptr) return;
  const std::string path = engine_->AskSaveFileName("Save the REVAR2 procedure change over file...");
  ShowProgressLabel("saving data ...");
  engine_->SetWaitCursor(1);
  engine_->SaveProcedureToFile(path);
  HideProgressLabel();
  engine_->SetWaitCursor(0);
}

}  // namespace sundrell

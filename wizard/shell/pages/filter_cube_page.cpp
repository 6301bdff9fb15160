#include "wizard/shell/pages/filter_cube_page.h"

#include "app_common/setup_data/stand_types.h"
#include "wizard/fluorescence_model.h"
#include "wizard/stand_model.h"

namespace sundrell {

using qzsetup::kStandNewerOska;
using qzsetup::kStandUjo2;
using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

CWizPage7::CWizPage7() : ComponentPage("CWizPage7", 111, "Setup  -  Properties for Filter Cube No. ") {
  using namespace cubectl;
  AddPicture(kIcon, kNumberIconFirst + 1);
  Add(1069, ControlKind::Static, "Please insert the filter cube into the opening, then name and describe it.");
  Add(1070, ControlKind::Static, "Designation:", true);
  Add(kDesignation, ControlKind::ComboBox);
  Add(1071, ControlKind::Static, "Description:", true);
  Add(kDescription, ControlKind::ComboBox);
  view_.SetSorted(kDescription, true);
}

int CWizPage7::LoadingPosition(int standType, int positions, int k) {
  if (standType == kStandUjo2) return k;
  if (positions == 8) return k <= 4 ? k + 4 : k - 4;
  if (standType == kStandNewerOska) return k % 4 + 1;
  return (k + 1) % 4 + 1;
}

void CWizPage7::OnInitDialog() {
  cube_ = 1;
  view_.ResetContent(cubectl::kDesignation);
  for (const std::string& name : stand_->orviaFilterNames) view_.AddString(cubectl::kDesignation, name);
}

// The cube is loaded once the page shows: a failure to turn it in is shown
// over this page, under its title.
bool CWizPage7::OnSetActive() {
  titlePending_ = 1;
  changed_ = 0;
  FramePage::OnSetActive();
  return true;
}

void CWizPage7::SetTitle() {
  SetSheetTitle(Str(59170, "Setup  -  Properties for Filter Cube No. ") + std::to_string(cube_));
}

void CWizPage7::OnShowWindow(bool show) {
  if (!show || titlePending_ == 0) return;
  SetTitle();
  Busy(true);
  LoadCube();
  Busy(false);
  titlePending_ = 0;
}

void CWizPage7::LoadCube() {
  CStand& s = *stand_;
  FloHandle* flo = s.fluomodHandle;
  const int target = LoadingPosition(s.standType, s.fluoModule.positionCount, cube_);
  qz::KyrApi& k = kyr();
  std::uint32_t err = 0;
  if (s.IsGeneration2Stand() && flo != nullptr) {
    if (k.FloGetShutterPos(flo, &err) != 1) k.FloSetShutterPos(flo, 1, &err);
    err = 0;
    k.FloSetPos(flo, target, &err);
    err = 0;
    const std::int32_t reached = k.FloGetPos(flo, &err);
    // A read that failed is the failure's own box (once in a lost line's
    // episode), not a positioning error.
    if (!Failed(err) && reached != target) MessageBox("filter cube positioning error", "Sundrell");
  } else {
    k.FloSetPos(flo, target, &err);
    Failed(err);
  }
  SetPicture(cubectl::kIcon, kNumberIconFirst + cube_);
  CFiltercube* cube = s.fluoModule.Cube(cube_ - 1);
  if (cube == nullptr) return;
  // A position without a cube shows no cube, not the one shown before; a
  // name the lists lack is shown as it is, not as another one; a name that
  // could not be read shows none.
  int sel = cube->name.empty() ? -1 : view_.FindStringExact(cubectl::kDesignation, -1, cube->name);
  if (sel < 0 && !cube->name.empty()) sel = view_.AddString(cubectl::kDesignation, cube->name);
  view_.SetCurSel(cubectl::kDesignation, !cube->nameRead ? -1 : sel < 0 ? 0 : sel);
  FillDescriptions(*cube);
}

// The list is sorted: the description is selected by its text.
void CWizPage7::FillDescriptions(const CFiltercube& cube) {
  const int found = stand_->FillComboFromListFile(cube.name, cube.description, view_, cubectl::kDescription);
  int select = found;
  if (found > 0) select = view_.FindStringExact(cubectl::kDescription, -1, cube.description);
  view_.SetCurSel(cubectl::kDescription, cube.descriptionRead ? select : -1);
}

void CWizPage7::OnCommand(const Notification& n) {
  using namespace cubectl;
  if (n.code != NotifyCode::SelectionChanged) return;
  CFiltercube* cube = stand_->fluoModule.Cube(cube_ - 1);
  if (cube == nullptr) return;
  const int sel = view_.CurSel(n.id);
  const std::string text = sel >= 0 ? view_.ItemText(n.id, sel) : std::string();
  if (n.id == kDesignation) {
    if (text == cube->name) return;
    // Names from the list file go to the stand as they are.
    if (HasControlCharacters(text)) {
      view_.SetCurSel(kDesignation, view_.FindStringExact(kDesignation, -1, cube->name));
      return;
    }
    cube->name = text == "Undefined" ? std::string("-") : text;
    cube->description = "Undefined";
    cube->nameRead = cube->descriptionRead = true;
    FillDescriptions(*cube);
    changed_ = 1;
  } else if (n.id == kDescription) {
    if (text == cube->description) return;
    if (HasControlCharacters(text)) {
      view_.SetCurSel(kDescription, view_.FindStringExact(kDescription, -1, cube->description));
      return;
    }
    cube->description = text;
    cube->descriptionRead = true;
    changed_ = 1;
  }
}

// A cube whose save failed stays shown.
bool CWizPage7::SaveIfChanged() {
  if (changed_ == 0) return true;
  CFiltercube* cube = stand_->fluoModule.Cube(cube_ - 1);
  if (cube != nullptr && !cube->Save(cube_)) return false;
  stand_->changeFlags[kChangedFilterCubes] = 1;
  changed_ = 0;
  return true;
}

std::int32_t CWizPage7::OnWizardNext() {
  Busy(true);
  if (!SaveIfChanged()) {
    Busy(false);
    return -1;
  }
  std::int32_t result = 0;
  if (cube_ < stand_->fluoModule.positionCount) {
    ++cube_;
    SetTitle();
    LoadCube();
    result = -1;
  }
  Busy(false);
  return result;
}

std::int32_t CWizPage7::OnWizardBack() {
  if (!SaveIfChanged()) return -1;
  if (cube_ <= 1) return 0;
  --cube_;
  SetTitle();
  LoadCube();
  return -1;
}

}  // namespace sundrell

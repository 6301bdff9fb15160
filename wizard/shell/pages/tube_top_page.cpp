/*
 * Offers the tops that suit the tube, and turns the chosen one into a set of exit records when the
 * page is left. OnSetActive preselects from the camera exits present, OnCommand only notes the
 * click, and Leave runs ApplyTop inside one save batch if the choice differs from remembered_.
 * Next then also has the later tube pages rebuilt, while Back does not. selection_ serves as
 * button index, as index into kTopTypes and as the case in ApplyTop, so these orders must agree.
 */
#include "wizard/shell/pages/tube_top_page.h"

#include "platform/text.h"
#include "wizard/shell/page_host.h"
#include "wizard/shell/pages/tube_page_helpers.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

using qzui::ControlKind;
using qzui::Notification;
using qzui::NotifyCode;

namespace {

// The position in this table is the button index; the text is stored as topType in the exits, and
// other code here compares against it.
const char* const kTopTypes[] = {"NoTop", "VerticalEyepieceTube", "SwitchableEyepieceTube", "PhotoTVModule"};

}  // namespace

CWizPage10::CWizPage10() : ComponentPage("CWizPage10", 115, "Setup  -  Top for Tube") {
  AddPicture(topctl::kPicture, kTubeBitmapTrinocular);
  Add(1153, ControlKind::Static, "Please select the top mounted on the tube:");
  std::vector<qzui::ControlId> ids;
  for (int i = 0; i < kTopChoiceCount; ++i) {
    Add(topctl::kFirst + i, ControlKind::RadioButton, "", true);
    view_.Show(topctl::kFirst + i, false);
    ids.push_back(topctl::kFirst + i);
  }
  view_.DeclareRadioGroup(ids);
}

bool CWizPage10::OnSetActive() {
  CStand& s = *stand_;
  CTube& tube = s.tube;
  // Each activation asks for one title change, which OnShowWindow carries out when the page
  // appears and then ticks off.
  titlePending_ = 1;
  FramePage::OnSetActive();
  const std::vector<int>& tops = tube.topChoiceSelection;
  for (int i = 0; i < kTopChoiceCount; ++i) {
    const bool offered = i < static_cast<int>(tops.size());
    view_.Show(topctl::kFirst + i, offered);
    if (offered) view_.SetText(topctl::kFirst + i, s.Text(text::kTopChoiceFirst + tops[static_cast<std::size_t>(i)]));
  }
  int picture = kTubeBitmapTrinocular;
  if (tube.tubeType == kTubeQzho) picture = kTubeBitmapQzho;
  if (tube.tubeType == kTubeGyv && s.IsPeStand()) picture = kTubeBitmapPeTrinocular;
  if (tube.tubeType == kTubeGyvMotUjo2) picture = kTubeBitmapMotorised;
  SetPicture(topctl::kPicture, picture);
  // Runs only while nothing is chosen, so a choice made earlier survives coming back to the page.
  if (selection_ < 0) {
    // The kit's camera exits decide; a camera mount of the kit is none.
    const std::vector<int> indexes = CameraExitIndexes(tube);
    const int cameras = static_cast<int>(indexes.size());
    // The number of cameras doubles as the button index: none gives NoTop, one
    // VerticalEyepieceTube, two SwitchableEyepieceTube. A single camera on a PhotoTVModule gives 3
    // instead. An index beyond the tops offered becomes -1, and no button is checked.
    int preselect = cameras;
    if (cameras == 1 && !indexes.empty() && tube.GetExitTop(indexes[0]) == "PhotoTVModule") preselect = 3;
    selection_ = preselect < static_cast<int>(tops.size()) ? preselect : -1;
  }
  for (int i = 0; i < kTopChoiceCount; ++i) view_.SetCheck(topctl::kFirst + i, i == selection_ ? 1 : 0);
  // The preselection counts as already applied, so leaving without another pick writes nothing.
  remembered_ = selection_;
  return true;
}

void CWizPage10::OnShowWindow(bool show) {
  if (!show || titlePending_ == 0) return;
  SetSheetTitle(Str(59171, "Setup  -  Top for ") + " " + stand_->tube.tubeName);
  titlePending_ = 0;
}

void CWizPage10::OnCommand(const Notification& n) {
  if (n.code == NotifyCode::Clicked && n.id >= topctl::kFirst && n.id < topctl::kFirst + kTopChoiceCount)
    selection_ = n.id - topctl::kFirst;
}

// The top's exits are written as one save: when they could not be, the page
// stays and a later leave tries again.
bool CWizPage10::Leave() {
  if (selection_ == remembered_ || selection_ < 0) return true;
  // The batch has to be open before ApplyTop, whose exits save themselves one by one.
  SaveBatch save(*stand_, qz::server::kTypeTube);
  ApplyTop(selection_);
  if (!save.Commit()) return false;
  stand_->changeFlags[kChangedTubeExits] = 1;
  // Reached only after a successful commit; until then the old value makes the next leave see a
  // difference and run again.
  remembered_ = selection_;
  return true;
}

std::int32_t CWizPage10::OnWizardNext() {
  if (!Leave()) return -1;
  RebuildTubePages();
  return 0;
}

std::int32_t CWizPage10::OnWizardBack() { return Leave() ? 0 : -1; }

void CWizPage10::ApplyTop(int index) {
  if (index < 0 || index > 3) return;
  CTube& tube = stand_->tube;
  auto exitAt = [&](int i) -> CTubeExit& { return *tube.currentExits[static_cast<std::size_t>(i)]; };
  const std::vector<int> cams = CameraExitIndexes(tube);
  const int n = static_cast<int>(cams.size());
  // Names first: a deletion frees the record.
  const std::string c1 = n > 0 ? exitAt(cams[0]).name : std::string();
  const std::string c2 = n > 1 ? exitAt(cams[1]).name : std::string();
  const std::string top1 = n > 0 ? exitAt(cams[0]).topType : std::string();
  const std::string top2 = n > 1 ? exitAt(cams[1]).topType : std::string();
  const std::string topType = kTopTypes[index];

  switch (index) {
    case 0: {
      std::vector<std::string> names;
      for (int i = 0; i < kMaxTubeExits && names.size() < 2; ++i) {
        const CTubeExit* e = tube.currentExits[static_cast<std::size_t>(i)];
        // Wider than CameraExitIndexes: each exit in use that is neither visual nor a PORT counts,
        // whatever its type. At most two names are collected, and the later one is deleted first.
        if (e != nullptr && e->inUse != 0 && e->exitType != "VisualExit" && !plat::Contains(e->name, "PORT"))
          names.push_back(e->name);
      }
      for (auto it = names.rbegin(); it != names.rend(); ++it) tube.DeleteExit(*it);
      break;
    }
    case 1: {
      if (n == 0) {
        tube.CreateExit("GYV_TOP_EXIT", "NoTop");
        break;
      }
      // A single camera exit is kept as it is; the loop at the end gives it the new top type.
      if (n == 1) break;
      const bool v1 = top1 == "VerticalEyepieceTube";
      const bool v2 = top2 == "VerticalEyepieceTube";
      // Exactly one of the two already has the vertical tube, so the other goes. With only the
      // second one vertical, c1 is deleted.
      if (v1 != v2) {
        tube.DeleteExit(v1 ? c2 : c1);
      } else if (c1 == "GYV_TOP_EXIT" || c2 == "GYV_TOP_EXIT") {
        // Both or neither are vertical, so the name decides and the exit called GYV_TOP_EXIT
        // stays.
        tube.DeleteExit(c1 == "GYV_TOP_EXIT" ? c2 : c1);
      } else {
        tube.DeleteExit(c2);
        // v1 equals v2 here, so this means both were vertical; otherwise the first exit stays
        // under its old name.
        if (v1) {
          // The kept exit is renamed in the configuration as well: the old
          // exit goes and "GYV_TOP_EXIT" takes all its fields.
          const CTubeExit kept = exitAt(cams[0]);
          // kept is a copy by value, so its fields can still be read after this deletion has freed
          // the record.
          tube.DeleteExit(c1);
          tube.CreateExit("GYV_TOP_EXIT", kept.topType);
          for (int i = 0; i < kMaxTubeExits; ++i) {
            CTubeExit& e = exitAt(i);
            if (e.inUse == 0 || e.name != "GYV_TOP_EXIT") continue;
            e.exitType = kept.exitType;
            e.topType = kept.topType;
            e.adapterType = kept.adapterType;
            e.magnificationText = kept.magnificationText;
            e.magnification = kept.magnification;
            e.constantAdapterName = kept.constantAdapterName;
            e.cameraChipName = kept.cameraChipName;
            e.Save();
            break;
          }
        }
      }
      break;
    }
    case 2: {
      if (n == 0) {
        tube.CreateExit("GYV_TOP_EXIT", "SwitchableEyepieceTube");
        tube.CreateExit("GYV_BACK_EXIT", "SwitchableEyepieceTube");
      } else if (n == 1) {
        // This top carries two cameras, so the one present gets a partner. TOP and BACK complete
        // each other; any other name gets the suffix, for example "X" becomes "X_SECOND_TV" with
        // the default text. Two existing exits need no change.
        std::string partner = c1 + Str(110, "_SECOND_TV");
        if (c1 == "GYV_TOP_EXIT") partner = "GYV_BACK_EXIT";
        if (c1 == "GYV_BACK_EXIT") partner = "GYV_TOP_EXIT";
        tube.CreateExit(partner, "NoTop");
      }
      break;
    }
    case 3: {
      // Stays false until the first camera exit proves to carry the module already. That exit is
      // then kept and a second one removed; in the other cases a new GYV_TOP_EXIT is created.
      bool remains = false;
      if (n > 0) {
        if (top1 == "PhotoTVModule") {
          remains = true;
          if (n > 1) tube.DeleteExit(c2);
        } else {
          tube.DeleteExit(c1);
        }
      }
      if (!remains) tube.CreateExit("GYV_TOP_EXIT", "PhotoTVModule");
      break;
    }
  }
  // Walks the slots afresh because cams dates from before the deletions and creations. The test is
  // the one in CameraExitIndexes, so each camera exit left gets the chosen type; an exit created
  // above with "NoTop" for choice 1 ends as "VerticalEyepieceTube".
  for (int i = 0; i < kMaxTubeExits; ++i) {
    CTubeExit* e = tube.currentExits[static_cast<std::size_t>(i)];
    if (e == nullptr || e->inUse == 0 || e->exitType != "StandardTvExit" || plat::Contains(e->name, "PORT")) continue;
    e->topType = topType;
    e->Save();
  }
}

void CWizPage10::RebuildTubePages() {
  // Passes the chosen index along with the page; outside a wizard sheet there is no host and
  // nothing is rebuilt.
  if (PageHost* h = host()) h->RebuildTubePages(this, selection_);
}

}  // namespace sundrell

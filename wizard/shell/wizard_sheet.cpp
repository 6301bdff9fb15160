/*
 * Chooses the wizard's pages from the stand's hardware and keeps the stand data on them current.
 * BuildPageList and AddTubePages fill the frame's list from device handles, stand type and tube
 * exits; RebuildTubePages replaces the tail of that list for a chosen tube top. Showing the sheet
 * starts a timer, and OnTimer polls the devices and reloads the pages concerned, guided by flags
 * that pages set while active. Helper windows for drive and lamps are created per run and placed
 * around the sheet. The stand must be set before the list is built or the sheet runs, as it is
 * used without a null test.
 */
#include "wizard/shell/wizard_sheet.h"

#include "app_common/setup_data/stand_types.h"
#include "platform/text.h"
#include "wizard/shell/pages/tube_page_helpers.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_procedures.h"

namespace sundrell {

using qzsetup::kStandGyv;
using qzsetup::kStandHu;
using qzsetup::kStandHu2;
using qzsetup::kStandKem;
using qzsetup::kStandKev;
using qzsetup::kStandKev2;
using qzsetup::kStandNewerOska;
using qzsetup::kStandUjo2;
using qzsetup::kStandXjSeries;

CWizSheet::CWizSheet(ComponentWindowLinks& links, std::string helpFile)
    : links_(links),
      helpFile_(std::move(helpFile)),
      zDrive_(links),
      transLight_(links),
      lamp_(links) {
  page3.SetShowingFlag(&objectivePageShowing);
  // The parfocality pages share one flag. That is enough because one page is active at a time, and
  // OnTimer then reloads whichever it is.
  page5.SetShowingFlag(&parfocalityPageShowing);
  pagePeParf.SetShowingFlag(&parfocalityPageShowing);
  pageGyvParf.SetShowingFlag(&parfocalityPageShowing);
  page6.SetShowingFlag(&koehlerPageShowing);
  pageInfo3.SetShowingFlag(&sequencePageShowing);
  // The learning pages share the parfocality page's help, the
  // factory-settings page has its own.
  pagePeParf.SetHelpContext(109);
  pageGyvParf.SetHelpContext(109);
  pageFactory.SetHelpContext(104);
  SetHelpHandler([this](std::int32_t context) {
    if (links_.ui == nullptr) return;
    // A negative context opens the contents of the help file instead of a topic.
    if (context < 0) return links_.ui->help.ShowContents(helpFile_);
    links_.ui->help.ShowContext(helpFile_, context);
  });
}

// The timer callback holds this sheet, so it must be stopped before the sheet goes.
CWizSheet::~CWizSheet() { StopPolling(); }

std::vector<SundrellPage*> CWizSheet::AllPages() {
  std::vector<SundrellPage*> all{&page2,  &page21, &page3,       &page4,        &page5,       &page51,
                                 &page6,  &page7,  &page8,       &page9,        &page10,      &page11,
                                 &page12, &page13, &pageGyvPort, &pageY3kjExit, &pageGyvParf, &pagePeParf,
                                 &pageInfo3, &pageFactory, &pageAfMatrox, &pageInfo2};
  // These pages come from outside through SetInvertedStandPages and may be null.
  for (SundrellPage* p : {resetPage_, condenserHeadPage_, condenserTurretPage_, procedurePage_})
    if (p != nullptr) all.push_back(p);
  return all;
}

// Reaches the pages that are not in the frame's list too, so a page added later in the run already
// has its stand.
void CWizSheet::SetStand(CStand* stand) {
  links_.stand = stand;
  for (SundrellPage* p : AllPages()) p->SetStand(stand);
  lamp_.SetStand(stand);
}

void CWizSheet::SetInvertedStandPages(SundrellPage* reset, SundrellPage* condenserHead,
                                      SundrellPage* condenserTurret, SundrellPage* procedure) {
  resetPage_ = reset;
  condenserHeadPage_ = condenserHead;
  condenserTurretPage_ = condenserTurret;
  procedurePage_ = procedure;
  // Pages handed over after SetStand get the current stand here, so the two calls may come in
  // either order.
  for (SundrellPage* p : {reset, condenserHead, condenserTurret, procedure})
    if (p != nullptr) p->SetStand(links_.stand);
}

std::vector<std::string> CWizSheet::PageNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < GetPageCount(); ++i) {
    const auto* page = dynamic_cast<const SundrellPage*>(GetPage(i));
    names.emplace_back(page != nullptr ? page->className() : "?");
  }
  return names;
}

// The order of the AddPage calls is the order in which the user meets the pages. Nothing is
// cleared first, and AddPage ignores a page that is already in the list.
void CWizSheet::BuildPageList() {
  CStand& s = *links_.stand;
  const int t = s.standType;
  const bool mic = s.micHandle != nullptr;
  const bool motorized = s.IsMotorizedStand();
  const bool pe = s.IsPeStand();
  const bool type1611 = t == kStandKev || t == kStandNewerOska || t == kStandHu;
  const bool trdia8 = t == kStandUjo2 && UsesProcedureEngine(s);
  const bool turret = s.turretHandle != nullptr;
  const bool focus = s.focusHandle != nullptr;
  const bool trd = s.trdiamodHandle != nullptr;

  if (mic && motorized) AddPage(&pageFactory);
  if (trdia8 && resetPage_ != nullptr) AddPage(resetPage_);
  if (s.extendedAutofocus != 0) AddPage(&pageAfMatrox);
  if (mic && (t == kStandKev || t == kStandNewerOska || t == kStandKev2 || t == kStandHu2 || t == kStandUjo2))
    AddPage(&page2);
  if (s.icTurretHandle != nullptr && (t == kStandNewerOska || t == kStandUjo2)) AddPage(&page21);
  if (turret) {
    AddPage(&page3);
    if (type1611 || motorized) AddPage(&pageInfo3);
  }
  if (focus && (type1611 || motorized)) AddPage(&page4);
  if (turret) {
    if (type1611 && focus && !pe) AddPage(&page5);
    if (trd && !motorized) {
      AddPage(&page51);
      AddPage(&page6);
    }
    if (s.IsGeneration2Stand()) {
      if (trd) {
        // The two condenser pages go in only as a pair; if either is null, neither is added here.
        if (trdia8 && condenserHeadPage_ != nullptr && condenserTurretPage_ != nullptr) {
          AddPage(condenserHeadPage_);
          AddPage(condenserTurretPage_);
        } else if (!trdia8) {
          // If the branch above has already added this page, the call does nothing and the page
          // keeps its earlier place.
          AddPage(&page51);
        }
      }
      if (focus) AddPage(&pagePeParf);
    }
    if (t == kStandGyv && focus) AddPage(&pageGyvParf);
    if (pe && focus) AddPage(&pagePeParf);
  }
  if (s.stageHandle != nullptr && !pe && s.stage.dawmic == 0) AddPage(&page13);
  if (s.fluomodHandle != nullptr && !pe && t != kStandGyv) AddPage(&page7);
  if (trdia8 && procedurePage_ != nullptr) AddPage(procedurePage_);
  if (s.tubeOpticHandle != nullptr && t != kStandXjSeries) AddPage(&page8);
  if (s.tubeHandle != nullptr) AddTubePages();
  // Goes last because it offers Finish in the place of Next.
  AddPage(&pageInfo2);
}

void CWizSheet::AddTubePages() {
  CStand& s = *links_.stand;
  const CTube& tube = s.tube;
  const int type = tube.tubeType;
  auto exitAt = [&](int i) -> const CTubeExit* { return tube.currentExits[static_cast<std::size_t>(i)]; };

  if (type >= 1 && type <= 10) {
    int visual = -1;
    int count = 0;
    for (int i = 0; i < kMaxTubeExits; ++i) {
      const CTubeExit* e = exitAt(i);
      if (e == nullptr || e->exitType != "VisualExit") continue;
      // Keeps the first slot but counts them all: visual exits in slots 1 and 3 give visual 1 and
      // count 2, which leads to the error box and no eyepiece page.
      if (count++ == 0) visual = i;
    }
    if (count == 1) {
      page9.SetExitIndexes(visual, -1);
      AddPage(&page9);
    } else if (count > 1 && links_.ui != nullptr) {
      qzui::MessageRequest box;
      box.text = links_.ui->strings.Text(kTooManyVisualExits);
      box.icon = qzui::MessageIcon::Error;
      links_.ui->messages.Show(box);
    }
  }

  if (type == kTubeGyvMotUjo2 || type == kTubeGyvMot || type == kTubeGyvMotWox) {
    int ports[2] = {-1, -1};
    int found = 0;
    for (int i = 0; i < kMaxTubeExits && found < 2; ++i) {
      const CTubeExit* e = exitAt(i);
      if (e != nullptr && plat::Contains(e->name, "PORT")) ports[found++] = i;
    }
    // This tube type works with its first port only, even when two were found.
    if (type == kTubeGyvMotWox) ports[1] = -1;
    if (type == kTubeGyvMotUjo2 && !s.tube.IsSecondPortValid()) ports[1] = -1;
    pageGyvPort.SetExitIndexes(ports[0], ports[1]);
    // Shown only for a port there is: an empty page selects nothing.
    if (ports[0] >= 0) AddPage(&pageGyvPort);
  }

  // One stand type has its own camera exit page; the rest of the function treats both alike.
  FramePage& camera = s.standType == kStandGyv ? static_cast<FramePage&>(pageY3kjExit) : page11;
  int cameras[2] = {-1, -1};
  int found = 0;
  for (int i = 0; i < kMaxTubeExits && found < 2; ++i) {
    const CTubeExit* e = exitAt(i);
    if (e != nullptr && e->exitType == "StandardTvExit" && !plat::Contains(e->name, "PORT")) cameras[found++] = i;
  }
  // Set before the page is added, because AddPage can activate a page at once in a running frame.
  camera.SetExitIndexes(cameras[0], cameras[1]);
  const bool hasCamera = found > 0;
  const std::vector<int>& tops = tube.topChoiceSelection;
  // A list that holds nothing but 0 offers no real choice: {} and {0} give false, {0, 1} and {2}
  // give true.
  const bool offersTop = !tops.empty() && !(tops.size() == 1 && tops[0] == 0);
  // This tube type gets no top page, even if tops are listed. With tops on offer the other types
  // get the top page before the camera page.
  if (type == kTubeXjSeries) {
    if (hasCamera) AddPage(&camera);
  } else if (offersTop) {
    AddPage(&page10);
    if (hasCamera) AddPage(&camera);
  } else if (type == kTubeWuk28 || type == kTubeQzho) {
    if (hasCamera) AddPage(&camera);
  }
}

void CWizSheet::RebuildTubePages(SundrellPage* topPage, int topChoice) {
  CStand& s = *topPage->stand();
  const int here = GetPageIndex(topPage);
  // Removes from the end, so the indexes still to be visited do not shift. The top page must be in
  // the list: an index of -1 would empty it.
  for (int i = GetPageCount() - 1; i > here; --i) RemovePage(GetPage(i));
  // Does nothing if the loop has already removed it. The last page has to be out of the list so
  // that it can be added again behind the new pages.
  RemovePage(&pageInfo2);
  const std::vector<int> cams = CameraExitIndexes(s.tube);
  const int e1 = cams.empty() ? -1 : cams[0];
  const int e2 = cams.size() > 1 ? cams[1] : -1;
  // With camera exits in slots 2 and 4, choice 1 or 2 gives a page for both (2, 4), while choice 3
  // gives page12 with (2, -1). Any other choice, or no camera exit, leads straight to the last
  // page.
  if ((topChoice == 1 || topChoice == 2) && e1 >= 0) {
    CameraExitPage& camera = s.standType == kStandGyv ? static_cast<CameraExitPage&>(pageY3kjExit)
                                               : static_cast<CameraExitPage&>(page11);
    camera.SetExitIndexes(e1, e2);
    AddPage(&camera);
  } else if (topChoice == 3 && !s.IsOskaStand() && e1 >= 0) {
    page12.SetExitIndexes(e1, -1);
    AddPage(&page12);
  }
  AddPage(&pageInfo2);
}

// DoModal calls this before it activates a page, so the helper windows exist by the time a page
// wants to show one. A window that is not created here stays out of the whole run, since the show
// methods test IsCreated.
void CWizSheet::OnInitDialog() {
  if (links_.ui != nullptr) SetTitle(links_.ui->strings.Text(kSheetTitleString));
  CStand& s = *links_.stand;
  const int t = s.standType;
  if (s.focusHandle != nullptr &&
      (t == kStandKev || t == kStandNewerOska || s.IsMotorizedStand() || t == kStandKem || t == kStandHu ||
       t == kStandHu2))
    zDrive_.Create();
  if (s.trdiamodHandle != nullptr) transLight_.Create();
  if (s.lamp1Handle != nullptr && s.IsMotorizedStand()) lamp_.Create();
  timerId_ = 0;
  // Finish and Cancel end a run without OnKillActive, so a flag may still be 1 from the run
  // before.
  objectivePageShowing = parfocalityPageShowing = koehlerPageShowing = sequencePageShowing = 0;
}

void CWizSheet::OnShowWindow(bool show) {
  if (show) StartPolling();
}

void CWizSheet::OnDestroy() {
  // Stopped first, so that no poll refreshes a window that is being destroyed.
  StopPolling();
  zDrive_.Destroy();
  transLight_.Destroy();
  lamp_.Destroy();
}

void CWizSheet::ShowZDriveWindow() {
  if (!zDrive_.IsCreated()) return;
  PlaceZDriveWindow();
  zDrive_.Show();
  zDrive_.Refresh(true);
  if (links_.stand->IsMotorizedStand()) zDrive_.ReloadStepWidth();
}

void CWizSheet::HideZDriveWindow() { zDrive_.Hide(); }

void CWizSheet::ShowTransLightWindow() {
  if (!transLight_.IsCreated()) return;
  PlaceTransLightWindow();
  transLight_.Show();
  // Comes after the transmitted light window is shown, because PlaceLampWindow looks at whether
  // that one is visible.
  if (links_.stand->IsGeneration2Stand()) ShowLampWindow(true);
}

void CWizSheet::HideTransLightWindow() {
  transLight_.Hide();
  if (links_.stand->IsGeneration2Stand()) ShowLampWindow(false);
}

void CWizSheet::ShowLampWindow(bool show) {
  if (!lamp_.IsCreated()) return;
  if (show) {
    PlaceLampWindow();
    lamp_.Show();
  } else {
    lamp_.Hide();
  }
}

void CWizSheet::PlaceZDriveWindow() { zDrive_.MoveTo(sheetRect_.right() + 1, sheetRect_.top); }

void CWizSheet::PlaceTransLightWindow() {
  // With a positive offset it is stacked under the Z drive window: top 100 and offset 300 give
  // 400. Otherwise it goes to the right of that window, or of the sheet when the Z drive is
  // hidden.
  if (zDrive_.IsVisible() && transLightBelow_ > 0) {
    transLight_.MoveTo(zDrive_.rect().left, zDrive_.rect().top + transLightBelow_);
  } else {
    const int left = zDrive_.IsVisible() ? zDrive_.rect().right() + 1 : sheetRect_.right() + 1;
    transLight_.MoveTo(left, sheetRect_.top);
  }
}

void CWizSheet::PlaceLampWindow() {
  const CStand& s = *links_.stand;
  int left;
  // The transmitted light window takes up the right side, so the lamp goes to the left of the
  // sheet: sheet left 500 and lamp width 200 give 299.
  if (s.trdiamodHandle != nullptr && transLight_.IsVisible())
    left = sheetRect_.left - 1 - lamp_.rect().width;
  else if (s.focusHandle != nullptr && zDrive_.IsVisible())
    left = zDrive_.rect().right() + 1;
  else
    left = sheetRect_.right() + 1;
  lamp_.MoveTo(left, sheetRect_.top);
}

// The order matters: the later windows are placed from the rectangles and visibility of the
// earlier ones.
void CWizSheet::PlaceShownWindows() {
  if (zDrive_.IsVisible()) PlaceZDriveWindow();
  if (transLight_.IsVisible()) PlaceTransLightWindow();
  if (lamp_.IsVisible()) PlaceLampWindow();
}

void CWizSheet::StartPolling() {
  if (links_.timers == nullptr) return;
  links_.timers->Set(kSheetWindow, kPollingTimer, kPollingPeriodMs, [this] { OnTimer(); });
  // A timerId_ other than 0 marks the polling as running, which lets StopPolling be called
  // repeatedly.
  timerId_ = kPollingTimer;
}

void CWizSheet::StopPolling() {
  if (timerId_ == 0 || links_.timers == nullptr) return;
  links_.timers->Kill(kSheetWindow, timerId_);
  timerId_ = 0;
}

void CWizSheet::OnTimer() {
  CStand& s = *links_.stand;
  qz::KyrApi& kyr = s.kyr();
  std::uint32_t err = 0;
  const StandBase::PollReads poll(s);

  if (s.focusHandle != nullptr) {
    std::int32_t position = 0, upper = 0, lower = 0, step = 0;
    kyr.ZdrGetChg(s.focusHandle, &position, &upper, &lower, &step, &err);
    // Only the step flag counts here; a failed read is passed over until the next poll.
    if (err == 0 && (step == 1 || step == 2)) {
      s.turret.SyncStepWidth();
      if (zDrive_.IsCreated()) zDrive_.ReloadStepWidth();
    }
  }

  if (s.turretHandle != nullptr) {
    std::int32_t position = 0, immDry = 0, exchanged = 0;
    // Cleared before each read, so that an error from one device does not hide a change on the
    // next.
    err = 0;
    kyr.TurGetChg(s.turretHandle, &position, &immDry, &exchanged, &err);
    // A check whose identity could not be read is made again at the next poll.
    if (err == 0 && exchanged == 1) nosepieceCheckDue_ = true;
    if (nosepieceCheckDue_) {
      // The timer is off during the check, so no further poll can start on top of it.
      StopPolling();
      const CTurret::NosepieceCheck check = s.turret.CheckNosepieceID();
      if (check == CTurret::NosepieceCheck::kNotConfirmed) {
        if (closeMainWindow_) closeMainWindow_();
        // Ends the run directly: no page is asked through OnQueryCancel or told through OnCancel.
        // The return leaves the polling stopped.
        EndDialog(kIdCancel);
        return;
      }
      // Stays set after an unread identity, so the check runs again at the next poll even if no
      // new exchange is reported.
      nosepieceCheckDue_ = check == CTurret::NosepieceCheck::kNotRead;
      StartPolling();
    }
  }

  if (s.icTurretHandle != nullptr) {
    std::int32_t changed = 0;
    err = 0;
    kyr.IctGetChg(s.icTurretHandle, &changed, &err);
    if (err == 0 && changed > 0 && GetActivePage() == &page21) page21.ReloadDisplay();
  }

  if ((s.standType == kStandKev || s.standType == kStandNewerOska) && s.micHandle != nullptr) {
    std::int32_t flag = 0;
    err = 0;
    kyr.KyrGetChg(s.micHandle, &flag, &err);
    if (err != 0) s.ReportKyrError();
    // Positions that could not be read are compared again at the next poll.
    if ((err == 0 && flag == 1) || s.turret.objectiveChangesUnread) {
      StopPolling();
      links_.busy->SetBusyCursor(true);
      // The comparison runs whichever page is shown; the flags below only decide what is reloaded,
      // and without a change nothing is.
      if (s.turretHandle != nullptr && s.turret.DetectObjectiveChanges()) {
        if (objectivePageShowing != 0) page3.ReloadDisplay();
        if (sequencePageShowing != 0) pageInfo3.ReloadDisplay();
        if (parfocalityPageShowing != 0) {
          // Several pages share this flag, so the active page is asked instead of a fixed one.
          if (auto* page = dynamic_cast<SundrellPage*>(GetActivePage())) page->ReloadDisplay();
          if (zDrive_.IsVisible()) zDrive_.Refresh(false);
        }
        if (koehlerPageShowing != 0) {
          page6.ReloadDisplay();
          if (transLight_.IsVisible()) transLight_.Refresh();
        }
      }
      StartPolling();
      links_.busy->SetBusyCursor(false);
    }
  }
}

}  // namespace sundrell

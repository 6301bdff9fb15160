/*
 * Runs the main window of the microscope control program from start-up to shutdown. StartUp loads
 * the settings, opens the session and builds sheets for the components the session holds handles
 * for; the buttons then open and close those sheets. A shown flag per sheet is set on opening and
 * cleared on closing. OnCancel is the way out: it has the sheets leave, sets closing_, which many
 * methods test before they act, and only then closes the stand. Throughout, a null handle or sheet
 * pointer means that the part is absent.
 */
#include "control/shell/main_dialog.h"

#include <cstring>


#include "app_common/resources/toolkit_resources.h"
#include "app_common/setup_data/stand_types.h"
#include "app_common/ui/user_action.h"
#include "control/control_strings.h"
#include "platform/paths.h"

namespace pelvoran {

namespace {

std::string Version(const CTest1App& app, int fourParts) {
  std::string text;
  app.GetVersionString(text, fourParts);
  return text;
}

ButtonBitmapIds BitmapsOf(const qzres::ButtonBitmaps& b) { return {b.up, b.down, b.focused, b.disabled}; }

// The bitmaps of a button by its caption; the second "TRD" entry is the
// inverted research stand's.
ButtonBitmapIds ButtonBitmaps(const std::string& caption, bool second = false) {
  // With second set, the first entry that matches only clears the flag and the search goes on, so
  // the next match is returned. If the caption has no match, or no second one when that was asked
  // for, the ids come back value-initialised.
  for (const qzres::ButtonBitmaps& b : qzres::kMainDialogButtons) {
    if (caption != b.caption) continue;
    if (second) {
      second = false;
      continue;
    }
    return BitmapsOf(b);
  }
  return {};
}

constexpr const char* kLoadingCaption = "  Loading data from microscope ... ";

}  // namespace

// Members are initialised in the order the class declares them, not in the order of this list.
// kyr_ is fetched from session_, and session_ is given readCopy_ and sheetUi_, so session_ has to
// be declared after those two and before kyr_.
CTest1Dlg::CTest1Dlg(MainDialogEnvironment env)
    : readCopy_(env.kyr),
      ui_(env.ui),
      host_(env.host),
      factory_(env.sheets),
      app_(env.app),
      inverted_(std::move(env.inverted)),
      sheetTimers_(env.ui.timers, *this),
      sheetUi_{env.ui.messages, env.ui.beeper, env.ui.help, env.ui.waitCursor, env.ui.processes, env.ui.clock,
               env.ui.strings, sheetTimers_},
      progress_(env.ui, Version(env.app, 1)),
      settings_(env.ui, env.userSettingsPath),
      session_(readCopy_, sheetUi_, *this),
      kyr_(session_.kyr()),
      setupData_(session_) {
  // The controls are declared first, then given texts. Only the four plain buttons get captions
  // here; the component buttons get bitmaps in AttachButtons, once it is known which sheets exist.
  for (qzui::ControlId id :
       {mainids::kFocusButton, mainids::kLampButton, mainids::kNosepieceButton, mainids::kFluorescenceButton,
        mainids::kStageButton, mainids::kTubeOpticButton, mainids::kTransmittedLightButton, mainids::kTubeButton,
        mainids::kAutofocusButton, mainids::kDicButton, mainids::kPcoButton, mainids::kExit,
        mainids::kInformation, mainids::kHelp, mainids::kMainSetup})
    view_.Declare(id, qzui::ControlKind::PushButton);
  for (auto [id, caption] : {std::pair{mainids::kExit, "Exit"}, std::pair{mainids::kInformation, "Information"},
                             std::pair{mainids::kHelp, "Help"}, std::pair{mainids::kMainSetup, "Main setup"}})
    view_.SetText(id, caption);
  view_.Declare(mainids::kGroup, qzui::ControlKind::Static);
  view_.SetText(mainids::kGroup, " Microscope control ");
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

CTest1Dlg::~CTest1Dlg() {
  // The scope callback captures this object, so it must not outlive it. OnCancel normally removes
  // it; this covers a dialog destroyed without that.
  if (actionScopeSet_) qzui::SetUserActionScope({});
  // Done in the destructor's body, while the session and the other members the sheets were linked
  // to still exist.
  for (auto& sheet : retired_) sheet.reset();
}

// ---- Start-up ----------------------------------------------------------------

int CTest1Dlg::OnInitDialog() {
  // StartUp has several early returns. Bracketing it here makes End follow Begin on each of them.
  readCopy_.Begin();
  const int started = StartUp();
  readCopy_.End();
  return started;
}

// Brings the program up in a fixed order: settings, session, setup data, dialogs and sheets,
// buttons, poll timer. Returns 0 when start-up failed and the window is being closed, otherwise 1.
int CTest1Dlg::StartUp() {
  autofocusOpen = 0;
  nosepieceMissingCount = 0;
  lastNosepiecePosition = 0;
  for (int* flag : {&nosepieceSheetShown, &transmittedLightSheetShown, &condenserSheetShown, &focusSheetShown,
                    &stageSheetShown, &fluorescenceSheetShown, &tubeSheetShown, &lampSheetShown,
                    &procedureSheetShown, &informationDlgShown})
    *flag = 0;
  pollingEnabled = 1;

  progress_.window().Show();
  progress_.SetMessage(progressids::kMessage, ui_.strings.Text(text::kLoadingUserData));
  // A result of 0 means nothing was loaded: the defaults are taken and saved at once, so the next
  // start finds them.
  if (settings_.Load() == 0) {
    settings_.SetDefaults();
    settings_.Save();
  }
  progress_.SetPercentage(20);
  // Set before Open, so the session has its progress window, polling switch and report gate while
  // it connects.
  session_.SetProgressWindow(&progress_);
  session_.SetPollingSwitch(this);
  session_.SetReportGate(this);

  // The version goes after the existing title, so "Title" becomes "Title  [version]". Running this
  // twice would add it twice.
  host_.SetWindowText(host_.WindowText() + "  [" + Version(app_, 0) + "]");
  host_.SetProgramIcon();

  // A failed open says why in a box of its own: one failure, one box.
  if (session_.Open() == 0) return FailStartup(std::string(), !session_.FailedOpenShown());
  if (session_.stand == nullptr) return 1;
  if (!session_.HasComponents()) return FailStartup(NoComponentsText());

  progress_.SetPercentage(60);
  progress_.SetMessage(progressids::kMessage, ui_.strings.Text(text::kLoadingStandSetupData));
  setupData_.Load();
  progress_.SetPercentage(70);
  progress_.SetMessage(progressids::kMessage, ui_.strings.Text(text::kInitialisingUserInterface));

  // The dialogs and sheets must exist before AttachButtons, which enables a button by testing
  // whether its sheet was built. The setup data is loaded earlier still, because the sheets
  // receive a pointer to it.
  BuildMainSetupDialog();
  BuildInformationDialog();
  BuildSheets();
  AttachButtons();
  host_.CentreWindow();
  ApplyTopmostSetting();
  view_.SetText(mainids::kGroup, ui_.strings.Text(text::kMicroscopeControl) + " - " + session_.standName);
  const std::string about = ui_.strings.Text(text::kAboutCommand);
  // Without a text there would be a blank menu entry, so the command is then left out.
  if (!about.empty()) host_.AddSystemMenuCommand(kAboutCommand, about);
  StartPollTimer();
  AddTooltips();

  progress_.SetPercentage(100);
  progress_.window().Destroy();
  // The session is given null because the window it reported to has just been destroyed.
  session_.SetProgressWindow(nullptr);
  // Each user action is an episode of its own.
  qzui::SetUserActionScope([this](const std::function<void()>& action) {
    ActionRun run(*this);
    action();
  });
  actionScopeSet_ = true;
  return 1;
}

// A configuration that opens but configures no component: the file named,
// and where a configuration is made.
std::string CTest1Dlg::NoComponentsText() {
  char root[260] = {};
  char file[260] = {};
  kyr_.GetOrviaRootDir(root, sizeof root);
  kyr_.GetOrviaLogConfFile(file, sizeof file);
  // strnlen stops at the buffer's size, so a name that fills all 260 bytes without a closing zero
  // is still read within bounds.
  const std::string path = plat::JoinKitPath(std::string(root, strnlen(root, sizeof root)),
                                             std::string(file, strnlen(file, sizeof file)));
  std::string text = ui_.strings.Text(text::kNoComponentsConfigured);
  const std::size_t at = text.find("%s");
  // Replaces the two characters of "%s" by the path: "See %s." becomes "See <path>.". A text
  // without the mark is returned unchanged.
  if (at != std::string::npos) text.replace(at, 2, plat::ShownPath(path));
  return text;
}

// Common end of a failed start: one error box at most, then the progress window goes and the main
// window is told to close. An empty reason stands for the general server text, and showBox is
// false when the session has already shown its own box. The result 0 is what StartUp passes on.
int CTest1Dlg::FailStartup(const std::string& reason, bool showBox) {
  startupFailed_ = true;
  // Hidden before the box appears, so that it cannot cover the message.
  progress_.Hide();
  if (showBox) {
    qzui::MessageRequest box;
    box.text = reason.empty() ? ui_.strings.Text(text::kServerNotInitialised) : reason;
    box.caption = "ERROR";
    box.modality = qzui::MessageModality::Task;
    box.icon = qzui::MessageIcon::Error;
    ui_.messages.Show(box);
  }
  progress_.window().Destroy();
  session_.SetProgressWindow(nullptr);
  CloseMainWindow();
  pollingEnabled = 0;
  return 0;
}

// Without setup data the pointer in the links is null. The stage and lamp sheets are linked this
// way and must not count on it.
SheetLinks CTest1Dlg::Links(bool withSetupData) {
  return SheetLinks{&settings_, &session_, withSetupData ? &setupData_ : nullptr, this};
}

void CTest1Dlg::BuildMainSetupDialog() {
  mainSetup_.SetLinks(&settings_, &session_, this);
  mainSetup_.window().Create();
  mainSetup_.OnInitDialog();
  mainSetup_.UpdateFromSettings();
}

void CTest1Dlg::BuildInformationDialog() {
  information_ = factory_.MakeInformationDialog();
  // The factory may give no dialog. Later uses of information_ test for null, so the program goes
  // on without it.
  if (information_ == nullptr) return;
  information_->Create();
  information_->SetLinks(Links(true));
  information_->SetOwnerCloseHandler([this] { informationDlgShown = 0; });
  information_->InitList();
  informationDlgShown = 0;
}

bool CTest1Dlg::UsesInvertedStandSheets() {
  // The tests run from left to right, so the server test is called only when it has been set and
  // the stand and its transmitted light are there.
  return session_.transmittedLight != nullptr && session_.IsUjo2Stand() && inverted_.isServerConfigured &&
         inverted_.isServerConfigured("Trdiamod", "Trdia8");
}

void CTest1Dlg::BuildNosepieceSheet() {
  nosepiece_ = factory_.MakeNosepieceSheet();
  if (nosepiece_ == nullptr) return;
  nosepiece_->SetLinks(Links(true));
  nosepiece_->SetOwnerCloseHandler([this] { nosepieceSheetShown = 0; });
  nosepiece_->InitSheet();
  nosepiece_->Create();
}

// Builds a sheet only if the session has the component's handle and the factory delivers one;
// otherwise the pointer stays null and the button is disabled. Links come first, because the init
// and create steps that follow may use them. Each close handler clears the sheet's shown flag,
// which keeps the flags right when a sheet is closed by its own close box.
void CTest1Dlg::BuildSheets() {
  if (session_.fluorescence != nullptr && (fluorescence_ = factory_.MakeFluorescenceSheet())) {
    fluorescence_->SetLinks(Links(true));
    fluorescence_->SetOwnerCloseHandler([this] { fluorescenceSheetShown = 0; });
    fluorescence_->InitSheet();
    fluorescence_->Create();
  }
  if (session_.turret != nullptr) {
    BuildNosepieceSheet();
    std::uint32_t err = 0;
    // Read even when no nosepiece sheet was made, since the position belongs to the turret and not
    // to the sheet.
    lastNosepiecePosition = kyr_.TurGetPos(session_.turret, &err);
  }
  if (session_.stage != nullptr) {
    stageSheetShown = 0;
    if ((stage_ = factory_.MakeStageSheet())) {
      stage_->SetLinks(Links(false));
      stage_->SetOwnerCloseHandler([this] { stageSheetShown = 0; });
      stage_->InitSheet();
      stage_->Create();
    }
  }
  if (session_.tubeOptic != nullptr && (tubeOptic_ = factory_.MakeTubeOpticDialog())) {
    tubeOptic_->SetLinks(Links(true));
    tubeOptic_->Create();
    tubeOptic_->LoadPositions();
  }
  if (session_.lamp1 != nullptr && (lamp_ = factory_.MakeLampSheet())) {
    lamp_->SetLinks(Links(false));
    lamp_->SetOwnerCloseHandler([this] { lampSheetShown = 0; });
    lamp_->SetPagePointers();
    lamp_->Create();
  }
  // The transmitted light sheet and the condenser sheet exclude each other: this one needs a stand
  // that is not Ujo2, the condenser one below needs a Ujo2 stand.
  if (session_.transmittedLight != nullptr && !session_.IsUjo2Stand() &&
      (transmittedLight_ = factory_.MakeTransmittedLightSheet())) {
    transmittedLight_->SetLinks(Links(true));
    transmittedLight_->SetOwnerCloseHandler([this] { transmittedLightSheetShown = 0; });
    transmittedLight_->InitSheet();
    transmittedLight_->Create();
  }
  if (UsesInvertedStandSheets()) {
    const qzproc::ProcedureContext context{&settings_, &setupData_, &session_};
    // The context goes in before the sheet is given these settings, so its pages never meet
    // settings without a session.
    if (inverted_.condenserSettings != nullptr) inverted_.condenserSettings->SetContext(context);
    if ((condenser_ = factory_.MakeCondenserSheet())) {
      condenser_->SetLinks(Links(true));
      condenser_->SetOwnerCloseHandler([this] { condenserSheetShown = 0; });
      condenser_->SetCondenserSettings(inverted_.condenserSettings);
      condenser_->SetupSheet();
      condenser_->Create();
    }
    if (inverted_.engine != nullptr) inverted_.engine->SetContext(context);
    // A program that ended with the stand's manual controls off (the
    // procedure sheet open) left the stand's own buttons dead: back on.
    if (inverted_.engine != nullptr && settings_.standManualControlOff != 0)
      inverted_.engine->MicSetManualControl(true);
    if ((procedure_ = factory_.MakeProcedureSheet())) {
      procedure_->SetLinks(Links(true));
      procedure_->SetOwnerCloseHandler([this] { procedureSheetShown = 0; });
      procedure_->SetEngine(inverted_.engine);
      procedure_->SetupSheet();
      procedure_->Create();
    }
  }
  if (session_.focus != nullptr) {
    focusSheetShown = 0;
    if ((focus_ = factory_.MakeFocusSheet())) {
      focus_->SetLinks(Links(true));
      focus_->SetOwnerCloseHandler([this] { focusSheetShown = 0; });
      focus_->InitSheet();
      focus_->Create();
    }
  }
  if (session_.tube != nullptr && (tube_ = factory_.MakeTubeSheet())) {
    tube_->SetLinks(Links(true));
    tube_->SetOwnerCloseHandler([this] { tubeSheetShown = 0; });
    tube_->InitSheet();
    tube_->Create();
    // Needs the pages to exist, so it follows InitSheet and Create. Later changes of the mode come
    // through SetExpertMode.
    if (settings_.expertMode != 1) tube_->ShowExpertPages(false);
    if (session_.tubeCode == 3 || session_.tubeCode == 20 || session_.tubeCode == 21) tube_->RemoveExitPages(2);
  }
  const int stand = session_.standType;
  if (session_.focus != nullptr &&
      (stand == qzsetup::kStandKev || stand == qzsetup::kStandNewerOska || session_.IsMotorizedStand()) &&
      (autofocus_ = factory_.MakeAutofocusSheet())) {
    autofocus_->SetLinks(Links(true));
    // If the autofocus does not open, its sheet is dropped again, so its button ends up disabled.
    // autofocusOpen is set only on success and tells OnCancel whether there is something to close.
    if (autofocus_->OpenAutofocus() == 0) {
      autofocus_.reset();
    } else {
      autofocus_->SetPagePointers();
      autofocus_->Create();
      autofocusOpen = 1;
    }
  }
}

ButtonBitmapIds CTest1Dlg::TransmittedLightBitmaps() const {
  // On a Ujo2 stand this takes the second "TRD" entry, on other stands the first.
  return ButtonBitmaps("TRD", session_.IsUjo2Stand() != 0);
}

void CTest1Dlg::AttachButtons() {
  struct Button {
    qzui::ControlId id;
    const char* caption;
    bool enabled;
  };
  // The "TRD" button serves two sheets: the condenser sheet on a Ujo2 stand and the transmitted
  // light sheet elsewhere. The tube optic button goes by the component's handle; should its dialog
  // be missing, Toggle ignores the click.
  const bool ujo2 = session_.IsUjo2Stand() != 0;
  const Button buttons[] = {
      {mainids::kFocusButton, "ZDR", focus_ != nullptr},
      {mainids::kLampButton, "L1", lamp_ != nullptr},
      {mainids::kNosepieceButton, "TUR", nosepiece_ != nullptr},
      {mainids::kFluorescenceButton, "FLO", fluorescence_ != nullptr},
      {mainids::kStageButton, "STG", stage_ != nullptr},
      {mainids::kTubeOpticButton, "TOP", session_.tubeOptic != nullptr},
      {mainids::kTransmittedLightButton, "TRD", ujo2 ? condenser_ != nullptr : transmittedLight_ != nullptr},
      {mainids::kTubeButton, "TUBE", tube_ != nullptr},
      {mainids::kAutofocusButton, "AF", autofocus_ != nullptr},
      {mainids::kDicButton, "DIC", false},  // no command on any stand
      {mainids::kPcoButton, "PCO", procedure_ != nullptr},
  };
  for (const Button& b : buttons) {
    const ButtonBitmapIds bitmaps =
        b.id == mainids::kTransmittedLightButton ? TransmittedLightBitmaps() : ButtonBitmaps(b.caption);
    host_.AttachButton(b.id, bitmaps);
    view_.Enable(b.id, b.enabled);
  }
}

std::vector<Tooltip> CTest1Dlg::Tooltips() const {
  const std::int32_t trdTip = session_.IsUjo2Stand() ? text::kCondenserTip : text::kTransmittedLightModule;
  return {{mainids::kTransmittedLightButton, text::kTransmittedLightModule},
          {mainids::kTransmittedLightButton, trdTip},
          {mainids::kFocusButton, text::kFocusDrive},
          {mainids::kLampButton, text::kLamp1Module},
          {mainids::kNosepieceButton, text::kNosepieceTitle},
          {mainids::kStageButton, text::kStageModuleTip},
          {mainids::kFluorescenceButton, text::kFluorescenceModule},
          {mainids::kTubeOpticButton, text::kTubeOpticTip},
          {mainids::kDicButton, text::kDicTip},
          {mainids::kPcoButton, text::kPcoTip},
          {mainids::kTubeButton, text::kTubeTitle},
          {mainids::kAutofocusButton, text::kAutofocusTitle},
          {mainids::kInformation, text::kInformationTip},
          {mainids::kMainSetup, text::kMainSetupTip}};
}

void CTest1Dlg::AddTooltips() {
  for (const Tooltip& t : Tooltips()) host_.AddTooltip(t.id, ui_.strings.Text(t.stringId));
}

// ---- Commands ----------------------------------------------------------------

void CTest1Dlg::OnCommand(const qzui::Notification& n) {
  // Once closing_ is set a click is dropped, because the sheets are being retired and the handles
  // cleared.
  if (n.code != qzui::NotifyCode::Clicked || closing_) return;
  switch (n.id) {
    case mainids::kFocusButton: return OnZdrButton();
    case mainids::kLampButton: return OnL1Button();
    case mainids::kNosepieceButton: return OnTurButton();
    case mainids::kFluorescenceButton: return OnFloButton();
    case mainids::kStageButton: return OnStgButton();
    case mainids::kTubeOpticButton: return OnTopButton();
    case mainids::kTransmittedLightButton: return OnTrdButton();
    case mainids::kTubeButton: return OnTubeButton();
    case mainids::kAutofocusButton: return OnAfButton();
    case mainids::kDicButton: return OnDicButton();
    case mainids::kPcoButton: return OnPcoButton();
    case mainids::kInformation: return OnInformation();
    case mainids::kMainSetup: return OnMainSetup();
    case mainids::kHelp: return OnHelp();
    case mainids::kExit: return OnCancel();
    default: return;
  }
}

namespace {

// Visible: hide and clear the flag; hidden: show and set it.
void Toggle(ModelessDialog* window) {
  // Null when the component or its dialog is absent; the click then does nothing.
  if (window == nullptr) return;
  if (window->IsVisible()) {
    window->Hide();
  } else {
    window->Show();
  }
}

// A sheet is closed as its close box closes it (its owner's handler clears
// the flag; a page may keep it shown).
void Toggle(ComponentSheet* sheet, int* shownFlag) {
  if (sheet == nullptr) return;
  if (sheet->IsVisible()) {
    // The flag is left alone here: CloseSheet may be refused, and then the sheet is still shown.
    sheet->CloseSheet();
    return;
  }
  sheet->Show();
  // A null flag is allowed; the autofocus sheet is toggled without one.
  if (shownFlag != nullptr) *shownFlag = 1;
}

}  // namespace

void CTest1Dlg::OnZdrButton() { Toggle(focus_.get(), &focusSheetShown); }
void CTest1Dlg::OnL1Button() { Toggle(lamp_.get(), &lampSheetShown); }
void CTest1Dlg::OnTurButton() { Toggle(nosepiece_.get(), &nosepieceSheetShown); }
void CTest1Dlg::OnStgButton() { Toggle(stage_.get(), &stageSheetShown); }
void CTest1Dlg::OnTubeButton() { Toggle(tube_.get(), &tubeSheetShown); }
void CTest1Dlg::OnTopButton() { Toggle(tubeOptic_.get()); }
void CTest1Dlg::OnAfButton() { Toggle(autofocus_.get(), nullptr); }

void CTest1Dlg::OnFloButton() {
  if (fluorescence_ == nullptr) return;
  if (fluorescence_->IsVisible()) {
    // An open details dialog is ended first, so it does not stay behind when its sheet closes.
    if (fluorescence_->IsDetailsDialogOpen()) fluorescence_->EndDetailsDialog();
    fluorescence_->CloseSheet();
  } else {
    fluorescence_->ShowNormal();
    fluorescenceSheetShown = 1;
  }
}

void CTest1Dlg::OnTrdButton() {
  if (!session_.IsUjo2Stand()) return Toggle(transmittedLight_.get(), &transmittedLightSheetShown);
  if (condenser_ == nullptr) return;
  if (condenser_->IsVisible()) {
    condenser_->CloseSheet();
    return;
  }
  // Reads the stand's values before the sheet appears, so that it opens on the loaded settings and
  // not on old ones.
  if (inverted_.condenserSettings != nullptr) inverted_.condenserSettings->LoadFromMicroscope();
  condenser_->Show();
  condenserSheetShown = 1;
}

void CTest1Dlg::OnPcoButton() {
  if (procedure_ == nullptr || inverted_.engine == nullptr) return;
  qzproc::ProcedureEngine& engine = *inverted_.engine;
  if (procedure_->IsVisible()) {
    // This sheet is hidden and not closed through CloseSheet, so the flag is cleared by hand here.
    procedureSheetShown = 0;
    procedure_->Hide();
    engine.MicSetDialogActive(false);
    engine.SetDataLoaded(false);
    engine.SetDialogVisible(false);
    return;
  }
  engine.MicSetDialogActive(true);
  engine.MicSetManualControl(false);
  // The title is kept because it carries the version added in StartUp; the loading text replaces
  // it only while the data is read.
  const std::string caption = host_.WindowText();
  host_.SetWindowText(kLoadingCaption);
  host_.EnableWindow(false);
  // The preferred methods stored in the stand stay: showing only reads.
  engine.SetDialogVisible(true);
  engine.LoadFromMicroscopeOneTime();
  engine.SetDataLoaded(true);
  host_.SetWindowText(caption);
  // Tested again after the long load: if the program was ended meanwhile, the sheet must not be
  // shown any more.
  if (closing_ || procedure_ == nullptr) return;
  procedure_->Show();
  procedureSheetShown = 1;
}

void CTest1Dlg::OnDicButton() {}

void CTest1Dlg::OnInformation() {
  if (information_ == nullptr) return;
  if (information_->IsVisible()) {
    information_->Hide();
    informationDlgShown = 0;
    return;
  }
  information_->Show();
  informationDlgShown = 1;
  // The values are refreshed on each opening, after the dialog is visible.
  information_->UpdateValues();
}

void CTest1Dlg::OnMainSetup() {
  if (mainSetup_.window().IsVisible()) {
    mainSetup_.window().Hide();
    return;
  }
  // The controls are refilled from the settings before each showing, so changes made while the
  // dialog was hidden are seen.
  mainSetup_.UpdateFromSettings();
  mainSetup_.window().Show();
}

void CTest1Dlg::OnHelp() { ShowHelp(kMainDialogHelpContext); }
void CTest1Dlg::ShowHelp(std::int32_t context) { ui_.help.ShowContext(app_.helpFilePath(), context); }

void ShowSheetHelp(const SheetLinks& links, std::int32_t context) {
  // The help service is reached through the session, so without one nothing happens. Without a
  // main dialog the help file name is empty.
  if (links.session == nullptr) return;
  links.session->ui().help.ShowContext(links.mainDialog != nullptr ? links.mainDialog->helpFile() : std::string(),
                                       context);
}

bool CTest1Dlg::OnSysCommand(int command) {
  // Windows uses the low four bits of a system command itself, so they are masked off: 0x0013
  // counts as 0x0010. The About command's own number must therefore have these bits clear. Other
  // commands return false and are left to the window.
  if ((command & 0xFFF0) != kAboutCommand) return false;
  if (closing_) return true;
  ClearPollingFlag();
  host_.RunAboutBox();
  // Goes through SetPollingEnabled, which does nothing once closing_ is set, so a program that
  // ended while the box was open is not polled again.
  ResumePolling();
  return true;
}

// ---- Services ------------------------------------------------------------------

void CTest1Dlg::SetPollingEnabled(bool enabled) {
  // OnCancel has switched polling off for good; a late request must not turn it on while the stand
  // is being closed.
  if (closing_) return;
  if (!enabled) return ClearPollingFlag();
  pollingEnabled = 1;
}

void CTest1Dlg::SuspendPolling() { SetPollingEnabled(false); }
void CTest1Dlg::ResumePolling() { SetPollingEnabled(true); }

void CTest1Dlg::ShowStageDipSwitchWarning() { host_.RunStageDipSwitchWarning(); }

void CTest1Dlg::SetExpertMode(int expert) {
  if (closing_) return;
  if (fluorescence_ != nullptr) fluorescence_->ShowExpertPages(expert != 0);
  if (tube_ != nullptr) tube_->ShowExpertPages(expert != 0);
}

void CTest1Dlg::ApplyTopmostSetting() { host_.SetTopmost(settings_.alwaysInForeground == 1); }

void CTest1Dlg::UpdateInformationDlg() {
  // HasWindow is tested as well as the pointer, because the object can exist without a window to
  // write to.
  if (!closing_ && information_ != nullptr && information_->HasWindow()) information_->UpdateValues();
}

void CTest1Dlg::ReinitInformationDlg() {
  if (!closing_ && information_ != nullptr && information_->HasWindow()) information_->UpdateTubeAndExits();
}

void CTest1Dlg::RefreshComponentPages() {
  if (closing_) return;
  // Refreshed only while shown. The information dialog below is updated whenever its window
  // exists, even if hidden.
  if (transmittedLight_ != nullptr && transmittedLightSheetShown) transmittedLight_->OnTrdChanged(4);
  if (information_ != nullptr && information_->HasWindow()) information_->UpdateValues();
  if (focus_ != nullptr && focusSheetShown) focus_->RefreshAll();
}

void CTest1Dlg::CloseMainWindow() {
  // Set before the close is sent, so that a sheet that refuses to leave cannot stop it. The sent
  // close is handled at once and the posted one later from the queue, for the case that the first
  // came at a moment when OnCancel turned it away.
  forcedClose_ = true;
  host_.SendClose();
  host_.PostClose();
}

// ---- Shutdown ------------------------------------------------------------------

void CTest1Dlg::ForgetHandles() {
  // Code that tests a handle before using it now takes the component as absent, and does not pass
  // a closed handle on.
  session_.stand = nullptr;
  session_.turret = nullptr;
  session_.focus = nullptr;
  session_.stage = nullptr;
  session_.lamp1 = nullptr;
  session_.lamp2 = nullptr;
  session_.lens = nullptr;
  session_.tube = nullptr;
  session_.tubeOptic = nullptr;
  session_.transmittedLight = nullptr;
  session_.fluorescence = nullptr;
  session_.icTurret = nullptr;
}

bool CTest1Dlg::LeaveSheets() {
  // The leaving is one action: an error every sheet's write meets is shown once.
  ActionRun run(*this);
  ComponentSheet* const sheets[] = {autofocus_.get(), fluorescence_.get(), nosepiece_.get(), lamp_.get(),
                                    stage_.get(), transmittedLight_.get(), focus_.get(), tube_.get(),
                                    condenser_.get(), procedure_.get()};
  bool left = true;
  for (ComponentSheet* sheet : sheets) {
    // A refusal ends the loop, but sheets already closed stay closed: if the third refuses, the
    // first two are gone and the program stays. In a forced close the loop runs through all the
    // sheets, and the result is still false.
    if (sheet != nullptr && !sheet->CloseSheet()) left = false;
    if (!left && !forcedClose_) return false;
  }
  return true;
}

void CTest1Dlg::OnCancel() {
  // Closing a sheet may let a second close request in. leavingSheets_ turns it away during that
  // time, and closing_ does so afterwards.
  if (closing_ || leavingSheets_) return;
  // Ending the program leaves every shown sheet as its close box does; a
  // page that keeps its sheet keeps the program, unless it must end.
  leavingSheets_ = true;
  const bool left = LeaveSheets();
  leavingSheets_ = false;
  if (!left && !forcedClose_) return;
  // From here there is no way back. The flag is set before anything is taken down, so that
  // commands and refreshes arriving during the shutdown do nothing.
  closing_ = true;
  if (actionScopeSet_) qzui::SetUserActionScope({});
  actionScopeSet_ = false;
  pollingEnabled = 0;
  // Autofocus, lamp and manual control are dealt with while the sheets and the stand's connection
  // still exist; after Retire and KyrClo it would be too late.
  if (autofocusOpen && autofocus_ != nullptr) autofocus_->CloseAutofocus();
  if (lamp_ != nullptr) lamp_->OnProgramClosing();
  if (inverted_.engine != nullptr && procedure_ != nullptr && settings_.standManualControlOff != 0)
    inverted_.engine->MicSetManualControl(true);
  Retire(autofocus_);
  Retire(fluorescence_);
  Retire(nosepiece_);
  Retire(lamp_);
  Retire(stage_);
  Retire(transmittedLight_);
  Retire(focus_);
  Retire(tube_);
  Retire(condenser_);
  Retire(procedure_);
  // The timers go before the stand is closed, so no tick can ask for a position through a closed
  // handle.
  if (timerSet_) ui_.timers.Kill(kMainDialogWindow, kPollTimerId);
  timerSet_ = false;
  if (nosepieceRetryPending_) ui_.timers.Kill(kMainDialogWindow, kNosepieceRetryTimerId);
  nosepieceRetryPending_ = false;
  std::uint32_t err = 0;
  // The turret's mode is set through its handle, so it has to come before KyrClo.
  if (session_.turret != nullptr && session_.standType == qzsetup::kStandGyv)
    kyr_.TurSetOperMode(session_.turret, 2, &err);
  if (session_.stand != nullptr) {
    kyr_.KyrClo(session_.stand, &err);
    kyr_.KyrClearUp(&err);
  }
  // Follows the closing calls, which still need the stand's handle; the dialog itself ends last.
  ForgetHandles();
  host_.EndDialog();
}

}  // namespace pelvoran

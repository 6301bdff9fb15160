/*
 * Runs the main window through one wizard session, from Start to closing. The constructor wires
 * the library calls, stand model, sheet and inverted-stand pages; OnStart then opens the stand,
 * runs the sheet modally, offers a restore after a cancel and closes the stand and the window. The
 * flags running_ and closing_ keep a second start or close from cutting in. The order in OnStart
 * matters, since the restore and the zoom update both need the stand still open.
 */
#include "wizard/shell/main_dialog.h"

#include <cstdlib>

#include "ZOV/stand_link/commands/stereo_unit_commands.h"
#include "app_common/setup_data/setup_restore.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

namespace {

namespace setup_zoom = qzcmd::stereo::zoom::setup;

}  // namespace

// Library calls pass from the stand model through the journal to the line watch and on to the real
// interface, so each layer must be built before the one that wraps it. The kyr, ui and busy links
// are dereferenced here and must be set; app may be null, which gives an empty help file path.
CSundrellDlg::CSundrellDlg(const MainDialogEnvironment& env)
    : env_(env),
      line_(*env.kyr, qz::IsReplyLostOrUnitSilent, qz::LineWatchKyrApi::Runs::kPerLine),
      journal_(line_),
      restore_(*env.ui),
      stand_(journal_, *env.ui),
      links_{nullptr, env.ui, env.timers, env.busy, env.centreCursorOn},
      sheet_(links_, env.app != nullptr ? env.app->helpFilePath() : std::string()),
      policy_(stand_),
      inverted_(std::make_unique<InvertedStandPages>(*env.ui, *env.busy,
                                                     env.app != nullptr ? env.app->helpFilePath() : std::string())) {
  stand_.SetMainDialog(this);
  stand_.SetWriteJournal(&journal_);
  stand_.SetLineWatch(&line_);
  sheet_.SetCloseMainWindow([this] { CloseMainWindow(); });
  sheet_.SetInvertedStandPages(&inverted_->reset, &inverted_->head, &inverted_->turret, &inverted_->procedure);
  view_.Declare(mainctl::kStart, qzui::ControlKind::PushButton);
  view_.SetText(mainctl::kStart, "Start ");
  view_.Declare(mainctl::kExit, qzui::ControlKind::PushButton);
  view_.SetText(mainctl::kExit, "Exit");
  view_.Declare(mainctl::kHelp, qzui::ControlKind::PushButton);
  view_.SetText(mainctl::kHelp, "Help");
  for (qzui::ControlId id : {mainctl::kVersion, mainctl::kTitle, mainctl::kMicroscope, mainctl::kStatus})
    view_.Declare(id, qzui::ControlKind::Static);
  view_.Declare(mainctl::kProgress, qzui::ControlKind::Progress);
  view_.SetHandler([this](const qzui::Notification& n) { OnNotify(n); });
}

CSundrellDlg::~CSundrellDlg() = default;

void CSundrellDlg::OnNotify(const qzui::Notification& n) {
  if (n.code != qzui::NotifyCode::Clicked) return;
  if (n.id == mainctl::kStart) OnStart();
  if (n.id == mainctl::kExit) OnExit();
  if (n.id == mainctl::kHelp) OnHelp();
}

// While the window asks whether to restore the original settings, its help
// is the restore's.
void CSundrellDlg::OnHelp() { ShowHelp(askingRestore_ ? kRestoreHelpContext : kMainDialogHelpContext); }

void CSundrellDlg::ShowHelp(std::int32_t context) {
  env_.ui->help.ShowContext(env_.app != nullptr ? env_.app->helpFilePath() : std::string(), context);
}

void CSundrellDlg::OnInitDialog() {
  const qzui::StringTable& strings = env_.ui->strings;
  // Bold fonts are used when the language is not Asian, and also when there is no app to ask.
  boldFonts_ = env_.app == nullptr || env_.app->asianLanguage() == 0;
  std::string version;
  if (env_.app != nullptr) env_.app->GetFileVersionText(version);
  view_.SetText(mainctl::kVersion, strings.Text(text::kVersion) + " " + version);
  view_.SetText(mainctl::kTitle, strings.Text(text::kWizardTitle));
  view_.Show(mainctl::kStatus, false);
  view_.Show(mainctl::kProgress, false);
  view_.SetRange(mainctl::kProgress, 0, 100);
}

void CSundrellDlg::OnShowWindow(bool show) {
  visible_ = show;
  // Auto mode starts the run as soon as the window appears. The two flags keep a later show
  // message, during or after the run, from starting another.
  if (show && env_.app != nullptr && env_.app->autoMode() != 0 && !running_ && !closing_) OnStart();
}

void CSundrellDlg::OnExit() {
  if (running_) return;
  CloseMainWindow();
}

void CSundrellDlg::ShowProgress(const std::string& text, int percent) {
  // A negative percent leaves the bar where it is and changes only the text. While the status line
  // is hidden the text is dropped.
  if (percent >= 0) view_.SetPos(mainctl::kProgress, percent);
  if (view_.IsVisible(mainctl::kStatus)) {
    // Hidden and shown again to repaint over the background.
    view_.Show(mainctl::kStatus, false);
    view_.Show(mainctl::kStatus, true);
    view_.SetText(mainctl::kStatus, text);
  }
}

void CSundrellDlg::SetMicroscopeText(const std::string& text) {
  microscopeText_ = text;
  UpdateData();
}

void CSundrellDlg::UpdateData() { view_.SetText(mainctl::kMicroscope, microscopeText_); }

void CSundrellDlg::CloseMainWindow() {
  if (closing_) return;
  // Set before the sheet is ended, so that a close request arriving from the sheet, or the one at
  // the end of OnStart, returns at once. The sheet ends with kIdCancel, the result on which
  // OnStart considers the restore.
  closing_ = true;
  if (sheet_.IsRunning()) sheet_.EndDialog(kIdCancel);
  if (closeWindow_) closeWindow_();
}

int CSundrellDlg::AskRestoreOriginalSettings() {
  qzui::MessageRequest box;
  box.caption = env_.ui->strings.Text(text::kSetupInterrupted);
  box.text = env_.ui->strings.Text(text::kAskRestore);
  box.buttons = qzui::MessageButtons::YesNo;
  box.icon = qzui::MessageIcon::Question;
  box.modality = qzui::MessageModality::Task;
  askingRestore_ = true;
  const qzui::MessageResult answer = env_.ui->messages.Show(box);
  askingRestore_ = false;
  // Any answer other than Yes counts as No.
  return answer == qzui::MessageResult::Yes ? 1 : 0;
}

int CSundrellDlg::OpenStandModel() {
  // A failed Init returns before anything is linked, and OnStart then skips the sheet and closes
  // the window.
  if (!stand_.Init()) return 0;
  sheet_.SetStand(&stand_);
  condenserSettings_.SetLinks(&stand_, &env_.ui->messages);
  qz::ProcedureEngineUi ui;
  ui.messages = &env_.ui->messages;
  ui.waitCursor = &env_.ui->waitCursor;
  ui.clock = &env_.ui->clock;
  ui.fileDialogs = env_.fileDialogs;
  // Links the engine and, on the UJO2 with "Trdia8", reads its component
  // names and the stand's procedure data.
  BindProcedureEngine(engine_, stand_, policy_, ui);
  inverted_->SetLinks(&stand_, &engine_, &condenserSettings_);
  sheet_.SetProcedureEngine(&engine_);
  if (env_.app != nullptr) sheet_.pageFactory.SetAsianLanguage(env_.app->asianLanguage() != 0);
  // Built last, once the stand, the engine, the inverted pages and the language setting are in
  // place.
  sheet_.BuildPageList();
  return 1;
}

void CSundrellDlg::OnStart() {
  if (running_ || closing_) return;
  running_ = true;
  view_.Show(mainctl::kStart, false);
  view_.Show(mainctl::kExit, false);
  view_.Show(mainctl::kStatus, true);
  view_.Show(mainctl::kProgress, true);
  // Comes after the status line is shown, because ShowProgress writes its text only when that line
  // is visible.
  ShowProgress(std::string(), 0);

  // A restore an earlier run left unfinished goes first: this run starts
  // from the settings it puts back.
  qzsetup::OfferToFinishSetupRestore(*env_.kyr, env_.ui->messages);
  // Set only after the restore offer, which may put up a question of its own. Both branches below
  // take it off again.
  env_.busy->SetBusyCursor(true);
  if (OpenStandModel() != 0) {
    env_.busy->SetBusyCursor(false);
    sheetResult_ = sheet_.DoModal();
    if (sheetResult_ == kIdCancel) {
      sheet_.zDriveWindow().Destroy();
      sheet_.transLightWindow().Destroy();
      // Whatever a page wrote, to the stand or the kit, can be put back. It
      // is marked in the kit before the question: a run ended while the
      // question or the restore's Continue waits leaves it to the next start.
      if (stand_.HasRestorableChanges()) {
        restore_.SetStand(&stand_);
        restore_.MarkInKit();
        if (AskRestoreOriginalSettings() != 0) {
          restore_.OnInitDialog();
          if (runRestore_) runRestore_(restore_);
        }
        // Reached after a No as well as after a finished restore, so the mark outlives only a run
        // that ended in between.
        restore_.Unmark();
      }
    }
    // Follows the restore and precedes Close, because it reads the tube and turret and sends
    // through the microscope handle. It runs whichever way the sheet ended.
    if (stand_.IsXjSeriesStand()) UpdateXjZoomMagnification();
    stand_.Close();
  } else {
    startupFailed_ = true;
    env_.busy->SetBusyCursor(false);
  }
  running_ = false;
  CloseMainWindow();
}

// Passes the tube and objective magnifications on to the stand as direct commands. A value whose
// read fails is left out and the others are still sent.
void CSundrellDlg::UpdateXjZoomMagnification() {
  if (stand_.micHandle == nullptr) return;
  const qz::KyrCaller& call = stand_.call();
  KyrHandle* mic = stand_.micHandle;
  auto send = [&](const char* command, const std::string& parameter) {
    // An empty parameter goes out as a null pointer; the closing command uses this.
    call(&qz::KyrApi::KyrByPass, mic, command, parameter.empty() ? nullptr : parameter.c_str(), nullptr);
  };
  // The commands take whole thousandths: 1.25 becomes "1250". The cast cuts the rest off, so
  // 0.0004 becomes "0".
  auto thousandths = [](double value) { return std::to_string(static_cast<long>(value * 1000)); };
  constexpr std::int32_t kField = 261;

  if (stand_.tubeHandle != nullptr) {
    // The visual exit by its type, whatever its name.
    std::string visualExit = "VIS_EXIT";
    // The first exit in use with the visual type wins; if there is none, the default name above is
    // asked for.
    for (const CTubeExit& e : stand_.tube.exitRecords)
      if (e.inUse != 0 && e.exitType == "VisualExit") {
        visualExit = e.name;
        break;
      }
    char visual[kField] = {};
    if (call(&qz::KyrApi::TubGetExitData, stand_.tubeHandle, visualExit.c_str(), "Magnification", visual, kField))
      send(setup_zoom::kTubeMagnification, thousandths(std::atof(visual)));
    char top[kField] = {};
    if (call(&qz::KyrApi::TubGetExitData, stand_.tubeHandle, "GYV_TOP_EXIT", "Magnification", top, kField)) {
      const std::string value = thousandths(std::atof(top));
      // Text that is not a number reads as 0 through atof, so this also drops an unreadable
      // top-exit value. The visual exit's value is sent even when it is 0.
      if (value != "0") send(setup_zoom::kTopExitMagnification, value);
    }
    // The exact comparison works because 1.5 has an exact binary form.
    if (const auto factor = call(&qz::KyrApi::TubGetMagFactor, stand_.tubeHandle))
      send(setup_zoom::kTubeFactorIs15, factor.value == 1.5 ? "1" : "0");
  }
  if (stand_.turretHandle != nullptr) {
    // The turret gives an index into the magnification table, not a magnification. It must lie in
    // 1 to 21 and inside the table as loaded: with 10 entries, 9 is the highest accepted and 10
    // sends nothing.
    std::int32_t index = 0;
    if (call(&qz::KyrApi::TurGetLensPosData, stand_.turretHandle, 1, 1, "Mag", &index) && index >= 1 &&
        index <= 21 && index < static_cast<std::int32_t>(stand_.magnifications.size()))
      send(setup_zoom::kSetObjective, thousandths(stand_.magnifications[static_cast<std::size_t>(index)].magnification));
  }
  // Goes out last and without a parameter, even when the tube or turret is missing and no value
  // was sent before it.
  send(setup_zoom::kFollowUp, std::string());
}

}  // namespace sundrell

/*
 * Builds the main window and its progress, set-up, About and warning windows as fixed pixel
 * layouts and connects them to the models that decide what happens. A constructor places its
 * controls first and then hands them to a ControlBinding, which joins them to the model's view.
 * The main model acts on its window through the host methods, such as AttachButton() or
 * EndDialog(). Windows that a model shows and hides do so through a WindowFollower, which has to
 * be gone before the model's state is. DoModal() runs the start-up and then a local event loop,
 * which EndDialog() quits.
 */
#include "control/qt/control_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <functional>
#include <unistd.h>

#include "app_common/resources/toolkit_resources.h"
#include "app_common/ui/qt/session_end.h"
#include "control/qt/blocked_close.h"

namespace pelvoran {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Makes a child widget, owned by its parent, at a fixed place. An id of 0 leaves it without a
// control id, for controls that nothing has to look up.
template <class W>
W* Place(QWidget* parent, qzui::ControlId id, int x, int y, int w, int h, const char* text = nullptr) {
  auto* widget = new W(parent);
  // Decided at compile time because the setters differ by type: a group box has setTitle(), labels
  // and buttons have setText(), and combo boxes and progress bars have neither, so a text passed
  // for those is dropped.
  if constexpr (std::is_base_of_v<QLabel, W> || std::is_base_of_v<QAbstractButton, W> ||
                std::is_base_of_v<QGroupBox, W>) {
    if (text != nullptr) {
      if constexpr (std::is_base_of_v<QGroupBox, W>) {
        widget->setTitle(QString::fromUtf8(text));
      } else {
        widget->setText(QString::fromUtf8(text));
      }
    }
  }
  widget->setGeometry(x, y, w, h);
  if (id != 0) qzui::SetControlId(widget, id);
  return widget;
}

std::string VersionText(const CTest1App& app, int fourParts) {
  std::string text;
  app.GetVersionString(text, fourParts);
  return text;
}

}  // namespace

// ---- WindowFollower -------------------------------------------------------------

WindowFollower::WindowFollower(ModelessWindow& state, QWidget* window) : state_(state), window_(window) {
  state_.SetEvents(this);
  // The state may have become visible before this follower was registered; that change is caught
  // up with here, as no event for it will come.
  if (state_.IsVisible()) VisibilityChanged(true);
}

// The state keeps a plain pointer to the follower, so it must outlive the follower and be told to
// forget it.
WindowFollower::~WindowFollower() { state_.SetEvents(nullptr); }

void WindowFollower::WindowDestroyed() {
  // The widget is hidden and not deleted: it belongs to whoever made it, and can be shown again.
  if (window_ != nullptr) window_->hide();
}

void WindowFollower::VisibilityChanged(bool visible) {
  if (window_ == nullptr) return;
  // Centred at the first showing alone, so that a window the user has moved comes back where it
  // was left. The size is settled first because the centred position depends on it.
  if (visible && !centred_) {
    window_->adjustSize();
    qzui::CentreOnScreen(window_);
    centred_ = true;
  }
  window_->setVisible(visible);
}

// ---- Start-up progress window ---------------------------------------------------

namespace {
// Upper limit of the wait for the first exposure. After it the window is painted regardless, so a
// window system that does not expose it delays the start-up but cannot hang it.
constexpr qint64 kExposeWaitMs = 1000;
}  // namespace

StartupProgressWindow::StartupProgressWindow(CStartupProgressDlg& model, QWidget* parent)
    : CBackgroundDialog(parent), model_(model) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  constexpr int kWidth = 378;
  setFixedSize(kWidth, CStartupProgressDlg::HeightForWidth(kWidth));
  SetBackground(755, qzui::kBackgroundTile);
  SetBackgroundMode(qzui::kBackgroundStretch);

  QFont big("Arial");
  big.setBold(true);
  big.setPixelSize(18);
  QFont small("Arial");
  small.setBold(true);
  small.setPixelSize(12);
  const int w = kWidth - 40;
  auto* title = Place<QLabel>(this, progressids::kTitle, 20, 24, w, 28);
  title->setFont(big);
  for (auto [id, y] : {std::pair{progressids::kVersion, 60}, std::pair{progressids::kMicroscope, 84},
                       std::pair{progressids::kMessage, 216}}) {
    auto* label = Place<QLabel>(this, id, 20, y, w, 20);
    label->setFont(small);
  }
  Place<QProgressBar>(this, progressids::kBar, 20, 242, w, 14)->setTextVisible(false);
  Place<QLabel>(this, progressids::kBuild, 20, 262, w, 16);
  // White text for the labels that exist at this point; a label placed after the loop below would
  // keep the default colour.
  QPalette textPalette = palette();
  textPalette.setColor(QPalette::WindowText, Qt::white);
  for (QLabel* label : findChildren<QLabel*>()) label->setPalette(textPalette);

  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  binding_->BindChildren(this);
  setWindowTitle("Pelvoran start-up");
  model_.SetRepaintHandler([this] {
    // A hidden window is not going to be exposed, and waiting for it would cost the full limit at
    // every repaint.
    if (!isVisible()) return;
    // A window just shown is drawn only once the window system has mapped
    // and exposed it: that is waited for (briefly), so that the window is
    // painted before the slow steps of the start-up block the program.
    // Only the window system's events are taken meanwhile: no input and no
    // timers (nothing of the program runs ahead of its start-up).
    constexpr auto kOnlyWindowEvents = QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() != nullptr && !windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs)
      QCoreApplication::processEvents(kOnlyWindowEvents, 20);
    // Paints at once. update() would only queue the painting for an event loop that does not run
    // while the start-up blocks.
    repaint();
  });
  follower_ = std::make_unique<WindowFollower>(model_.window(), this);
}

StartupProgressWindow::~StartupProgressWindow() {
  // The repaint handler captures this window and the follower is registered with the model, which
  // lives on. Both ties are cut here, before the widget goes.
  model_.SetRepaintHandler({});
  follower_.reset();
}

// ---- About box ---------------------------------------------------------------------

int AboutWindow::KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // Collects the bits independently of each other: a left double click with Ctrl held gives
  // kMouseLeft | kMouseControl. Other buttons and modifiers, such as Alt, are dropped.
  int state = 0;
  if (buttons & Qt::LeftButton) state |= kMouseLeft;
  if (buttons & Qt::RightButton) state |= kMouseRight;
  if (buttons & Qt::MiddleButton) state |= kMouseMiddle;
  if (modifiers & Qt::ShiftModifier) state |= kMouseShift;
  if (modifiers & Qt::ControlModifier) state |= kMouseControl;
  return state;
}

AboutWindow::AboutWindow(const std::string& fourPartVersion, QWidget* parent)
    : QDialog(parent), model_(fourPartVersion) {
  setWindowTitle("About Pelvoran");
  setFixedSize(460, 250);
  auto* picture = Place<QLabel>(this, aboutids::kPicture, 16, 16, 64, 64);
  picture->setPixmap(QPixmap::fromImage(qzui::LoadBitmapImage(QStringLiteral("MICMAIN"))));
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);  // the dialog takes its double clicks
  picture_ = picture;
  Place<QLabel>(this, aboutids::kVersion, 96, 16, 300, 18);
  Place<QLabel>(this, 0, 96, 38, 300, 18, "Copyright Orvia Optics GmbH");
  Place<QLabel>(this, 0, 96, 60, 352, 18, "For Linux");
  auto* frame = Place<QGroupBox>(this, 0, 12, 92, 436, 112);
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
  // A label without text that reserves the credits' rectangle. It spans y 100 to 200 and so covers
  // the four update lines placed next; which of them is seen depends on the stacking order.
  creditsArea_ = Place<QLabel>(this, aboutids::kCredits, 16, 100, 428, 100);
  Place<QLabel>(this, aboutids::kUpdateHeading, 24, 104, 370, 18, "For SDK and firmware updates please check:");
  Place<QLabel>(this, aboutids::kUpdateServer, 24, 126, 410, 18,
                "File server of Orvia Optics GmbH (login from your service contact)");
  Place<QLabel>(this, aboutids::kUpdateWeb, 24, 148, 370, 18, "Web site of Orvia Optics GmbH");
  Place<QLabel>(this, aboutids::kUpdateDirectory, 24, 170, 370, 18, "Directory: Microscopy");
  auto* ok = Place<QPushButton>(this, 0, 370, 214, 78, 26, "OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  binding_->BindChildren(this);
  model_.OnInitDialog();
  adjustSize();
  qzui::CentreOnScreen(this);
}

void AboutWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  // The button that caused the event is added to the held ones, so that it counts even if
  // buttons() does not contain it.
  const int keys = KeyState(e->buttons() | e->button(), e->modifiers());
  if (model_.OnLButtonDblClk(keys, qzui::Point{at.x(), at.y()}, qzui::FromQRect(picture_->geometry()))) {
    StartCredits();
  } else if (model_.creditsToggle() == 0) {
    // The click did not start the credits and the toggle is at 0: the update lines come back on
    // top of the credits, which share their area.
    for (qzui::ControlId id :
         {aboutids::kUpdateHeading, aboutids::kUpdateServer, aboutids::kUpdateWeb, aboutids::kUpdateDirectory})
      if (QWidget* line = qzui::FindControl(this, id)) line->raise();
  }
  QDialog::mouseDoubleClickEvent(e);
}

void AboutWindow::StartCredits() {
  // The credits are made and set up at the first request and reused afterwards. The dialog owns
  // them as their parent.
  if (credits_ == nullptr) {
    credits_ = new qzui::CAnimatedText(this);
    credits_->setAccessibleName("Credits");
    credits_->setGeometry(creditsArea_->geometry());
    const CreditsSetup setup = AboutCredits();
    credits_->SetText(setup.text, setup.delimiter);
    credits_->SetSpeed(setup.speedIndex, 0);
    for (int i = 0; i < 5; ++i) credits_->SetColor(i, setup.colors[i]);
    for (int i = 0; i < 4; ++i) credits_->SetTextHeight(i, setup.heights[i]);
    credits_->SetBackgroundImage(setup.backgroundBitmap);
    credits_->show();
  }
  // Needed at every start, not just the first, because a double click may have raised the update
  // lines above the credits since.
  credits_->raise();
  credits_->Start();
}

// ---- Main setup dialog -----------------------------------------------------------

MainSetupWindow::MainSetupWindow(CMainSetupDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle("Main setup");
  setFixedSize(440, 330);
  Place<QCheckBox>(this, setupids::kExpertMode, 16, 12, 300, 20);
  Place<QLabel>(this, 0, 36, 32, 390, 34,
                "In expert mode the fluorescence and tube sheets show their extended pages.")
      ->setWordWrap(true);
  Place<QCheckBox>(this, setupids::kForeground, 16, 70, 400, 20);
  Place<QGroupBox>(this, setupids::kUserSettingsGroup, 12, 100, 416, 184);
  Place<QLabel>(this, setupids::kOperationModeText, 24, 122, 390, 18);
  Place<QLabel>(this, setupids::kFocusKeysLabel, 24, 150, 140, 20);
  Place<QComboBox>(this, setupids::kFocusKeys, 170, 148, 240, 24);
  Place<QLabel>(this, setupids::kSecondKeysLabel, 24, 180, 140, 20);
  Place<QComboBox>(this, setupids::kNosepieceKeys, 170, 178, 240, 24);
  Place<QLabel>(this, setupids::kHandwheelLabel, 24, 208, 270, 34)->setWordWrap(true);
  Place<QComboBox>(this, setupids::kHandwheel, 300, 212, 110, 24);
  Place<QPushButton>(this, setupids::kStandardSettings, 24, 250, 140, 26);
  Place<QPushButton>(this, setupids::kMainSetupHelp, 266, 294, 78, 26, "Help");
  Place<QPushButton>(this, setupids::kOk, 350, 294, 78, 26)->setDefault(true);
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  binding_->BindChildren(this);
  follower_ = std::make_unique<WindowFollower>(model_.window(), this);
}

MainSetupWindow::~MainSetupWindow() { follower_.reset(); }

// Hides through the model's state and not through QDialog::reject(), which would hide the widget
// while the state still counted it as visible.
void MainSetupWindow::reject() { model_.window().Hide(); }

// ---- Stage DIP-switch warning --------------------------------------------------------

DipSwitchWindow::DipSwitchWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(StageDipSwitchTexts::kCaption);
  setFixedSize(420, 280);
  auto* headline = Place<QLabel>(this, 0, 16, 12, 388, 20, StageDipSwitchTexts::kHeadline);
  QFont bold = headline->font();
  bold.setBold(true);
  headline->setFont(bold);
  Place<QLabel>(this, 0, 16, 40, 388, 40, StageDipSwitchTexts::kInstruction)->setWordWrap(true);
  // kPicture serves twice, as the control id and as the number of the bitmap to load.
  auto* picture = Place<qzui::CTransparentBitmap>(this, StageDipSwitchTexts::kPicture, 110, 88, 200, 80);
  picture->SetBitmap(qzui::LoadBitmapImage(StageDipSwitchTexts::kPicture));
  Place<QLabel>(this, 0, 16, 176, 388, 54, StageDipSwitchTexts::kRestart)->setWordWrap(true);
  auto* ok = Place<QPushButton>(this, 0, 170, 240, 80, 26, "OK");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- Modeless dialogs and the sheets without pages ----------------------------------------

ModelessDialogWindow::ModelessDialogWindow(ModelessDialog& model) : model_(model) {
  setWindowTitle(Q(model_.title()));
  setMinimumSize(320, 200);
  follower_ = std::make_unique<WindowFollower>(model_.window(), this);
}

ModelessDialogWindow::~ModelessDialogWindow() { follower_.reset(); }

// ---- Main dialog ------------------------------------------------------------------------

MainDialogWindow::MainDialogWindow(qz::KyrApi& kyr, qzui::Services ui, qzui::WindowRegistry& windows,
                                   const CTest1App& app, SheetFactory& sheets, InvertedStandObjects inverted,
                                   std::string userSettingsPath)
    : ui_(ui),
      windows_(windows),
      app_(app),
      model_(MainDialogEnvironment{kyr, ui_, *this, sheets, app, std::move(inverted), std::move(userSettingsPath)}) {
  qzres::InitToolkitResources();
  setWindowTitle("Pelvoran");
  setModal(false);
  BuildControls();
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  binding_->BindChildren(this);
  progress_ = new StartupProgressWindow(model_.progress(), this);
  mainSetup_ = new MainSetupWindow(model_.mainSetup(), this);
  windows_.Register(kMainDialogWindow, this);
  // F1 in a window without help of its own: the main window's.
  qzui::SetProgramHelpKeyAnswer([this] {
    model_.OnHelp();
    return true;
  });
}

MainDialogWindow::~MainDialogWindow() {
  // The answer captures this window and the registry holds a pointer to it, so both are withdrawn
  // before anything is taken down.
  qzui::SetProgramHelpKeyAnswer({});
  windows_.Unregister(kMainDialogWindow);
  // They follow models of model_, which goes before the child widgets would.
  delete progress_;
  // A deleted child leaves its parent's list, so the base destructor does not delete these two
  // windows a second time.
  delete mainSetup_;
}

void MainDialogWindow::BuildControls() {
  using namespace mainids;
  setFixedSize(304, 178);
  Place<QGroupBox>(this, kGroup, 8, 6, 288, 118);
  struct Button {
    qzui::ControlId id;
    const char* caption;
  };
  const Button rows[2][6] = {{{kFocusButton, "ZDR"},
                              {kLampButton, "L1"},
                              {kNosepieceButton, "TUR"},
                              {kFluorescenceButton, "FLO"},
                              {kStageButton, "STG"},
                              {kTubeOpticButton, "TOP"}},
                             {{kTransmittedLightButton, "TRD"},
                              {kTubeButton, "TUBE"},
                              {kAutofocusButton, "AF"},
                              {kDicButton, "DIC"},
                              {kPcoButton, "PCO"},
                              {0, nullptr}}};
  // A grid of 40 pixel buttons at a pitch of 46, which leaves gaps of 6. AF, in row 1 and column
  // 2, lands at x = 20 + 92 = 112 and y = 28 + 46 = 74. The entry without a caption marks the
  // empty last place.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 6; ++c)
      if (rows[r][c].caption != nullptr)
        Place<QPushButton>(this, rows[r][c].id, 20 + c * 46, 28 + r * 46, 40, 40, rows[r][c].caption);
  Place<QPushButton>(this, kExit, 8, 140, 68, 26, "Exit");
  Place<QPushButton>(this, kInformation, 80, 140, 72, 26, "Information");
  Place<QPushButton>(this, kHelp, 156, 140, 60, 26, "Help");
  Place<QPushButton>(this, kMainSetup, 220, 140, 76, 26, "Main setup");
}

int MainDialogWindow::DoModal() {
  // A start-up that failed, or that already led to closing, returns 0 before the main window is
  // shown here.
  if (model_.OnInitDialog() == 0 || model_.closing()) return 0;
  show();
  // EndDialog() may have run before there was a loop to quit; entering exec() then would wait for
  // an end that has already happened.
  if (ended_) return 1;
  // SIGTERM and SIGHUP, which end a desktop session's programs, close the
  // window as its close box does.
  sessionEnd_ = std::make_unique<qzui::qt::SessionEndWatcher>(std::initializer_list<int>{SIGTERM, SIGHUP},
                                                              [this] { model_.CloseMainWindow(); });
  // A delayed close goes through OnCancel(), as the close box does, so a page can still refuse it.
  // The end of the session above uses CloseMainWindow() instead.
  blockedClose_ = std::make_unique<BlockedCloseRequests>(this, qzui::FindControl(this, mainids::kExit),
                                                         [this] { model_.OnCancel(); });
  QEventLoop loop;
  // Lets EndDialog() reach the loop on this stack frame. It is cleared right after exec(), so that
  // a later EndDialog() does not touch a dead loop.
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
  // Both watchers call into model_; they go before the final close below, so that a late signal or
  // a waiting request cannot ask for another.
  blockedClose_.reset();
  sessionEnd_.reset();
  // The application was told to quit (the session manager ends the session).
  if (!ended_) model_.CloseMainWindow();
  return 1;
}

void MainDialogWindow::closeEvent(QCloseEvent* e) {
  // A page that keeps its sheet keeps the program.
  model_.OnCancel();
  // OnCancel() has either begun the closing or been refused. Ignoring the event keeps the window
  // open in the second case.
  if (model_.closing()) {
    e->accept();
  } else {
    e->ignore();
  }
}

// Escape ends up here. The base reject() is left out because it would hide the window without
// asking the model.
void MainDialogWindow::reject() { model_.OnCancel(); }

void MainDialogWindow::contextMenuEvent(QContextMenuEvent* e) {
  if (menu_.empty()) return;
  QMenu menu(this);
  for (const auto& [command, text] : menu_) {
    menu.addSeparator();
    // A plain copy, since a lambda cannot capture a structured binding before C++20.
    const int id = command;
    menu.addAction(Q(text), this, [this, id] { model_.OnSysCommand(id); });
  }
  menu.exec(e->globalPos());
}

std::string MainDialogWindow::WindowText() const { return windowTitle().toStdString(); }
void MainDialogWindow::SetWindowText(const std::string& text) { setWindowTitle(Q(text)); }
void MainDialogWindow::SetProgramIcon() { setWindowIcon(qzui::ProgramIcon()); }
void MainDialogWindow::EnableWindow(bool enabled) { setEnabled(enabled); }

void MainDialogWindow::SetTopmost(bool topmost) {
  // Changing a window flag hides the widget and can recreate its native window, so nothing is
  // touched when the flag already has the wanted value.
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  // setWindowFlag() has hidden the window; it is shown again only if it was visible before, so a
  // call during the start-up does not bring it up early.
  if (shown) show();
}

void MainDialogWindow::CentreWindow() { qzui::CentreOnScreen(this); }

void MainDialogWindow::AttachButton(qzui::ControlId id, const ButtonBitmapIds& bitmaps) {
  auto* button = new qzui::CMappedBitmapButton(this);
  // If the bitmaps cannot be attached the new button is dropped and the id stays bound as it was.
  if (!button->SubclassAndLoad(id, this, bitmaps.up, bitmaps.down, bitmaps.focused, bitmaps.disabled)) {
    delete button;
    return;
  }
  // BindChildren() ran in the constructor, before this button existed, so it has to be bound by
  // itself.
  binding_->Bind(id, button);
}

void MainDialogWindow::AddSystemMenuCommand(int command, const std::string& text) { menu_.push_back({command, text}); }

void MainDialogWindow::AddTooltip(qzui::ControlId id, const std::string& text) {
  // An id without a control is passed over silently.
  if (QWidget* control = qzui::FindControl(this, id)) control->setToolTip(Q(text));
}

// Runs closeEvent() before it returns, so the model's decision is known to the caller on return.
// Sending the bare event does not hide the widget, as QWidget::close() would.
void MainDialogWindow::SendClose() {
  QCloseEvent close;
  QCoreApplication::sendEvent(this, &close);
}

// Queued: the close runs once control is back in the event loop, after the calling handler has
// finished.
void MainDialogWindow::PostClose() { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }

void MainDialogWindow::EndDialog() {
  // Set before the loop is looked at: with no loop running, this flag is what tells DoModal() that
  // the dialog has ended.
  ended_ = true;
  hide();
  if (loop_ != nullptr) loop_->quit();
}

void MainDialogWindow::RunAboutBox() {
  AboutWindow about(VersionText(app_, 1), this);
  about.exec();
}

void MainDialogWindow::RunStageDipSwitchWarning() {
  DipSwitchWindow warning;
  // The answer is tied to this one warning, so F1 opens the topic of the DIP switches and not the
  // main window's help. Capturing this is sound because exec() returns before the warning goes out
  // of scope.
  qzui::SetHelpKeyAnswer(&warning, [this] {
    model_.ShowHelp(StageDipSwitchTexts::kHelpContext);
    return true;
  });
  warning.exec();
}

}  // namespace pelvoran

/*
 * Builds the editor's dialogs as fixed-size Qt windows and leaves the behaviour of the main and
 * serial settings dialogs to page models. Their constructors place the child controls with their
 * ids, let a ControlBinding join those children to the model's view, and run the model's
 * OnInitDialog last, when everything it fills is there. Closing goes the other way round: reject
 * asks the model to cancel, and the model's onEnd closes the dialog. The main window also hands
 * itself to its model as CalvestrWindows, through which the other two dialogs open modally.
 */
#include "calvestr/qt/calvestr_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

// Outside any namespace, as the resource initialiser needs.
static void InitCalvestrResourcesOnce() { Q_INIT_RESOURCE(calvestr_resources); }

namespace calvestr {

namespace {

// The new widget belongs to parent, which deletes it. An id of 0 leaves it without a control id,
// as for a label that no model addresses.
template <class W>
W* Place(QWidget* parent, qzui::ControlId id, int x, int y, int w, int h, const QString& text = QString()) {
  W* widget = new W(parent);
  // The type tests run at compile time because a combo box has neither setText nor setTitle, and a
  // plain if would not compile for it.
  if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W> ||
                std::is_base_of_v<QGroupBox, W>) {
    if (!text.isEmpty()) {
      if constexpr (std::is_base_of_v<QGroupBox, W>) {
        widget->setTitle(text);
      } else {
        widget->setText(text);
      }
    }
  }
  widget->setGeometry(x, y, w, h);
  if (id != 0) qzui::SetControlId(widget, id);
  return widget;
}

}  // namespace

void InitCalvestrResources() {
  // A function static is initialised once, so repeated calls from the icon and the window register
  // the resources a single time. The comma expression only turns the void call into a value.
  static const bool done = (InitCalvestrResourcesOnce(), true);
  (void)done;
}

QIcon CalvestrIcon() {
  InitCalvestrResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/qz/icons/calvestr-32.png"), QSize(32, 32));
  icon.addFile(QStringLiteral(":/qz/icons/calvestr-16.png"), QSize(16, 16));
  return icon;
}

void BaudSlider::mouseReleaseEvent(QMouseEvent* e) {
  // The base class handles the event first, so listeners run after the slider has dealt with the
  // release.
  CWheelSliderCtrl::mouseReleaseEvent(e);
  emit captureReleased();
}

void BaudSlider::wheelEvent(QWheelEvent* e) {
  CWheelSliderCtrl::wheelEvent(e);
  emit wheelMoved();
}

// ---- serial settings ---------------------------------------------------------

ComSettingsWindow::ComSettingsWindow(qz::KyrApi& kyr, qzui::Services& ui, const std::string& standName,
                                     QWidget* parent)
    : QDialog(parent), model_(kyr, ui, standName) {
  setWindowTitle(QStringLiteral("COM Settings"));
  setFixedSize(330, 230);
  Place<QGroupBox>(this, comctl::kSpeedGroup, 10, 8, 310, 96, QStringLiteral("Speed"));
  slider_ = new BaudSlider(this);
  slider_->setGeometry(20, 28, 290, 32);
  slider_->setTickPosition(QSlider::TicksBelow);
  qzui::SetControlId(slider_, comctl::kSlider);
  Place<QLabel>(this, comctl::kMinText, 20, 66, 70, 20, QStringLiteral("min"));
  // Created without text, since the model writes the current rate here, such as "9600 Baud".
  Place<QLabel>(this, comctl::kBaudText, 110, 66, 110, 20)->setAlignment(Qt::AlignCenter);
  Place<QLabel>(this, comctl::kMaxText, 240, 66, 70, 20, QStringLiteral("max"))->setAlignment(Qt::AlignRight);
  Place<QGroupBox>(this, comctl::kLogGroup, 10, 112, 310, 70, QStringLiteral("Log Files"));
  Place<QCheckBox>(this, comctl::kLogBox, 20, 132, 200, 22, QStringLiteral("Log communication traffic"));
  Place<QPushButton>(this, comctl::kDeleteAll, 220, 150, 90, 24, QStringLiteral("Delete All"));
  Place<QPushButton>(this, comctl::kHelp, 30, 194, 90, 26, QStringLiteral("Help"));
  Place<QPushButton>(this, comctl::kOk, 130, 194, 90, 26, QStringLiteral("OK"))->setDefault(true);
  Place<QPushButton>(this, comctl::kCancel, 230, 194, 90, 26, QStringLiteral("Cancel"));

  // Both OK and Cancel end here with Accepted, so the result of exec does not tell them apart.
  model_.onEnd = [this] { QDialog::done(QDialog::Accepted); };
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  binding_->BindChildren(this);
  connect(slider_, &BaudSlider::captureReleased, this, [this] { model_.OnSliderCaptureReleased(); });
  connect(slider_, &BaudSlider::wheelMoved, this, [this] { model_.OnSliderWheel(); });
  // Comes last because it fills the controls through the binding made above.
  model_.OnInitDialog();
}

// Escape and the close box arrive here. The base reject is not called, so the window stays open
// until the model calls onEnd.
void ComSettingsWindow::reject() { model_.OnCancel(); }

// ---- About box ----------------------------------------------------------------

AboutWindow::AboutWindow(const AboutBoxTexts& texts, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(texts.title));
  setFixedSize(360, 170);
  auto* icon = new QLabel(this);
  icon->setPixmap(CalvestrIcon().pixmap(32, 32));
  icon->setGeometry(16, 16, 32, 32);
  // The pointers refer into the caller's texts and are used only within this constructor, so
  // nothing is copied before the labels are made.
  const std::pair<qzui::ControlId, const std::string*> lines[] = {{aboutctl::kVersionLine, &texts.versionLine},
                                                                   {aboutctl::kFunctionLine, &texts.functionLine},
                                                                   {aboutctl::kLine1, &texts.line1},
                                                                   {aboutctl::kLine2, &texts.line2}};
  int y = 14;
  for (const auto& [id, text] : lines) {
    Place<QLabel>(this, id, 64, y, 286, 20, QString::fromStdString(*text));
    // The four lines stand at y 14, 38, 62 and 86.
    y += 24;
  }
  auto* ok = Place<QPushButton>(this, aboutctl::kOk, 260, 130, 90, 26, QString::fromStdString(texts.okButton));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- main dialog --------------------------------------------------------------

CalvestrWindow::CalvestrWindow(qz::KyrApi& kyr, qzui::Services& ui, qzui::WindowRegistry& registry,
                               CalvestrEnvironment environment, QWidget* parent)
    : QDialog(parent),
      kyr_(kyr),
      ui_(ui),
      registry_(registry),
      version_(environment.version),
      model_(kyr, ui, *this, std::move(environment)) {
  // version_ is declared before model_ and so takes its copy before environment is moved into the
  // model. Swapping the two members would read a moved-from object.
  InitCalvestrResources();
  setWindowIcon(CalvestrIcon());
  setFixedSize(562, 548);
  BuildControls();
  registry_.Register(CCalvestrDlg::kDialogId, this);
  // Set before OnInitDialog, as the model can already end during start-up. The program checks
  // ended() before it runs the window.
  model_.onEnd = [this](DialogEnd how) { QDialog::done(how == DialogEnd::Ok ? Accepted : Rejected); };
  binding_ = std::make_unique<qzui::ControlBinding>(model_.view());
  binding_->BindChildren(this);
  // F1 in a window without help of its own (a box): the main window's.
  qzui::SetProgramHelpKeyAnswer([this] {
    model_.OnHelp();
    return true;
  });
  model_.OnInitDialog();
  setWindowTitle(QString::fromStdString(model_.title()));
}

CalvestrWindow::~CalvestrWindow() {
  // The answer captures this window, so it has to go before the window does.
  qzui::SetProgramHelpKeyAnswer({});
  registry_.Unregister(CCalvestrDlg::kDialogId);
}

void CalvestrWindow::BuildControls() {
  auto* picture = Place<QLabel>(this, ctl::kPicture, 10, 10, 96, 96);
  picture->setPixmap(QPixmap::fromImage(qzui::LoadBitmapImage(100)));

  Place<QLabel>(this, ctl::kStandHead, 120, 14, 60, 20);
  Place<QComboBox>(this, ctl::kStandList, 185, 10, 180, 24);
  Place<QComboBox>(this, ctl::kStandPortList, 375, 10, 90, 24)->setAccessibleName("Stand port");
  Place<QPushButton>(this, ctl::kComSettings, 475, 9, 44, 26);
  Place<QLabel>(this, ctl::kComSettingsLabel, 525, 14, 34, 20);
  auto* comButton = new qzui::CMappedBitmapButton(this);
  // Takes over the plain button placed above under the same id, which therefore must exist first.
  // The pictures go in as up, down, focused, disabled, which is why 116 precedes 115.
  comButton->SubclassAndLoad(ctl::kComSettings, this, 114, 116, 115, 117);
  Place<QLabel>(this, ctl::kLanguageHead, 120, 50, 60, 20);
  Place<QComboBox>(this, ctl::kLanguageList, 185, 46, 180, 24);

  Place<QLabel>(this, ctl::kComponentsHead, 10, 112, 110, 20);
  Place<QLabel>(this, ctl::kNameHead, 125, 112, 180, 20);
  Place<QLabel>(this, ctl::kPortHead, 315, 112, 90, 20);
  Place<QLabel>(this, ctl::kConnectHead, 412, 112, 60, 20);
  int y = 136;
  for (const ComponentRowSpec& row : kComponentRows) {
    const bool hidden = row.labelText == 0;  // the Lamp2 row
    // The hidden row lies on the first row's place and takes no height. The visible rows follow at
    // y 136, 166, 196 and so on.
    const int rowY = hidden ? 136 : y;
    Place<QLabel>(this, row.label, 10, rowY + 4, 112, 20);
    Place<QComboBox>(this, row.serverList, 125, rowY, 180, 24);
    Place<QComboBox>(this, row.portList, 315, rowY, 90, 24);
    Place<QCheckBox>(this, row.connectBox, 432, rowY + 2, 20, 20);
    Place<QPushButton>(this, row.testButton, 470, rowY, 80, 24);
    if (!hidden) y += 30;
  }
  int x = 10;
  for (qzui::ControlId id : {ctl::kOk, ctl::kCancel, ctl::kHelp, ctl::kInfo, ctl::kSetup}) {
    // y now lies just below the last visible row, so the buttons move down when the table gains a
    // row. Five of them at steps of 110 end at x 550, within the width of 562.
    auto* button = Place<QPushButton>(this, id, x, y + 16, 100, 28);
    if (id == ctl::kOk) button->setDefault(true);
    x += 110;
  }
}

void CalvestrWindow::reject() { model_.OnCancel(); }

void CalvestrWindow::RunComSettings(const std::string& standName) {
  ComSettingsWindow dialog(kyr_, ui_, standName, this);
  // The dialog's constructor has already run OnInitDialog, so the help file has to be handed over
  // here, before exec waits for the user.
  dialog.model().SetHelpFile(model_.helpFile());
  dialog.exec();
}

void CalvestrWindow::RunAbout() {
  AboutWindow dialog(MakeAboutBoxTexts(ui_.strings, version_), this);
  dialog.exec();
}

}  // namespace calvestr

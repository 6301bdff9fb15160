// The setup wizard's windows on Qt (library qz_wizard_qt): thin bindings of
// the shell's models.
//   MainDialogWindow        dialog 102, the host of CSundrellDlg
//   WizardSheetWindow       the wizard frame: one page at a time, Back,
//                           Next / Finish, Cancel and Help
//   ZDriveWindow, TransLightWindow, LampWindow
//                           the component windows 131, 132 and 168
//   RestoreWindow           dialog 164
//   ResetPageWidget         the reset-to-default page 211
//   InfoPageWidget          the last page, "Setup complete !"
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QMargins>
#include <QPointer>

#include <map>
#include <memory>

#include "app_common/ui/qt/ui_qt.h"
#include "wizard/shell/main_dialog.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace sundrell::qt {

// Throws away the mouse and keyboard input queued for the program's windows.
void DiscardQueuedInput();
// Bitmap 170, the main dialog's background tile, and the program's icon.
QImage DrawBackgroundTile();
QIcon DrawProgramIcon();
// The Z window's button icons 174 (to the reference point) and 175 (to the
// lower threshold).
QIcon DrawZButtonIcon(int id);

// The left edge for the sheet's frame so that the row of windows around it,
// `before` pixels left of it and `after` pixels right of it, lies inside
// the available span [availLeft, availLeft + availWidth): the sheet keeps
// its place when the row fits there, moves just far enough when it does
// not, and a row wider than the span starts at its left edge.
int SheetLeftForRow(int sheetLeft, int sheetWidth, int before, int after, int availLeft, int availWidth);

// A component window: a top-level tool window following its model's
// creation, place and visibility.
class ComponentWindowWidget : public QWidget {
  Q_OBJECT
 public:
  ComponentWindowWidget(ComponentWindow& model, QWidget* parent);
  ~ComponentWindowWidget() override;
  ComponentWindow& model() { return model_; }

 protected:
  void BindControls();
  void closeEvent(QCloseEvent* e) override;

 private:
  void Follow();
  ComponentWindow& model_;
  int laidOutWidth_;  // the width its controls are placed for
  std::unique_ptr<qzui::ControlBinding> binding_;
};

class ZDriveWindow : public ComponentWindowWidget {
  Q_OBJECT
 public:
  ZDriveWindow(CZDriveControlDlg& model, QWidget* parent);
};

class TransLightWindow : public ComponentWindowWidget {
  Q_OBJECT
 public:
  TransLightWindow(CTransLightControlDlg& model, QWidget* parent);
};

class LampWindow : public ComponentWindowWidget {
  Q_OBJECT
 public:
  LampWindow(CLampControlDlg& model, QWidget* parent);
};

// The last page: its title and "Setup complete !".
class InfoPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit InfoPageWidget(CWizPageInfo2& page, QWidget* parent = nullptr);
};

class ResetPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ResetPageWidget(CUJO2PCOReset2Default& page, QWidget* parent = nullptr);
  ~ResetPageWidget() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  CUJO2PCOReset2Default& page_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::map<qzui::ControlId, qzui::CColorLabel*> labels_;
};

class WizardSheetWindow : public QDialog, private WizardFrameEvents {
  Q_OBJECT
 public:
  WizardSheetWindow(CWizSheet& sheet, InvertedStandPages& inverted, QWidget* parent);
  ~WizardSheetWindow() override;

  QWidget* PageWidget(const WizardPage* page) const;
  QPushButton* backButton() const { return back_; }
  QPushButton* nextButton() const { return next_; }
  QPushButton* finishButton() const { return finish_; }
  QPushButton* cancelButton() const { return cancel_; }
  ZDriveWindow* zDriveWindow() const { return zDrive_; }
  TransLightWindow* transLightWindow() const { return transLight_; }
  LampWindow* lampWindow() const { return lamp_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakePageWidget(WizardPage& page);
  void PageWindowCreated(WizardPage& page) override;
  void PageWindowDestroyed(WizardPage& page) override;
  void ActivePageChanged(WizardPage* page) override;
  void ButtonsChanged(int flags) override;
  void TitleChanged(const std::string& title) override;
  void MessagePosted() override;
  void Ended(int result) override;
  void KeepSheetRect();
  void KeepRowOnScreen();
  // The row placed again once the window manager has framed a component
  // window shown (its frame was reckoned before), coalesced.
  void PlaceRowWhenFramed(QWidget* window);
  // The sheet grows to what its page or title needs (it is never made
  // smaller), the component windows shown beside it.
  void GrowTo(QSize stackNeeds);
  void FocusFirstChoice(QWidget* page);

  CWizSheet& sheet_;
  InvertedStandPages& inverted_;
  QStackedWidget* stack_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* help_ = nullptr;
  ZDriveWindow* zDrive_ = nullptr;
  TransLightWindow* transLight_ = nullptr;
  LampWindow* lamp_ = nullptr;
  std::map<const WizardPage*, QPointer<QWidget>> widgets_;
  QEventLoop loop_;
  bool deliveryPosted_ = false;
  bool rowPlacementPosted_ = false;
  std::map<const QWidget*, QMargins> framesReckoned_;
};

class RestoreWindow : public QDialog {
  Q_OBJECT
 public:
  RestoreWindow(CRestoreSettingsDlg& model, QWidget* parent);
  ~RestoreWindow() override;

 public slots:
  // Escape: only Continue ends the dialog.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  CRestoreSettingsDlg& model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
};

class MainDialogWindow : public QDialog {
  Q_OBJECT
 public:
  explicit MainDialogWindow(CSundrellDlg& model, QWidget* parent = nullptr);
  ~MainDialogWindow() override;
  WizardSheetWindow& sheetWindow() { return *sheet_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  CSundrellDlg& model_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::unique_ptr<WizardSheetWindow> sheet_;
  QPixmap tile_;
};

}  // namespace sundrell::qt

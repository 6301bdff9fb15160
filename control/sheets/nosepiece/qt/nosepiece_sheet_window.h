// The nosepiece sheet on Qt: thin bindings of the control and IC turret
// pages, the change-objective prompt's window and QtNosepieceSheet.
#pragma once

#include <QDialog>
#include <QTableWidget>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "app_common/ui/qt/ui_qt.h"
#include "control/sheets/nosepiece/nosepiece_sheet.h"

namespace pelvoran {

class NosepieceControlPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit NosepieceControlPageWidget(CTURno1& page, QWidget* parent = nullptr);
  ~NosepieceControlPageWidget() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CTURno1& page_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  QWidget* tabs_ = nullptr;
};

// The objective list is drawn from the model's rows and cells and bound as
// the page's list (its selected row, by keys or clicks); the editors are
// bound by control id.
class ObjectiveSetupPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ObjectiveSetupPageWidget(CTURsetup& page, QWidget* parent = nullptr);
  ~ObjectiveSetupPageWidget() override;
  QTableWidget* table() const { return table_; }

 private:
  void ShowRows();

  CTURsetup& page_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  QTableWidget* table_ = nullptr;
};

// Dialog 293 (parfocality, home position) or 292 (Koehler illumination).
class LearnPageWidget : public QWidget {
  Q_OBJECT
 public:
  LearnPageWidget(CLearnPage& page, bool koehler, QWidget* parent = nullptr);
  ~LearnPageWidget() override;

 private:
  void ApplyColours();

  CLearnPage& page_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  std::vector<std::pair<qzui::ControlId, qzui::CColorLabel*>> labels_;
};

class IcTurretPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit IcTurretPageWidget(CTURicprism& page, QWidget* parent = nullptr);
  ~IcTurretPageWidget() override;

 private:
  std::unique_ptr<qzui::ControlBinding> binding_;
};

// Dialog 775, following the prompt's window state.
class ChangeObjectiveWindow : public QDialog, private WindowEvents {
  Q_OBJECT
 public:
  explicit ChangeObjectiveWindow(CChangeObjectiveDlg& prompt);
  ~ChangeObjectiveWindow() override;

 private:
  void WindowCreated() override {}
  void WindowDestroyed() override { hide(); }
  void VisibilityChanged(bool visible) override;
  void ApplyColours();

  CChangeObjectiveDlg& prompt_;
  std::unique_ptr<qzui::ControlBinding> binding_;
  qzui::CColorLabel* requested_ = nullptr;
  qzui::CColorLabel* current_ = nullptr;
};

class QtNosepieceSheet : public qzui::SheetWindowHost<CTURsheet> {
 public:
  QtNosepieceSheet();
  ChangeObjectiveWindow* promptWindow() const { return prompt_.get(); }

 protected:
  void AddSheetPage(qzui::PropertyPage* page, const std::string& caption) override;

 private:
  std::unique_ptr<ChangeObjectiveWindow> prompt_;
};

}  // namespace pelvoran

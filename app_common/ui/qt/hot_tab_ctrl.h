// The hot-tracking tab control: a row of owner-drawn tabs over an area
// that holds one child window per tab (placed at (4, 28)); only the
// selected tab's child is shown. The tab under the mouse is drawn in the
// hover colour, the selected one in its own colour. Disabled tabs cannot be
// selected, by code or by the user. Behaviour: hot_tab_model.h.
#pragma once

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <vector>

#include "app_common/ui/hot_tab_model.h"

class QTimer;

namespace qzui {

class CHotTabCtrl : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kChildX = 4;
  static constexpr int kChildY = 28;

  explicit CHotTabCtrl(QWidget* parent = nullptr);
  void SetImageList(const QList<QPixmap>& images) { images_ = images; }
  // Appends a tab hosting `child` (made a child of this control and moved
  // to the child offset); returns its index.
  int AddTab(QWidget* child, const QString& text, int image);
  bool SelectTab(int index);
  void EnableTab(int index, bool enabled);
  bool IsTabEnabled(int index) const { return model_.IsTabEnabled(index); }
  int GetCurSel() const { return model_.Selection(); }
  QWidget* Child(int index) const;
  void SetHoverColor(ColorRef c) { model_.SetHoverColor(c); }
  void SetSelectedTextColor(ColorRef c);
  const HotTabModel& Model() const { return model_; }

  // The user's click on a tab (with the mouse or through an assistive
  // tool): selects it unless it is selected or disabled.
  virtual void UserClickTab(int index);

  QRect TabRect(int index) const;
  int TabAt(QPoint p) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void Apply(const HotTabEffects& fx);
  HotTabModel model_;
  std::vector<QWidget*> children_;
  QList<QPixmap> images_;
  QTimer* hoverTimer_;
  QPoint mouse_{-1, -1};  // last known pointer position, (-1, -1) outside
};

}  // namespace qzui

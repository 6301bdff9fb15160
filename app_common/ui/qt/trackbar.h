// Trackbar, spin control and button-row tabs as Qt widgets that report
// user actions the way the page models expect (userScroll / userSelected
// signals); values set from code report nothing.
#pragma once

#include <QList>
#include <QSlider>
#include <QWidget>

#include <vector>

#include "app_common/ui/color_slider_model.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/scroll_models.h"

class QTimer;
class QToolButton;

namespace qzui {

// A trackbar: vertical ones have their minimum at the top. Keys: up/left
// and down/right step a line, page up/down a page, home/end to the ends;
// a click beside the thumb steps a page towards it; dragging tracks the
// thumb. Each action is reported as scroll codes, end-scroll last.
class Trackbar : public QSlider {
  Q_OBJECT
 public:
  explicit Trackbar(Qt::Orientation orientation, QWidget* parent = nullptr);
  bool IsHorizontal() const { return orientation() == Qt::Horizontal; }
  // Range, position, line and page as the scroll models see them.
  ScrollState State() const;
  void SetState(const ScrollState& s);  // without notifications
  void SetTickSides(TickSides sides);
  TickSides GetTickSides() const { return ticks_; }
  // The groove filled from the maximum end to the thumb (for a value that
  // grows towards the minimum position) instead of from the minimum end.
  void SetFillFromMax(bool fromMax);
  bool FillFromMax() const { return fillFromMax_; }
  // The trackbar's selection range (drawn by the colour slider).
  void SetSelection(int start, int end);
  int SelectionStart() const { return selStart_; }
  int SelectionEnd() const { return selEnd_; }
  // The thumb's rectangle and the position a point along the slider stands for.
  virtual QRect ThumbRect() const;
  virtual int PosAt(QPoint p) const;

 signals:
  void userScroll(int code, int pos);

 protected:
  void Deliver(const std::vector<ScrollEvent>& events);

  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  TickSides ticks_ = TickSides::BottomRight;
  bool fillFromMax_ = false;
  int selStart_ = 0;
  int selEnd_ = 0;
  bool dragging_ = false;
  bool paged_ = false;
  int dragOffset_ = 0;
};

// An up-down control: two arrow buttons. Each press (and each repeat while
// held) reports thumb-position with the new position, the release
// end-scroll. The default range is 100..0, so the up arrow lowers the
// position until a range is set.
class SpinButton : public QWidget {
  Q_OBJECT
 public:
  explicit SpinButton(QWidget* parent = nullptr);
  ScrollState State() const { return state_; }
  void SetState(const ScrollState& s) { state_ = s; }  // without notifications
  // A position the user sets another way (an assistive tool): reported as
  // thumb-position and end-scroll.
  void SetByUser(int pos);
  QToolButton* UpArrow() const { return up_; }
  QToolButton* DownArrow() const { return down_; }

 signals:
  void userScroll(int code, int pos);

 private:
  void Press(bool up);
  void Release();
  void Repeat();
  ScrollState state_;
  QToolButton* up_;
  QToolButton* down_;
  QTimer* repeat_;
  bool repeatingUp_ = true;
};

// A row of buttons acting as tabs: one or none selected, items with data,
// images and enable flags. A click on an enabled unselected button selects
// it and reports userSelected; a click on the selected one changes nothing.
// The row is one stop of the Tab walk (tab_stops.h), in the row's place;
// the arrow keys move the focus to the item before (Up, Left) or after
// (Down, Right), round at the ends, the disabled and hidden passed over,
// and Space or Return selects the one with the focus as a click does (an
// item may start a motion, which a focus move never does).
class TabRow : public QWidget {
  Q_OBJECT
 public:
  explicit TabRow(QWidget* parent = nullptr);
  void SetImages(const QList<QIcon>& images);
  void SetItems(const ItemList& items);     // without notifications
  void SetSelection(int index);            // -1 clears; without notifications
  int Selection() const { return selection_; }
  int Count() const { return static_cast<int>(buttons_.size()); }
  QToolButton* Button(int index) const { return buttons_[static_cast<std::size_t>(index)]; }

 signals:
  void userSelected(int index);

 private:
  void Clicked(int index);
  void FitItems();
  bool eventFilter(QObject* watched, QEvent* event) override;
  std::vector<QToolButton*> buttons_;
  QList<QIcon> images_;
  int selection_ = -1;
};

}  // namespace qzui

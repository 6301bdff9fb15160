// The selected row of a list of one level of rows (QListWidget,
// QTableWidget, QTreeWidget: any single-selection item view) kept as the
// row the keyboard stands on, and each row the user selects told once:
//   - a row the keyboard moves to (arrows, Page Up/Down, Home, End, a typed
//     letter, also with Ctrl) or a click chooses is selected and told;
//   - a click on a row, and Space or Return on the row the focus stands
//     on, also choose it as a click does (told after the selection, also
//     when the row was selected already): a page that moves the stand for
//     a row acts on this, not on the keys that only move through the rows;
//   - Tab and Shift+Tab leave the list for the window's next and previous
//     control (the list takes no part of them, a table no cell walk);
//   - the focus coming into a list with nothing selected leaves no row
//     current, so the first Down or Up selects the first row;
//   - a row selected by code (Select, or anything done while the list's
//     signals are blocked) becomes the row the keys go on from; it is not
//     told;
//   - in a table of rows Home and End go to the first and the last row;
//   - the user cannot take the selection away (Ctrl+click on the selected
//     row keeps it).
// ControlBinding keeps every list it binds so; a window that shows rows of
// its own fills them with the list's signals blocked.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractItemView;
class QItemSelection;
class QModelIndex;

namespace qzui {

class RowSelection : public QObject {
  Q_OBJECT
 public:
  // Made once per list (a child of it); Of finds it.
  RowSelection(QAbstractItemView* list, std::function<void(int row)> onUserSelect,
               std::function<void(int row)> onUserChoose = {});
  static RowSelection* Of(const QAbstractItemView* list);
  void SetHandler(std::function<void(int row)> onUserSelect, std::function<void(int row)> onUserChoose = {}) {
    onUserSelect_ = std::move(onUserSelect);
    onUserChoose_ = std::move(onUserChoose);
  }

  // From code: row -1 selects none; nothing is told.
  void Select(int row);
  // The selected row, -1 for none.
  int Selected() const;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool FromCode() const;
  void CurrentChanged(const QModelIndex& current, const QModelIndex& previous);
  void SelectionChanged();
  // Selects the row (the one selected) and makes it the current row.
  void Mark(int row);
  void Tell(int row);
  void Choose(int row);

  QPointer<QAbstractItemView> list_;
  std::function<void(int)> onUserSelect_;
  std::function<void(int)> onUserChoose_;
  int told_ = -1;  // the row the program knows as selected
  int marking_ = 0;
  bool focusing_ = false;  // the focus coming in by the keyboard
};

// Tab and Shift+Tab leave every list of the program's windows, made by the
// toolkit or not: item views walk no cells with them. Installed once per
// application (QtServices and the window tests' application do).
void KeepTabOutOfLists();

}  // namespace qzui

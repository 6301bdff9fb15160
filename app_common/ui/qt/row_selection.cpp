#include "app_common/ui/qt/row_selection.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTableView>

#include "app_common/ui/qt/qt_basics.h"

namespace qzui {

namespace {

// Turns the cell walk of Tab off for each item view before it is first shown.
class ListTabKeys : public QObject {
 public:
  using QObject::QObject;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* list = qobject_cast<QAbstractItemView*>(watched)) list->setTabKeyNavigation(false);
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void KeepTabOutOfLists() {
  InstallApplicationFilterOnce(QStringLiteral("qzui-list-tab-keys"), [](QObject* app) { return new ListTabKeys(app); });
}

RowSelection::RowSelection(QAbstractItemView* list, std::function<void(int row)> onUserSelect,
                           std::function<void(int row)> onUserChoose)
    : QObject(list), list_(list), onUserSelect_(std::move(onUserSelect)), onUserChoose_(std::move(onUserChoose)) {
  setObjectName(QStringLiteral("qzui-row-selection"));
  list->setTabKeyNavigation(false);
  if (QItemSelectionModel* selection = list->selectionModel()) {
    connect(selection, &QItemSelectionModel::currentChanged, this, &RowSelection::CurrentChanged);
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
  }
  // A click chooses the row it selected (or kept selected).
  connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && list_ != nullptr && list_->selectionModel()->isRowSelected(index.row(), index.parent()))
      Choose(index.row());
  });
  list->installEventFilter(this);
  told_ = Selected();
}

RowSelection* RowSelection::Of(const QAbstractItemView* list) {
  return list == nullptr ? nullptr : list->findChild<RowSelection*>(QString(), Qt::FindDirectChildrenOnly);
}

int RowSelection::Selected() const {
  if (list_ == nullptr || list_->selectionModel() == nullptr) return -1;
  const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void RowSelection::Select(int row) {
  if (list_ == nullptr || list_->model() == nullptr) return;
  if (row >= list_->model()->rowCount(list_->rootIndex())) row = -1;
  Mark(row);
  told_ = row < 0 ? -1 : row;
}

bool RowSelection::FromCode() const { return marking_ > 0 || list_ == nullptr || list_->signalsBlocked(); }

void RowSelection::Mark(int row) {
  QItemSelectionModel* selection = list_ != nullptr ? list_->selectionModel() : nullptr;
  if (selection == nullptr) return;
  ++marking_;
  if (row < 0) {
    selection->clear();
  } else {
    const QModelIndex current = list_->currentIndex();
    const QModelIndex index = list_->model()->index(row, current.isValid() ? current.column() : 0, list_->rootIndex());
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  --marking_;
}

void RowSelection::Tell(int row) {
  if (row == told_) return;
  told_ = row;
  if (onUserSelect_) onUserSelect_(row);
}

void RowSelection::Choose(int row) {
  if (onUserChoose_) onUserChoose_(row);
}

void RowSelection::CurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (FromCode() || !current.isValid()) return;
  const int row = current.row();
  if (!list_->selectionModel()->isRowSelected(row, current.parent())) {
    // The focus came in and the list put its focus on a row of its own
    // choice: nothing is chosen until a key or a click chooses.
    if (focusing_ && !previous.isValid() && Selected() < 0) {
      ++marking_;
      list_->selectionModel()->clearCurrentIndex();
      --marking_;
      return;
    }
    Mark(row);
  }
  Tell(row);
}

void RowSelection::SelectionChanged() {
  if (FromCode()) return;
  const int row = Selected();
  if (row < 0) {
    // Ctrl+click took the selection away: the row stays chosen.
    if (told_ >= 0) Mark(told_);
    return;
  }
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid() || current.row() != row) Mark(row);
  Tell(row);
}

bool RowSelection::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
    // Only while the list takes the focus in (its own handler runs next).
    focusing_ = true;
    QMetaObject::invokeMethod(this, [this] { focusing_ = false; }, Qt::QueuedConnection);
  } else if (event->type() == QEvent::KeyPress) {
    auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    // A table of rows is a list: Home and End go to its first and last row,
    // not to the ends of a row.
    if ((key == Qt::Key_Home || key == Qt::Key_End) && !(press->modifiers() & Qt::ControlModifier) &&
        qobject_cast<QTableView*>(list_) != nullptr && list_->selectionBehavior() == QAbstractItemView::SelectRows) {
      QKeyEvent rowKey(QEvent::KeyPress, key, press->modifiers() | Qt::ControlModifier, press->text(),
                       press->isAutoRepeat(), static_cast<quint16>(press->count()));
      QCoreApplication::sendEvent(list_, &rowKey);
      return true;
    }
    const QModelIndex current = list_->currentIndex();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid() &&
        list_->isEnabled()) {
      if (!list_->selectionModel()->isRowSelected(current.row(), current.parent())) {
        Mark(current.row());
        Tell(current.row());
      }
      Choose(current.row());
      // Return goes on to the list and the window (an activated row, the
      // default button).
      return key == Qt::Key_Space;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace qzui

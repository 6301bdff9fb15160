/*
 * Puts a PropertySheetModel on screen as a tab bar above a stack of page widgets. Tab clicks, page
 * keys and closing are passed to the model; its callbacks make, show or delete the page widgets,
 * and SyncTabs copies its page list and active index back to the tabs. AddPage stores a page's
 * factory, which PageWindowCreated uses and which is kept when the widget is deleted. The model is
 * held by reference and has to outlive the window.
 */
#include "app_common/ui/qt/property_sheet.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/tab_stops.h"
#include "app_common/ui/user_action.h"

namespace qzui {

PropertySheetWindow::PropertySheetWindow(PropertySheetModel& model)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      model_(model) {
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabBar(this);
  tabs_->setExpanding(false);
  stack_ = new QStackedWidget(this);
  layout->addWidget(tabs_);
  layout->addWidget(stack_);
  // A dialog frame: the sheet keeps the size of its largest page.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setWindowTitle(QString::fromStdString(model_.Title()));
  // Only the user's clicks change the tab bar's index; the model decides.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    RunUserAction([&] { model_.SetActivePage(index); });
    // The tab bar has already moved when this runs. If the model stays on its page, this puts the
    // old tab back.
    SyncTabs();
  });
  // Registered once tabs_ and stack_ exist, because the callbacks use both.
  model_.SetWindowEvents(this);
  SyncTabs();
  // The page keys of every desktop program's sheets, before any control of
  // a page sees them (a slider would take Ctrl+Page Down as Page Down).
  const std::pair<QKeySequence, int> pageKeys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
      {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
      {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
  };
  for (const auto& [keys, step] : pageKeys) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, step = step] { StepPage(step); });
  }
  // F1 on the tabs: the help of the page shown.
  SetHelpKeyAnswer(this, [this] { return AnswerHelpKeyWithin(stack_->currentWidget()); });
}

PropertySheetWindow::~PropertySheetWindow() { model_.SetWindowEvents(nullptr); }

void PropertySheetWindow::AddPage(PropertyPage* page, const std::string& caption, PageFactory factory) {
  factories_[page] = std::move(factory);
  model_.AddPage(page, caption);
}

QWidget* PropertySheetWindow::PageWidget(const PropertyPage* page) const {
  auto it = widgets_.find(page);
  return it == widgets_.end() ? nullptr : it->second;
}

void PropertySheetWindow::closeEvent(QCloseEvent* e) {
  // Qt would hide the window itself on an accepted event; ignoring it leaves that to the model,
  // which reaches the window through VisibilityChanged.
  e->ignore();
  RunUserAction([&] { model_.Close(); });
}

void PropertySheetWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void PropertySheetWindow::StepPage(int step) {
  const int count = model_.GetPageCount();
  if (count < 2 || model_.GetActiveIndex() < 0) return;
  QWidget* focus = QApplication::focusWidget();
  // Read before the page changes, since hiding the old page can move the focus.
  const bool onTabs = focus == tabs_;
  // The second remainder keeps the index in range for a step back: with 3 pages, from page 0 by
  // -1, -1 % 3 is -1, and adding 3 gives page 2.
  const int next = ((model_.GetActiveIndex() + step) % count + count) % count;
  RunUserAction([&] { model_.SetActivePage(next); });
  SyncTabs();
  if (onTabs || model_.GetActiveIndex() != next) return;
  // The page's first control the Tab walk stops at.
  QWidget* page = stack_->currentWidget();
  if (page == nullptr) return;
  SetGroupTabStops(this);
  // The focus chain is a ring through the whole window, so widgets outside the page are passed
  // over and the walk ends when it is back at the page.
  for (QWidget* w = page->nextInFocusChain(); w != nullptr && w != page; w = w->nextInFocusChain()) {
    if (!page->isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && w->isVisibleTo(this) && w->focusProxy() == nullptr) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void PropertySheetWindow::PageWindowCreated(PropertyPage& page) {
  auto f = factories_.find(&page);
  // A page without a factory gets an empty widget, so it still has a place in the stack.
  QWidget* w = f != factories_.end() && f->second ? f->second(page) : new QWidget;
  widgets_[&page] = w;
  stack_->addWidget(w);
}

void PropertySheetWindow::PageWindowDestroyed(PropertyPage& page) {
  auto it = widgets_.find(&page);
  if (it == widgets_.end()) return;
  // removeWidget only takes the widget out of the stack; it does not delete it.
  stack_->removeWidget(it->second);
  delete it->second;
  widgets_.erase(it);
}

void PropertySheetWindow::ActivePageChanged(PropertyPage* page) {
  if (QWidget* w = PageWidget(page)) stack_->setCurrentWidget(w);
  SyncTabs();
}

void PropertySheetWindow::PagesChanged() { SyncTabs(); }

void PropertySheetWindow::SyncTabs() {
  // Adding, removing or selecting a tab can emit currentChanged, which would reach the model as a
  // user's click.
  const QSignalBlocker block(tabs_);
  while (tabs_->count() > model_.GetPageCount()) tabs_->removeTab(tabs_->count() - 1);
  for (int i = 0; i < model_.GetPageCount(); ++i) {
    const QString caption = QString::fromStdString(model_.GetPageCaption(i));
    if (i < tabs_->count()) {
      tabs_->setTabText(i, caption);
    } else {
      tabs_->addTab(caption);
    }
  }
  tabs_->setCurrentIndex(model_.GetActiveIndex());
}

void PropertySheetWindow::VisibilityChanged(bool visible) { setVisible(visible); }

void PropertySheetWindow::TitleChanged(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

}  // namespace qzui

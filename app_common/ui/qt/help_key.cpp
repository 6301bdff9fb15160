#include "app_common/ui/qt/help_key.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <utility>

#include "app_common/ui/qt/accessibility.h"

namespace qzui {

namespace {

// The answer of a scope, kept as a child of it so that it goes with it.
class HelpKeyAnswerHolder : public QObject {
 public:
  HelpKeyAnswerHolder(QWidget* scope, HelpKeyAnswer answer) : QObject(scope), answer_(std::move(answer)) {
    setObjectName(kName);
  }
  static constexpr const char* kName = "qzHelpKeyAnswer";
  bool Answer() const { return answer_ && answer_(); }
  void Replace(HelpKeyAnswer answer) { answer_ = std::move(answer); }

 private:
  HelpKeyAnswer answer_;
};

// (The holder has no meta-object of its own: it is found by its name.)
HelpKeyAnswerHolder* HolderOf(const QWidget* scope) {
  return dynamic_cast<HelpKeyAnswerHolder*>(
      scope->findChild<QObject*>(QString::fromLatin1(HelpKeyAnswerHolder::kName), Qt::FindDirectChildrenOnly));
}

HelpKeyAnswer& ProgramAnswer() {
  static HelpKeyAnswer answer;
  return answer;
}

QPointer<QWidget>& LastInput() {
  static QPointer<QWidget> window;
  return window;
}

// F1 pressed anywhere in the program: the answer of where it was pressed.
class HelpKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
      if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->window() != nullptr)
        LastInput() = widget->window();
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    // A held key asks once.
    if (key->isAutoRepeat()) return true;
    return AnswerHelpKey(widget);
  }
};

// Installed on the application once an answer is set or input is watched
// (again for a new application).
void InstallHelpKeyFilter() {
  static QPointer<HelpKeyFilter> filter;
  if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
  filter = new HelpKeyFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace

void SetHelpKeyAnswer(QWidget* scope, HelpKeyAnswer answer) {
  if (scope == nullptr) return;
  HelpKeyAnswerHolder* holder = HolderOf(scope);
  if (!answer) {
    delete holder;
    return;
  }
  if (holder != nullptr) {
    holder->Replace(std::move(answer));
  } else {
    new HelpKeyAnswerHolder(scope, std::move(answer));
  }
  InstallHelpKeyFilter();
}

bool HasHelpKeyAnswer(const QWidget* scope) { return scope != nullptr && HolderOf(scope) != nullptr; }

void SetProgramHelpKeyAnswer(HelpKeyAnswer answer) {
  ProgramAnswer() = std::move(answer);
  InstallHelpKeyFilter();
}

bool AnswerHelpKey(QWidget* from) {
  // parentWidget() leads from a dialog to its owner.
  for (QWidget* w = from; w != nullptr; w = w->parentWidget()) {
    if (const HelpKeyAnswerHolder* holder = HolderOf(w); holder != nullptr && holder->Answer()) return true;
  }
  const HelpKeyAnswer program = ProgramAnswer();
  return program && program();
}

bool AnswerHelpKeyWithin(QWidget* part) {
  if (part == nullptr) return false;
  if (const HelpKeyAnswerHolder* own = HolderOf(part); own != nullptr && own->Answer()) return true;
  for (const QObject* found : part->findChildren<QObject*>(QString::fromLatin1(HelpKeyAnswerHolder::kName))) {
    const auto* holder = dynamic_cast<const HelpKeyAnswerHolder*>(found);
    const auto* scope = qobject_cast<const QWidget*>(found->parent());
    if (holder == nullptr || scope == nullptr) continue;
    if (scope == part || !scope->isVisibleTo(part)) continue;
    if (holder->Answer()) return true;
  }
  return false;
}

void WatchInput() { InstallHelpKeyFilter(); }

QWidget* LastInputWindow() { return LastInput().data(); }

bool IsHelpCaption(const QString& caption) {
  QString name = CleanName(caption);
  while (name.endsWith('.')) name.chop(1);
  return name.compare(QStringLiteral("Help"), Qt::CaseInsensitive) == 0 || name == QStringLiteral("?");
}

}  // namespace qzui

/*
 * Gives Tab at most one button to stop at in each group of choices, by changing the buttons' focus
 * policies. An application-wide filter starts a pass over a window when it is activated and again
 * before a Tab key is handled. The pass collects the window's groups, picks one stop for each and
 * takes the Tab bit from the other members. Each button's own policy is kept as a property on it,
 * so a later pass can give the bit back.
 */
#include "app_common/ui/qt/tab_stops.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <map>

#include "app_common/ui/qt/qt_basics.h"
#include "app_common/ui/qt/trackbar.h"

namespace qzui {

namespace {

constexpr const char* kChoiceGroupProperty = "qzChoiceGroup";
// The focus policy a button had before it was made a group's Tab stop or
// taken out of the Tab walk (Qt changes it too when a group's button gets
// the focus).
constexpr const char* kOwnPolicyProperty = "qzOwnFocusPolicy";

// Records the policy on the first call and answers from that record afterwards, since the live
// policy may by then be a reduced one. StrongFocus (0x0b) without TabFocus (0x01) reads as 0x0a
// and is taken as StrongFocus.
Qt::FocusPolicy OwnPolicy(QAbstractButton* b) {
  const QVariant own = b->property(kOwnPolicyProperty);
  if (own.isValid()) return static_cast<Qt::FocusPolicy>(own.toInt());
  Qt::FocusPolicy policy = b->focusPolicy();
  // Qt takes the Tab stop away from the other buttons of a group when one
  // gets the focus: theirs was the strong focus.
  if (policy == (Qt::StrongFocus & ~Qt::TabFocus)) policy = Qt::StrongFocus;
  b->setProperty(kOwnPolicyProperty, static_cast<int>(policy));
  return policy;
}

bool CanTakeTabFocus(QAbstractButton* b, const QWidget* window) {
  return (OwnPolicy(b) & Qt::TabFocus) != 0 && b->isEnabled() && b->isVisibleTo(window);
}

bool IsChoiceGroup(const QButtonGroup* group) {
  return group != nullptr && (group->exclusive() || group->property(kChoiceGroupProperty).toBool());
}

class GroupTabKeys : public QObject {
 public:
  using QObject::QObject;

 private:
  // The stops are set before the key goes on to the widget, so the focus moves by the buttons'
  // present checked and enabled states. The event is not consumed, and Tab with Ctrl or Alt starts
  // no pass.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
      if (tab && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0)
        if (auto* w = qobject_cast<QWidget*>(watched)) SetGroupTabStops(w->window());
    } else if (event->type() == QEvent::WindowActivate) {
      if (auto* w = qobject_cast<QWidget*>(watched); w != nullptr && w->isWindow()) SetGroupTabStops(w);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

std::vector<std::vector<QAbstractButton*>> ChoiceGroups(const QWidget* window) {
  std::vector<std::vector<QAbstractButton*>> groups;
  std::map<const QObject*, std::size_t> index;  // group, parent or row: its entry
  const auto add = [&](const QObject* key, QAbstractButton* b) {
    auto [it, made] = index.try_emplace(key, groups.size());
    if (made) groups.emplace_back();
    groups[it->second].push_back(b);
  };
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->window() != window || !b->isCheckable()) continue;
    if (IsChoiceGroup(b->group())) {
      // The first checkable member found enters the whole button group; the members found later
      // see its key in index and add nothing.
      if (index.count(b->group()) == 0) {
        index[b->group()] = groups.size();
        const QList<QAbstractButton*> members = b->group()->buttons();
        groups.emplace_back(members.begin(), members.end());
      }
    } else if (const auto* row = qobject_cast<const TabRow*>(b->parentWidget())) {
      add(row, b);
    } else if (b->group() == nullptr && b->autoExclusive() && qobject_cast<QRadioButton*>(b) != nullptr) {
      add(b->parentWidget(), b);
    }
  }
  return groups;
}

// The checked button wins if Tab can reach it, else the first that can be reached: with the second
// of three checked but disabled, the first is the stop. Null when none qualifies, and then every
// member loses its Tab bit.
QAbstractButton* GroupTabStop(const std::vector<QAbstractButton*>& group) {
  if (group.empty()) return nullptr;
  const QWidget* window = group.front()->window();
  for (QAbstractButton* b : group)
    if (b->isChecked() && CanTakeTabFocus(b, window)) return b;
  for (QAbstractButton* b : group)
    if (CanTakeTabFocus(b, window)) return b;
  return nullptr;
}

void SetGroupTabStops(QWidget* window) {
  if (window == nullptr) return;
  for (const std::vector<QAbstractButton*>& group : ChoiceGroups(window)) {
    QAbstractButton* stop = GroupTabStop(group);
    for (QAbstractButton* b : group) {
      const Qt::FocusPolicy own = OwnPolicy(b);
      // Worked out from the recorded policy, not the live one, so repeated passes give the same
      // result; a button that is not the stop keeps its click focus.
      const Qt::FocusPolicy policy = b == stop ? own : static_cast<Qt::FocusPolicy>(own & ~Qt::TabFocus);
      if (b->focusPolicy() != policy) b->setFocusPolicy(policy);
    }
  }
}

void KeepGroupsOneTabStop() {
  InstallApplicationFilterOnce(QStringLiteral("qzui-group-tab-keys"), [](QObject* app) { return new GroupTabKeys(app); });
}

// Makes a group that is not exclusive count as one choice group too; it takes effect at the next
// pass.
void MarkChoiceGroup(QObject* group) { group->setProperty(kChoiceGroupProperty, true); }

}  // namespace qzui

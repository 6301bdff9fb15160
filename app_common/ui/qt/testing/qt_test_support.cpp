/*
 * Gives tests a Qt application and a set of checks that examine a live window and return their
 * findings as lines of text, an empty result meaning nothing was found. EnsureApplication has to
 * run before the rest, since widgets need an application. The measuring checks compare the room a
 * text or control needs with the room it has, and the accessibility checks walk the tree a screen
 * reader is given. The keyboard checks type key events, let ProcessEvents deliver what follows and
 * then read focus, selection or page, so they leave the window in another state than they found
 * it.
 */
#include "app_common/ui/qt/testing/qt_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/help_window.h"
#include "app_common/ui/qt/hot_tab_ctrl.h"
#include "app_common/ui/qt/owner_drawn.h"
#include "app_common/ui/qt/property_sheet.h"
#include "app_common/ui/qt/qt_services.h"
#include "app_common/ui/qt/row_selection.h"
#include "app_common/ui/qt/tab_stops.h"
#include "app_common/ui/qt/trackbar.h"
#include "app_common/ui/qt/leak_check.h"
#include "app_common/ui/qt/window_placement.h"

namespace qzui::testing {

namespace {

// The leak check runs when the tests are done, while Qt's own threads and
// globals still live (app_common/ui/qt/leak_check.h).
class LeakCheckWhenTestsEnd : public ::testing::Environment {
 public:
  void TearDown() override { CheckLeaksNow(); }
};

// Registered during static initialization, so it is in place before the tests start. GoogleTest
// owns the environment from then on and deletes it; nothing here may.
const ::testing::Environment* const kLeakCheck = ::testing::AddGlobalTestEnvironment(new LeakCheckWhenTestsEnd);

}  // namespace

// Makes the application on the first call; later calls return at once, also when a fixture has
// made one itself. The installs at the end are skipped with it, so this function adds them once at
// most.
void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  // The platform plugin is picked while QApplication is constructed, so the variable must be set
  // before. A value already in the environment wins, which lets a developer run the tests on a
  // real display.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to argc and argv for its whole life, so they are static; plain
  // locals would dangle once this function returns.
  static int argc = 1;
  static char name[] = "qz_ui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the test program
  // As a program's services do once its application is made (a fixture may
  // make them before).
  InstallAccessibleInterfaces();
  // These act on the whole application, so it must exist by now. ListKeyFaults and TabWalkFaults
  // expect the key behaviour they set up.
  KeepTabOutOfLists();
  KeepGroupsOneTabStop();
}

// Returns the path of the written PNG, or an empty string when the folder or the file could not be
// written. Without a name the running test gives it: suite "Sizes/Page" and test "Fits/0" become
// "Sizes_Page.Fits_0.png". Only this derived name has its slashes replaced, as they would
// otherwise be read as folders; a name passed in is used as it is.
QString SaveScreenshot(QWidget* widget, const QString& name) {
  QString file = name;
  if (file.isEmpty()) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    file = info != nullptr ? QString("%1.%2").arg(info->test_suite_name(), info->name()) : QString("screenshot");
    file.replace('/', '_');
  }
  const QDir dir(QStringLiteral(QZ_SCREENSHOT_DIR));
  if (!dir.mkpath(".")) return QString();
  // Polishing comes before the layout, because the style can change fonts and margins and with
  // them the sizes the layout hands out.
  widget->ensurePolished();
  if (widget->layout() != nullptr) widget->layout()->activate();
  const QString path = dir.filePath(file + ".png");
  return widget->grab().save(path, "PNG") ? path : QString();
}

// Deferred deletions are sent explicitly, since processEvents does not carry them out when no
// event loop is running, as in a test. They go first, so an object whose deleteLater is called
// while the second line runs may live on until the next call.
void ProcessEvents() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

namespace {

// The common form of a size fault, such as "Apply: needs 80x20, has 60x20". Simplifying the text
// folds its line breaks and runs of blanks, so a fault stays on one line.
std::string Line(const QString& text, QSize need, QSize has) {
  return QString("%1: needs %2x%3, has %4x%5")
      .arg(text.simplified())
      .arg(need.width())
      .arg(need.height())
      .arg(has.width())
      .arg(has.height())
      .toStdString();
}

// Shown inside the window (hidden ancestors hide it too).
bool Shown(const QWidget* w, const QWidget* window) { return w->isVisibleTo(const_cast<QWidget*>(window)); }

}  // namespace

// Settles the layouts first, so that the sizes compared are the final ones, then measures labels
// and buttons with their own fonts. The faults of CutControls are added at the end, so a caller of
// this needs no second call for them.
std::vector<std::string> ClippedTexts(QWidget* window) {
  window->ensurePolished();
  // The window's layout goes before those of its children: it sets the sizes the inner layouts
  // have to share out.
  if (window->layout() != nullptr) window->layout()->activate();
  for (QWidget* child : window->findChildren<QWidget*>())
    if (child->layout() != nullptr) child->layout()->activate();
  std::vector<std::string> clipped;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    // The text of a rich text label is markup, and the font metrics would count its tags as
    // visible letters.
    if (!Shown(label, window) || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
    if (!label->pixmap().isNull()) continue;
    const QRect room = label->contentsRect();
    // Qt's default indent is negative and means that the label chooses one itself; it is counted
    // as none here.
    const int indent = label->indent() > 0 ? label->indent() : 0;
    const QFontMetrics metrics = label->fontMetrics();
    // Blanks at the end take room but show nothing.
    const QString text = label->text().trimmed();
    QSize need;
    if (label->wordWrap()) {
      // The height of 100000 is only a bound no text reaches, so the width alone decides where
      // lines break. In a label 200 wide with an indent of 10 the text wraps at 190; a result of
      // 185x45 then gives a need of 195x45.
      const QRect r = metrics.boundingRect(QRect(0, 0, room.width() - indent, 100000),
                                           Qt::TextWordWrap | int(label->alignment()), text);
      need = QSize(r.width() + indent, r.height());
    } else {
      need = metrics.size(Qt::TextShowMnemonic, text);
      need.rwidth() += indent;
    }
    // A wrapped text may use the font's leading below its last line.
    const int leading = label->wordWrap() ? std::max(0, metrics.lineSpacing() - metrics.height()) + 1 : 0;
    // Only a wrapped text gets slack, and only in height. With a line spacing of 17 and a font
    // height of 15 the slack is 2 + 1 = 3, so in a label 45 high a need of 48 passes and 49 is a
    // fault.
    if (need.width() > room.width() || need.height() > room.height() + leading)
      clipped.push_back(Line(text, need, room.size()));
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!Shown(button, window) || button->text().isEmpty()) continue;
    const QString text = button->text().trimmed();
    const QFontMetrics metrics = button->fontMetrics();
    QStyle* style = button->style();
    // Lines broken where the text breaks them; mnemonic markers not shown.
    const QSize lines = metrics.size(Qt::TextShowMnemonic, text);
    // Starts from the bare text; the branches below add what the button's kind draws beside or
    // around it.
    int width = lines.width();
    int height = lines.height();
    if (qobject_cast<QCheckBox*>(button) != nullptr) {
      // The indicator stands beside the text, so it adds to the width only: a text 60 wide, an
      // indicator of 13 and a spacing of 6 need 79.
      width += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    } else if (qobject_cast<QRadioButton*>(button) != nullptr) {
      width += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
    } else if (const auto* tool = qobject_cast<QToolButton*>(button);
               tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
      continue;  // the text is not shown
    } else if (qobject_cast<QPushButton*>(button) != nullptr || qobject_cast<QToolButton*>(button) != nullptr) {
      // Inside the frame.
      const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
      // The frame width was doubled above, so one addition covers both opposite sides.
      width += frame;
      height += frame;
      // The 4 pixels are allowed for the gap between picture and text, as for the items of a combo
      // box in CutControls.
      if (!button->icon().isNull()) width += button->iconSize().width() + 4;
    } else {
      // How other button classes lay out their text can't be told from here, so they are not
      // measured.
      continue;
    }
    const QSize need(width, height);
    if (need.width() > button->width() || need.height() > button->height())
      clipped.push_back(Line(text, need, button->size()));
  }
  for (const std::string& fault : CutControls(window)) clipped.push_back(fault);
  return clipped;
}

// Returns an empty string when there is no fault, and also for a widget that is no window, has no
// title or has no frame to show one. Both heights are passed as 0 because only the width is
// judged, so a fault reads "needs 240x0, has 200x0".
std::string CutTitle(QWidget* window) {
  if (!window->isWindow() || window->windowTitle().isEmpty() ||
      window->windowFlags().testFlag(Qt::FramelessWindowHint) || window->width() >= TitleBarWidth(window))
    return {};
  return "window title " + Line(window->windowTitle(), QSize(TitleBarWidth(window), 0), QSize(window->width(), 0));
}

namespace {

// Inside a composite control of Qt's own (a combo's or spin box's edit, a
// scroll area's viewport and what scrolls in it, a tab bar's scroll
// buttons): its parts are not the dialog's controls.
bool PartOfACompositeControl(const QWidget* w, const QWidget* window) {
  // The search starts at the parent, so a combo box or scroll area is not taken for a part of
  // itself. It stops before the window, so a window that is itself a scroll area does not turn its
  // whole content into parts.
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
    if (qobject_cast<const QComboBox*>(p) != nullptr || qobject_cast<const QAbstractSpinBox*>(p) != nullptr ||
        qobject_cast<const QAbstractScrollArea*>(p) != nullptr || qobject_cast<const QTabBar*>(p) != nullptr)
      return true;
  return false;
}

// The part of the widget its ancestors up to its own window let be seen,
// in the widget's own coordinates.
QRect SeenPart(const QWidget* w) {
  // Each step adds the position in the next ancestor and cuts by that ancestor's rectangle, moved
  // back into the widget's coordinates. A widget of 30x20 at x = 90 in a parent 100 wide sees the
  // parent from -90 to 9, so 10x20 of it is left. With no overlap the result is empty.
  QRect seen = w->rect();
  QPoint offset(0, 0);  // of w in the ancestor's coordinates
  for (const QWidget* p = w; !p->isWindow() && p->parentWidget() != nullptr; p = p->parentWidget()) {
    offset += p->pos();
    seen &= p->parentWidget()->rect().translated(-offset);
  }
  return seen;
}

// Names a widget in a fault by its class and, where it has one, its caption, as in QPushButton
// "Apply". Widgets other than buttons, labels and combo boxes go by their class alone.
std::string Named(const QWidget* w) {
  QString text;
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (const auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  if (const auto* c = qobject_cast<const QComboBox*>(w)) text = c->currentText();
  const QString name = QString::fromLatin1(w->metaObject()->className());
  return (text.isEmpty() ? name : QString("%1 \"%2\"").arg(name, text.simplified())).toStdString();
}

}  // namespace

// Looks in turn for controls cut off by an ancestor, empty buttons, combo box lines too long for
// the field, and tabs that are cut. It measures the window as it stands and activates no layout,
// so the caller must have laid it out; ClippedTexts does so before it calls this.
std::vector<std::string> CutControls(QWidget* window) {
  std::vector<std::string> faults;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // A child that is a window of its own is not held in by this one's edges, and the inner parts
    // of composite controls may be scrolled out of view on purpose.
    if (!Shown(w, window) || w->isWindow() || PartOfACompositeControl(w, window)) continue;
    // Controls: a container is judged by what it holds (a group box by its
    // frame too).
    if (qobject_cast<QGroupBox*>(w) == nullptr && !w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
      continue;
    const QRect seen = SeenPart(w);
    // A control without width or height has no area to be cut, so it is not reported.
    if (w->width() > 0 && w->height() > 0 && seen != w->rect())
      faults.push_back(Named(w) + QString(": outside its window, %1x%2 of %3x%4 seen")
                                      .arg(seen.width() < 0 ? 0 : seen.width())
                                      .arg(seen.height() < 0 ? 0 : seen.height())
                                      .arg(w->width())
                                      .arg(w->height())
                                      .toStdString());
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!Shown(button, window) || PartOfACompositeControl(button, window)) continue;
    const auto* tool = qobject_cast<QToolButton*>(button);
    // A tool button with an arrow shows that arrow, so it may lack both text and icon. Check boxes
    // and radio buttons are not asked for a caption here.
    const bool plain = qobject_cast<QPushButton*>(button) != nullptr || (tool != nullptr && tool->arrowType() == Qt::NoArrow);
    if (plain && button->text().trimmed().isEmpty() && button->icon().isNull())
      faults.push_back(Named(button) + ": a button without caption or picture");
  }
  for (QComboBox* combo : window->findChildren<QComboBox*>()) {
    if (!Shown(combo, window)) continue;
    // The style is asked for the field that remains beside the frame and the arrow. Whether the
    // box is editable must be set by hand, since initFrom knows only what every widget has and a
    // style may place the field differently for it.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics metrics = combo->fontMetrics();
    // Every entry is measured, not just the one shown, since the user can choose the others. A
    // text of 90 with an icon of 16 needs 16 + 4 + 90 = 110 and does not fit a field of 100.
    for (int i = 0; i < combo->count(); ++i) {
      const QString text = combo->itemText(i).trimmed();
      const int need = metrics.horizontalAdvance(text) + (combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4);
      if (need > field.width()) faults.push_back(Line(text, QSize(need, metrics.height()), field.size()));
    }
  }
  for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
    if (!Shown(tabs, window)) continue;
    const QFontMetrics metrics = tabs->fontMetrics();
    for (int i = 0; i < tabs->count(); ++i) {
      const QRect r = tabs->tabRect(i);
      const QString text = tabs->tabText(i).trimmed();
      const int need = metrics.size(Qt::TextShowMnemonic, text).width();
      // Two faults share this line: a tab that sticks out of its bar and a caption wider than its
      // tab. The size given as present is the part of the tab inside the bar.
      if (!tabs->rect().contains(r) || need > r.width())
        faults.push_back(Line(text, QSize(need, r.height()), (r & tabs->rect()).size()) + " (tab)");
    }
  }
  for (CHotTabCtrl* tabs : window->findChildren<CHotTabCtrl*>()) {
    if (!Shown(tabs, window)) continue;
    // Only the place of these tabs is checked, not whether their text fits.
    for (int i = 0; i < tabs->Model().Count(); ++i) {
      const QRect r = tabs->TabRect(i);
      if (!tabs->rect().contains(r))
        faults.push_back(tabs->Model().TabAt(i).text + ": tab outside its control");
    }
  }
  return faults;
}

namespace {

// The words go into both the faults and the text of AccessibleTree, so changing one changes the
// output of either. A role without a word here is shown by its number.
QString RoleName(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button: return "button";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::RadioButton: return "radio button";
    case QAccessible::PageTab: return "tab";
    case QAccessible::PageTabList: return "tab list";
    case QAccessible::Slider: return "slider";
    case QAccessible::SpinBox: return "spin box";
    case QAccessible::ComboBox: return "combo box";
    case QAccessible::EditableText: return "edit";
    case QAccessible::List: return "list";
    case QAccessible::ListItem: return "list item";
    case QAccessible::Table: return "table";
    case QAccessible::Tree: return "tree";
    case QAccessible::ProgressBar: return "progress bar";
    case QAccessible::Indicator: return "indicator";
    case QAccessible::StaticText: return "text";
    case QAccessible::Graphic: return "picture";
    case QAccessible::Grouping: return "group";
    case QAccessible::Client: return "client";
    case QAccessible::Dialog: return "dialog";
    case QAccessible::Window: return "window";
    case QAccessible::MenuBar: return "menu bar";
    case QAccessible::MenuItem: return "menu item";
    case QAccessible::ToolBar: return "tool bar";
    case QAccessible::StatusBar: return "status bar";
    case QAccessible::Animation: return "animation";
    case QAccessible::ButtonMenu: return "menu button";
    default: break;
  }
  return QString("role %1").arg(int(role));
}

// Roles of the things a user works or reads a value with: each needs a name.
bool IsControlRole(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::ProgressBar:
    case QAccessible::Indicator:
    case QAccessible::ButtonMenu:
    // This role and the dial have no word in RoleName, so their faults show the role's number.
    case QAccessible::ButtonDropDown:
    case QAccessible::Dial:
    case QAccessible::MenuItem:
      return true;
    default: return false;
  }
}

// The category covers tabs and escape characters as well as line breaks; of these only '\n' can be
// allowed.
bool HasControlCharacter(const QString& text, bool newlinesAllowed) {
  for (QChar c : text)
    if (c.category() == QChar::Other_Control && !(newlinesAllowed && c == '\n')) return true;
  return false;
}

// Where Qt's own composite widgets hold their parts (lists, tables, menus,
// combo boxes): their items are theirs to name.
bool HoldsItemsOfItsOwn(QAccessible::Role role) {
  return role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree ||
         role == QAccessible::ComboBox || role == QAccessible::MenuBar || role == QAccessible::ScrollBar ||
         role == QAccessible::SpinBox || role == QAccessible::Slider;
}

// A class of the kit's own (not of Qt).
bool OwnClass(const QObject* o) { return QByteArray(o->metaObject()->className()).front() != 'Q'; }

// One walk over a window's accessible tree gathers the faults and the printed tree together; the
// callers take one and drop the other. Results are added up and not cleared, so each window needs
// a new object.
class AccessibleWalk {
 public:
  explicit AccessibleWalk(QWidget* window) : window_(window) {}

  void Visit(QAccessibleInterface* node, int depth) {
    // The depth limit ends the walk if interfaces ever name each other as children.
    if (node == nullptr || !node->isValid() || depth > 64) return;
    QWidget* widget = qobject_cast<QWidget*>(node->object());
    // Leaving here drops the whole branch below the widget as well. The window the walk was made
    // for is exempt, so it is examined even while it is hidden.
    if (widget != nullptr && widget != window_ &&
        (!Shown(widget, window_) || (widget->isWindow() && widget != window_) || PartOfACompositeControl(widget, window_)))
      return;
    // Nodes without a widget, such as drawn tabs, can only be asked by their state. Widgets are
    // judged by Shown instead, because in a window not yet shown they may report themselves
    // invisible although they would appear with it.
    if (widget == nullptr && node->state().invisible) return;
    const QAccessible::Role role = node->role();
    const QString name = node->text(QAccessible::Name);
    // Controls with a number give it through the value interface; for the others the value text is
    // taken.
    const QString value = node->valueInterface() != nullptr ? node->valueInterface()->currentValue().toString()
                                                           : node->text(QAccessible::Value);
    // One line for each node, two blanks further in for each level, for example: slider "Volume" =
    // 40 (QSlider). An empty value leaves out the equals sign.
    tree_ += QString(depth * 2, ' ') + RoleName(role) + " \"" + name + "\"" +
             (value.isEmpty() ? QString() : " = " + value) +
             (widget != nullptr ? QString(" (%1)").arg(widget->metaObject()->className()) : QString()) + "\n";
    Check(node, widget, role, name);
    // Qt's own lists, menus and the like end the branch here, after the check of the control
    // itself. The kit's classes are walked further. OwnClass goes by a leading capital Q in the
    // meta object's name, so a subclass without Q_OBJECT counts as its Qt base class.
    if (HoldsItemsOfItsOwn(role) && !(widget != nullptr && OwnClass(widget))) return;
    for (int i = 0; i < node->childCount(); ++i) Visit(node->child(i), depth + 1);
  }

  std::vector<std::string> faults;
  QString tree_;

 private:
  // Names the node by the best it has: its accessible name, else the class of its widget, else
  // "(no object)".
  void Fault(QAccessible::Role role, const QString& name, const QWidget* widget, const QString& what) {
    const QString who = !name.isEmpty() ? "\"" + name + "\""
                        : widget != nullptr ? QString::fromLatin1(widget->metaObject()->className())
                                            : QString("(no object)");
    faults.push_back((RoleName(role) + " " + who + ": " + what).toStdString());
  }

  // Applies the rules to one node and may add several faults for it. Of the three rules on the
  // characters in a name only the first that fails is reported. The rules after the null test on
  // the widget depend on its class, so nodes without a widget skip them.
  void Check(QAccessibleInterface* node, QWidget* widget, QAccessible::Role role, const QString& name) {
    const bool control = IsControlRole(role);
    // The kit's own displays (figures, LEDs, animations) say what they show.
    const bool display = widget != nullptr && OwnClass(widget) && qobject_cast<QLabel*>(widget) == nullptr &&
                         (role == QAccessible::StaticText || role == QAccessible::Animation);
    if ((control || display) && name.trimmed().isEmpty()) Fault(role, name, widget, "no name");
    // Qt's own combo box is named by its line (on Linux).
    if (role == QAccessible::ComboBox && widget != nullptr && !name.isEmpty() &&
        name == node->text(QAccessible::Value) && AccessibleNameOf(widget) != name)
      Fault(role, name, widget, "named by the line it shows");
    // The text field of an editable combo box has the focus while one types:
    // a reader announces it by its own name.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget); combo != nullptr && combo->isEditable()) {
      // The box is known to be editable here, so it has a line edit to ask.
      QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(combo->lineEdit());
      if (edit == nullptr || edit->text(QAccessible::Name).trimmed().isEmpty())
        Fault(role, name, widget, "its text field has no name");
    }
    // A text or a group may keep its blanks and line breaks; a control's
    // name is read as one short phrase.
    if (HasControlCharacter(name, !control)) Fault(role, name, widget, "a control character in the name");
    else if (control && name != name.trimmed()) Fault(role, name, widget, "blanks around the name");
    else if (control && name != name.simplified()) Fault(role, name, widget, "doubled blanks in the name");
    if (widget == nullptr) return;
    if (qobject_cast<TabRow*>(widget) != nullptr || qobject_cast<CHotTabCtrl*>(widget) != nullptr) {
      if (role != QAccessible::PageTabList) Fault(role, name, widget, "a row of tabs not announced as tabs");
      int tabs = 0;
      // A child counts as a tab when it is a button or has no object at all, as drawn tabs do.
      // Other child widgets of the row are passed over, so they neither count nor need the role.
      for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr || child->state().invisible) continue;
        if (qobject_cast<QAbstractButton*>(child->object()) != nullptr || child->object() == nullptr) {
          if (child->role() != QAccessible::PageTab)
            Fault(child->role(), child->text(QAccessible::Name), nullptr, "a tab not announced as a tab");
          ++tabs;
        }
      }
      const int count = qobject_cast<TabRow*>(widget) != nullptr ? qobject_cast<TabRow*>(widget)->Count()
                                                                  : qobject_cast<CHotTabCtrl*>(widget)->Model().Count();
      // Only too few tabs are a fault. With 4 tabs in the row and one of them invisible to the
      // reader this says "3 of 4 tabs exposed".
      if (tabs < count) Fault(role, name, widget, QString("%1 of %2 tabs exposed").arg(tabs).arg(count));
    }
    // The value interface is how a reader learns the position; without it the control has a name
    // but no number to announce.
    if ((qobject_cast<QAbstractSlider*>(widget) != nullptr || qobject_cast<SpinButton*>(widget) != nullptr) &&
        node->valueInterface() == nullptr)
      Fault(role, name, widget, "no value");
    if (qobject_cast<SpinButton*>(widget) != nullptr && role != QAccessible::SpinBox)
      Fault(role, name, widget, "a spin control not announced as one");
    if (qobject_cast<CLedStatic*>(widget) != nullptr && role != QAccessible::Indicator)
      Fault(role, name, widget, "an indicator not announced as one");
    // An owner-drawn leaf shows something of its own: it says what.
    if (OwnClass(widget) && node->childCount() == 0 &&
        (role == QAccessible::Client || role == QAccessible::NoRole || role == QAccessible::Pane))
      Fault(role, name, widget, "an owner-drawn control announced as a bare area");
  }

  // Not owned; the window must outlive the walk.
  QWidget* window_;
};

}  // namespace

namespace {

// The mnemonic letter of a menu text (lower case), or a null character.
QChar MnemonicOf(const QString& text) {
  // A doubled ampersand stands for a plain one, so both characters are skipped: in "Save && E&xit"
  // the pair is passed over and the result is 'x'. The loop ends before the last character, so an
  // ampersand at the very end marks nothing.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

// Checks one menu and then calls itself for its submenus. Letters compete only within the menu
// that is open, so each call starts with an empty table. The path grows with the depth, as in
// "menu bar > File > Recent".
void CheckMenuEntries(const QString& where, const QList<QAction*>& actions, std::vector<std::string>& faults) {
  std::map<QChar, QString> used;
  for (QAction* action : actions) {
    if (action->isSeparator() || !action->isVisible()) continue;
    const QString text = action->text();
    // Drops the markers and the shortcut after the tab character: "&Open\tCtrl+O" is reported as
    // "Open".
    const QString shown = QString(text).remove('&').section('\t', 0, 0);
    const QChar key = MnemonicOf(text);
    if (key.isNull()) {
      faults.push_back((where + " > " + shown + ": no mnemonic").toStdString());
    } else if (used.count(key) != 0) {
      // The first entry keeps a disputed letter and the later ones are reported against it: with
      // "&Save" before "&Search" the fault is Search's.
      faults.push_back((where + " > " + shown + ": its key " + key + " is " + used[key] + "'s too").toStdString());
    } else {
      used[key] = shown;
    }
    if (action->menu() != nullptr) CheckMenuEntries(where + " > " + shown, action->menu()->actions(), faults);
  }
}

}  // namespace

// Covers what hangs from the window's menu bars, submenus included, and reports letters used twice
// as well as missing ones. Context menus that are not part of a bar are not reached.
std::vector<std::string> MenuEntriesWithoutKeys(QWidget* window) {
  std::vector<std::string> faults;
  for (QMenuBar* bar : window->findChildren<QMenuBar*>()) CheckMenuEntries("menu bar", bar->actions(), faults);
  return faults;
}

// Works in two steps: first the letters of visible buttons and field labels are gathered and
// clashes reported, then each input the user can tab to must have a label that leads to it and
// carries a letter. An empty result means that both steps found nothing.
std::vector<std::string> FieldsWithoutKeys(QWidget* dialog) {
  std::vector<std::string> faults;
  // The letters the dialog's labels and buttons take.
  std::map<QChar, QString> used;
  // A text without a mnemonic is no fault at this point; for fields the second step sees to that,
  // and buttons may go without.
  const auto take = [&](const QString& text) {
    const QChar key = MnemonicOf(text);
    const QString shown = QString(text).remove('&');
    if (key.isNull()) return;
    if (used.count(key) != 0)
      faults.push_back((shown + ": its key " + key + " is " + used[key] + "'s too").toStdString());
    else
      used[key] = shown;
  };
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    if (button->isVisibleTo(dialog)) take(button->text());
  const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
  // Qt treats the ampersand as a mnemonic only in a label with a buddy, so the others take no
  // letter.
  for (QLabel* label : labels)
    if (label->isVisibleTo(dialog) && label->buddy() != nullptr) take(label->text());
  for (QWidget* field : dialog->findChildren<QWidget*>()) {
    const bool input = qobject_cast<QLineEdit*>(field) != nullptr || qobject_cast<QComboBox*>(field) != nullptr ||
                       qobject_cast<QAbstractSpinBox*>(field) != nullptr;
    if (!input || !field->isVisibleTo(dialog) || !field->isEnabled() || (field->focusPolicy() & Qt::TabFocus) == 0)
      continue;
    // A combo box's own line is not a field of the dialog.
    if (qobject_cast<QComboBox*>(field->parentWidget()) != nullptr) continue;
    // The first label with this field as its buddy decides; a second one could not make up for its
    // missing letter.
    const auto leads = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == field; });
    const QString name = AccessibleNameOf(field);
    if (leads == labels.end())
      faults.push_back((name + ": no label leads to it").toStdString());
    else if (MnemonicOf((*leads)->text()).isNull())
      faults.push_back((name + ": its label has no mnemonic").toStdString());
  }
  return faults;
}

namespace {

// The rows of a list the user can choose, first to last.
std::vector<int> ChoosableRows(const QAbstractItemView& list) {
  // Rows are counted under the list's root index and judged by their first column. A list without
  // a model gives no rows.
  std::vector<int> rows;
  const QAbstractItemModel* model = list.model();
  for (int r = 0; model != nullptr && r < model->rowCount(list.rootIndex()); ++r)
    if (model->flags(model->index(r, 0, list.rootIndex())) & Qt::ItemIsEnabled) rows.push_back(r);
  return rows;
}

// Another control of the window that Tab can go to from the list.
bool TabGoesElsewhere(const QWidget& window, const QAbstractItemView& list) {
  // The list's own descendants, such as its viewport or an open editor, are not somewhere else.
  for (const QWidget* w : window.findChildren<QWidget*>())
    if (w != &list && !list.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() &&
        w->isVisibleTo(&window))
      return true;
  return false;
}

// Tab and Shift+Tab from the list: a fault when the focus stays in it
// (while the window has another control) or the list's row or cell moved.
void CheckTabLeaves(QWidget* window, QAbstractItemView* list, const std::string& name, std::vector<std::string>& faults) {
  // Where the list is the only stop of the window, Tab has nowhere to go and staying is no fault.
  // Its row must still not move.
  const bool elsewhere = TabGoesElsewhere(*window, *list);
  for (const bool back : {false, true}) {
    const char* keys = back ? "Shift+Tab" : "Tab";
    // The focus is set anew for each direction, since the first key should have taken it away.
    list->setFocus(Qt::TabFocusReason);
    ProcessEvents();
    if (QApplication::focusWidget() != list) return;  // it takes no focus
    const QModelIndex current = list->currentIndex();
    const QModelIndexList selected = list->selectionModel() != nullptr ? list->selectionModel()->selectedIndexes()
                                                                        : QModelIndexList();
    // QWidget takes Tab with Shift as a step backwards, just as it does Backtab.
    QTest::keyClick(list, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    ProcessEvents();
    const QWidget* focus = QApplication::focusWidget();
    // Focus on a child of the list counts as staying in it too.
    if (elsewhere && (focus == list || list->isAncestorOf(focus)))
      faults.push_back(name + ": " + keys + " stays in it");
    const QModelIndexList now = list->selectionModel() != nullptr ? list->selectionModel()->selectedIndexes()
                                                                   : QModelIndexList();
    if (list->currentIndex() != current || now != selected) faults.push_back(name + ": " + keys + " moved its row");
  }
}

}  // namespace

// Two checks for each visible, enabled list that has a row to choose: Tab must leave it without
// moving the row, and the arrow, Home, End and page keys must move selection and current row
// together. The keys really act, so the selection is usually another one afterwards.
std::vector<std::string> ListKeyFaults(QWidget* window) {
  std::vector<std::string> faults;
  for (QAbstractItemView* list : window->findChildren<QAbstractItemView*>()) {
    // A header is an item view as well, but not a list of rows to choose from.
    if (!list->isVisibleTo(window) || !list->isEnabled() || qobject_cast<QHeaderView*>(list) != nullptr) continue;
    const std::vector<int> rows = ChoosableRows(*list);
    if (rows.empty()) continue;
    const QString shown = !list->accessibleName().isEmpty() ? list->accessibleName() : list->objectName();
    const std::string name = "list " + (shown.isEmpty() ? std::string(list->metaObject()->className()) : shown.toStdString());
    CheckTabLeaves(window, list, name, faults);
    // A list that selects nothing is only asked about Tab, which was done just above.
    if (list->selectionMode() == QAbstractItemView::NoSelection) continue;
    // Having no RowSelection is reported once and the keys are not tried on that list.
    if (list->selectionMode() == QAbstractItemView::SingleSelection && RowSelection::Of(list) == nullptr) {
      faults.push_back(name + ": the rows its keys choose are not kept as its selection");
      continue;
    }
    // CheckTabLeaves has normally moved the focus away, so the list needs it back before the keys
    // are typed.
    list->setFocus(Qt::TabFocusReason);
    ProcessEvents();
    // The steps build on each other: each key starts from the row the one before it reached. Home
    // and End must land on the first and last enabled row, so with only rows 1, 2 and 4 enabled,
    // counted from 0, they are expected on 1 and 4. For the other keys any row will do, as long as
    // selection and current row agree.
    const struct {
      Qt::Key key;
      const char* text;
      int expected;  // -1: any row
    } steps[] = {{Qt::Key_Down, "Down", -1}, {Qt::Key_Home, "Home", rows.front()}, {Qt::Key_End, "End", rows.back()},
                 {Qt::Key_Up, "Up", -1},     {Qt::Key_PageDown, "Page Down", -1}, {Qt::Key_Home, "Home", rows.front()}};
    for (const auto& step : steps) {
      QTest::keyClick(list, step.key);
      ProcessEvents();
      if (list->selectionModel() == nullptr) break;
      const QModelIndexList selected = list->selectionModel()->selectedIndexes();
      const QModelIndex current = list->currentIndex();
      std::string fault;
      if (selected.isEmpty()) {
        fault = "no row selected";
      } else if (!current.isValid() || current.row() != selected.front().row()) {
        // Rows are counted from 0 in the model and from 1 in the message.
        fault = "row " + std::to_string(selected.front().row() + 1) + " selected, the keys on row " +
                (current.isValid() ? std::to_string(current.row() + 1) : std::string("none"));
      } else if (step.expected >= 0 && selected.front().row() != step.expected) {
        fault = "on row " + std::to_string(selected.front().row() + 1) + ", not " + std::to_string(step.expected + 1);
      }
      if (!fault.empty()) {
        faults.push_back(name + ": after " + step.text + " " + fault);
        // The later keys would start from a wrong row and only repeat the same fault, so the first
        // one ends this list.
        break;
      }
    }
  }
  return faults;
}

namespace {

// The window is the active one, as the user's keys find it.
void Activate(QWidget* window) {
  // activateWindow is a request the platform may not fulfil; setActiveWindow then tells Qt
  // directly. Without an active window there may be no focus widget to send keys to.
  if (QApplication::activeWindow() == window) return;
  window->activateWindow();
  ProcessEvents();
  if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
  ProcessEvents();
}

// The widgets Tab (or Shift+Tab) reaches from the focus, in order, until one
// comes again (at most 400 keys).
std::vector<QWidget*> TabWalk(QWidget* window, bool back) {
  // The starting widget is listed only if the walk comes round to it: from A in a ring of A, B and
  // C the result is B, C, A, and the second B ends it. The walk also ends when the focus is lost
  // or goes to another window.
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || focus->window() != window) focus = window;
  std::vector<QWidget*> reached;
  std::set<QWidget*> seen;
  for (int i = 0; i < 400; ++i) {
    // Shift+Tab on a keyboard reaches Qt as Backtab with Shift, so that is what is sent. The key
    // goes to the widget that has the focus, which changes with each round.
    QTest::keyClick(focus, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    ProcessEvents();
    focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != window || !seen.insert(focus).second) break;
    reached.push_back(focus);
  }
  return reached;
}

std::string ButtonName(const QAbstractButton* b) {
  // Takes the first that is not empty: accessible name or text, then the tool tip, then the class
  // name, so that picture buttons can be told apart as well.
  QString name = CleanName(b->accessibleName().isEmpty() ? b->text() : b->accessibleName());
  if (name.isEmpty()) name = b->toolTip();
  return name.isEmpty() ? std::string(b->metaObject()->className()) : name.toStdString();
}

}  // namespace

// Finds the groups by the roles the buttons announce, not through ChoiceGroups, so the result does
// not depend on the code it tests. It then walks the window in both directions and compares where
// each group was entered with where it should be. At most one fault is reported for a group and
// direction.
std::vector<std::string> TabWalkFaults(QWidget* window) {
  std::vector<std::string> faults;
  // The groups a user sees: buttons announced as radio buttons or tabs.
  std::vector<std::vector<QAbstractButton*>> groups;
  std::map<const QObject*, std::size_t> index;
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->window() != window || !b->isVisibleTo(window)) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
    if (a == nullptr || (a->role() != QAccessible::RadioButton && a->role() != QAccessible::PageTab)) continue;
    // Buttons without a button group belong together when they share a parent.
    const QObject* key = b->group() != nullptr ? static_cast<const QObject*>(b->group()) : b->parentWidget();
    // A new key gets the position its group is about to take: with two groups present it is given
    // 2, and the emplace_back below creates that entry. An existing key keeps its position and
    // adds no group.
    auto [it, made] = index.try_emplace(key, groups.size());
    if (made) groups.emplace_back();
    groups[it->second].push_back(b);
  }
  if (groups.empty()) return faults;
  Activate(window);
  for (const bool back : {false, true}) {
    const char* keys = back ? "Shift+Tab" : "Tab";
    const std::vector<QWidget*> reached = TabWalk(window, back);
    for (const std::vector<QAbstractButton*>& group : groups) {
      std::vector<QAbstractButton*> choosable;
      for (QAbstractButton* b : group)
        if (b->isEnabled()) choosable.push_back(b);
      // A group whose buttons are all disabled has no stop, so missing it is right.
      if (choosable.empty()) continue;
      // The first enabled button is expected unless an enabled one is checked: with A disabled and
      // B and C enabled that is B, or C if C is checked. A checked but disabled button does not
      // count.
      QAbstractButton* expected = choosable.front();
      for (QAbstractButton* b : choosable)
        if (b->isChecked()) expected = b;
      std::vector<QAbstractButton*> stops;
      // The whole group is searched, disabled buttons included, so a stop at one of those shows up
      // as a fault too.
      for (QAbstractButton* b : group)
        if (std::find(reached.begin(), reached.end(), b) != reached.end()) stops.push_back(b);
      std::string names;
      for (QAbstractButton* b : group) names += (names.empty() ? "" : "/") + ButtonName(b);
      const std::string where = std::string(keys) + ": group " + names + ": ";
      if (stops.empty()) {
        faults.push_back(where + "never reached");
      } else if (stops.size() > 1) {
        faults.push_back(where + "stops at " + std::to_string(stops.size()) + " of its buttons");
      } else if (stops.front() != expected) {
        faults.push_back(where + "stops at " + ButtonName(stops.front()) + ", not at " + ButtonName(expected) +
                         (expected->isChecked() ? ", the checked one" : ", the first"));
      }
    }
  }
  return faults;
}

// Types the four page keys one after the other and compares the page shown with the one expected.
// The keys go forward, back, forward and back, so a sheet that obeys them ends on the page it
// began with. With fewer than two pages there is nothing to turn.
std::vector<std::string> PageKeyFaults(PropertySheetWindow& sheet) {
  std::vector<std::string> faults;
  QTabBar* tabs = sheet.Tabs();
  const int count = tabs != nullptr ? tabs->count() : 0;
  if (count < 2) return faults;
  Activate(&sheet);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int step;
    const char* name;
  } keys[] = {{Qt::Key_Tab, Qt::ControlModifier, 1, "Ctrl+Tab"},
              {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1, "Ctrl+Shift+Tab"},
              {Qt::Key_PageDown, Qt::ControlModifier, 1, "Ctrl+Page Down"},
              {Qt::Key_PageUp, Qt::ControlModifier, -1, "Ctrl+Page Up"}};
  for (const auto& k : keys) {
    const int from = tabs->currentIndex();
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // count: from page 0 of 4 one step back gives -1, then 3; from page 3 one step on gives 4,
    // then 0.
    const int expected = ((from + k.step) % count + count) % count;
    Activate(&sheet);  // the user comes back to it
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != &sheet) focus = &sheet;
    QTest::keyClick(focus, k.key, k.modifiers);
    ProcessEvents();
    const std::string where = std::string(k.name) + " on page " + CleanName(tabs->tabText(from)).toStdString() + ": ";
    if (tabs->currentIndex() != expected) {
      faults.push_back(where + "page " + CleanName(tabs->tabText(tabs->currentIndex())).toStdString() + " shown, not " +
                       CleanName(tabs->tabText(expected)).toStdString());
      // A key that fails ends the check, so the faults name the first key that went wrong and not
      // what follows from it.
      break;
    }
    // A window the page opens (a prompt) may take the keys; else they stay
    // in the sheet.
    const QWidget* now = QApplication::focusWidget();
    // Asked only while the sheet is still the active window, and a hidden widget holding the focus
    // counts as a loss: it is likely to be on the page just left.
    if (QApplication::activeWindow() == &sheet && (now == nullptr || now->window() != &sheet || !now->isVisible()))
      faults.push_back(where + "the focus left the sheet");
  }
  return faults;
}

std::vector<std::string> AccessibilityFaults(QWidget* window) {
  window->ensurePolished();
  AccessibleWalk walk(window);
  walk.Visit(QAccessible::queryAccessibleInterface(window), 0);
  return walk.faults;
}

// The same walk, returned as text. Unlike AccessibilityFaults it does not polish the window first
// but takes it as it stands.
std::string AccessibleTree(QWidget* window) {
  AccessibleWalk walk(window);
  walk.Visit(QAccessible::queryAccessibleInterface(window), 0);
  return walk.tree_.toStdString();
}

// Each request is a help file and a section number. The page must exist and be readable, and the
// number must be an anchor on a heading; a negative number asks for the page alone. Requests are
// handled in order, each adding one line at most.
std::vector<std::string> MissingHelpTopics(const std::vector<std::pair<std::string, std::int32_t>>& requests) {
  std::vector<std::string> missing;
  std::map<std::string, std::unique_ptr<HelpBrowser>> read;  // each page once
  for (const auto& [file, context] : requests) {
    std::string page;
    // The candidates are tried in the order given, and the first that exists as a file is taken.
    for (const std::string& candidate : HelpPagesFor(file)) {
      if (!QFileInfo(QString::fromStdString(candidate)).isFile()) continue;
      page = candidate;
      break;
    }
    if (page.empty()) {
      missing.push_back("no help page for " + file);
      continue;
    }
    // A page that can't be read leaves its entry null, so each further request for it tries again
    // and reports it again.
    std::unique_ptr<HelpBrowser>& browser = read[page];
    if (browser == nullptr) {
      // As the help window reads it.
      const QString path = QString::fromStdString(page);
      QByteArray bytes;
      const QString why = ReadHelpFile(QFileInfo(path).absolutePath(), path, kMaxHelpFileBytes, &bytes);
      if (!why.isEmpty()) {
        missing.push_back(page + ": " + why.toStdString());
        continue;
      }
      browser = std::make_unique<HelpBrowser>();
      // setSource comes last because it loads the page; the folder and the bytes already read must
      // be in place by then.
      browser->SetFolder(QFileInfo(path).absolutePath());
      browser->SetPageRead(QUrl::fromLocalFile(path), bytes);
      browser->setSource(QUrl::fromLocalFile(path));
    }
    if (context < 0) continue;
    const QTextDocument& document = *browser->document();
    // Sections are looked up by their number in decimal: context 120 needs an anchor named "120".
    const QString anchor = QString::number(context);
    if (!HasAnchor(document, anchor)) {
      missing.push_back(page + ": no section " + std::to_string(context));
    } else if (!IsHeadingAnchor(document, anchor)) {
      missing.push_back(page + ": " + std::to_string(context) + " is no section of its own (it lies in \"" +
                        SectionOfAnchor(document, anchor).toStdString() + "\")");
    }
  }
  return missing;
}

// A temporary message covers the idle text, so it wins. The idle label is found by its object name
// among the bar's direct children only. It must be truly visible, which needs the window to be
// shown, so in a hidden window only a temporary message can be read.
QString StatusText(QStatusBar* bar) {
  if (!bar->currentMessage().isEmpty()) return bar->currentMessage();
  const auto* idle = bar->findChild<QLabel*>(QStringLiteral("qzIdleText"), Qt::FindDirectChildrenOnly);
  return idle != nullptr && idle->isVisible() ? idle->text() : QString();
}

}  // namespace qzui::testing

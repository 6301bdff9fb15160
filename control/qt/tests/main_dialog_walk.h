// Walks the control program's main dialog as a user would: clicks every
// enabled component button (and Information and Main setup, and any other
// button of the dialog but Exit and Help), lets the
// polling run, clicks through every page of the window that opened (and its
// Help button, the main dialog's too; with CheckHelpKey, F1 is pressed there
// too and must ask for the help its Help button does, or for help of its
// own, not the main window's, where none is shown), saves each as a
// screenshot (noting
// every text that does not fit its control and every control an assistive
// tool cannot use) and closes it again with Escape. Message boxes come from a
// recorder; a modal window that opens on the way is noted, saved and
// closed, so that the walk never waits for a user.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app_common/ui/qt/accessibility.h"
#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/qt/control_windows.h"

namespace pelvoran::testing {

struct WalkButton {
  qzui::ControlId id;
  const char* name;  // in screenshot names
};

// The main dialog's buttons that open a window, in the dialog's order.
inline const std::vector<WalkButton>& WalkButtons() {
  static const std::vector<WalkButton> buttons{
      {mainids::kFocusButton, "Focus"},
      {mainids::kLampButton, "Lamp"},
      {mainids::kNosepieceButton, "Nosepiece"},
      {mainids::kFluorescenceButton, "Fluorescence"},
      {mainids::kStageButton, "Stage"},
      {mainids::kTubeOpticButton, "TubeOptic"},
      {mainids::kTransmittedLightButton, "TransmittedLight"},
      {mainids::kTubeButton, "Tube"},
      {mainids::kAutofocusButton, "Autofocus"},
      {mainids::kDicButton, "Dic"},
      {mainids::kPcoButton, "Procedures"},
      {mainids::kInformation, "Information"},
      {mainids::kMainSetup, "MainSetup"},
  };
  return buttons;
}

// What the walk saw.
struct WalkEvent {
  std::string where;  // "Nosepiece", "Nosepiece/Setup", "start-up", ...
  std::string what;   // "box <caption>: <text>", "modal <title>", "clipped <text>: needs .."
};

class MainDialogWalk {
 public:
  // prefix: of the screenshot names ("Sheets.qzkev2").
  MainDialogWalk(MainDialogWindow& main, qzui::testing::RecordingMessageBoxes& boxes, std::string prefix)
      : main_(main), boxes_(boxes), prefix_(std::move(prefix)) {
    guard_.setInterval(100);
    QObject::connect(&guard_, &QTimer::timeout, [this] { CloseModalWindow(); });
    guard_.start();
  }

  // Lets events and window timers run for ms milliseconds.
  static void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    qzui::testing::ProcessEvents();
  }

  // Boxes shown so far (the start-up) go to where.
  void Take(const std::string& where) {
    for (; seenBoxes_ < boxes_.shown.size(); ++seenBoxes_) {
      const qzui::MessageRequest& box = boxes_.shown[seenBoxes_];
      events_.push_back({where, "box " + box.caption + ": " + box.text});
    }
  }

  // Every enabled button in turn; the names of those that opened a window.
  std::vector<std::string> Run(int settleMs = 600) {
    Take("start-up");
    Save(&main_, "Main");
    PressHelp(&main_);
    std::vector<std::string> opened;
    for (const auto& [id, name] : Buttons()) {
      const struct {
        qzui::ControlId id;
        const char* name;
      } button{id, name.c_str()};
      QWidget* control = qzui::FindControl(&main_, button.id);
      if (control == nullptr || !control->isEnabled() || !control->isVisible()) continue;
      where_ = button.name;
      const std::set<QWidget*> before = VisibleWindows();
      QTest::mouseClick(control, Qt::LeftButton);
      Settle(settleMs);
      Take(where_);
      std::vector<QWidget*> shown;
      for (QWidget* w : VisibleWindows())
        if (before.count(w) == 0 && w != &main_) shown.push_back(w);
      if (!shown.empty()) opened.push_back(button.name);
      int n = 0;
      for (QWidget* window : shown) {
        const std::string name = std::string(button.name) + (n++ == 0 ? "" : "." + std::to_string(n));
        Save(window, name);
        WalkPages(window, name, settleMs);
      }
      // Escape closes a window as its close box does.
      where_ = std::string(button.name) + "/close";
      for (QWidget* window : shown) {
        if (!window->isVisible()) continue;
        QWidget* focus = window->focusWidget() != nullptr ? window->focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_Escape);
        Settle(settleMs / 4);
        if (window->isVisible()) {
          events_.push_back({where_, "Escape left \"" + window->windowTitle().toStdString() + "\" open"});
          window->close();
        }
      }
      Settle(settleMs / 2);
      Take(where_);
    }
    where_ = "end";
    return opened;
  }

  const std::vector<WalkEvent>& events() const { return events_; }
  std::vector<std::string> screenshots() const { return screenshots_; }

  // F1 is pressed in every window and page too, its help requests read here.
  void CheckHelpKey(const qzui::testing::RecordingHelp& help) { help_ = &help; }

  // Called while a page of a sheet is shown (e.g. to act on it).
  std::function<void(const std::string& where, QWidget* window)> onPage;

 private:
  // WalkButtons, then every other button of the main dialog (but Exit and
  // Help), named by what assistive tools read of it: a window a new button
  // opens is walked too.
  std::vector<std::pair<qzui::ControlId, std::string>> Buttons() const {
    std::vector<std::pair<qzui::ControlId, std::string>> buttons;
    std::set<qzui::ControlId> listed{mainids::kExit, mainids::kHelp};
    for (const WalkButton& b : WalkButtons()) {
      buttons.emplace_back(b.id, b.name);
      listed.insert(b.id);
    }
    for (QAbstractButton* b : main_.findChildren<QAbstractButton*>()) {
      const qzui::ControlId id = qzui::GetControlId(b);
      if (id == 0 || !listed.insert(id).second) continue;
      QString name = qzui::CleanName(b->accessibleName().isEmpty() ? b->text() : b->accessibleName());
      if (name.isEmpty()) name = qzui::CleanName(b->toolTip());
      const std::string compact = Compact(name.toStdString());
      buttons.emplace_back(id, compact.empty() ? "Button" + std::to_string(id) : compact);
    }
    return buttons;
  }

  static std::set<QWidget*> VisibleWindows() {
    std::set<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isWindow()) windows.insert(w);
    return windows;
  }

  void WalkPages(QWidget* window, const std::string& name, int settleMs) {
    auto* sheet = dynamic_cast<qzui::PropertySheetWindow*>(window);
    if (sheet == nullptr || sheet->Tabs() == nullptr) {
      if (onPage) onPage(name, window);
      PressHelp(window);
      return;
    }
    QTabBar* tabs = sheet->Tabs();
    for (int i = 0; i < tabs->count() && window->isVisible(); ++i) {
      const std::string page = Compact(tabs->tabText(i).toStdString());
      where_ = name + "/" + page;
      const QRect rect = tabs->tabRect(i);
      if (tabs->isVisible() && rect.isValid())
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, rect.center());
      else
        tabs->setCurrentIndex(i);
      Settle(settleMs);
      Take(where_);
      if (onPage) onPage(where_, window);
      Take(where_);
      Save(window, name + "." + page);
      PressHelp(window);
    }
  }

  // The window's Help buttons shown ("Help", "?"), each clicked once; then
  // F1 where the keyboard stands.
  void PressHelp(QWidget* window) {
    const std::size_t before = help_ != nullptr ? help_->requests.size() : 0;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      const QString caption = qzui::CleanName(button->text());
      if ((caption != "Help" && caption != "?") || !button->isVisibleTo(window) || !button->isEnabled()) continue;
      button->click();
      Take(where_);
    }
    if (help_ == nullptr) return;
    const std::size_t byButtons = help_->requests.size();
    QWidget* focus = window->focusWidget();
    QTest::keyClick(focus != nullptr && focus->isVisible() ? focus : window, Qt::Key_F1);
    Take(where_);
    const auto named = [](const std::pair<std::string, std::int32_t>& request) {
      return request.first + " " + std::to_string(request.second);
    };
    if (help_->requests.size() != byButtons + 1) {
      events_.push_back({where_, "F1 asked for " + std::to_string(help_->requests.size() - byButtons) + " help pages"});
      return;
    }
    const std::pair<std::string, std::int32_t>& asked = help_->requests.back();
    if (byButtons > before && asked != help_->requests[before]) {
      events_.push_back({where_, "F1 asked for " + named(asked) + ", Help for " + named(help_->requests[before])});
    } else if (window == &main_) {
      mainHelp_ = asked;
    } else if (byButtons == before && asked == mainHelp_) {
      // A window or page without help of its own falls back to the program's.
      events_.push_back({where_, "F1 asked for the main window's help " + named(asked)});
    }
  }

  void Save(QWidget* window, const std::string& name) {
    QString file = QString::fromStdString(prefix_ + "." + name);
    file.replace('/', '.');
    const QString path = qzui::testing::SaveScreenshot(window, file);
    if (!path.isEmpty()) screenshots_.push_back(path.toStdString());
    // Every text whole in its control.
    for (const std::string& text : qzui::testing::ClippedTexts(window)) events_.push_back({where_, "clipped " + text});
    // And its title whole in the window manager's title bar.
    if (const std::string cut = qzui::testing::CutTitle(window->window()); !cut.empty())
      events_.push_back({where_, "clipped " + cut});
    for (const std::string& fault : qzui::testing::AccessibilityFaults(window))
      events_.push_back({where_, "unusable by assistive tools: " + fault});
  }

  // A modal window (not the main dialog) is noted, saved and closed.
  void CloseModalWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == &main_) return;
    const std::string title = modal->windowTitle().toStdString();
    events_.push_back({where_, "modal " + title});
    Save(modal, where_ + ".Modal");
    modal->close();
  }

  static std::string Compact(std::string text) {
    std::string out;
    for (char c : text)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') out += c;
    return out;
  }

  MainDialogWindow& main_;
  qzui::testing::RecordingMessageBoxes& boxes_;
  const qzui::testing::RecordingHelp* help_ = nullptr;
  std::pair<std::string, std::int32_t> mainHelp_;  // what F1 in the main window asks for
  std::string prefix_;
  QTimer guard_;
  std::size_t seenBoxes_ = 0;
  std::string where_ = "start-up";
  std::vector<WalkEvent> events_;
  std::vector<std::string> screenshots_;
};

}  // namespace pelvoran::testing

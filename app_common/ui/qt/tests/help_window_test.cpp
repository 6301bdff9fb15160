// The help window of the programs: the kit's HTML pages shown at the
// section of the request, with their pictures, links to other pages and
// back, warnings for what cannot be shown, and its place while a modal
// window is up.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include <fstream>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/qz_testsupport.h"

using namespace qzui;

namespace {

std::string Filler(int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i) text += "<p>Line " + std::to_string(i) + " of what the window does.</p>\n";
  return text;
}

// A kit's mic folder with two pages, their style and a picture.
class HelpPages {
 public:
  HelpPages() {
    QDir().mkpath(QString::fromStdString(dir.Path("mic")));
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(QString::fromStdString(dir.Path("mic/red.png")));
    std::ofstream(dir.Path("mic/help.css")) << "h2 { color: #0000ff; }\n";
    std::ofstream(dir.Path("mic/Test.html"))
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Test program - help</title>"
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"help.css\"></head><body>\n"
           "<nav><a href=\"Other.html#20\">Other</a> <a href=\"missing.html\">Missing</a> "
           "<a href=\"https://example.org/\">Web</a> <a href=\"#11\">Second</a></nav>\n"
           "<h1>Test program - help</h1>\n"
        << Filler(30) << "<h2 id=\"10\">The first window</h2>\n<p><img src=\"red.png\" width=\"40\" height=\"40\"></p>\n"
        << Filler(30) << "<h2>Second part</h2>\n<p id=\"11\">Where the second part begins.</p>\n"
        << Filler(40) << "</body></html>\n";
    std::ofstream(dir.Path("mic/Other.html"))
        << "<html><head><title>Other program - help</title></head><body><h1>Other program - help</h1>\n"
        << Filler(30) << "<h2 id=\"20\">Its window</h2>\n" << Filler(30) << "</body></html>\n";
  }
  // The help file the programs name (a kit path with backslashes).
  std::string HelpFile() const { return dir.path() + "\\mic\\Test.HLP"; }
  std::string Page(const std::string& name) const { return dir.Path("mic/" + name); }

  qztest::TempDir dir;
};

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { qzui::testing::EnsureApplication(); }

  QString Title() const { return help.window() != nullptr ? help.window()->windowTitle() : QString(); }
  // The text of the first line the window shows.
  static QString TopLine(QTextBrowser* browser) {
    qzui::testing::ProcessEvents();
    return browser->cursorForPosition(QPoint(4, 4)).block().text().simplified();
  }

  HelpPages pages;
  std::vector<std::string> logged;
  qzui::testing::RecordingMessageBoxes boxes;
  QtHelp help{[this](const std::string& line) { logged.push_back(line); }, {}, &boxes};
};

TEST_F(HelpWindowTest, ShowsThePageAtTheSectionOfTheContext) {
  const struct {
    std::int32_t context;  // -1: the contents
    const char* title;
    const char* topLine;  // "": the page's top
  } cases[] = {
      {10, "Test program - help: The first window", "The first window"},
      {11, "Test program - help: Second part", "Where the second part begins."},
      {-1, "Test program - help", ""},
      {10, "Test program - help: The first window", "The first window"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    if (c.context < 0) {
      help.ShowContents(pages.HelpFile());
    } else {
      help.ShowContext(pages.HelpFile(), c.context);
    }
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_EQ(Title(), c.title);
    EXPECT_EQ(help.window()->browser()->accessibleName(), c.title);
    QTextBrowser* browser = help.window()->browser();
    if (*c.topLine == '\0') {
      EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
    } else {
      EXPECT_EQ(TopLine(browser), c.topLine);
    }
  }
  EXPECT_TRUE(boxes.shown.empty()) << qzui::testing::ShownBoxes(boxes);
  EXPECT_THAT(qzui::testing::AccessibilityFaults(help.window()), ::testing::IsEmpty());
  EXPECT_EQ(qzui::testing::CutTitle(help.window()), "");
}

TEST_F(HelpWindowTest, ShowsThePicturesAndTheStyleOfThePage) {
  help.ShowContext(pages.HelpFile(), 10);
  ASSERT_NE(help.window(), nullptr);
  QTextBrowser* browser = help.window()->browser();
  qzui::testing::ProcessEvents();
  const QImage shown = browser->viewport()->grab().toImage();
  int red = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, y) == QColor(Qt::red)) ++red;
  EXPECT_GE(red, 30 * 30) << "the picture beside the page is shown";
  // The heading takes the colour of the page's style sheet.
  const QTextBlock heading = browser->cursorForPosition(QPoint(4, 4)).block();
  ASSERT_FALSE(heading.begin().atEnd());
  EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
  qzui::testing::SaveScreenshot(help.window(), "HelpWindow.Section");
}

TEST_F(HelpWindowTest, LinksLeadToTheKitsOtherPagesAndBack) {
  help.ShowContext(pages.HelpFile(), 10);
  HelpWindow* window = help.window();
  ASSERT_NE(window, nullptr);
  QTextBrowser* browser = window->browser();
  QPushButton* back = nullptr;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == "< &Back") back = button;
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->isEnabled());

  // The keyboard reaches the first link, Return follows it.
  browser->setFocus();
  QTest::keyClick(browser, Qt::Key_Tab);
  QTest::keyClick(browser, Qt::Key_Return);
  EXPECT_EQ(Title(), "Other program - help: Its window");
  EXPECT_EQ(TopLine(browser), "Its window");
  EXPECT_TRUE(back->isEnabled());
  back->click();
  EXPECT_EQ(Title(), "Test program - help: The first window");

  // A section of the same page.
  emit browser->anchorClicked(QUrl("#11"));
  EXPECT_EQ(Title(), "Test program - help: Second part");
  EXPECT_TRUE(boxes.shown.empty()) << qzui::testing::ShownBoxes(boxes);

  // What cannot be shown is said, with a warning, and the page stays.
  const struct {
    const char* link;
    std::string text;
  } refused[] = {
      {"missing.html", "The help page " + pages.Page("missing.html") + " cannot be shown: No such file or directory."},
      {"https://example.org/",
       "The help page https://example.org/ cannot be shown: only the kit's own help pages are shown here."},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.link);
    const std::size_t before = boxes.shown.size();
    emit browser->anchorClicked(QUrl(r.link));
    ASSERT_EQ(boxes.shown.size(), before + 1);
    EXPECT_EQ(boxes.shown.back().text, r.text);
    EXPECT_EQ(boxes.shown.back().icon, MessageIcon::Warning);
    EXPECT_EQ(Title(), "Test program - help: Second part");
  }
}

TEST_F(HelpWindowTest, APageThatCannotBeReadIsAWarningNamingIt) {
  // A folder where the page should be: it exists but cannot be read.
  QDir().mkpath(QString::fromStdString(pages.Page("Broken.html")));
  help.ShowContext(pages.dir.path() + "\\mic\\Broken.HLP", 102);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "The help page " + pages.Page("Broken.html") + " cannot be shown: it is a folder.");
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(boxes.shown[0].caption, "Help");
  EXPECT_TRUE(help.window() == nullptr || !help.window()->isVisible());
}

// Beside a window that stays on top (the control program's main window may),
// the help stays on top too, else it would be hidden behind it.
TEST_F(HelpWindowTest, StaysOnTopWhileAnotherWindowOfTheProgramDoes) {
  help.ShowContents(pages.HelpFile());
  ASSERT_NE(help.window(), nullptr);
  EXPECT_FALSE(help.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  {
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop.show();
    help.ShowContext(pages.HelpFile(), 10);
    EXPECT_TRUE(help.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(help.window()->isVisible());
  }
  help.ShowContext(pages.HelpFile(), 11);
  EXPECT_FALSE(help.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(help.window()->isVisible());
  EXPECT_EQ(Title(), "Test program - help: Second part");
}

TEST_F(HelpWindowTest, WhileAModalWindowIsUpTheHelpBelongsToIt) {
  help.ShowContents(pages.HelpFile());
  ASSERT_NE(help.window(), nullptr);
  EXPECT_EQ(help.window()->parentWidget(), nullptr);
  QWidget* shownFromModal = nullptr;
  QWidget* parentFromModal = nullptr;
  {
    QDialog modal;
    QTimer::singleShot(0, &modal, [&] {
      help.ShowContext(pages.HelpFile(), 10);
      shownFromModal = help.window();
      parentFromModal = shownFromModal != nullptr ? shownFromModal->parentWidget() : nullptr;
      EXPECT_TRUE(shownFromModal != nullptr && shownFromModal->isVisible());
      EXPECT_EQ(Title(), "Test program - help: The first window") << "the window and what it showed stay";
      modal.accept();
    });
    modal.exec();
    EXPECT_EQ(parentFromModal, &modal);
  }
  // It stays shown when its modal window ends, on its own again.
  ASSERT_EQ(help.window(), shownFromModal);
  EXPECT_EQ(help.window()->parentWidget(), nullptr);
  EXPECT_TRUE(help.window()->isVisible());
  EXPECT_EQ(Title(), "Test program - help: The first window");
  help.ShowContext(pages.HelpFile(), 11);
  EXPECT_EQ(help.window(), shownFromModal);
  EXPECT_EQ(Title(), "Test program - help: Second part");
}

}  // namespace

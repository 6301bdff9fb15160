// The help window of the programs: the kit's HTML pages shown at the
// section of the request, with their pictures, links to other pages and
// back, warnings for what cannot be shown, and its place while a modal
// window is up.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"
#include "app_common/ui/testing/recording_services.h"
#include "platform/testsupport/qz_testsupport.h"

using namespace qzui;
namespace fs = std::filesystem;

namespace {

// The filler makes a page taller than the window and leaves enough text below a section for that
// section to scroll up to the top line. With too few paragraphs after it, the view would stop at
// the page's end and TopLine would read an earlier line.
std::string Filler(int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i) text += "<p>Line " + std::to_string(i) + " of what the window does.</p>\n";
  return text;
}

// A kit's mic folder with two pages, their style and a picture.
class HelpPages {
 public:
  // Writes the whole folder before a test runs. The folder is made first because neither ofstream
  // nor QImage::save creates one. Each stream is a temporary, so its file is flushed and closed at
  // the end of its statement and is complete when the help window reads it.
  HelpPages() {
    QDir().mkpath(QString::fromStdString(dir.Path("mic")));
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(QString::fromStdString(dir.Path("mic/red.png")));
    std::ofstream(dir.Path("mic/help.css")) << "h2 { color: #0000ff; }\n";
    // Section 10 is the id of a heading, section 11 the id of a paragraph under a heading without
    // one. So a request for 11 is titled after "Second part" while its top line is the paragraph.
    // The link to Other.html comes first in the page because the keyboard test reaches it with one
    // Tab.
    std::ofstream(dir.Path("mic/Test.html"))
        << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Test program - help</title>"
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"help.css\"></head><body>\n"
           "<nav><a href=\"Other.html#20\">Other</a> <a href=\"missing.html\">Missing</a> "
           "<a href=\"https://example.org/\">Web</a> <a href=\"#11\">Second</a></nav>\n"
           "<h1>Test program - help</h1>\n"
        << Filler(30) << "<h2 id=\"10\">The first window</h2>\n<p><img src=\"red.png\" width=\"40\" height=\"40\"></p>\n"
        << Filler(30) << "<h2>Second part</h2>\n<p id=\"11\">Where the second part begins.</p>\n"
        << Filler(40) << "</body></html>\n";
    // Section 20 has filler on both sides, so following the link has to scroll to it; a page left
    // at its top would show the h1 instead.
    std::ofstream(dir.Path("mic/Other.html"))
        << "<html><head><title>Other program - help</title></head><body><h1>Other program - help</h1>\n"
        << Filler(30) << "<h2 id=\"20\">Its window</h2>\n" << Filler(30) << "</body></html>\n";
  }
  // The help file the programs name (a kit path with backslashes).
  std::string HelpFile() const { return dir.path() + "\\mic\\Test.HLP"; }
  // The full path with forward slashes, as the warnings name a page, whereas HelpFile gives the
  // backslash form that is passed to the help calls.
  std::string Page(const std::string& name) const { return dir.Path("mic/" + name); }

  qztest::TempDir dir;
};

class HelpWindowTest : public ::testing::Test {
 protected:
  // gtest constructs the fixture, and with it help and pages, before it calls SetUp. A member that
  // made a widget in its constructor would therefore come ahead of this call.
  void SetUp() override { qzui::testing::EnsureApplication(); }

  // Without a window the title is empty, so a comparison fails with a message instead of
  // dereferencing null.
  QString Title() const { return help.window() != nullptr ? help.window()->windowTitle() : QString(); }
  // The text of the first line the window shows.
  static QString TopLine(QTextBrowser* browser) {
    // Pending layout and scrolling are handled first, else the line read could be the one from
    // before the request. The point (4, 4) is in viewport coordinates, just inside the top left
    // corner, and the whole paragraph under it is returned with its white space collapsed.
    qzui::testing::ProcessEvents();
    return browser->cursorForPosition(QPoint(4, 4)).block().text().simplified();
  }

  HelpPages pages;
  std::vector<std::string> logged;
  qzui::testing::RecordingMessageBoxes boxes;
  // Declared last, so destroyed first: its callback writes to logged and it holds a pointer to
  // boxes, and both must outlive it.
  QtHelp help{[this](const std::string& line) { logged.push_back(line); }, {}, &boxes};
};

// All cases run on the same help object, so each starts from where the one before left the page.
// The contents come after section 11 to prove a return to the top, and section 10 is asked for
// again to prove that the window still scrolls after that.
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
    // The contents are checked by the scroll bar, since the top of the page is its row of links
    // and not a line worth naming. At a section the text of the top line is compared instead.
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
  // Counts the pixels of exactly the fill colour, which PNG keeps without loss. The picture is 40
  // x 40, or 1600 pixels; asking for 900 leaves room for a cut or blended edge and still fails
  // when the picture is missing.
  int red = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixelColor(x, y) == QColor(Qt::red)) ++red;
  EXPECT_GE(red, 30 * 30) << "the picture beside the page is shown";
  // The heading takes the colour of the page's style sheet.
  const QTextBlock heading = browser->cursorForPosition(QPoint(4, 4)).block();
  // Stops here if the block has no text, because fragment() on an iterator at its end is not
  // valid. The colour expected below is the #0000ff of help.css, so it also shows that the linked
  // style sheet was read.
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
  // The button is found by its label, so a change of that text makes the assertion below fail
  // before back is used.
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
  // The section is part of what Back restores: the title names "The first window" again, not just
  // the page.
  EXPECT_EQ(Title(), "Test program - help: The first window");

  // A section of the same page.
  emit browser->anchorClicked(QUrl("#11"));
  EXPECT_EQ(Title(), "Test program - help: Second part");
  EXPECT_TRUE(boxes.shown.empty()) << qzui::testing::ShownBoxes(boxes);

  // What cannot be shown is said, with a warning naming the page, and the
  // page stays.
  const std::string linking = pages.Page("Test.html");
  // The expected texts hold full paths: the link as resolved against the folder of the linking
  // page, then the linking page itself. A web address is quoted as written.
  const struct {
    const char* link;
    std::string text;
  } refused[] = {
      {"missing.html", "The help page " + pages.Page("missing.html") + " cannot be shown (a link of " + linking +
                           "): there is no such file."},
      {"https://example.org/", "The help page https://example.org/ cannot be shown (a link of " + linking +
                                   "): only the kit's own help pages are shown here."},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.link);
    // The count before the click lets the test demand exactly one new box for each link, whatever
    // earlier links have added.
    const std::size_t before = boxes.shown.size();
    emit browser->anchorClicked(QUrl(r.link));
    qzui::testing::ProcessEvents();
    ASSERT_EQ(boxes.shown.size(), before + 1);
    EXPECT_EQ(boxes.shown.back().text, r.text);
    EXPECT_EQ(boxes.shown.back().icon, MessageIcon::Warning);
    EXPECT_EQ(Title(), "Test program - help: Second part");
  }
}

TEST_F(HelpWindowTest, APageThatCannotBeReadIsAWarningNamingIt) {
  // A folder where the page should be: it exists but cannot be read.
  QDir().mkpath(QString::fromStdString(pages.Page("Broken.html")));
  // The number 102 plays no part in the result: the page is refused before a section could be
  // looked up, so the text names no section.
  help.ShowContext(pages.dir.path() + "\\mic\\Broken.HLP", 102);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "The help page " + pages.Page("Broken.html") + " cannot be shown: it is a folder.");
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(boxes.shown[0].caption, "Help");
  EXPECT_TRUE(help.window() == nullptr || !help.window()->isVisible());
}

TEST_F(HelpWindowTest, ASectionThePageLacksIsAWarningNamingIt) {
  // Section 10 is shown first so that the view is scrolled away from the top. Without this, the
  // scroll value of 0 checked below would hold even if the failed request had moved nothing.
  help.ShowContext(pages.HelpFile(), 10);
  help.ShowContext(pages.HelpFile(), 268);
  qzui::testing::ProcessEvents();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "The help page " + pages.Page("Test.html") + " has no section 268: it is shown from its top.");
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(Title(), "Test program - help");
  EXPECT_EQ(help.window()->browser()->verticalScrollBar()->value(), 0);
  // A section that is there again: no word.
  help.ShowContext(pages.HelpFile(), 11);
  qzui::testing::ProcessEvents();
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(Title(), "Test program - help: Second part");
}

// The sweeps of the programs' windows check their requests so: a section
// of its own (a heading), as the help window reads the page.
TEST_F(HelpWindowTest, MissingHelpTopicsNamesWhatThePagesLack) {
  // Five requests give three faults, in the order asked. Section 10 is a heading and -1 asks for
  // the contents, so both pass. Section 11 exists but is the id of a paragraph, 99 is nowhere in
  // the page, and None.HLP has no page at all.
  const std::string page = pages.Page("Test.html");
  EXPECT_THAT(qzui::testing::MissingHelpTopics({{pages.HelpFile(), 10},
                                                {pages.HelpFile(), -1},
                                                {pages.HelpFile(), 11},
                                                {pages.HelpFile(), 99},
                                                {pages.dir.path() + "\\mic\\None.HLP", 10}}),
              ::testing::ElementsAre(page + ": 11 is no section of its own (it lies in \"Second part\")",
                                     page + ": no section 99", "no help page for " + pages.dir.path() + "\\mic\\None.HLP"));
}

// A page of the kit that points out of it: at other files (by a link in
// the kit too), a pipe, a device, a file too large and pictures too large
// for what a page may take.
class HostilePage {
 public:
  // Files are made both beside the mic folder and in it, and Hostile.html refers to them. The
  // checks in here are EXPECT and not ASSERT, because ASSERT returns from the function, which a
  // constructor does not allow.
  explicit HostilePage(const HelpPages& pages) : pages_(pages) {
    const std::string mic = pages.dir.Path("mic");
    std::ofstream(pages.dir.Path("outside.txt")) << "OUTSIDE THE KIT\n";
    std::ofstream(pages.dir.Path("outside.html")) << "<html><body><h1>OUTSIDE THE KIT</h1></body></html>\n";
    red_.save(QString::fromStdString(pages.dir.Path("outside.png")));
    // The name lies in the help folder but its target does not, so a check of the name alone would
    // let it through. The links to /dev/zero work the same way, which is why their warnings speak
    // of the folder and not of the file's kind.
    fs::create_symlink(pages.dir.Path("outside.html"), mic + "/inside.html");
    fs::create_symlink("/dev/zero", mic + "/zero.html");
    fs::create_symlink("/dev/zero", mic + "/zero.png");
    // Opening a pipe for reading normally blocks until a writer comes, and none does here. The
    // pipes lie in the folder itself, so they are refused for being no regular file.
    EXPECT_EQ(::mkfifo((mic + "/fifo.html").c_str(), 0600), 0);
    EXPECT_EQ(::mkfifo((mic + "/fifo.png").c_str(), 0600), 0);
    // The text alone fills the limit and the tags around it add 27 bytes, so the file is just over
    // it.
    std::ofstream(mic + "/big.html") << "<html><body>" << std::string(kMaxHelpFileBytes, 'x') << "</body></html>\n";
    // Small files, large pictures: a page may not take them all.
    QImage square(2000, 2000, QImage::Format_RGB32);
    // One plain colour compresses to a small file, but decoded at 4 bytes a point the picture
    // takes 2000 x 2000 x 4 = 16,000,000 bytes. A limit on file size alone would not stop it.
    square.fill(Qt::blue);
    square.save(QString::fromStdString(mic + "/square.png"));
    std::string squares;
    // The number after the question mark makes eight different addresses of one file, so each
    // counts as a picture of its own; with one address the document could reuse the first.
    for (int i = 0; i < 8; ++i)
      squares += "<img src=\"square.png?" + std::to_string(i) + "\" width=\"20\" height=\"20\">";
    // Some files are referred to twice on purpose: fifo.png as style sheet and as picture,
    // outside.png by a relative and by an absolute path. The test expects one box for each file
    // all the same.
    std::ofstream(mic + "/Hostile.html")
        << "<html><head><title>Hostile</title><link rel=\"stylesheet\" href=\"fifo.png\"></head><body>\n"
           "<h1>Hostile</h1>\n<p>"
        << "<a href=\"file://" << pages.dir.Path("outside.txt") << "\">absolute</a> "
        << "<a href=\"../outside.html\">relative</a> <a href=\"inside.html\">link</a> "
           "<a href=\"fifo.html\">pipe</a> <a href=\"zero.html\">device</a> <a href=\"big.html\">large</a></p>\n<p>"
        << "<img src=\"../outside.png\"><img src=\"file://" << pages.dir.Path("outside.png") << "\">"
        << "<img src=\"fifo.png\"><img src=\"zero.png\"><img src=\"https://example.org/x.png\"></p>\n<p>"
        << squares << "</p>\n</body></html>\n";
  }
  std::string HelpFile() const { return pages_.dir.path() + "\\mic\\Hostile.HLP"; }
  std::string Page() const { return pages_.Page("Hostile.html"); }

 private:
  // Held by reference, so the HelpPages given must outlive this object; in the test it is a member
  // of the fixture.
  const HelpPages& pages_;
  // Initialised here so that the picture exists before the constructor's body saves it.
  QImage red_ = [] {
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    return red;
  }();
};

// What the window shows, and the boxes since `from`, one a line.
std::string Texts(const qzui::testing::RecordingMessageBoxes& boxes, std::size_t from) {
  std::string text;
  // Each text ends with a line break, the last one too. If no box has come since `from` the result
  // is empty, so one comparison checks both the wording and the number of boxes.
  for (std::size_t i = from; i < boxes.shown.size(); ++i) text += boxes.shown[i].text + "\n";
  return text;
}

TEST_F(HelpWindowTest, OnlyRegularFilesOfTheKitsHelpFolderAreReadAndBounded) {
  const HostilePage hostile(pages);
  QElapsedTimer took;
  took.start();
  help.ShowContents(hostile.HelpFile());
  qzui::testing::ProcessEvents();
  ASSERT_NE(help.window(), nullptr);
  QTextBrowser* browser = help.window()->browser();
  qzui::testing::SaveScreenshot(help.window(), "HelpWindow.Hostile");
  EXPECT_EQ(Title(), "Hostile");
  const std::string page = hostile.Page();
  const std::string mic = pages.dir.Path("mic");
  const std::string folder = " lies outside the kit's help folder " + mic;
  // Each picture and style sheet not read is told once, naming the page.
  const std::string told = Texts(boxes, 0);
  // The texts are searched for within all that was told, so the order in which the page's
  // resources are loaded does not matter. The symlink zero.png is named by its own path, not by
  // that of its target.
  for (const std::string& expected : {
           "without " + mic + "/fifo.png: it is no regular file.",
           "without " + pages.dir.Path("outside.png") + ": it" + folder + ".",
           "without " + mic + "/zero.png: it" + folder + ".",  // /dev/zero
           std::string("without https://example.org/x.png: only the kit's own help files are shown here."),
           "without " + mic + "/square.png: its picture of 2000 x 2000 points is too large.",
       })
    EXPECT_NE(told.find("The help page " + page + " is shown " + expected), std::string::npos)
        << expected << "\n" << told;
  int squares = 0;
  // Asks the document for each picture by the address the page uses. A refused one comes back as
  // no image or a null one and is not counted. Two to four pictures are 32 to 64 million bytes
  // once decoded, so the bounds allow some change of the limit but not all eight.
  for (int i = 0; i < 8; ++i) {
    const QVariant shown = browser->document()->resource(QTextDocument::ImageResource,
                                                         QUrl(QString("square.png?%1").arg(i)));
    if (shown.userType() == QMetaType::QImage && !shown.value<QImage>().isNull()) ++squares;
  }
  EXPECT_GE(squares, 2) << "the pictures a page may take are shown";
  EXPECT_LE(squares, 4) << "those past it are not";
  std::set<std::string> distinct;
  for (const auto& box : boxes.shown) distinct.insert(box.text);
  // A set drops repeats, so equal sizes mean that no two boxes had the same text.
  EXPECT_EQ(distinct.size(), boxes.shown.size()) << "one box each\n" << told;

  // Each link out of the kit's files, to a pipe, a device or a file too
  // large is a warning naming the page; the page stays and nothing of the
  // file is shown.
  const struct {
    // The link as the page writes it, the resolved path the warning must name, and the reason it
    // must give.
    std::string link;
    std::string target;
    std::string why;
  } links[] = {
      {"file://" + pages.dir.Path("outside.txt"), pages.dir.Path("outside.txt"), "it" + folder},
      {"../outside.html", pages.dir.Path("outside.html"), "it" + folder},
      {"inside.html", mic + "/inside.html", "it" + folder},
      {"fifo.html", mic + "/fifo.html", "it is no regular file"},
      {"zero.html", mic + "/zero.html", "it" + folder},
      {"big.html", mic + "/big.html", "it is larger than 4096 KB"},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(l.link);
    const std::size_t before = boxes.shown.size();
    emit browser->anchorClicked(QUrl(QString::fromStdString(l.link)));
    qzui::testing::ProcessEvents();
    EXPECT_EQ(Texts(boxes, before),
              "The help page " + l.target + " cannot be shown (a link of " + page + "): " + l.why + ".\n");
    EXPECT_EQ(Title(), "Hostile");
    // The capitals are the text written into the outside files, so finding them would mean that
    // such a file had been displayed even though the title stayed.
    EXPECT_FALSE(browser->toPlainText().contains("OUTSIDE THE KIT"));
  }
  // Covers the page with its pictures and all the links. The bound is wide, to allow for a slow
  // machine, and catches reads that end only after a long wait.
  EXPECT_LT(took.elapsed(), 20000) << "nothing waited for";
}

TEST_F(HelpWindowTest, AHelpPageThatIsAPipeOrADeviceIsAWarningAndNotWaitedFor) {
  ASSERT_EQ(::mkfifo(pages.Page("Pipe.html").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", pages.Page("Zero.html"));
  // Both requests are made before the boxes are read, so the comparison below also fixes their
  // order and that there are just two.
  help.ShowContext(pages.dir.path() + "\\mic\\Pipe.HLP", 102);
  help.ShowContext(pages.dir.path() + "\\mic\\Zero.HLP", 102);
  qzui::testing::ProcessEvents();
  const std::string outside = "it lies outside the kit's help folder " + pages.dir.Path("mic");
  EXPECT_EQ(Texts(boxes, 0), "The help page " + pages.Page("Pipe.html") + " cannot be shown: it is no regular file.\n" +
                                 "The help page " + pages.Page("Zero.html") + " cannot be shown: " + outside + ".\n");
  EXPECT_TRUE(help.window() == nullptr || !help.window()->isVisible());
}

// Beside a window that stays on top (the control program's main window may),
// the help stays on top too, else it would be hidden behind it.
TEST_F(HelpWindowTest, StaysOnTopWhileAnotherWindowOfTheProgramDoes) {
  help.ShowContents(pages.HelpFile());
  ASSERT_NE(help.window(), nullptr);
  // Checked first with no such window up, so that the flag seen later can only have come from the
  // window made below.
  EXPECT_FALSE(help.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  {
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop.show();
    help.ShowContext(pages.HelpFile(), 10);
    EXPECT_TRUE(help.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing the flags of a shown QWidget hides it, so it has to be shown again; this check
    // would fail if that step were left out.
    EXPECT_TRUE(help.window()->isVisible());
  }
  // onTop is destroyed at the end of the block above, and this next request has to drop the flag
  // again.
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
    // The call waits for the event loop that exec() starts, so the request is made while the
    // dialog is modal. With the dialog as its context, the timer is dropped if the dialog goes
    // first.
    QTimer::singleShot(0, &modal, [&] {
      help.ShowContext(pages.HelpFile(), 10);
      shownFromModal = help.window();
      parentFromModal = shownFromModal != nullptr ? shownFromModal->parentWidget() : nullptr;
      // An EXPECT and not an ASSERT: an ASSERT would return from the lambda before accept(), and
      // exec() would not end.
      EXPECT_TRUE(shownFromModal != nullptr && shownFromModal->isVisible());
      EXPECT_EQ(Title(), "Test program - help: The first window") << "the window and what it showed stay";
      modal.accept();
    });
    modal.exec();
    // Compared inside the block, while the dialog the pointer refers to still exists.
    EXPECT_EQ(parentFromModal, &modal);
  }
  // It stays shown when its modal window ends, on its own again.
  ASSERT_EQ(help.window(), shownFromModal);
  // A QWidget deletes its children when it is destroyed, so the help window must have been taken
  // from the dialog before that. Its parent is null again and the later requests use the same
  // window.
  EXPECT_EQ(help.window()->parentWidget(), nullptr);
  EXPECT_TRUE(help.window()->isVisible());
  EXPECT_EQ(Title(), "Test program - help: The first window");
  help.ShowContext(pages.HelpFile(), 11);
  EXPECT_EQ(help.window(), shownFromModal);
  EXPECT_EQ(Title(), "Test program - help: Second part");
}

}  // namespace

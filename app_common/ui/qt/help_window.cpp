/*
 * Shows local help pages in a window of its own and reads nothing from outside one folder. A page
 * asked for by ShowPage or by a clicked link is first read and checked by ReadHelpFile, then
 * handed to the browser, whose loadResource takes those bytes and fetches the page's pictures and
 * style sheets under the same checks. What is refused comes back through a callback as a warning,
 * which Warn delivers later from the event loop. The folder has to be set before the first page,
 * because with an empty one ReadHelpFile refuses everything.
 */
#include "app_common/ui/qt/help_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>

#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/window_placement.h"
#include "platform/safe_file.h"

namespace qzui {

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 560;

// The name may sit on the block's own format or on just one fragment of its text, so both are
// searched.
bool HoldsAnchor(const QTextBlock& block, const QString& anchor) {
  if (block.charFormat().anchorNames().contains(anchor)) return true;
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().anchorNames().contains(anchor)) return true;
  return false;
}

// The first block in document order wins when a name occurs twice; an empty or unknown name gives
// an invalid block.
QTextBlock BlockOfAnchor(const QTextDocument& document, const QString& anchor) {
  if (anchor.isEmpty()) return QTextBlock();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    if (HoldsAnchor(block, anchor)) return block;
  return QTextBlock();
}

// The file a path names is in the folder or below it.
bool Below(const QString& folder, const QString& path) {
  if (folder.isEmpty() || path.isEmpty()) return false;
  // The comparison is textual, so both paths must already be canonical. The closing slash keeps
  // siblings out: "/kit/helpers/a.html" does not start with "/kit/help/".
  return path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

// The file an open descriptor reads, as the system names it.
QString OpenedPath(int fd, const QString& opened) {
  char link[4096];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(proc.c_str(), link, sizeof link - 1);
  // readlink writes no terminating zero, so the length it returns bounds the name.
  if (length > 0) return QFile::decodeName(QByteArray(link, static_cast<int>(length)));
  // Without /proc: the file at the path must be the one open.
  struct stat held {};
  struct stat atPath {};
  if (::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(opened).constData(), &atPath) == 0 &&
      held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino)
    return opened;
  // An empty path is below no folder, so a file that cannot be identified is refused by the
  // caller.
  return QString();
}

QString Why(plat::FileRead read, qint64 limit) {
  switch (read) {
    case plat::FileRead::kRead: return QString();
    case plat::FileRead::kMissing: return QStringLiteral("there is no such file");
    case plat::FileRead::kNotAFile: return QStringLiteral("it is no regular file");
    case plat::FileRead::kTooLarge: return QStringLiteral("it is larger than %1 KB").arg(limit / 1024);
    case plat::FileRead::kFailed: break;
  }
  return QStringLiteral("it cannot be read");
}

QString ShownAddress(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.toString(); }

}  // namespace

// Returns an empty string on success, else a reason worded to end a sentence such as "cannot be
// shown: ...". The bytes are written on success only, and the pointer must not be null.
QString ReadHelpFile(const QString& folder, const QString& path, qint64 limit, QByteArray* bytes) {
  const QString root = QFileInfo(folder).canonicalFilePath();
  if (root.isEmpty()) return QStringLiteral("the kit's help folder %1 is not there").arg(folder);
  const QFileInfo named(path);
  // Symbolic links are resolved before the folder check, so a link inside the folder that leads
  // out of it is refused.
  const QString real = named.canonicalFilePath();
  if (real.isEmpty()) return QStringLiteral("there is no such file");
  if (!Below(root, real)) return QStringLiteral("it lies outside the kit's help folder %1").arg(root);
  const QFileInfo target(real);
  if (target.isDir()) return QStringLiteral("it is a folder");
  // A pipe, a device or a socket is not opened at all.
  if (!target.isFile()) return QStringLiteral("it is no regular file");
  plat::FileRead read = plat::FileRead::kFailed;
  // The limit must not be negative: the cast to unsigned would turn it into a huge one.
  const int fd = plat::OpenRegularFile(QFile::encodeName(real).toStdString(), static_cast<std::uint64_t>(limit), &read);
  if (fd < 0) return Why(read, limit);
  // What was opened, whatever came to the path meanwhile.
  if (!Below(root, OpenedPath(fd, real))) {
    ::close(fd);
    return QStringLiteral("it lies outside the kit's help folder %1").arg(root);
  }
  std::string content;
  // The limit is given again because the file may have grown since it was opened.
  read = plat::ReadOpenFile(fd, static_cast<std::uint64_t>(limit), &content);
  ::close(fd);
  if (read != plat::FileRead::kRead) return Why(read, limit);
  *bytes = QByteArray::fromStdString(content);
  return QString();
}

// Keeps the bytes for the load that follows. The fragment is dropped because loadResource compares
// addresses without it.
void HelpBrowser::SetPageRead(const QUrl& page, const QByteArray& bytes) {
  readUrl_ = page.adjusted(QUrl::RemoveFragment);
  readBytes_ = bytes;
}

QVariant HelpBrowser::Refuse(const QUrl& page, const QString& file, const QString& why) {
  if (refused_) refused_(page, file, why);
  // Not null: the document would read the file itself otherwise.
  return QVariant(QByteArray());
}

// Called for the page itself and then for what the page names. A relative name is resolved against
// the page loaded last: "img/a.png" in /kit/help/b/c.html becomes /kit/help/b/img/a.png.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  const QUrl base = loading_.isValid() ? loading_ : source();
  const QUrl url = name.isRelative() ? base.resolved(name) : name;
  if (type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource) {
    // A new page starts a new budget; its own bytes, its other files and its decoded pictures all
    // count against kMaxHelpPageBytes.
    loading_ = url.adjusted(QUrl::RemoveFragment);
    spent_ = 0;
  }
  const QUrl page = loading_;
  if (!url.isLocalFile())
    return Refuse(page, ShownAddress(url), QStringLiteral("only the kit's own help files are shown here"));
  QByteArray bytes;
  // The bytes ShowPage has checked are the ones shown, without a second read. Back and Forward
  // bring none along and read the file below.
  if (type != QTextDocument::ImageResource && url.adjusted(QUrl::RemoveFragment) == readUrl_) {
    bytes = readBytes_;
  } else {
    // A file may take the smaller of the limit for one file and what the page has left.
    const qint64 left = kMaxHelpPageBytes - spent_;
    QString why = ReadHelpFile(folder_, url.toLocalFile(), std::min(kMaxHelpFileBytes, left), &bytes);
    if (!why.isEmpty() && left < kMaxHelpFileBytes) why += QStringLiteral(", all the page may still take");
    if (!why.isEmpty()) return Refuse(page, ShownAddress(url), why);
  }
  // The handed-over bytes serve once, so a later load of the same page reads the file as it is
  // then.
  readUrl_.clear();
  readBytes_.clear();
  spent_ += bytes.size();
  if (type != QTextDocument::ImageResource) return bytes;
  // A small file may hold a huge picture: its size is read first.
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // Four bytes are reckoned for each point. The product is taken in 64 bits, since 40000 x 40000 x
  // 4 is 6,400,000,000 and would overflow an int.
  const qint64 need = size.isValid() ? qint64{size.width()} * size.height() * 4 : 0;
  if (!size.isValid()) return Refuse(page, ShownAddress(url), QStringLiteral("it is no picture"));
  // The picture's file bytes are already in spent_, so the decoded picture has to fit in what
  // remains after them.
  if (need > kMaxHelpPageBytes - spent_)
    return Refuse(page, ShownAddress(url),
                  QStringLiteral("its picture of %1 x %2 points is too large").arg(size.width()).arg(size.height()));
  const QImage image = reader.read();
  // Reading can still fail after a valid size, for instance when the file is cut off behind its
  // header.
  if (image.isNull()) return Refuse(page, ShownAddress(url), QStringLiteral("it is no picture"));
  spent_ += need;
  return image;
}

// Finds the nearest heading below level 1 at or before the anchor. With a level 2 "Setup", a level
// 3 "Paths" and then the anchor, the result is "Paths". A level 1 heading starts afresh, so an
// anchor on it or directly under it has no section.
QString SectionOfAnchor(const QTextDocument& document, const QString& anchor) {
  if (anchor.isEmpty()) return QString();
  QString heading;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level == 1) heading.clear();
    if (level > 1) heading = block.text().simplified();
    // Tested after the heading is updated, so an anchor on a heading yields that heading itself.
    if (HoldsAnchor(block, anchor)) return heading;
  }
  return QString();
}

bool HasAnchor(const QTextDocument& document, const QString& anchor) {
  return BlockOfAnchor(document, anchor).isValid();
}

// True only when the anchor sits in the heading's own block; for one in a paragraph under it this
// is false, though SectionOfAnchor still names the heading.
bool IsHeadingAnchor(const QTextDocument& document, const QString& anchor) {
  const QTextBlock block = BlockOfAnchor(document, anchor);
  return block.isValid() && block.blockFormat().headingLevel() > 0;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Help"));
  browser_ = new HelpBrowser(this);
  // Links are followed here, so that one out of the kit's pages is refused.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  browser_->SetRefused([this](const QUrl& page, const QString& file, const QString& why) {
    const QString path = ShownAddress(page);
    // Equal paths mean that the page itself was refused; otherwise it is shown and only a part of
    // it is missing.
    if (path == file) {
      Warn(QStringLiteral("The help page %1 cannot be shown: %2.").arg(path, why));
    } else {
      Warn(QStringLiteral("The help page %1 is shown without %2: %3.").arg(path, file, why));
    }
  });
  back_ = new QPushButton(QStringLiteral("< &Back"), this);
  forward_ = new QPushButton(QStringLiteral("&Forward >"), this);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  back_->setEnabled(false);
  forward_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back_);
  buttons->addWidget(forward_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_, 1);
  layout->addLayout(buttons);
  connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(browser_, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QWidget::setEnabled);
  connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
  // Back and Forward do not pass through ShowPage, so the title follows the browser's own signal.
  connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::ShowTitle);
  // F1 in the help asks for nothing more.
  SetHelpKeyAnswer(this, [] { return true; });
  resize(kWidth, kHeight);
}

void HelpWindow::SetHelpFolder(const QString& folder) { browser_->SetFolder(folder); }

// On false the page shown before stays, since the new file is read before the browser is touched.
// A missing section is no failure: the page is shown, a warning follows and the result is true.
bool HelpWindow::ShowPage(const QUrl& page, QString* why) {
  // Fragments are left out, so going from a.html#x to a.html#y only scrolls and does not read the
  // file again.
  const bool samePage = browser_->source().adjusted(QUrl::RemoveFragment) == page.adjusted(QUrl::RemoveFragment);
  QString reason;
  if (!page.isLocalFile()) {
    reason = QStringLiteral("only the kit's own help pages are shown here");
  } else if (!samePage) {
    QByteArray bytes;
    reason = ReadHelpFile(browser_->folder(), page.toLocalFile(), kMaxHelpFileBytes, &bytes);
    // Must come before setSource, which calls loadResource for the page at once.
    if (reason.isEmpty()) browser_->SetPageRead(page, bytes);
  }
  if (!reason.isEmpty()) {
    if (why != nullptr) *why = reason;
    return false;
  }
  if (browser_->source() == page) {
    // The same address again: back to its section (or the page's top).
    if (page.hasFragment()) {
      browser_->scrollToAnchor(page.fragment());
    } else {
      browser_->verticalScrollBar()->setValue(0);
    }
  } else {
    browser_->setSource(page);
  }
  ShowTitle();
  // The anchor can be looked up only now that the new document is loaded.
  if (page.hasFragment() && !HasAnchor(*browser_->document(), page.fragment())) {
    browser_->verticalScrollBar()->setValue(0);
    Warn(QStringLiteral("The help page %1 has no section %2: it is shown from its top.")
             .arg(page.toLocalFile(), page.fragment()));
  }
  return true;
}

QUrl HelpWindow::Shown() const { return browser_->source(); }

void HelpWindow::FollowLink(const QUrl& link) {
  // Resolved against the page shown, so "#x" stays on it and "b.html" is its neighbour.
  const QUrl target = browser_->source().resolved(link);
  QString why;
  if (ShowPage(target, &why)) return;
  Warn(QStringLiteral("The help page %1 cannot be shown (a link of %2): %3.")
           .arg(ShownAddress(target), browser_->source().toLocalFile(), why));
}

// Told after the call that found it (a picture may be found while the
// page is laid out or drawn), once however often it was found meanwhile.
void HelpWindow::Warn(const QString& warning) {
  if (pending_.contains(warning)) return;
  pending_.append(warning);
  // Only the first warning of a batch starts the timer: A, B, A queued in one go leaves A and B,
  // told by a single call.
  if (pending_.size() > 1) return;
  QTimer::singleShot(0, this, [this] {
    // The list is emptied before anyone is told, so a warning raised by warn_ itself begins a new
    // batch instead of changing the list being walked.
    const QStringList warnings = std::exchange(pending_, {});
    for (const QString& warning : warnings)
      if (warn_) warn_(warning);
  });
}

// Gives for example "Guide: Setup" for a page titled "Guide" at its section "Setup"; a page
// without a title goes by its file name.
void HelpWindow::ShowTitle() {
  section_ = SectionOfAnchor(*browser_->document(), browser_->source().fragment());
  QString title = browser_->documentTitle().simplified();
  if (title.isEmpty()) title = QFileInfo(browser_->source().toLocalFile()).fileName();
  if (!section_.isEmpty()) title += QStringLiteral(": ") + section_;
  setWindowTitle(title);
  browser_->setAccessibleName(title);
  FitTitle();
}

// Wide enough for the window manager to show the whole title.
void HelpWindow::FitTitle() {
  const int need = TitleBarWidth(this);
  // Only ever widens, so a window the user made larger keeps its size.
  if (width() < need) resize(need, height());
}

void HelpWindow::keyPressEvent(QKeyEvent* e) {
  // Escape with a modifier is left to the base class like other keys.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace qzui

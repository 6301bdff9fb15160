#include "app_common/ui/qt/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app_common/ui/qt/help_key.h"
#include "app_common/ui/qt/window_placement.h"

namespace qzui {

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 560;

bool HoldsAnchor(const QTextBlock& block, const QString& anchor) {
  if (block.charFormat().anchorNames().contains(anchor)) return true;
  for (auto it = block.begin(); !it.atEnd(); ++it)
    if (it.fragment().charFormat().anchorNames().contains(anchor)) return true;
  return false;
}

// Why a page cannot be read; empty when it can.
QString WhyUnreadable(const QString& path) {
  if (QFileInfo(path).isDir()) return QStringLiteral("it is a folder");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  return QString();
}

}  // namespace

QString SectionOfAnchor(const QTextDocument& document, const QString& anchor) {
  if (anchor.isEmpty()) return QString();
  QString heading;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level == 1) heading.clear();
    if (level > 1) heading = block.text().simplified();
    if (HoldsAnchor(block, anchor)) return heading;
  }
  return QString();
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Help"));
  browser_ = new QTextBrowser(this);
  // Links are followed here, so that one out of the kit's pages is refused.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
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
  connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::ShowTitle);
  // F1 in the help asks for nothing more.
  SetHelpKeyAnswer(this, [] { return true; });
  resize(kWidth, kHeight);
}

bool HelpWindow::ShowPage(const QUrl& page, QString* why) {
  QString reason = page.isLocalFile() ? WhyUnreadable(page.toLocalFile())
                                      : QStringLiteral("only the kit's own help pages are shown here");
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
  return true;
}

QUrl HelpWindow::Shown() const { return browser_->source(); }

void HelpWindow::FollowLink(const QUrl& link) {
  const QUrl target = browser_->source().resolved(link);
  QString why;
  if (ShowPage(target, &why)) return;
  if (cannotShow_) cannotShow_(target.isLocalFile() ? target.toLocalFile() : target.toString(), why);
}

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
  if (width() < need) resize(need, height());
}

void HelpWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace qzui

// The program's own window for the kit's help pages (mic/*.html): a text
// browser that shows a page with its pictures and style, goes to the
// section the address names and follows the pages' links to other pages
// and sections of the kit's help, with Back, Forward and Close (Escape). Its
// title is the page's title and the section shown ("Pelvoran - the
// microscope control program: Nosepiece - Control").
//
// Only the kit's help folder is read: a page, picture or style sheet must
// be a regular file in it or below it (links resolved), of at most
// kMaxHelpFileBytes; nothing else is opened or waited for (a pipe, a
// device), and a page with its pictures takes at most kMaxHelpPageBytes.
// A page that cannot be read, and a link that leads to none or out of the
// kit's files, is a warning (SetWarning) naming the page, and the page
// shown stays; so is a picture or style sheet not read (the page is shown
// without it) and a section the page lacks (the page is shown from its top).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;
class QTextDocument;

namespace qzui {

inline constexpr qint64 kMaxHelpFileBytes = qint64{4} << 20;
inline constexpr qint64 kMaxHelpPageBytes = qint64{64} << 20;

// Why the file cannot be shown as a part of the kit's help (empty when it
// can): it is a regular file in folder or below it, links resolved, of at
// most limit bytes, and *bytes gets it then. No pipe, device or folder is
// opened in a way that waits.
QString ReadHelpFile(const QString& folder, const QString& path, qint64 limit, QByteArray* bytes);

// The browser of the help window: every file it loads goes through
// ReadHelpFile, within the page's budget.
class HelpBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit HelpBrowser(QWidget* parent = nullptr) : QTextBrowser(parent) {}
  void SetFolder(const QString& folder) { folder_ = folder; }
  const QString& folder() const { return folder_; }
  // The page's text, read already, for its next load.
  void SetPageRead(const QUrl& page, const QByteArray& bytes);
  // Told the file a page refers to that was not read, and why.
  void SetRefused(std::function<void(const QUrl& page, const QString& file, const QString& why)> refused) {
    refused_ = std::move(refused);
  }
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  QVariant Refuse(const QUrl& page, const QString& file, const QString& why);
  QString folder_;
  QUrl readUrl_;
  QByteArray readBytes_;
  QUrl loading_;     // the page whose parts are loaded
  qint64 spent_ = 0;  // bytes that page took so far
  std::function<void(const QUrl&, const QString&, const QString&)> refused_;
};

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // The kit's help folder: only files in it and below it are shown.
  void SetHelpFolder(const QString& folder);

  // Shows the page (a local file of the help folder; the fragment names
  // the section). False, with why in `why`, when it cannot be read; the
  // page shown stays.
  bool ShowPage(const QUrl& page, QString* why = nullptr);

  // Told each warning (a sentence naming the page, the file-system paths
  // with '/').
  void SetWarning(std::function<void(const QString& warning)> warn) { warn_ = std::move(warn); }

  QTextBrowser* browser() const { return browser_; }
  // The page and section shown: the page's address with the fragment.
  QUrl Shown() const;
  // The heading of the section shown ("" at the page's top).
  QString Section() const { return section_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void FollowLink(const QUrl& link);
  void ShowTitle();
  void FitTitle();
  void Warn(const QString& warning);

  HelpBrowser* browser_;
  QPushButton* back_;
  QPushButton* forward_;
  QString section_;
  QStringList pending_;
  std::function<void(const QString&)> warn_;
};

// The heading of the section an anchor lies in: the heading (below the
// page's title) that holds it or comes last before it; "" when there is
// none or no such anchor.
QString SectionOfAnchor(const QTextDocument& document, const QString& anchor);

// Whether the document has the anchor, and whether it is a heading's (a
// section of its own, the page's title included).
bool HasAnchor(const QTextDocument& document, const QString& anchor);
bool IsHeadingAnchor(const QTextDocument& document, const QString& anchor);

}  // namespace qzui

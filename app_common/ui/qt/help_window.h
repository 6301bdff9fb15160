// The program's own window for the kit's help pages (mic/*.html): a text
// browser that shows a page with its pictures and style, goes to the
// section the address names and follows the pages' links to other pages
// and sections of the kit's help, with Back, Forward and Close (Escape). Its
// title is the page's title and the section shown ("Pelvoran - the
// microscope control program: Nosepiece - Control"). A page that cannot be
// read, and a link that leads to none or out of the kit's files, is told to
// the handler of SetCannotShow and the page shown stays.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;
class QTextBrowser;
class QTextDocument;

namespace qzui {

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows the page (a local file; the fragment names the section). False,
  // with why in `why`, when it cannot be read; the page shown stays.
  bool ShowPage(const QUrl& page, QString* why = nullptr);

  // Told the path (or address) of a linked page that cannot be shown, and why.
  void SetCannotShow(std::function<void(const QString& page, const QString& why)> cannotShow) {
    cannotShow_ = std::move(cannotShow);
  }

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

  QTextBrowser* browser_;
  QPushButton* back_;
  QPushButton* forward_;
  QString section_;
  std::function<void(const QString&, const QString&)> cannotShow_;
};

// The heading of the section an anchor lies in: the heading (below the
// page's title) that holds it or comes last before it; "" when there is
// none or no such anchor.
QString SectionOfAnchor(const QTextDocument& document, const QString& anchor);

}  // namespace qzui

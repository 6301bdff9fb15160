/*
 * Saves pictures and lists them in a .qrc file, holding any failure in ok_ until the list is
 * written.
 */
#include "app_common/resources/picture_files.h"

#include <QFile>
#include <QTextStream>

namespace qzres {

PictureFiles::PictureFiles(const QString& directory) : dir_(directory) {
  ok_ = dir_.mkpath("bitmaps") && dir_.mkpath("icons");
}

void PictureFiles::Save(const QString& relativePath, const QImage& image) {
  // The save stands first so that it still runs after an earlier failure.
  ok_ = image.save(dir_.filePath(relativePath), "PNG") && ok_;
  files_ << relativePath;
}

bool PictureFiles::WriteResourceList(const QString& name) {
  QFile qrc(dir_.filePath(name + ".qrc"));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&qrc);
  out << "<RCC>\n  <qresource prefix=\"/qz\">\n";
  for (const QString& f : files_) out << "    <file>" << f << "</file>\n";
  out << "  </qresource>\n</RCC>\n";
  // Empties the stream's buffer so that a write error shows in qrc.error().
  out.flush();
  return ok_ && qrc.error() == QFileDevice::NoError;
}

}  // namespace qzres

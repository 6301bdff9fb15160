// For the programs' drawing tools: writes the pictures they draw as PNG
// files below one directory and lists them in a Qt resource file under the
// prefix "/qz" (see qz_add_drawn_pictures in cmake/QzKit.cmake).
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

namespace qzres {

class PictureFiles {
 public:
  // Makes the directory with its "bitmaps" and "icons" folders.
  explicit PictureFiles(const QString& directory);
  // Saves a picture as PNG under its path below the directory.
  void Save(const QString& relativePath, const QImage& image);
  // Writes <name>.qrc listing every picture saved. False when it or any
  // picture could not be written.
  bool WriteResourceList(const QString& name);

 private:
  QDir dir_;
  QStringList files_;
  bool ok_ = true;
};

}  // namespace qzres

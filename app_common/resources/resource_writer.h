// For the programs that draw bitmaps at build time: PNG files saved into an
// output folder and the Qt resource file that lists them under "/qz".
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace qzres {

class ResourceWriter {
 public:
  // tool: the drawing program's name for messages.
  ResourceWriter(const QString& outputDirectory, const char* tool) : dir_(outputDirectory), tool_(tool) {}

  // Makes a folder below the output folder.
  void MakeFolder(const QString& name) { dir_.mkpath(name); }
  void Save(const QString& name, const QImage& image) {
    if (!image.save(dir_.filePath(name), "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", tool_, qPrintable(dir_.filePath(name)));
      ok_ = false;
    }
    files_ << name;
  }
  // Writes the resource file listing every saved file; false when anything failed.
  bool Finish(const QString& qrcName) {
    QFile qrc(dir_.filePath(qrcName));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream out(&qrc);
    out << "<RCC>\n  <qresource prefix=\"/qz\">\n";
    for (const QString& f : files_) out << "    <file>" << f << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    return ok_;
  }

 private:
  QDir dir_;
  const char* tool_;
  QStringList files_;
  bool ok_ = true;
};

}  // namespace qzres

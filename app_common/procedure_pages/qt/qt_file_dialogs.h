// The procedure engine's file dialogs on Qt (QFileDialog).
#pragma once

#include <QString>
#include <QWidget>

#include "app_common/procedures/file_dialogs.h"

namespace qz::qt {

class QtFileDialogs : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  std::string Ask(const FileDialogRequest& request) override;

  // "description|pattern|..." pairs as Qt name filters ("description
  // (pattern)" joined by ";;"; patterns separated by ";" become blanks).
  static QString NameFilters(const std::string& filter);

 private:
  QWidget* parent_;
};

}  // namespace qz::qt

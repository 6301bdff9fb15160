/*
 * Shows the procedure engine's open and save requests as a modal QFileDialog and returns the
 * chosen path, or an empty string when the user cancels. Ask sets up the dialog from the request
 * and uses NameFilters to turn the engine's filter string into Qt's form.
 */
#include "app_common/procedure_pages/qt/qt_file_dialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace qz::qt {

QString QtFileDialogs::NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Takes whole pairs only: "A|*.a|" splits into three parts, and the empty last one is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    if (description.isEmpty() && patterns.isEmpty()) continue;
    // Qt reads the patterns from the parentheses, so a description that has some stays as it is;
    // "Text" with "*.txt;*.log" becomes "Text (*.txt *.log)".
    filters << (description.contains(QLatin1Char('(')) ? description : description + QStringLiteral(" (%1)").arg(patterns));
  }
  return filters.join(QStringLiteral(";;"));
}

std::string QtFileDialogs::Ask(const FileDialogRequest& request) {
  QFileDialog dialog(parent_, QString::fromStdString(request.title));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(NameFilters(request.filter));
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  if (!request.initialFileName.empty()) dialog.selectFile(QString::fromStdString(request.initialFileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace qz::qt

// The window's pictures, drawn in code: the program icon, the five toolbar
// buttons (import, password key, restore, delete cross, help) and the six
// row images of the list (SDK, MIC, SDK PC Site, success, failure, unused).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace fenwoldui {

enum ToolbarPicture : int { kToolImport = 0, kToolPassword, kToolRestore, kToolDelete, kToolHelp, kToolCount };

QIcon FenwolduiIcon();
QPixmap ToolbarPicture(int index);  // 16 by 16
QPixmap RowPicture(int index);      // 16 by 16, RowImage order

}  // namespace fenwoldui

/*
 * Registers the compiled-in pictures with Qt and builds the program icon from them.
 */
#include "firmware_update/qt/jorvekt_qt_resources.h"

#include <QtGlobal>

#include "app_common/resources/toolkit_resources.h"

// Q_INIT_RESOURCE declares a function of its own and so must be used outside any namespace.
static void InitJorvektResourcesOnce() { Q_INIT_RESOURCE(jorvekt_resources); }

namespace jorvekt {

void InitJorvektResources() {
  static const bool done = (InitJorvektResourcesOnce(), qzres::InitToolkitResources(), true);
  (void)done;
}

QIcon JorvektIcon() {
  InitJorvektResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/qz/icons/jorvekt-32.png"), QSize(32, 32));
  icon.addFile(QStringLiteral(":/qz/icons/jorvekt-16.png"), QSize(16, 16));
  return icon;
}

}  // namespace jorvekt

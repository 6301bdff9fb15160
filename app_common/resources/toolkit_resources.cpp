/*
 * Registers the compiled-in Qt resources, once per process.
 */
#include "app_common/resources/toolkit_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void InitOnce() { Q_INIT_RESOURCE(qz_resources); }

namespace qzres {

void InitToolkitResources() {
  static const bool done = (InitOnce(), true);
  (void)done;
}

}  // namespace qzres

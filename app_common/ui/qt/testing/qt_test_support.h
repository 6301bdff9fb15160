// Test support for windows built on the toolkit (library qz_ui_testing):
// the application object and the screenshot harness.
#pragma once

#include <QString>
#include <QWidget>

namespace qzui::testing {

// The test program's QApplication, made on first use (on the offscreen
// platform when QT_QPA_PLATFORM is not set). Call it before making widgets.
void EnsureApplication();

// Saves what the widget shows as <build>/screenshots/<name>.png and returns
// the path (empty when it could not be written). Without a name, the name
// is "<suite>.<test>" of the running test. The widget is laid out and
// painted first; it need not be shown.
QString SaveScreenshot(QWidget* widget, const QString& name = QString());

// Lets queued events (deferred deletes, posted updates) run.
void ProcessEvents();

}  // namespace qzui::testing

// Small Qt helpers the rest of the Qt side builds on: control ids on
// widgets, colours, the system colours from the palette, the toolkit's
// bitmaps, and painting a drawing list.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;
class QStatusBar;

#include "app_common/ui/colors.h"
#include "app_common/ui/control_view.h"
#include "app_common/ui/draw_list.h"

namespace qzui {

// A widget's dialog control id (0 when it has none).
void SetControlId(QWidget* widget, ControlId id);
ControlId GetControlId(const QWidget* widget);
// The descendant of `dialog` with that id, or null.
QWidget* FindControl(QWidget* dialog, ControlId id);
// The widget is placed by its parent's layout (not by hand).
bool IsLaidOut(const QWidget* widget);
// A control placed by hand that grew past its parent's edge: the parent
// (and each parent placed by hand above it) grows to show it whole, with
// the control's own distance from the left (top) edge, at most 8 pixels,
// as the margin on the right (bottom). A parent in a layout or a window
// has its minimum size raised, so that its layout makes room.
void GrowParentsToShow(QWidget* control);
// The application's event filter of this name, made (a child of the
// application) and installed the first time; nothing without an
// application.
void InstallApplicationFilterOnce(const QString& name, const std::function<QObject*(QObject* app)>& make);

inline QColor ToQColor(ColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
inline ColorRef FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }
inline QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline Rect FromQRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Button face, shadows, highlight, text and window colours of a palette.
SystemColors SystemColorsFromPalette(const QPalette& palette);

// Bitmaps by resource id (":/qz/bitmaps/<id>.png" or by name). A program
// adds its own pictures in its own resource file under the same prefix.
// A null image when there is no such bitmap.
QImage LoadBitmapImage(int id);
QImage LoadBitmapImage(const QString& name);
// A button bitmap whose black, greys and white follow the button colours.
QImage MapButtonBitmap(const QImage& image, const SystemColors& sys);
// The control program's icon (icon 128, 32 and 16 pixels).
QIcon ProgramIcon();

// The status bar's idle text ("Ready"): shown whenever no other message is,
// so it comes back after a menu's or a button's prompt.
void SetIdleText(QStatusBar* bar, const QString& text);

// Paints a drawing list onto an image (kept or made 32-bit; flood fills
// need its pixels), or with a painter, which skips flood fills.
void PaintDrawList(QImage& image, const DrawList& list, const RolePalette& palette);
void PaintDrawList(QPainter& painter, const DrawList& list, const RolePalette& palette);

}  // namespace qzui

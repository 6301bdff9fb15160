// Windows kept inside the screen and combo boxes wide enough for their
// lines, for every window of a program: QtServices installs one
// WindowPlacement on the application. Also the centring of a sheet's
// window.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

class QComboBox;
class QWidget;

namespace qzui {

// The frame moved (never resized) so that it lies inside the available
// area; a frame larger than the area keeps its top-left corner, and with
// it the caption, inside.
QRect PlaceInside(const QRect& frame, const QRect& available);

// The window's frame margins; before the window manager has framed the
// window, the style's caption height and a thin border.
QMargins FrameMargins(const QWidget* window);

// Moves a top-level window inside the available geometry of the screen it
// is on (the primary screen when it is on none). True when it moved.
bool KeepInsideScreen(QWidget* window);

// Centres a window's frame in the available geometry of the screen it is on
// (the primary screen when it is on none); a window that is not shown yet has
// no frame, and its own size counts.
void CentreOnScreen(QWidget* window);

// The width a window needs for the window manager to show its whole title:
// the title in bold, beside the window's icon and its buttons.
int TitleBarWidth(const QWidget* window);

// A combo box shows its longest line: its list opens at least that wide, a
// combo box in a layout asks for at least that width and one placed by hand
// grows to it as far as the room beside it allows (up to the next control
// in its rows, the frame around it, its parent's edge). None becomes
// narrower.
void FitComboToItems(QComboBox* combo);

// Keeps every top-level window (normal windows, dialogs and tool windows)
// inside the screen when it is shown and when the program moves it, and
// fits the combo boxes of a window when it is shown. Installed on the
// application when one exists; the user may still drag a window anywhere.
class WindowPlacement : public QObject {
 public:
  explicit WindowPlacement(QObject* parent = nullptr);
  ~WindowPlacement() override;
  WindowPlacement(const WindowPlacement&) = delete;
  WindowPlacement& operator=(const WindowPlacement&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool placing_ = false;
};

}  // namespace qzui

/*
 * Turns a wizard page's description into a Qt widget and paints the page's pictures with drawing
 * calls. The constructor walks the page's layout once, makes a widget for each control, sets them
 * out in rows and binds each one to the page's control view by its id. Labels are also remembered
 * by id, and ApplyDecor puts the page's picture, bold face or colour on them, once at construction
 * and again when the page reports a change. The page is held by reference and must outlive the
 * widget, whose destructor still calls it.
 */
#include "wizard/qt/component_page_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app_common/procedure_pages/qt/qt_file_dialogs.h"
#include "wizard/shell/pages/objective_properties_page.h"
#include "wizard/shell/pages/video_autofocus_page.h"

namespace sundrell::qt {

namespace {

QPixmap Canvas(int w, int h) {
  QPixmap pixmap(w, h);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPixmap CheckMark() {
  QPixmap p = Canvas(24, 24);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(0, 127, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(10, 19), QPointF(20, 5)}));
  return p;
}

QPixmap NumberIcon(int n) {
  QPixmap p = Canvas(32, 32);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(0, 0, 128));
  g.setPen(QPen(Qt::white, 2));
  g.drawEllipse(QRectF(2, 2, 28, 28));
  QFont f = g.font();
  f.setBold(true);
  f.setPixelSize(18);
  g.setFont(f);
  g.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QString::number(n));
  return p;
}

// Ids other than immersion and combi get the bare lens. Barrel and cone end at y = 28 of 36, which
// leaves the bottom 8 pixels for the drop.
QPixmap ObjectiveSymbol(int id) {
  QPixmap p = Canvas(28, 36);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(Qt::black, 1.5));
  // The objective's barrel and front lens.
  g.setBrush(QColor(200, 200, 200));
  g.drawRect(QRectF(6, 2, 16, 18));
  g.drawPolygon(QPolygonF({QPointF(6, 20), QPointF(22, 20), QPointF(18, 28), QPointF(10, 28)}));
  if (id == kSymbolImmersion || id == kSymbolCombi) {
    // A drop of oil under the lens; half filled for combi.
    QPainterPath drop;
    drop.moveTo(14, 28);
    // The curve starts and ends at the lens tip (14, 28), so it closes by itself. Its lowest point
    // is y = 32.5, inside the ellipse drawn over it to round the drop.
    drop.cubicTo(8, 34, 20, 34, 14, 28);
    g.setBrush(id == kSymbolImmersion ? QColor(0, 90, 200) : QColor(150, 190, 240));
    g.drawPath(drop);
    g.drawEllipse(QRectF(10, 29, 8, 6));
  }
  return p;
}

QPixmap TubePicture(int id) {
  QPixmap p = Canvas(120, 110);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(Qt::black, 2));
  g.setBrush(QColor(230, 230, 230));
  // Body of the tube with the two eyepieces.
  g.drawRect(QRectF(30, 60, 60, 35));
  g.drawLine(QPointF(45, 60), QPointF(30, 25));
  g.drawLine(QPointF(75, 60), QPointF(90, 25));
  g.drawEllipse(QRectF(22, 15, 16, 10));
  g.drawEllipse(QRectF(82, 15, 16, 10));
  g.setBrush(QColor(120, 150, 200));
  if (id == kTubeBitmapQzho) {
    g.drawRect(QRectF(90, 68, 25, 14));  // the side photo exit
  } else if (id == kTubeBitmapMotorised) {
    g.drawRect(QRectF(52, 40, 16, 20));  // the top exit
    g.drawRect(QRectF(5, 70, 25, 14));   // the side port
    g.drawRect(QRectF(52, 95, 16, 12));  // the bottom port
  } else {
    g.drawRect(QRectF(52, 35, 16, 25));  // the vertical camera exit
    if (id == kTubeBitmapPeTrinocular) g.drawEllipse(QRectF(50, 28, 20, 10));
  }
  return p;
}

// The parent owns the widget returned. The page is needed only to tell CWizPage3 from the others;
// a kind without a case of its own becomes a label.
QWidget* MakeControl(const PageControl& c, ComponentPage& page, QWidget* parent) {
  using qzui::ControlKind;
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::PushButton:
      w = new QPushButton(parent);
      break;
    case ControlKind::RadioButton:
      w = new QRadioButton(parent);
      break;
    case ControlKind::CheckBox:
      w = new QCheckBox(parent);
      break;
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      combo->setMinimumWidth(160);
      // The order number is typed as well as chosen.
      if (dynamic_cast<CWizPage3*>(&page) != nullptr && c.id == objctl::kOrderNumber) combo->setEditable(true);
      w = combo;
      break;
    }
    case ControlKind::Spin:
      w = new qzui::SpinButton(parent);
      w->setFixedSize(16, 24);
      break;
    default: {
      auto* label = new QLabel(parent);
      label->setWordWrap(c.picture == 0);
      w = label;
      break;
    }
  }
  qzui::SetControlId(w, c.id);
  return w;
}

}  // namespace

QPixmap DrawPagePicture(int id) {
  if (id == kCheckMarkBitmap) return CheckMark();
  if (id == kTubeBitmapQzho || id == kTubeBitmapPeTrinocular || id == kTubeBitmapTrinocular ||
      id == kTubeBitmapMotorised)
    return TubePicture(id);
  // kNumberIconFirst itself is no icon: the ids one to eight above it give the numbers 1 to 8, so
  // kNumberIconFirst + 3 draws a 3. An id that passes none of these tests ends in a null pixmap.
  if (id > kNumberIconFirst && id <= kNumberIconFirst + 8) return NumberIcon(id - kNumberIconFirst);
  if (id == kSymbolImmersion || id == kSymbolDry || id == kSymbolCombi) return ObjectiveSymbol(id);
  return QPixmap();
}

ComponentPageWidget::ComponentPageWidget(ComponentPage& page, QWidget* parent) : QWidget(parent), page_(page) {
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(this);
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 3);
  title->setFont(bold);
  // A long caption wraps rather than widening the sheet beyond the screen
  // with the component windows beside it.
  title->setWordWrap(true);
  layout->addWidget(title);
  binding_ = std::make_unique<qzui::ControlBinding>(page.view());
  binding_->Bind(kPageHeading, title);
  QHBoxLayout* row = nullptr;
  for (const PageControl& c : page.layout()) {
    // The first control opens a row even without newRow. A finished row gets a stretch at its end,
    // which keeps its controls at the left; the last row gets its own after the loop.
    if (row == nullptr || c.newRow) {
      if (row != nullptr) row->addStretch(1);
      row = new QHBoxLayout;
      layout->addLayout(row);
    }
    QWidget* w = MakeControl(c, page, this);
    row->addWidget(w);
    binding_->Bind(c.id, w);
    // Only labels from the layout are kept for ApplyDecor; the heading is not among them.
    if (auto* label = qobject_cast<QLabel*>(w)) labels_[c.id] = label;
  }
  if (row != nullptr) row->addStretch(1);
  layout->addStretch(1);
  if (auto* autofocus = dynamic_cast<CWizAFMatrox*>(&page)) {
    autofocus->SetFileChooser([this] {
      qz::FileDialogRequest request;
      request.filter = "*.dcf|*.dcf|";
      request.defaultExtension = "dcf";
      request.initialFileName = "*.dcf";
      return qz::qt::QtFileDialogs(this).Ask(request);
    }, this);
  }
  // Applied once by hand as well, so that the first showing does not depend on the page reporting
  // a change.
  page.SetOnDecorChanged(this, [this] { ApplyDecor(); });
  ApplyDecor();
}

ComponentPageWidget::~ComponentPageWidget() {
  // Both handlers capture this widget, so they are taken off the page before it goes; the pointer
  // passed is the one they were registered with.
  page_.ClearOnDecorChanged(this);
  if (auto* autofocus = dynamic_cast<CWizAFMatrox*>(&page_)) autofocus->ClearFileChooser(this);
}

void ComponentPageWidget::ApplyDecor() {
  for (auto& [id, label] : labels_) {
    const int picture = page_.Picture(id);
    // A label with a picture shows just that: its font and colour are left alone.
    if (picture != 0) {
      label->setPixmap(DrawPagePicture(picture));
      continue;
    }
    if (page_.IsBold(id)) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
    const qzui::ColorRef color = page_.TextColor(id);
    if (color == qzui::kDefaultColor) continue;
    QPalette palette = label->palette();
    // The colour value holds red in its lowest byte, then green, then blue: 0x0000FF is pure red
    // and 0xFF0000 pure blue.
    palette.setColor(QPalette::WindowText, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    label->setPalette(palette);
  }
}

}  // namespace sundrell::qt

// Sarvik: the stereo microscope control program.
#include <QApplication>

#include "production_kyr_api.h"
#include "sarvik_window.h"
#include "string_tables.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qz::ProductionKyrApi kyr;
  qzui::BuiltInStringTable strings({});
  qzui::QtServices services(strings);
  qzui::Services ui = services.view();
  sarvik::SarvikWindow window(kyr, ui, services.windows);
  window.exec();
  return 0;
}

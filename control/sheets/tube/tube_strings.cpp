// English texts of the tube sheet, the tube optic and Information dialogs.
#include <map>

#include "control/sheets/tube/tube_dialogs.h"

namespace pelvoran {

namespace {

// The table is built on the first call and shared by later ones, so the returned reference stays
// good until the program ends. C++ runs that first build once even when several threads arrive
// together. Blanks at the ends of a text belong to it and reach the caller unchanged.
const std::map<std::int32_t, std::string>& TubeTexts() {
  static const std::map<std::int32_t, std::string> kTexts{
      // Tube sheet.
      {107, "Tube"},
      {59184, "Demo Mode"},
      {59172, "Setup Top exit"},
      {59173, "Setup Rear exit"},
      {59245, "Side Port"},
      {59246, "Bottom Port"},
      {59247, "First Port"},
      {59248, "Rear Port"},
      // Motorised main setup page.
      {59169, "Visual"},
      {59168, "Top"},
      {59242, "Rear"},
      {59244, "Side"},
      {59243, "Bottom"},
      {59254, "Side 80% / Vis 20%"},
      {59255, "Side 80% / Bottom 20%"},
      {59250, "Sensor not active"},
      {59251, "Sensor active"},
      {59252, "Sensor active, locked"},
      // Tube control page.
      {1002, "Prism"},
      {1005, "Exits"},
      {391, "Beamsplitter"},
      {59165, "       100 % top         "},
      {59166, " 50% top  /  50% left "},
      {387, "Camera top  "},
      {383, "Camera right"},
      {1008, "         TV      "},
      {59174, "Top / Left"},
      // Exit and list pages.
      {59149, "     not defined     "},
      {59193, "Clear"},
      {59194, "Create"},
      // Information dialog.
      {59220, "not available"},
      {59249, "Tube and mot. port switcher"},
      {59190, "The component <tube> is not enabled !  "},
      {59191, "The components <tube> and <tube optic> are not enabled !"},
      {59192, "The component <tube optic> is not enabled !  "},
      {59176, "and vertical eyepiece tube"},
      {405, " and dichromatic beamsplitter"},
      {59177, "and switchable eyepiece tube"},
      {59178, "and Photo-TV-Module"},
      {59143, "Nosepiece"},
      {121, "Tube Optic"},
      {59257, "ERROR! missing components: |"},
      {125, "Exit            "},
      {126, "Total Magn."},
      {127, "X - Object field size"},
      {128, "Y - Object field size"},
  };
  return kTexts;
}

}  // namespace

// Looks in TubeTexts first and asks the string table only for an id that is missing there, so an
// entry above hides a text of the same number in strings. Id 107 gives "Tube" without touching
// strings; id 1 has no entry and goes on to strings.Text.
std::string SheetText(const qzui::StringTable& strings, std::int32_t id) {
  const auto& texts = TubeTexts();
  auto it = texts.find(id);
  // Returned by value: the caller may change its copy without altering the shared table.
  if (it != texts.end()) return it->second;
  return strings.Text(id);
}

}  // namespace pelvoran

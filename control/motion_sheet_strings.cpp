// English texts of the focus drive and nosepiece sheets.
#include "control_strings.h"

namespace pelvoran {

const std::map<std::int32_t, std::string>& MotionSheetTexts() {
  static const std::map<std::int32_t, std::string> kTexts{
      // Focus drive.
      {59234, "Focus Reference"},
      {59235, "Home position"},
      {59236, "Focus Reference"},
      {59271, "Successfully changed"},
      {59272, "Not changed!"},
      // Nosepiece control page.
      {59170, "Nosepiece 2 module"},
      {59180, "Immersion"},
      {59181, "Dry"},
      {59182, "Immersion objectives and"},
      {59183, "Dry objectives and"},
      {59221, "Objectives:"},
      {59259, "Parfocality/Brightness"},
      {59260, "Parfocality/Brightness/Aperture"},
      {59261, "Home position"},
      // Objective setup page.
      {400, "DIP distance"},
      {59179, "Modify data for the selected objective   "},
      {59189, "Please select an objective"},
      // IC turret page.
      {59222, "<-  Selected position"},
  };
  return kTexts;
}

}  // namespace pelvoran

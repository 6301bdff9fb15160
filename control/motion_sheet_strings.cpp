// English texts of the focus drive and nosepiece sheets.
#include "control/control_strings.h"

namespace pelvoran {

// Builds a lookup table from numeric text id to English wording for the focus drive, nosepiece,
// objective setup, learn and IC turret pages, and hands it out by const reference. The table is
// filled on the first call, and later calls return the same object without building it again.
// Callers look texts up by id, and an id that is not listed has no entry, so a lookup must allow
// for a miss. The map is const, so operator[] does not compile on it; find() or at() does.
const std::map<std::int32_t, std::string>& MotionSheetTexts() {
  // Being a function-local static, the map is initialised once even if several threads make the
  // first call together. It sorts by id, so the page grouping below is free to ignore numeric
  // order, but each id must stay unique, because a repeated key would leave one of its texts out.
  // Texts may repeat: 59234 and 59236 both give "Focus Reference", so a text does not lead back to
  // one id. Adjacent literals are joined with nothing between them, so a long message split over
  // lines needs its space inside the quotes, as in "microscope. " before "The tab".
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
      {59290, "This stand's nosepiece is turned by hand, not by the program: turn it on the microscope. "
              "The tab shows the objective in the light path."},
      {59259, "Parfocality/Brightness"},
      {59260, "Parfocality/Brightness/Aperture"},
      {59261, "Home position"},
      // Objective setup page.
      {400, "DIP distance"},
      {59179, "Modify data for the selected objective   "},
      {59189, "Please select an objective"},
      // Learn pages.
      {59198, "Combi"},
      {59199, "Dry"},
      {59200, "Immersion"},
      {402, "Please adjust the home position (objective change) for this objective, then press the [ Learn ] button "
            "to save this value. "},
      {406, "Before learning the parfocality for all objectives, a reference position has to be set !\n\nThe "
            "microscope will now switch to the first objective of the learn sequence.\n(From higher to lower "
            "magnification)\n\nIf you want to change the parfocality for a single objective selective, please set "
            "\nthe reference position for the dry objective with the highest magnification\nand switch directly to "
            "the objective you want to learn."},
      {1342, "The microscope will now switch to the first objective of the calculated learn sequence.\n(From higher "
             "to lower magnification)"},
      {407, "The focus drive will now be lowered, so that objectives can be changed safely on this page."},
      {408, "The focus drive will now move to its zero position (the upper threshold) and stay there while the "
            "home positions are learned.\n\nPress Cancel to leave the focus drive where it is."},
      {409, "The microscope will now switch to the first objective of the calculated learn sequence.\n(From lower "
            "to higher magnification)"},
      {59230, "Error "},
      {59231, "The Autofocus system could not found the focus. \nPlease go back to the manual setup mode and adjust "
              "the focus."},
      {59232, "Please adjust the focus level for this objective, then press [ Learn ] button. "},
      {59233, "Please adjust the focus level for this objective, then press [ START] button. "},
      {59239, "Please adjust the focus position (parfocality value),\r\n then press the [ Learn ] button. "},
      {59264, "Please adjust the parfocality reference position, then press the [ Set Reference ] button. "},
      {59265, "Set Reference"},
      {59266, "Learn"},
      {59267, "Please adjust the focus position (parfocality value), illumination;\r\n then press the [ Learn ] "
              "button. "},
      {59268, "Please adjust the focus position (parfocality value, illumination, aperture;\r\n then press the [ "
              "Learn ] button. "},
      // IC turret page.
      {59222, "<-  Selected position"},
  };
  // The reference stays valid until static objects are destroyed at program exit, so callers can
  // keep it or pointers to its strings without copying.
  return kTexts;
}

}  // namespace pelvoran

#include "wizard_strings.h"

namespace sundrell {

SundrellStringTable::SundrellStringTable()
    : qzui::BuiltInStringTable({
          {text::kInsertNosepiece,
           "The Wizard could not detect the nosepiece.\n\nPlease insert the nosepiece into the microscope and "
           "check\nthe current position (must be valid) , then press [OK]  !"},
          {text::kSwitchNosepieceBack,
           "Please switch the nosepiece back to the previous ID and\ninsert them into the microscope, then press "
           "[OK] !"},
          {text::kTopChoiceFirst + 0, "No Top"},
          {text::kTopChoiceFirst + 1, "Vertical eyepiece tube"},
          {text::kTopChoiceFirst + 2, "Switchable eyepiece tube"},
          {text::kTopChoiceFirst + 3, "Photo-TV-Module (PTM)"},
          {text::kTopChoiceFirst + 4, "Dichromatic Beamsplitter"},
          {text::kTubeFailure,
           "Sundrell has deteced a failure in your tube configuration !\nThe setup of the tube is now disabled. "
           "Please close this application and\ncheck all cables between computer-microscope and "
           "microscope-tube.\nPlease check also the tube selection in Calvestr.exe."},
          {qz::captionid::kLogicalMicroscope, "Logical microscope"},
          {qz::captionid::kLamp, "Lamp"},
          {qz::captionid::kFocus, "Focus"},
          {qz::captionid::kLens, "Lens"},
          {qz::captionid::kStage, "Stage"},
          {qz::captionid::kTube, "Tube"},
          {qz::captionid::kTubeOptic, "Tube Optic"},
          {qz::captionid::kFluorescence, "Fluorescence module"},
          {qz::captionid::kTransmittedLight, "Transmission diaphragm module"},
          {qz::captionid::kNotLocalizable, "Not localizable component"},
          {qz::captionid::kNosepiece, "Nosepiece"},
          {text::kCaptionIcTurret, "IC Turret"},
          {text::kUndefined, "Undefined"},
          {text::kUndefinedChoice, "Undefined"},
          {text::kErrorCaption, "ERROR"},
          {text::kMagnificationEmpty, "Empty"},
          {text::kLowerStageForInit,
           "Sundrell will now initialise the stage.\n\nPlease lower the stage to a safe z-position,\n\nthen press "
           "[OK] !"},
          {text::kMicroscope, "Microscope:"},
          {text::kInitializingServer, "Initializing Microscope Server"},
          {text::kInitializingNosepiece, "Initializing Nosepiece"},
          {text::kInitializingFocus, "Initializing Focus-Drive"},
          {text::kInitializingTube, "Initializing Tube"},
          {text::kInitializingTubeOptic, "Initializing Tube optic"},
          {text::kInitializingFluorescence, "Initializing Fluorescence Module"},
          {text::kInitializingStage, "Initializing Stage"},
          {text::kInitializingCompleted, "Initializing completed"},
      }) {}

}  // namespace sundrell

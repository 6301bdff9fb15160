/*
 * Hands the base table its pairs of text id and English text once, at construction; the class adds
 * no lookup of its own, so qzui::BuiltInStringTable answers the queries. The ids come from three
 * places: the program title from qzui, the module captions from qz::captionid, and the rest from
 * the constants in namespace text. Captions and the wizard's own texts thus share one number
 * space, and a new constant must not take a number that one of the others already uses. A text
 * becomes available by its pair in this list, not by the declaration of its constant.
 */
#include "wizard/wizard_strings.h"

namespace sundrell {

// The tube pages address the top choices as kTopChoiceFirst + index, so these entries must keep
// their offsets: index 3 is id 13203, the Photo-TV-Module. A choice put in between would shift the
// meaning of the indexes after it. kUndefined and kUndefinedChoice are two ids with the same
// wording, so a change to one leaves the other as it was. Neighbouring literals are joined without
// a separator, so a piece that ends inside a sentence has to carry its own blank at the end. The
// \n marks are part of the text and set its line breaks.
SundrellStringTable::SundrellStringTable()
    : qzui::BuiltInStringTable({
          // The caption of a box that has none of its own.
          {qzui::kProgramTitleString, "Sundrell"},
          {text::kStandDoesNotAnswer,
           "The microscope does not answer. Check its cable and power; once it answers again, go on with the "
           "setup, or cancel it and start the wizard again."},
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
          {text::kSheetTitle, "Wizard"},
          {text::kSetupInterrupted, "SETUP interrupted"},
          {text::kAskRestore,
           "Would you like to restore the original settings ?\n\nYou have interrupted the setup process.\nIf you "
           "would  like to restore the original settings, then press [ YES] !\n( Otherwise all the existing "
           "changes will be valid ! )\n"},
          {text::kTooManyVisualExits,
           "LOGICAL ERROR:\nToo many definitions for the visual tube exit found !\nSetup for this exit will be "
           "disabled.\n "},
          {text::kRestoring, "Restoring ..."},
          {text::kRestoreSucceeded, "Restore was completed successfully."},
          {text::kVersion, "Version"},
          {text::kWizardTitle, "Microscope Setup Wizard"},
          {text::kRestoreFinished, "Restore finished !"},
          {text::kInformation, "Information"},
          {text::kRestoreHadErrors, "Restore was completed with errors."},
          {text::kUnstoredChoice,
           "What you chose on this page is not stored yet: a page stores its choices when you leave it with Next or "
           "Back.\n\nEnd the setup without them?"},
          {text::kProcedurePageNote,
           "This is to inform you that it needs some seconds until the next dialog will appear. The microscope "
           "will now be adjusted in the configuration of the actual procedure settings. Please press OK to start ... "
           "and wait some seconds!"},
      }) {}

}  // namespace sundrell

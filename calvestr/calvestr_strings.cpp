/*
 * Supplies the editor's built-in English wording: a table from text id to string, and the names
 * offered in a language list. The table is handed whole to the base class at construction, so
 * lookup is the base's work and nothing here changes it later. Several entries are patterns whose
 * %s and %d places the caller fills, which ties their wording to the arguments passed. The
 * language names are a separate list and do not select between sets of texts here.
 */
#include "calvestr/calvestr_strings.h"

namespace calvestr {

// Placeholders are filled by position, so rewording must keep their number, type and order.
// kStandPortNotFound takes the port twice: "Stage", "COM3", "COM3" gives "Stage is set to Connect!
// on the stand's port COM3, ... COM3 was not found on this PC". kPortIsAnotherRows takes row,
// port, other row. Adjacent literals join with nothing between them, so the space ending each
// piece separates the words. An & marks the next letter as the button's keyboard shortcut; the
// letters used here, H, I, S, C, E and P, are all different, which is why Setup has its mark on
// the p.
CalvestrStringTable::CalvestrStringTable()
    : qzui::BuiltInStringTable({
          {text::kCompany, "Orvia"},
          {text::kAboutVersion, "C A L V E S T R  Version"},
          {text::kAboutLine1, "Edits the logical configuration of the QZ kit."},
          {text::kAboutLine2, "Tests components and starts the setup wizard."},
          {text::kNameHead, "Name"},
          {text::kPortHead, "Port"},
          {text::kStandHead, "Stand"},
          {text::kComponentsHead, "Components"},
          {text::kLamp, "Lamp"},
          {text::kFocus, "Focus"},
          {text::kNosepiece1, "Nosepiece 1"},
          {text::kNosepiece2, "Nosepiece 2"},
          {text::kStage, "Stage"},
          {text::kTube, "Tube"},
          {text::kTubeOptic, "Tube optic"},
          {text::kFluorescence, "Fluor.Mod."},
          {text::kTransmittedLight, "Transm.Dia.Mod."},
          {text::kConnectHead, "Connect!"},
          {text::kTest, "Test"},
          {text::kHelpButton, "&Help..."},
          {text::kInfoButton, "&Info..."},
          {text::kSaveButton, "&Save!"},
          {text::kCancelButton, "&Cancel"},
          {text::kAboutFunction, "Configuration Editor (32 Bit)"},
          {text::kExitButton, "&Exit"},
          {text::kCloseApplications, "Before continue, please close all running microscope applications."},
          {text::kTitle, "Microscope Configuration Tool"},
          {text::kPortInUse, "The selected serial port is already in use."},
          {text::kNoFreePort, "The selected component needs a serial port. There are no ports available!"},
          {text::kFileOpenError, "File open error!"},
          {text::kSetupButton, "Setu&p..."},
          {text::kWizardNotFound, "Could not find the Setup Wizard! Check the path, please!"},
          {text::kAskStartWizard,
           "After closing this 'Configuration Editor' the 'Sundrell' will come up\nin order to guide you through the "
           "different steps of setting up the microscope.\nAll data will be saved!\n\nAre you sure?"},
          {text::kLanguageHead, "Language"},
          {text::kPhoto, "Photo Module"},
          {text::kIcTurret, "IC Turret"},
          {text::kAutofocus, "Autofocus"},
          {text::kBaud, "%d Baud"},
          {text::kWorksProperly, "The component %s works properly!"},
          {text::kNoHardwareHint, "Hint: The test was performed without hardware connection!"},
          {text::kNotInstalled, "The selected component is not installed. It can be ordered separately!"},
          {text::kFileNotWritten, "The file %s could not be written. The changes are not saved."},
          {text::kBackupNotMade,
           "The backup copy %s could not be made. Cancel cannot undo what a test or Save! writes."},
          {text::kBackupNotRestored, "The file %s could not be restored from its backup copy.\n\nClose anyway?"},
          {text::kNoKitRoot, "No kit is set up: the kit's root directory is not configured."},
          {text::kKitRootMissing, "The kit's root directory %s does not exist."},
          {text::kConfigurationUnreadable, "The configuration file %s cannot be read."},
          {text::kKitBeingEdited,
           "The configuration of the kit %s is being edited in another Configuration Editor. Close that one "
           "first."},
          {text::kProgramsRunning, "Running now: %s"},
          {text::kPortNotFound,
           "%s is set to Connect!, but its port %s was not found on this PC.\n\nNothing is saved: choose another "
           "port or clear Connect! first."},
          {text::kPortNotFoundBoxEmpty,
           "%s is set to Connect!, but its port box is empty: the port it is configured with, %s, was not found on "
           "this PC.\n\nNothing is saved: choose a port or clear Connect! first."},
          {text::kStandPortNotFound,
           "%s is set to Connect! on the stand's port %s, but the stand's port box is empty: %s was not found on "
           "this PC.\n\nNothing is saved: choose the stand's port or clear Connect! first."},
          {text::kPortIsTheStands,
           "%s is set to Connect!, but its port %s is the stand's port.\n\nNothing is saved: choose another port "
           "or clear Connect! first."},
          {text::kPortIsAnotherRows,
           "%s is set to Connect!, but its port %s is also the port of %s, which is set to Connect! too.\n\n"
           "Nothing is saved: choose another port or clear Connect! first."},
          {text::kTestedPortNotShown,
           "The port box of %s is empty: the port it is configured with, %s, was not found on this PC when the "
           "Configuration Editor started."},
      }) {}

// Builds a fresh vector on every call, so a caller may change its copy without affecting others.
// The names are display texts written in English, in the order given here, not sorted. They are
// not language codes: the dialog's language starts as "ENG", whereas the entry here is "English",
// so the two cannot be compared directly.
std::vector<std::string> BuiltInLanguageList() { return {"German", "English", "French", "Spanish", "Italian"}; }

}  // namespace calvestr

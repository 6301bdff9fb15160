// The five step widths S0, S1, S2, S3, SC of the focus controls, one table
// per stand family, for the control program's focus page and the setup
// wizard's focus window alike: what each label names and how far the jog
// slider moves the focus for one line and for one page, in micrometres.
// Each program converts the distances into the drive's unit as the kit's
// unit table gives it.
#pragma once

#include <array>
#include <string>

namespace qzsetup {

struct FocusStep {
  double lineMicrons = 0;  // on stands without a stand-kept step: the width on the label
  double pageMicrons = 0;
  // Motorised stands: the magnifications the step suits (its label).
  double magLow = 0;
  double magHigh = 0;
};
using FocusStepTable = std::array<FocusStep, 5>;

// Motorised stands keep a step per objective and label it by the
// magnifications it suits; the others label it by its width (SC 12 µm on
// the OSKA and HU stands, 15 µm elsewhere) and move by that width a line,
// ten times it a page.
const FocusStepTable& FocusSteps(int standType, bool motorised);

// Whether the stand's own drive takes the step index (the older stands'
// step width command); the other stands' servers have no step width.
bool FocusDriveTakesStepIndex(int standType);

// The label of step 0..4: "S1 (0.1 µm)" and " S1  (40 - 50 x)" as the
// control program writes them, "S1 (0.1µm)" and "S1 (40-50x)" as the wizard.
enum class FocusStepLabelStyle { Control, Wizard };
std::string FocusStepLabel(int index, const FocusStep& step, bool motorised, FocusStepLabelStyle style);

}  // namespace qzsetup

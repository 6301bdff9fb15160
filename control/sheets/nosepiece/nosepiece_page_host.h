// What the objective setup page and the learn pages of the nosepiece sheet
// ask of the sheet's control page (CTURno1): the one objective change and
// the focus lowered around it.
#pragma once

namespace pelvoran {

class NosepiecePageHost {
 public:
  virtual ~NosepiecePageHost() = default;

  // Turns objective hole (1..n) in, lowering and raising the focus as the
  // stand needs.
  virtual void ChangeObjective(int hole) = 0;
  // Stops and hides the prompt to turn the objective in by hand.
  virtual void HideChangeObjectivePrompt() = 0;
  // Lowers the focus by the retract distance (clamped at the lower
  // threshold), and raises it by that distance again.
  virtual void LowerFocusByRetract() = 0;
  virtual void RaiseFocusBack() = 0;
  // Takes the focus of a motorised stand back up after the dry/immersion
  // switch lowered it.
  virtual void RestoreLoweredFocus() = 0;
  virtual int retractDistance() const = 0;
  virtual void setRetractDistance(int distance) = 0;
};

}  // namespace pelvoran

// The learn pages and the lamp memory per objective.
#include "control/sheets/nosepiece/learn_pages.h"

#include <algorithm>

#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/setup_data/stand_types.h"
#include "control/sheets/focus/focus_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

using namespace learnids;

namespace {

// These numbers are keys into the session's string table; the pages look the text up when they
// need it.
constexpr std::int32_t kTextCombi = 59198;
constexpr std::int32_t kTextDry = 59199;
constexpr std::int32_t kTextImmersion = 59200;
constexpr std::int32_t kTextReferenceBox = 406;
constexpr std::int32_t kTextLearnSequenceBox = 1342;
// The Koehler order runs from lower to higher magnification.
constexpr std::int32_t kTextKoehlerSequenceBox = 409;
constexpr std::int32_t kTextHomeInstruction = 402;
constexpr std::int32_t kTextAutofocusAdjust = 59233;
constexpr std::int32_t kTextAdjustLearn = 59232;
constexpr std::int32_t kTextAdjustParf = 59239;
constexpr std::int32_t kTextAdjustParfLamp = 59267;
constexpr std::int32_t kTextAdjustParfLampAperture = 59268;
constexpr std::int32_t kTextSetReferenceInstruction = 59264;
constexpr std::int32_t kTextSetReference = 59265;
constexpr std::int32_t kTextLearn = 59266;
constexpr std::int32_t kTextAutofocusErrorCaption = 59230;
constexpr std::int32_t kTextAutofocusError = 59231;

constexpr qzui::ColorRef kGreen = qzui::Rgb(0, 127, 0);
constexpr qzui::ColorRef kDarkBlue = qzui::Rgb(0, 0, 127);
constexpr qzui::ColorRef kDarkRed = qzui::Rgb(127, 0, 0);
constexpr qzui::ColorRef kRed = qzui::Rgb(255, 0, 0);

bool IsOneOf(int stand, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), stand) != codes.end();
}

void Declare(qzui::ControlView& view, qzui::ControlId id, qzui::ControlKind kind, const char* text, bool visible = true,
             bool enabled = true) {
  view.Declare(id, kind);
  view.SetText(id, text);
  view.Show(id, visible);
  view.Enable(id, enabled);
}

}  // namespace

// Asks before the focus drive moves. Without a focus drive, or when its hardware mode reads 0, no
// box appears and the answer is true. With mayCancel false the result is true however the box is
// closed, so only a box with a Cancel button can stop the caller.
bool AnnounceFocusMove(CMicSession& s, std::int32_t textId, bool mayCancel) {
  if (s.focus == nullptr || s.call().Quiet(&qz::KyrApi::ZdrGetHardwareMode, s.focus).value == 0) return true;
  qzui::MessageRequest box;
  box.text = s.ui().strings.Text(textId);
  box.buttons = mayCancel ? qzui::MessageButtons::OkCancel : qzui::MessageButtons::Ok;
  box.icon = qzui::MessageIcon::Information;
  return s.ui().messages.Show(box) == qzui::MessageResult::Ok || !mayCancel;
}

// ---- Common --------------------------------------------------------------------------

CLearnPage::CLearnPage() {
  using qzui::ControlKind;
  Declare(view_, kBack, ControlKind::PushButton, "< Back");
  Declare(view_, kNext, ControlKind::PushButton, "Next >");
  Declare(view_, kRaiseStage, ControlKind::PushButton, "Raise Stage", false, false);
  Declare(view_, kHelp, ControlKind::PushButton, "Help");
}

int CLearnPage::Stand() const { return links_.session->standType; }
bool CLearnPage::Motorised() const { return links_.session->IsMotorizedStand() != 0; }

// Fills the table that ShowObjective indexes with an objective's dim: 0 is immersion, 1 dry, 2
// combi. It has to run before the first objective is shown, which is why the pages call it in
// OnInitDialog.
void CLearnPage::LoadModeTexts() {
  const qzui::StringTable& strings = session().ui().strings;
  modeTexts_[0] = strings.Text(kTextImmersion);
  modeTexts_[1] = strings.Text(kTextDry);
  modeTexts_[2] = strings.Text(kTextCombi);
}

// Keeps one entry per control id. A repeated call overwrites the colour, so running OnInitDialog
// again does not make the list grow.
void CLearnPage::SetLabelColour(qzui::ControlId id, qzui::ColorRef colour) {
  for (auto& c : colours_)
    if (c.first == id) {
      c.second = colour;
      return;
    }
  colours_.push_back({id, colour});
}

// An id without an entry yields 0, which a caller cannot tell from a colour stored as 0.
qzui::ColorRef CLearnPage::LabelColour(qzui::ControlId id) const {
  for (const auto& c : colours_)
    if (c.first == id) return c.second;
  return 0;
}

// Translates the learn index into a zero-based hole through the page's order. With the order 2, 0,
// 1 and index 0 the result is hole 2, which the turret calls position 3. An index outside the
// order gives -1, and callers must check for it before using the result as a subscript.
int CLearnPage::ShownHole() const {
  if (learnIndex_ < 0 || learnIndex_ >= OrderLength()) return -1;
  return Order()[static_cast<std::size_t>(learnIndex_)];
}

// The result 0 stands for an empty hole as well as for an index or a hole outside its list, so the
// skip loops in OnNext and OnBack pass over all of these alike.
int CLearnPage::MagAt(int index) const {
  if (index < 0 || index >= OrderLength()) return 0;
  const int h = Order()[static_cast<std::size_t>(index)];
  if (h < 0 || h >= static_cast<int>(data().objectives.size())) return 0;
  return data().objectives[static_cast<std::size_t>(h)].mag;
}

// Turret positions count from 1 and order entries from 0, so position 3 is searched for as hole 2.
// A hole that is not in the order selects the first entry.
int CLearnPage::IndexOfCurrentObjective() {
  const std::int32_t hole = session().call().Quiet(&qz::KyrApi::TurGetPos, session().turret).value - 1;
  const auto& order = Order();
  auto it = std::find(order.begin(), order.end(), hole);
  return it == order.end() ? 0 : static_cast<int>(it - order.begin());
}

// Goes by the index alone. Next therefore stays enabled when only empty holes follow, and OnNext
// then ends up at the index it started from.
void CLearnPage::UpdateNavigation() {
  const int last = OrderLength() - 1;
  view_.Enable(kNext, learnIndex_ < last);
  view_.Enable(kBack, learnIndex_ > 0);
}

void CLearnPage::OnNext() {
  const int last = OrderLength() - 1;
  if (learnIndex_ >= last) return;
  // The hook runs before the index moves, so an override still finds the old objective shown and
  // in place.
  BeforeStep(true);
  const int from = learnIndex_;
  ++learnIndex_;
  // With the mag values 3, 0, 0, 5 a step from index 0 lands on index 3. With 3, 0, 0 the search
  // runs past the end, index 0 is restored and the same objective is shown again.
  if (SkipsEmpty()) {
    while (learnIndex_ <= last && MagAt(learnIndex_) == 0) ++learnIndex_;
    if (learnIndex_ > last) learnIndex_ = from;
  }
  HideSuccessMarks();
  UpdateNavigation();
  ShowObjective();
}

// Mirrors OnNext towards the start of the order, with the same return to the old index when only
// empty holes are found. The hook receives false, which lets a page treat the two directions
// differently, as the home page does.
void CLearnPage::OnBack() {
  if (learnIndex_ <= 0) return;
  BeforeStep(false);
  const int from = learnIndex_;
  --learnIndex_;
  if (SkipsEmpty()) {
    while (learnIndex_ >= 0 && MagAt(learnIndex_) == 0) --learnIndex_;
    if (learnIndex_ < 0) learnIndex_ = from;
  }
  HideSuccessMarks();
  UpdateNavigation();
  ShowObjective();
}

// Shows the objective at learnIndex_ and turns the nosepiece to it where needed. The order of
// steps matters: the page's texts come first, then the immersion mode is matched with the focus
// lowered, then the nosepiece turns, AfterTurn applies settings for the new objective, and only
// then does the focus go up again. An index or hole outside its list leaves everything as it was.
void CLearnPage::ShowObjective(bool onActivation) {
  const int h = ShownHole();
  if (h < 0 || h >= static_cast<int>(data().objectives.size())) return;
  BeforeShow();
  CMicSession& s = session();
  const qz::KyrCaller& call = s.call();
  const ObjectiveRecord& r = data().objectives[static_cast<std::size_t>(h)];
  // A negative mag is shown with entry 0 of the magnification table, and one past the end of the
  // table with an empty text.
  const int mag = r.mag < 0 ? 0 : r.mag;
  view_.SetText(HoleId(), std::to_string(h + 1));
  view_.SetText(MagnificationId(), mag < static_cast<int>(data().magnifications.size())
                                       ? data().magnifications[static_cast<std::size_t>(mag)].text
                                       : std::string());
  view_.SetText(ModeId(), r.dim >= 0 && r.dim <= 2 ? modeTexts_[r.dim] : std::string());
  view_.Enable(LearnId(), r.mag != 0);
  bool lowered = false;
  if (SetsImmersionMode()) {
    const std::int32_t m = call.Quiet(&qz::KyrApi::TurGetImmDryMode, s.turret).value;
    // The turret's mode is coded like dim here, 0 for immersion and 1 for dry. Only a
    // contradiction is corrected, for example mode 1 with dim 0; a combi objective (dim 2) leaves
    // the mode unchanged.
    if ((m == 1 && r.dim == 0) || (m == 0 && r.dim == 1)) {
      call.Quiet(&qz::KyrApi::TurSetImmDryMode, s.turret, r.dim == 0 ? 0 : 1);
      qz::LowerFocusToSafePosition(s.kyr(), s.focus, nullptr);
      lowered = true;
    }
  }
  bool turn = control_ != nullptr && (TurnsEmptyObjectives() || r.mag > 0);
  // On activation a nosepiece that already stands at the shown hole is not turned again. Next,
  // Back and the end of the automatic run pass no flag, so they send the turn command without this
  // check.
  if (turn && onActivation && s.turret != nullptr && call.Quiet(&qz::KyrApi::TurGetPos, s.turret).value == h + 1)
    turn = false;
  if (turn) control_->ChangeObjective(h + 1);
  AfterTurn(r);
  // Must stay behind the turn, so that the nosepiece does not rotate with the focus raised again.
  // It runs only if this call lowered the focus itself.
  if (lowered && s.focus != nullptr) call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
  AfterShow();
}

// ---- Parfocality page ------------------------------------------------------------------

CTURparf::CTURparf() {
  using qzui::ControlKind;
  for (qzui::ControlId id : {kHole, kMagnification, kModeLabel, kMode, kInstruction, kHint}) {
    view_.Declare(id, ControlKind::Static);
  }
  view_.SetText(kModeLabel, "Operation Mode:");
  view_.SetText(kMode, " Immersion");
  view_.SetText(kHint, "( Press \"Next\" to switch to the next objective. )");
  Declare(view_, kLearn, ControlKind::PushButton, "Learn");
  // Starts disabled; OnInitDialog enables it if the main dialog reports autofocusOpen as 1.
  Declare(view_, kUseAutofocus, ControlKind::CheckBox, "Use autofocus ", true, false);
  Declare(view_, kStart, ControlKind::PushButton, "Start ", false);
  Declare(view_, kStop, ControlKind::PushButton, "Stop", false);
  Declare(view_, kSuccessMark, ControlKind::Static, "", false);
  Declare(view_, kDeleteAll, ControlKind::PushButton, "Delete parfocality values for all objectives");
  Declare(view_, kSuccessText, ControlKind::Static, "Successfully changed", false);
  // Declared visible, and hidden by OnSetActive before the user works with the page.
  Declare(view_, kDeletedText, ControlKind::Static, "...all parfoc. values deleted!");
  Declare(view_, kBrightnessText, ControlKind::Static,
          "Please adjust also the brightness for the active objective \nbefore pressing the [Learn] button!", false);
  Declare(view_, kReferenceText, ControlKind::Static,
          "Before learning the parfocality for all objectives,a reference position has to be set !", false);
  // The handler captures this, so the page must not be moved or copied while its view can still
  // send notifications.
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

void CTURparf::OnCommand(const qzui::Notification& n) {
  switch (n.id) {
    case kLearn: return OnLearn();
    case kBack: return OnBack();
    case kNext: return OnNext();
    case kDeleteAll: return OnDeleteAll();
    case kUseAutofocus: return OnUseAutofocus();
    case kStart: return OnStart();
    case kStop: return OnStop();
    case kHelp:
      if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(kParfocalityDialog);
      return;
    default: return;
  }
}

// The list belongs to the setup data and is built anew by BuildParfocalityLearnOrder, so
// references and iterators into it should not be kept across that call.
const std::vector<std::int16_t>& CTURparf::Order() const { return links_.setupData->parfocalityLearnOrder; }
// On a kStandGyv stand Next and Back stop at empty holes too.
bool CTURparf::SkipsEmpty() const { return Stand() != qzsetup::kStandGyv; }

void CTURparf::HideSuccessMarks() {
  view_.Show(kSuccessText, false);
  view_.Show(kSuccessMark, false);
}

void CTURparf::OnInitDialog() {
  LoadModeTexts();
  SetLabelColour(kSuccessText, kGreen);
  SetLabelColour(kDeletedText, kDarkBlue);
  SetLabelColour(kBrightnessText, kDarkRed);
  SetLabelColour(kReferenceText, kRed);
  CTest1Dlg* main = links_.mainDialog;
  // Must come before the next line, which reads the same flag: on a motorised stand the check box
  // therefore ends up disabled.
  if (Motorised() && main != nullptr) main->autofocusOpen = 0;
  view_.Enable(kUseAutofocus, main != nullptr && main->autofocusOpen == 1);
  if (Motorised()) {
    view_.Show(kRaiseStage, false);
    view_.Show(kUseAutofocus, false);
  }
  if (Stand() == qzsetup::kStandGyv) {
    view_.Show(kModeLabel, false);
    view_.Show(kMode, false);
    view_.Show(kBrightnessText, true);
  }
  // Called last, so that a listener finds the colours and the visibility set above already in
  // effect.
  if (onDecorChanged) onDecorChanged();
}

// Starts a new learning round. Both orders are rebuilt before any index is looked up in them, and
// the reference is forgotten before ShowObjective, because BeforeShow picks its texts from it.
void CTURparf::OnSetActive() {
  CMicSession& s = session();
  // With 0 here, the next Learn on a motorised stand sets the reference that the other objectives
  // follow.
  referenceSet_ = 0;
  if (Stand() == qzsetup::kStandGyv && s.turret != nullptr) s.call()(&qz::KyrApi::TurSetOperMode, s.turret, 2);
  view_.Show(kDeletedText, false);
  view_.Show(kDeleteAll, Motorised() || Stand() == qzsetup::kStandKev);
  HideSuccessMarks();
  data().BuildParfocalityLearnOrder();
  data().BuildKoehlerLearnOrder();
  holeCount_ = s.call().Quiet(&qz::KyrApi::TurGetUpperLimit, s.turret).value;
  bool ok = false;
  if (Motorised() || Stand() == qzsetup::kStandKev) {
    qzui::MessageRequest box;
    box.text = s.ui().strings.Text(Motorised() ? kTextReferenceBox : kTextLearnSequenceBox);
    box.buttons = qzui::MessageButtons::OkCancel;
    box.icon = qzui::MessageIcon::Information;
    box.modality = qzui::MessageModality::System;
    ok = s.ui().messages.Show(box) == qzui::MessageResult::Ok;
  }
  // OK starts the sequence at its first entry. Cancel, or a stand for which no box was shown,
  // starts at the objective now in place.
  learnIndex_ = ok ? 0 : IndexOfCurrentObjective();
  UpdateNavigation();
  ModeControls();
  ShowObjective(true);
}

bool CTURparf::OnKillActive() {
  CMicSession& s = session();
  if (Stand() == qzsetup::kStandGyv && s.turret != nullptr) s.call()(&qz::KyrApi::TurSetOperMode, s.turret, 2);
  HideSuccessMarks();
  // A prompt to change the objective may still be open on such a stand, so it is taken down with
  // the page.
  if (s.IsHu2Stand() && control_ != nullptr) control_->HideChangeObjectivePrompt();
  referenceSet_ = 0;
  return true;
}

// Derives the buttons from useAutofocus_. Manual mode shows Back, Next, Help and Learn, and
// autofocus mode hides them; Start and Stop follow the opposite way, but on a kStandKev stand
// only. A motorised stand is forced into manual mode first, and the check box is updated to match.
void CTURparf::ModeControls() {
  if (Motorised()) useAutofocus_ = 0;
  view_.SetCheck(kUseAutofocus, useAutofocus_);
  const bool manual = useAutofocus_ == 0;
  for (qzui::ControlId id : {kBack, kNext, kHelp, kLearn}) view_.Show(id, manual);
  view_.Show(kRaiseStage, false);
  if (Stand() == qzsetup::kStandKev) {
    view_.Show(kStart, !manual);
    view_.Show(kStop, !manual);
  }
}

void CTURparf::OnUseAutofocus() {
  useAutofocus_ = view_.Check(kUseAutofocus) != 0 ? 1 : 0;
  ModeControls();
  const qzui::StringTable& strings = session().ui().strings;
  // The flag is tested again here rather than the check box state read above, because ModeControls
  // resets it to 0 on a motorised stand.
  if (useAutofocus_ != 0) {
    view_.Show(kHint, false);
    view_.SetText(kInstruction, strings.Text(kTextAutofocusAdjust));
  } else {
    view_.Show(kHint, true);
    view_.SetText(
        kInstruction,
        strings.Text(IsOneOf(Stand(), {qzsetup::kStandPe, qzsetup::kStandPej}) ? kTextAdjustParf : kTextAdjustLearn));
  }
}

// On a motorised stand the Learn button has two meanings, and this keeps its label and the
// instruction in step with referenceSet_: first it sets the reference, afterwards it learns single
// objectives. Other stands need no reference, so only the notice is hidden and the instruction
// stays as it is.
void CTURparf::BeforeShow() {
  const qzui::StringTable& strings = session().ui().strings;
  if (!Motorised()) {
    view_.Show(kReferenceText, false);
    return;
  }
  if (referenceSet_ != 0) {
    std::int32_t text = kTextAdjustParf;
    // The stand tests replace the general text chosen above, so a stand in neither list keeps
    // kTextAdjustParf.
    if (IsOneOf(Stand(), {qzsetup::kStandGyv, qzsetup::kStandUjo2})) text = kTextAdjustParfLamp;
    if (IsOneOf(Stand(), {qzsetup::kStandPe, qzsetup::kStandPej})) text = kTextAdjustParfLampAperture;
    view_.SetText(kInstruction, strings.Text(text));
    view_.SetText(kLearn, strings.Text(kTextLearn));
    view_.Show(kReferenceText, false);
  } else {
    view_.SetText(kInstruction, strings.Text(kTextSetReferenceInstruction));
    view_.SetText(kLearn, strings.Text(kTextSetReference));
    view_.Show(kReferenceText, true);
  }
}

// Stores the present focus position as the parfocality value of the shown objective, in its record
// and, on a motorised stand with a focus drive, in the nosepiece as well. The reads that can end
// the method all come before the first store, so an early return changes neither. The first Learn
// after activation also carries the change over to the other objectives.
void CTURparf::OnLearn() {
  CMicSession& s = session();
  qz::KyrApi& k = s.kyr();
  const qz::KyrCaller& call = s.call();
  const int h = ShownHole();
  if (h < 0 || h >= static_cast<int>(data().objectives.size())) return;
  qzui::ScopedWaitCursor wait(s.ui().waitCursor);
  ObjectiveRecord& r = data().objectives[static_cast<std::size_t>(h)];
  // A position that could not be read is learned as nothing: the failure
  // is shown and no value is stored.
  qz::Called<std::int32_t> z;
  {
    // The braces end the unit setting right after this one read, before the turret is asked for
    // its old value.
    ControlUnitsScope units(k, s.focus, Motorised());
    z = call(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE);
  }
  if (z.failed) return;
  std::int32_t old = 0;
  // The other objectives follow the reference by its change, which an
  // unread old value does not give.
  if (Motorised() && s.focus != nullptr && referenceSet_ == 0 &&
      call(&qz::KyrApi::TurGetLensPosData, s.turret, 2, h + 1, "Parf", &old).failed)
    return;
  std::int32_t aperture = r.apertDia;
  // Only these two stands read the aperture. On others the variable keeps the recorded value, so
  // the comparison further down finds no change.
  if (IsOneOf(Stand(), {qzsetup::kStandPe, qzsetup::kStandPej}) && s.transmittedLight != nullptr) {
    const qz::Called<std::int32_t> read = call(&qz::KyrApi::TrdGetApertureDiaPos, s.transmittedLight);
    if (read.failed) return;
    aperture = read.value;
  }
  r.parf = z.value;
  r.Take("Parf");
  if (Motorised() && s.focus != nullptr) {
    call.Quiet(&qz::KyrApi::TurSetLensPosData, s.turret, 2, h + 1, "Parf", z.value);
    if (referenceSet_ == 0) {
      const auto& order = Order();
      for (std::int16_t c : order) {
        // Order entries are zero-based holes while the turret calls take c + 1. The learned hole
        // has its value already, and entries outside the objective list have no record to look at.
        if (c == h || c < 0 || c >= static_cast<int>(data().objectives.size())) continue;
        const ObjectiveRecord& other = data().objectives[static_cast<std::size_t>(c)];
        if (other.parf < 1 || other.mag < 1)
          call.Quiet(&qz::KyrApi::TurSetLensPosData, s.turret, 2, c + 1, "Parf", z.value);
      }
      // If the reference moves from 5000 to 5040, d is 40 and an objective recorded with 4800 is
      // written to the nosepiece as 4840. The records of the other objectives are not changed
      // here. An unmoved reference gives 0 and skips the pass.
      const int d = z.value - old;
      if (d != 0) {
        const int length = std::min(OrderLength(), static_cast<int>(data().objectives.size()));
        // Here c counts holes directly and is not an index into the order, so the limit has to
        // respect the size of the objective list too.
        for (int c = 0; c < length; ++c) {
          if (c == h) continue;
          call.Quiet(&qz::KyrApi::TurSetLensPosData, s.turret, 2, c + 1, "Parf",
                     data().objectives[static_cast<std::size_t>(c)].parf + d);
        }
      }
    }
    {
      // The height just learned becomes the upper threshold, and the move below, to 0 relative to
      // upper, then refers to it. If the position cannot be read, the old threshold stays.
      ControlUnitsScope units(k, s.focus);
      const qz::Called<std::int32_t> here = call(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE);
      if (!here.failed) call.Quiet(&qz::KyrApi::ZdrSetUpperThreshold, s.focus, here.value);
    }
    call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
  }
  if (Motorised() && s.lamp1 != nullptr) r.lmpSet = qz::GetLampBrightnessInControlUnits(k, s.lamp1, nullptr);
  // The comparison has to come before the assignment, or a changed aperture would never be
  // noticed.
  if (aperture != r.apertDia) r.Take("ApertDia");
  r.apertDia = aperture;
  view_.Show(kDeletedText, false);
  data().SaveObjectiveData(h, data().objectiveSource);
  view_.Show(kSuccessText, true);
  view_.Show(kSuccessMark, true);
  // Until the page is left or activated again, further Learn calls store only the value of their
  // own objective.
  referenceSet_ = 1;
  // The page says at once that the reference is set.
  BeforeShow();
}

// Writes 0 as the parfocality value for turret positions 1 to OrderLength(). This acts on the
// nosepiece alone; the objective records in the setup data keep their values.
void CTURparf::OnDeleteAll() {
  CMicSession& s = session();
  qz::KyrApi& k = s.kyr();
  qzui::ScopedWaitCursor wait(s.ui().waitCursor);
  ControlUnitsScope units(k, s.focus);
  const qz::KyrCaller& call = s.call();
  // Both thresholds are read before the loop and written back after it, so the focus limits come
  // out as they went in. The units scope spans the whole method, which keeps reading and writing
  // in the same units.
  const std::int32_t up = call.Quiet(&qz::KyrApi::ZdrGetUpperThreshold, s.focus).value;
  const std::int32_t low = call.Quiet(&qz::KyrApi::ZdrGetLowThreshold, s.focus).value;
  for (int i = 1; i <= OrderLength(); ++i) call(&qz::KyrApi::TurSetLensPosData, s.turret, 2, i, "Parf", 0);
  view_.Show(kDeletedText, true);
  call.Quiet(&qz::KyrApi::ZdrSetUpperThreshold, s.focus, up);
  call.Quiet(&qz::KyrApi::ZdrSetLowThreshold, s.focus, low);
}

// Gives true if short range focusing succeeds, either at once or after one combined search. A
// nonzero return counts as success. The result of the search itself is not looked at; the second
// short range attempt decides.
bool CTURparf::RunAutofocus() {
  qz::KyrApi& k = session().kyr();
  ErrorRecord record{};
  if (k.af_ShortRangeFocus(0, &record) != 0) return true;
  const std::int32_t far = k.af_GetFarRange();
  // The search borrows the short range as its far range and the old value is put back straight
  // afterwards. With a far range of 400 and a short range of 50 it runs with 50, and 400 is set
  // again before the last attempt.
  k.af_SetFarRange(k.af_GetShortRange());
  record = ErrorRecord{};
  k.af_FarCombFocus(0, &record);
  k.af_SetFarRange(far);
  record = ErrorRecord{};
  return k.af_ShortRangeFocus(0, &record) != 0;
}

// Runs through the learn order, focusing automatically and calling OnLearn for holes that hold an
// objective. It stops at the end of the order, on a stop request or at the first autofocus
// failure, and all three ways lead through the same clean-up below.
void CTURparf::OnStart() {
  CMicSession& s = session();
  const qz::KyrCaller& call = s.call();
  view_.Enable(kStart, false);
  view_.Enable(kStop, true);
  stopRequested_ = false;
  {
    qzui::ScopedWaitCursor wait(s.ui().waitCursor);
    const qz::Called<std::int32_t> z = call.Quiet(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE);
    // A failed read leaves the threshold as it was and does not keep the run from starting.
    if (z) call.Quiet(&qz::KyrApi::ZdrSetUpperThreshold, s.focus, z.value);
    const int length = OrderLength();
    for (int i = 0; i < length && !stopRequested_; ++i) {
      const int h = Order()[static_cast<std::size_t>(i)];
      if (h < 0 || h >= static_cast<int>(data().objectives.size())) continue;
      if (data().objectives[static_cast<std::size_t>(h)].mag > 0) {
        if (!RunAutofocus()) {
          CTest1Dlg* main = links_.mainDialog;
          // Polling is held off while the message box is open. Afterwards it is set to 1 whatever
          // it was before.
          if (main != nullptr) main->pollingEnabled = 0;
          qzui::MessageRequest box;
          box.caption = s.ui().strings.Text(kTextAutofocusErrorCaption);
          box.text = s.ui().strings.Text(kTextAutofocusError);
          box.icon = qzui::MessageIcon::Information;
          s.ui().messages.Show(box);
          if (main != nullptr) main->pollingEnabled = 1;
          break;
        }
        OnLearn();
        std::int32_t p = 0;
        // The value is read back from the nosepiece and preset for the next hole before the
        // nosepiece turns. With the order 2, 0, 1 the value of position 3 is copied to position 1.
        call.Quiet(&qz::KyrApi::TurGetLensPosData, s.turret, 2, h + 1, "Parf", &p);
        if (i + 1 < length) {
          const int next = Order()[static_cast<std::size_t>(i + 1)];
          call.Quiet(&qz::KyrApi::TurSetLensPosData, s.turret, 2, next + 1, "Parf", p);
          if (next >= 0 && next < static_cast<int>(data().objectives.size()) &&
              data().objectives[static_cast<std::size_t>(next)].mag > 0)
            OnNext();
        }
      }
      // Gives the Stop button a chance to be handled. The loop tests the flag before the next
      // objective, so the current one is finished first.
      if (pumpEvents) pumpEvents();
    }
  }
  view_.Enable(kStart, true);
  view_.Enable(kStop, false);
  // The page returns to the first entry of the rebuilt order, also after a stop or a failure, and
  // ShowObjective then brings the nosepiece there where a turn is called for.
  learnIndex_ = 0;
  data().BuildParfocalityLearnOrder();
  data().BuildKoehlerLearnOrder();
  UpdateNavigation();
  ShowObjective();
  s.ui().beeper.Beep(qzui::BeepKind::Default);
  s.ui().beeper.Beep(qzui::BeepKind::Default);
}

// ---- Home position page -------------------------------------------------------------------

CTURhome::CTURhome() {
  using qzui::ControlKind;
  for (qzui::ControlId id : {kHole, kMagnification, kModeLabel, kMode, kInstruction, kHint})
    view_.Declare(id, ControlKind::Static);
  Declare(view_, kLearn, ControlKind::PushButton, "Learn");
  Declare(view_, kUseAutofocus, ControlKind::CheckBox, "Use autofocus ", true, false);
  // The automatic run's buttons share the dialog and stay hidden here.
  Declare(view_, kStart, ControlKind::PushButton, "Start ", false);
  Declare(view_, kStop, ControlKind::PushButton, "Stop", false);
  Declare(view_, kSuccessMark, ControlKind::Static, "", false);
  Declare(view_, kDeleteAll, ControlKind::PushButton, "Delete parfocality values for all objectives");
  Declare(view_, kDeletedText, ControlKind::Static, "...all parfoc. values deleted!");
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

void CTURhome::OnCommand(const qzui::Notification& n) {
  switch (n.id) {
    case kLearn: return OnLearn();
    case kBack: return OnBack();
    case kNext: return OnNext();
    case kHelp:
      if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(kHomeHelpContext);
      return;
    default: return;
  }
}

// This is the same list the parfocality page uses, so both pages walk the objectives in the same
// order.
const std::vector<std::int16_t>& CTURhome::Order() const { return links_.setupData->parfocalityLearnOrder; }

void CTURhome::HideSuccessMarks() { view_.Show(kSuccessMark, false); }

// Only a step forward moves the focus, and it does so before the index changes and the nosepiece
// turns. Stepping back leaves the focus where it is.
void CTURhome::BeforeStep(bool forward) {
  CMicSession& s = session();
  if (!forward || s.focus == nullptr) return;
  s.call().Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
}

void CTURhome::OnInitDialog() {
  view_.Show(kDeleteAll, false);
  LoadModeTexts();
  CTest1Dlg* main = links_.mainDialog;
  view_.Enable(kUseAutofocus, main != nullptr && main->autofocusOpen == 1);
  if (IsOneOf(Stand(), {qzsetup::kStandGyv, qzsetup::kStandPe, qzsetup::kStandPej})) {
    view_.Show(kRaiseStage, false);
    view_.Show(kUseAutofocus, false);
    view_.SetText(kInstruction, session().ui().strings.Text(kTextHomeInstruction));
    view_.Show(kModeLabel, false);
    view_.Show(kMode, false);
  }
}

void CTURhome::OnSetActive() {
  CMicSession& s = session();
  view_.Show(kDeletedText, false);
  const qz::KyrCaller& call = s.call();
  if (Stand() == qzsetup::kStandGyv && s.turret != nullptr) call(&qz::KyrApi::TurSetOperMode, s.turret, 2);
  HideSuccessMarks();
  data().BuildParfocalityLearnOrder();
  holeCount_ = call.Quiet(&qz::KyrApi::TurGetUpperLimit, s.turret).value;
  for (qzui::ControlId id : {kBack, kNext, kHelp, kLearn}) view_.Show(id, true);
  // The page opens on the objective in place, so ShowObjective(true) normally finds the nosepiece
  // already there and does not turn it.
  learnIndex_ = IndexOfCurrentObjective();
  UpdateNavigation();
  // Cancel in the notice only prevents the focus move; the objective is shown in either case.
  if (s.focus != nullptr && AnnounceFocusMove(s, kTextHomeFocusNotice, true))
    call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
  ShowObjective(true);
}

// Stores how far the focus stands below its upper threshold as focLow of the shown objective. With
// the threshold at 5000 and the position at 4200 that is 800; a position above the threshold would
// be negative and is stored as 0.
void CTURhome::OnLearn() {
  CMicSession& s = session();
  qz::KyrApi& k = s.kyr();
  const qz::KyrCaller& call = s.call();
  const int h = ShownHole();
  if (h < 0 || h >= static_cast<int>(data().objectives.size())) return;
  {
    qzui::ScopedWaitCursor wait(s.ui().waitCursor);
    // Shown in advance, and hidden again below if one of the reads fails.
    view_.Show(kSuccessMark, true);
    ControlUnitsScope units(k, s.focus);
    // Positions that could not be read give no home position (the failure
    // shown).
    const qz::Called<std::int32_t> z = call(&qz::KyrApi::ZdrGetPos, s.focus, ZDR_POS_ABSOLUTE);
    // After a failed first read the second is not attempted. Copying z makes up count as failed
    // too, and the user sees one message instead of two.
    const qz::Called<std::int32_t> up =
        z.failed ? z : call(&qz::KyrApi::ZdrGetUpperThreshold, s.focus);
    if (!z.failed && !up.failed) {
      const int low = up.value - z.value;
      ObjectiveRecord& r = data().objectives[static_cast<std::size_t>(h)];
      r.focLow = low < 0 ? 0 : low;
      r.Take("FocLow");
      data().SaveObjectiveData(h, data().objectiveSource);
    } else {
      view_.Show(kSuccessMark, false);
    }
  }
  // Runs whether or not a value was stored, and only after the units scope has ended.
  call.Quiet(&qz::KyrApi::ZdrSetPos, s.focus, 0, ZDR_POS_RELATIVE_TO_UPPER);
  if (links_.mainDialog != nullptr) {
    FocusSheetHooks* focus = links_.mainDialog->focusSheet();
    if (focus != nullptr && focus->IsVisible()) focus->UpdatePosition(0);
  }
}

// ---- Koehler page -----------------------------------------------------------------------

CTURkoehler::CTURkoehler() {
  using qzui::ControlKind;
  for (qzui::ControlId id : {kKoehlerHole, kKoehlerMagnification, kKoehlerMode}) view_.Declare(id, ControlKind::Static);
  Declare(view_, kKoehlerLearn, ControlKind::PushButton, "Learn");
  Declare(view_, kKoehlerMark, ControlKind::Static, "");
  Declare(view_, kKoehlerText, ControlKind::Static, "Successfully changed");
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
}

void CTURkoehler::OnCommand(const qzui::Notification& n) {
  switch (n.id) {
    case kKoehlerLearn: return OnLearn();
    case kBack: return OnBack();
    case kNext: return OnNext();
    case kHelp:
      if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(kKoehlerDialog);
      return;
    default: return;
  }
}

const std::vector<std::int16_t>& CTURkoehler::Order() const { return links_.setupData->koehlerLearnOrder; }

void CTURkoehler::HideSuccessMarks() {
  view_.Show(kKoehlerMark, false);
  view_.Show(kKoehlerText, false);
}

void CTURkoehler::OnInitDialog() {
  LoadModeTexts();
  SetLabelColour(kKoehlerText, kGreen);
  HideSuccessMarks();
  if (onDecorChanged) onDecorChanged();
}

// OK begins the sequence at the first hole in the order that holds an objective, and Cancel at the
// objective now in place. The order must be built before either search.
void CTURkoehler::OnSetActive() {
  CMicSession& s = session();
  data().BuildKoehlerLearnOrder();
  learnIndex_ = 0;
  holeCount_ = s.call().Quiet(&qz::KyrApi::TurGetUpperLimit, s.turret).value;
  qzui::MessageRequest box;
  box.text = s.ui().strings.Text(kTextKoehlerSequenceBox);
  box.buttons = qzui::MessageButtons::OkCancel;
  box.icon = qzui::MessageIcon::Question;
  if (s.ui().messages.Show(box) == qzui::MessageResult::Ok) {
    const auto& order = Order();
    // The last index is the fallback if no entry has a mag above 0. With the mag values 0, 0, 3, 5
    // the loop replaces it with 2.
    learnIndex_ = OrderLength() > 0 ? OrderLength() - 1 : 0;
    for (int i = 0; i < OrderLength(); ++i) {
      const int h = order[static_cast<std::size_t>(i)];
      if (h >= 0 && h < static_cast<int>(data().objectives.size()) &&
          data().objectives[static_cast<std::size_t>(h)].mag > 0) {
        learnIndex_ = i;
        break;
      }
    }
  } else {
    learnIndex_ = IndexOfCurrentObjective();
  }
  UpdateNavigation();
  HideSuccessMarks();
  // Created after the box has closed, so the wait cursor covers only the turn and the settings
  // that follow it.
  qzui::ScopedWaitCursor wait(s.ui().waitCursor);
  ShowObjective(true);
}

bool CTURkoehler::OnKillActive() {
  if (session().IsHu2Stand() && control_ != nullptr) control_->HideChangeObjectivePrompt();
  return true;
}

// Applies the recorded aperture, field diaphragm and top lens of the shown objective.
// ShowObjective calls it even if no turn was needed. Without transmitted light, or when its
// hardware mode does not read 0, nothing is sent.
void CTURkoehler::AfterTurn(const ObjectiveRecord& r) {
  CMicSession& s = session();
  const qz::KyrCaller& call = s.call();
  if (s.transmittedLight == nullptr) return;
  if (call.Quiet(&qz::KyrApi::TrdGetHardwareMode, s.transmittedLight).value != 0) return;
  call.Quiet(&qz::KyrApi::TrdSetApertureDiaPos, s.transmittedLight, r.apertDia);
  call.Quiet(&qz::KyrApi::TrdSetFieldDiaPos, s.transmittedLight, r.fieldDia);
  call.Quiet(&qz::KyrApi::TrdSetTopLensPos, s.transmittedLight, r.conTop == 1 ? 1 : 2);
}

void CTURkoehler::AfterShow() {
  CTest1Dlg* main = links_.mainDialog;
  // Comes after AfterTurn, so a sheet that reads the settings now finds the new ones requested.
  if (main != nullptr && main->transmittedLightSheet() != nullptr) main->transmittedLightSheet()->OnTrdChanged(4);
}

// All three settings are read before the record is touched, so a failed read leaves the old set
// complete instead of mixing old and new values.
void CTURkoehler::OnLearn() {
  CMicSession& s = session();
  const qz::KyrCaller& call = s.call();
  const int h = ShownHole();
  if (h < 0 || h >= static_cast<int>(data().objectives.size())) return;
  qzui::ScopedWaitCursor wait(s.ui().waitCursor);
  // Settings that could not be read are learned as nothing (the failure
  // shown once).
  const qz::Called<std::int32_t> a = call(&qz::KyrApi::TrdGetApertureDiaPos, s.transmittedLight);
  if (a.failed) return;
  const qz::Called<std::int32_t> f = call(&qz::KyrApi::TrdGetFieldDiaPos, s.transmittedLight);
  if (f.failed) return;
  const qz::Called<std::int32_t> t = call(&qz::KyrApi::TrdGetTopLensPos, s.transmittedLight);
  if (t.failed) return;
  ObjectiveRecord& r = data().objectives[static_cast<std::size_t>(h)];
  r.apertDia = a.value;
  r.fieldDia = f.value;
  // Top lens position 2 is stored as 0, and AfterTurn sends 2 again for any value other than 1, so
  // both positions survive the round trip.
  r.conTop = t.value == 1 ? 1 : 0;
  for (const char* key : {"ApertDia", "FieldDia", "ConTop"}) r.Take(key);
  view_.Show(kKoehlerMark, true);
  view_.Show(kKoehlerText, true);
  data().SaveObjectiveData(h, data().objectiveSource);
}

}  // namespace pelvoran

// Test rig of the control program's shell: a scripted logical microscope, a
// host that records what the main dialog asks of its window, and fake
// sheets that log every hook call into one shared log.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "app_common/kyr_api/production_kyr_api.h"
#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/shell/shell.h"
#include "platform/testsupport/temp_dir.h"
#include "platform/testsupport/test_env.h"

namespace pelvoran::testing {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::FakeOutcome;
using qz::testing::Failure;
using qz::testing::Result;

using Log = std::vector<std::string>;

// ---- Fake sheets ---------------------------------------------------------------

// Logs "<name>.<call>" for every hook call and window change.
template <class Hooks>
class Logged : public Hooks {
 public:
  // The log is held by reference and written to until the destructor, so it must outlive the fake.
  // Construction itself logs nothing; a fake made by FakeSheetFactory has its "make <name>" entry
  // from there.
  Logged(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
  // Runs before the destructor of Hooks, so ".deleted" stands ahead of whatever the base teardown
  // causes to be logged. Tests can tell from it when the owner let go of a sheet.
  ~Logged() override { log_.push_back(name_ + ".deleted"); }
  // The entry is written before the base call, here and in Show, Hide and OnClose. Entries that
  // the base call causes therefore follow their cause in the log, and swapping the two lines would
  // reverse the order that tests compare.
  void Create() override {
    Note("Create");
    Hooks::Create();
  }
  void Show() override {
    Note("Show");
    Hooks::Show();
  }
  void Hide() override {
    Note("Hide");
    Hooks::Hide();
  }
  // Const, so that const hooks can log as well: log_ is a reference, and constness of the fake
  // does not extend to the vector behind it.
  void Note(const std::string& call) const { log_.push_back(name_ + "." + call); }
  // The close box, as the window would call it.
  void CloseBox() {
    // The hooks come in two families: those derived from ComponentSheet close through the sheet
    // they hold, the others close themselves. The branch not taken is not instantiated, so a Hooks
    // class without sheet() still compiles. CloseBox logs nothing of its own; the "Closed" entry
    // comes from OnClose.
    if constexpr (std::is_base_of_v<ComponentSheet, Hooks>) {
      this->sheet().Close();
    } else {
      this->Close();
    }
  }

 protected:
  // The sheet was closed (its close box, its button, the shutdown).
  void OnClose() override {
    // The entry reads "Closed", not "OnClose", so a test has to look for "<name>.Closed".
    Note("Closed");
    Hooks::OnClose();
  }

 private:
  // The prefix of each entry; the factory gives every kind its own, which keeps sheets apart in
  // the shared log.
  std::string name_;
  Log& log_;
};

// The hooks here log and do nothing more, with no call to the base, while Create, Show, Hide and
// OnClose still run the real base code through Logged. The same split holds for the other fakes
// unless a hook says otherwise.
class FakeNosepieceSheet : public Logged<NosepieceSheetHooks> {
 public:
  using Logged::Logged;
  void InitSheet() override { Note("InitSheet"); }
  void OnNosepieceChanged() override { Note("OnNosepieceChanged"); }
  // An argument follows the call after one space: code 2 on the sheet named "tur" gives
  // "tur.OnImmDryModeChanged 2".
  void OnImmDryModeChanged(int code) override { Note("OnImmDryModeChanged " + std::to_string(code)); }
  void ShowIcPrismForObjective() override { Note("ShowIcPrismForObjective"); }
  // Queries like this one answer from a public field and are not logged, so the number of times
  // the shell asks does not disturb a comparison of the log.
  bool IsSetupPageActive() const override { return setupActive; }
  void OnSetupNosepieceChanged() override { Note("OnSetupNosepieceChanged"); }
  void OnIcTurretChanged() override { Note("OnIcTurretChanged"); }
  bool setupActive = false;
};

class FakeFocusSheet : public Logged<FocusSheetHooks> {
 public:
  using Logged::Logged;
  void InitSheet() override { Note("InitSheet"); }
  void UpdateThresholdControls() override { Note("UpdateThresholdControls"); }
  void UpdatePosition(int mode) override { Note("UpdatePosition " + std::to_string(mode)); }
  // The attempt is logged whatever the answer. With stepWidthRead false a test plays a failed read
  // and can check what the shell does next, for instance whether ApplyStepWidth still appears.
  bool LoadStepWidth() override {
    Note("LoadStepWidth");
    return stepWidthRead;
  }
  void ApplyStepWidth() override { Note("ApplyStepWidth"); }
  void RefreshAll() override { Note("RefreshAll"); }
  bool stepWidthRead = true;  // what LoadStepWidth says of its read
};

class FakeStageSheet : public Logged<StageSheetHooks> {
 public:
  using Logged::Logged;
  void InitSheet() override { Note("InitSheet"); }
  void UpdateMapPosition() override {
    Note("UpdateMapPosition");
    // The callback runs after the entry, so what it logs comes second. The test for an empty
    // function is needed because calling an empty std::function throws.
    if (onUpdate) onUpdate();
  }
  std::function<void()> onUpdate;
};

class FakeLampSheet : public Logged<LampSheetHooks> {
 public:
  using Logged::Logged;
  void SetPagePointers() override { Note("SetPagePointers"); }
  void OnLampChanged() override { Note("OnLampChanged"); }
  void OnProgramClosing() override { Note("OnProgramClosing"); }
};

class FakeTransmittedLightSheet : public Logged<TransmittedLightSheetHooks> {
 public:
  using Logged::Logged;
  void InitSheet() override { Note("InitSheet"); }
  // Logs the code first and then hands the same code to the callback, which can thus react to one
  // particular change and ignore the others.
  void OnTrdChanged(int code) override {
    Note("OnTrdChanged " + std::to_string(code));
    if (onTrdChanged) onTrdChanged(code);
  }
  std::function<void(int)> onTrdChanged;  // e.g. a read of the page that fails
};

class FakeFluorescenceSheet : public Logged<FluorescenceSheetHooks> {
 public:
  using Logged::Logged;
  void InitSheet() override { Note("InitSheet"); }
  // The explicit std::string is needed: without it the two operands of + would both be character
  // pointers, which does not compile.
  void ShowExpertPages(bool show) override { Note(std::string("ShowExpertPages ") + (show ? "1" : "0")); }
  void OnFluoChanged(int code) override { Note("OnFluoChanged " + std::to_string(code)); }
  void OnFluo8Changed(int code) override { Note("OnFluo8Changed " + std::to_string(code)); }
  bool IsDetailsDialogOpen() const override { return detailsOpen; }
  // Clears the flag as a real dialog would by closing, so that IsDetailsDialogOpen answers false
  // from then on. A test that wants the dialog open again has to set detailsOpen anew.
  void EndDetailsDialog() override {
    Note("EndDetailsDialog");
    detailsOpen = false;
  }
  // The qualified call goes straight to the base and passes over Logged::Show. The log therefore
  // holds "flo.ShowNormal" without a "flo.Show" after it, and the two ways of showing the sheet
  // stay distinguishable.
  void ShowNormal() override {
    Note("ShowNormal");
    FluorescenceSheetHooks::Show();
  }
  bool detailsOpen = false;
};

class FakeTubeSheet : public Logged<TubeSheetHooks> {
 public:
  using Logged::Logged;
  void InitSheet() override { Note("InitSheet"); }
  void ShowExpertPages(bool show) override { Note(std::string("ShowExpertPages ") + (show ? "1" : "0")); }
  void RemoveExitPages(int kind) override { Note("RemoveExitPages " + std::to_string(kind)); }
  // Returns what the test put into refreshed; false stands for a refresh that did not succeed.
  bool RefreshFromHardware() override {
    Note("RefreshFromHardware");
    return refreshed;
  }
  bool refreshed = true;
};

class FakeAutofocusSheet : public Logged<AutofocusSheetHooks> {
 public:
  using Logged::Logged;
  // The result comes from opens, which the factory fills from autofocusOpens before it hands the
  // sheet over.
  int OpenAutofocus() override {
    Note("OpenAutofocus");
    return opens;
  }
  void CloseAutofocus() override { Note("CloseAutofocus"); }
  void SetPagePointers() override { Note("SetPagePointers"); }
  int IsExtendedAutofocus() const override { return extended; }
  int IsTriggerAutofocus() const override { return trigger; }
  // Only the number of the record reaches the log; its other contents are not kept, so a test
  // cannot check them here.
  void ReportAutofocusError(const ErrorRecord& record) override {
    Note("ReportAutofocusError " + std::to_string(record.number));
  }
  bool UpdateAutofocusButtons() override {
    Note("UpdateAutofocusButtons");
    return allowed;
  }
  void BeginAutofocusDisplay() override { Note("BeginAutofocusDisplay"); }
  void EndAutofocusDisplay(int result) override { Note("EndAutofocusDisplay " + std::to_string(result)); }
  bool IsSetupPageActive() const override { return setupActive; }
  void ShowRangesForObjective() override { Note("ShowRangesForObjective"); }
  int opens = 1;
  int extended = 0;
  int trigger = 0;
  bool allowed = true;
  bool setupActive = false;
};

class FakeCondenserSheet : public Logged<CondenserSheetHooks> {
 public:
  using Logged::Logged;
  // Logs only whether a pointer was given, and does not keep it. "SetCondenserSettings null" lets
  // a test see the shell detach the settings, and in what order against deletions.
  void SetCondenserSettings(qzproc::CondenserSettings* s) override {
    Note(s != nullptr ? "SetCondenserSettings" : "SetCondenserSettings null");
  }
  void SetupSheet() override { Note("SetupSheet"); }
  // One page at most counts as active, the one in activePage. It starts at 0 here, but at 1 in
  // FakeProcedureSheet.
  bool IsActivePage(int page) const override { return page == activePage; }
  void UpdateComponent(int page) override { Note("UpdateComponent " + std::to_string(page)); }
  int activePage = 0;
};

class FakeProcedureSheet : public Logged<ProcedureSheetHooks> {
 public:
  using Logged::Logged;
  void SetEngine(qzproc::ProcedureEngine* e) override { Note(e != nullptr ? "SetEngine" : "SetEngine null"); }
  void SetupSheet() override { Note("SetupSheet"); }
  bool IsActivePage(int page) const override { return page == activePage; }
  // Page and tab are judged independently: with activePage 1 and activeTab 2, IsActivePage(1) and
  // IsActiveTab(2) both hold. A test that moves to another page sets both fields itself.
  bool IsActiveTab(int tab) const override { return tab == activeTab; }
  void StartRefreshTimer() override { Note("StartRefreshTimer"); }
  void StopRefreshTimer() override { Note("StopRefreshTimer"); }
  void UpdateComponent(int page) override { Note("UpdateComponent " + std::to_string(page)); }
  void UpdateTab(int tab) override { Note("UpdateTab " + std::to_string(tab)); }
  int activePage = 1;
  int activeTab = 1;
};

class FakeInformationDialog : public Logged<InformationDialogHooks> {
 public:
  using Logged::Logged;
  void InitList() override { Note("InitList"); }
  // The entry is written even when the callback then plays a failure, so the log shows that the
  // update was attempted.
  void UpdateValues() override {
    Note("UpdateValues");
    if (onUpdateValues) onUpdateValues();
  }
  std::function<void()> onUpdateValues;  // e.g. a read that fails
  void UpdateTubeAndExits() override { Note("UpdateTubeAndExits"); }
};

class FakeTubeOpticDialog : public Logged<TubeOpticDialogHooks> {
 public:
  using Logged::Logged;
  void LoadPositions() override { Note("LoadPositions"); }
  void RefreshFromHardware() override { Note("RefreshFromHardware"); }
};

// Makes logged fakes named "flo", "tur", "stg", "top", "l1", "trd", "con",
// "pco", "zdr", "tube", "af", "info"; keeps the latest of each kind.
class FakeSheetFactory : public SheetFactory {
 public:
  explicit FakeSheetFactory(Log& log) : log_(log) {}

  // Make returns the concrete fake, which converts to a pointer to its hooks class on return. The
  // caller owns the sheet; the factory keeps only a plain pointer for the test.
  std::unique_ptr<FluorescenceSheetHooks> MakeFluorescenceSheet() override { return Make(fluo, "flo"); }
  std::unique_ptr<NosepieceSheetHooks> MakeNosepieceSheet() override { return Make(nosepiece, "tur"); }
  std::unique_ptr<StageSheetHooks> MakeStageSheet() override { return Make(stage, "stg"); }
  std::unique_ptr<TubeOpticDialogHooks> MakeTubeOpticDialog() override { return Make(tubeOptic, "top"); }
  std::unique_ptr<LampSheetHooks> MakeLampSheet() override { return Make(lamp, "l1"); }
  std::unique_ptr<TransmittedLightSheetHooks> MakeTransmittedLightSheet() override { return Make(trd, "trd"); }
  std::unique_ptr<CondenserSheetHooks> MakeCondenserSheet() override { return Make(condenser, "con"); }
  std::unique_ptr<ProcedureSheetHooks> MakeProcedureSheet() override { return Make(procedure, "pco"); }
  std::unique_ptr<FocusSheetHooks> MakeFocusSheet() override { return Make(focus, "zdr"); }
  std::unique_ptr<TubeSheetHooks> MakeTubeSheet() override { return Make(tube, "tube"); }
  // The start value has to be in place before the sheet is returned, because the test gets no
  // chance to set it between the making and a first OpenAutofocus.
  std::unique_ptr<AutofocusSheetHooks> MakeAutofocusSheet() override {
    auto sheet = Make(autofocus, "af");
    sheet->opens = autofocusOpens;
    return sheet;
  }
  std::unique_ptr<InformationDialogHooks> MakeInformationDialog() override { return Make(info, "info"); }

  // These pointers own nothing and are null until the first sheet of their kind is made. Deleting
  // a sheet does not reset its pointer, so use it only while the shell still holds the sheet;
  // "<name>.deleted" in the log marks the end.
  FakeFluorescenceSheet* fluo = nullptr;
  FakeNosepieceSheet* nosepiece = nullptr;
  FakeStageSheet* stage = nullptr;
  FakeTubeOpticDialog* tubeOptic = nullptr;
  FakeLampSheet* lamp = nullptr;
  FakeTransmittedLightSheet* trd = nullptr;
  FakeCondenserSheet* condenser = nullptr;
  FakeProcedureSheet* procedure = nullptr;
  FakeFocusSheet* focus = nullptr;
  FakeTubeSheet* tube = nullptr;
  FakeAutofocusSheet* autofocus = nullptr;
  FakeInformationDialog* info = nullptr;
  // Read at the moment an autofocus sheet is made. Later changes affect the next sheet only; for
  // an existing one set autofocus->opens.
  int autofocusOpens = 1;

 private:
  // Fake is deduced from the pointer passed in, so the kind made and the field that remembers it
  // cannot disagree. Making a second sheet of a kind overwrites the pointer to the first.
  template <class Fake>
  std::unique_ptr<Fake> Make(Fake*& latest, const char* name) {
    // Logged before construction, so "make flo" precedes anything the constructor of the hooks
    // might cause.
    log_.push_back(std::string("make ") + name);
    auto sheet = std::make_unique<Fake>(name, log_);
    latest = sheet.get();
    return sheet;
  }
  Log& log_;
};

// ---- Recording host and inverted-stand objects ----------------------------------

class RecordingHost : public MainDialogHost {
 public:
  explicit RecordingHost(Log& log) : log_(log) {}
  // Set separately because the host exists before the dialog does. While it is null, closes are
  // logged or counted but reach nobody.
  void SetDialog(CTest1Dlg* dialog) { dialog_ = dialog; }

  std::string WindowText() const override { return text; }
  // text holds the caption as it stands, which WindowText gives back, and captions holds every one
  // set, in order. The initial text is not among them.
  void SetWindowText(const std::string& t) override {
    text = t;
    captions.push_back(t);
  }
  void SetProgramIcon() override { iconSet = true; }
  void EnableWindow(bool e) override {
    enabled = e;
    log_.push_back(std::string("host.EnableWindow ") + (e ? "1" : "0"));
  }
  // Each call is kept, not just the last state, so that a window made topmost and then released
  // again shows as true, false.
  void SetTopmost(bool t) override { topmost.push_back(t); }
  void CentreWindow() override { centred = true; }
  // Keyed by control: attaching to the same button again replaces its bitmaps, whereas menu
  // commands and tooltips are appended and would show duplicates.
  void AttachButton(qzui::ControlId id, const ButtonBitmapIds& b) override { buttons[id] = b; }
  void AddSystemMenuCommand(int command, const std::string& t) override { menu.push_back({command, t}); }
  void AddTooltip(qzui::ControlId id, const std::string& t) override { tooltips.push_back({id, t}); }
  // The close is handled inside this call: OnCancel has finished when SendClose returns, and its
  // entries follow "host.SendClose" directly. PostClose only counts, so the dialog is not
  // re-entered.
  void SendClose() override {
    log_.push_back("host.SendClose");
    if (dialog_ != nullptr) dialog_->OnCancel();
  }
  void PostClose() override {
    log_.push_back("host.PostClose");
    ++postedCloses;
  }
  // Delivers the closes posted so far, as the event loop would.
  void DeliverPostedCloses() {
    // The count drops after OnCancel, so a close posted during OnCancel is delivered in the same
    // run: 1 becomes 2, falls to 1, and the loop goes round again. It ends only once OnCancel
    // stops posting. Without a dialog the count simply drains to 0.
    for (; postedCloses > 0; --postedCloses)
      if (dialog_ != nullptr) dialog_->OnCancel();
  }
  // Only records the request; the dialog object lives on. A count above 1 in ended reveals a
  // dialog ended more than once.
  void EndDialog() override {
    log_.push_back("host.EndDialog");
    ++ended;
  }
  // The callback stands in for the time the modal box is open: a test can fire timers or closes in
  // it, and RunAboutBox returns when it is done.
  void RunAboutBox() override {
    log_.push_back("host.RunAboutBox");
    if (onAbout) onAbout();
  }
  void RunStageDipSwitchWarning() override { log_.push_back("host.RunStageDipSwitchWarning"); }

  std::string text = "Pelvoran";
  std::vector<std::string> captions;
  bool iconSet = false;
  bool enabled = true;
  std::vector<bool> topmost;
  bool centred = false;
  std::map<qzui::ControlId, ButtonBitmapIds> buttons;
  std::vector<std::pair<int, std::string>> menu;
  std::vector<std::pair<qzui::ControlId, std::string>> tooltips;
  int postedCloses = 0;
  int ended = 0;
  std::function<void()> onAbout;

 private:
  Log& log_;
  CTest1Dlg* dialog_ = nullptr;
};

class RecordingCondenserSettings : public qzproc::CondenserSettings {
 public:
  explicit RecordingCondenserSettings(Log& log) : log_(log) {}
  // Keeps a copy of the context for the test to inspect; a second call overwrites it, while the
  // log shows both calls.
  void SetContext(const qzproc::ProcedureContext& c) override {
    context = c;
    log_.push_back("table.SetContext");
  }
  void LoadFromMicroscope() override { log_.push_back("table.LoadFromMicroscope"); }
  void WriteDebugReport() override { log_.push_back("table.WriteDebugReport"); }
  qzproc::ProcedureContext context;

 private:
  Log& log_;
};

// Entries start with "engine." and go to the same log as those of the sheets and the host, so the
// order of engine calls against sheet calls can be checked.
class RecordingEngine : public qzproc::ProcedureEngine {
 public:
  explicit RecordingEngine(Log& log) : log_(log) {}
  void SetContext(const qzproc::ProcedureContext& c) override {
    context = c;
    log_.push_back("engine.SetContext");
  }
  void LoadFromMicroscopeOneTime() override { log_.push_back("engine.LoadFromMicroscopeOneTime"); }
  void MicResetAllPreferredMethods() override { log_.push_back("engine.MicResetAllPreferredMethods"); }
  void MicSetDialogActive(bool a) override { log_.push_back(std::string("engine.MicSetDialogActive ") + B(a)); }
  void MicSetManualControl(bool on) override { log_.push_back(std::string("engine.MicSetManualControl ") + B(on)); }
  void ReadComponentNames() override { log_.push_back("engine.ReadComponentNames"); }
  void SetComeFromPP2(bool f) override { log_.push_back(std::string("engine.SetComeFromPP2 ") + B(f)); }
  void SetDialogVisible(bool f) override { log_.push_back(std::string("engine.SetDialogVisible ") + B(f)); }
  void SetDataLoaded(bool f) override { log_.push_back(std::string("engine.SetDataLoaded ") + B(f)); }
  qzproc::ProcedureContext context;

 private:
  static const char* B(bool b) { return b ? "1" : "0"; }
  Log& log_;
};

// ---- The demo kit ------------------------------------------------------------------

// The control program's texts (ids 100 .. 61999) into a recorded table.
void TakeProgramStrings(qzui::testing::MapStringTable& table);

// A private copy of the bundled demo kit (kitDir), registered in this
// test's own registry stand-in, shared state and lock directory; the
// process's pending error record is cleared.
class DemoKitCopy {
 public:
  explicit DemoKitCopy(const std::string& kitDir);
  bool registered() const { return registered_; }
  // Makes the copy the kit of the inverted research stand: its stand and
  // the condenser served as "Trdia8".
  void MakeInvertedStand();
  qztest::TestEnv env;
  // Initialised from env, so env must stay declared above it: members are initialised in the order
  // of their declaration.
  const std::string root = env.dir().Path("kit");

 private:
  bool registered_ = false;
};

// The simulated stands whose kit (simulator/simulated_kit.sh) the control
// program runs on, in the script's order: all but the stereo line, which
// it hands over.
std::vector<std::string> ControlledStands();

// ---- The rig ----------------------------------------------------------------------

// The component slots a stand has in the fake microscope.
struct StandScript {
  std::string name = "KEV2";
  // A test plays a stand without some component by erasing its name from this set before passing
  // the script to Start.
  std::set<std::string> components = {"Turret", "Focus", "Lamp1", "Lamp2", "Lens",   "Tube",
                                 "Tubeoptic", "Trdiamod", "Fluomod", "ICTurret", "Stage"};
  bool trdia8 = true;  // the transmitted-light module is served by "Trdia8"
};

// The handle the fake gives a slot.
void* SlotHandle(const std::string& slot);

// Holds everything the dialog is given, in an order that matters: members are built from top to
// bottom and destroyed from bottom to top, so each may use only those above it.
class ShellRig {
 public:
  ShellRig();
  ~ShellRig();

  // Scripts the microscope for a stand and runs OnInitDialog.
  int Start(const StandScript& stand = StandScript{});
  void Script(const StandScript& stand);
  // One tick of the main timer; false when the timer is not set.
  bool Tick() { return recorded.timers.Fire(kMainDialogWindow, kPollTimerId); }
  // The nosepiece's second read, 2 s after a failed one; false when none is awaited.
  bool FireNosepieceRetry() { return recorded.timers.Fire(kMainDialogWindow, kNosepieceRetryTimerId); }
  // Asks without firing. The poll timer and the retry timer belong to the same window and differ
  // only in their id, so one can be set without the other.
  bool NosepieceRetrySet() const { return recorded.timers.IsSet(kMainDialogWindow, kNosepieceRetryTimerId); }
  // The log since the last call, and a fresh start.
  Log TakeLog();
  // Calls to the fake microscope since the last ClearCalls, by name.
  std::vector<std::string> CallNames() const { return kyr.CallNames(); }

  qz::ProductionKyrApi production;
  FakeKyrApi kyr;
  qzui::testing::RecordingServices recorded;
  ControlStringTable strings;
  // Built from parts of recorded and from strings, so both must remain declared above it.
  qzui::Services ui{recorded.messages, recorded.beeper,  recorded.help, recorded.waitCursor,
                    recorded.processes, recorded.clock, strings,       recorded.timers};
  // Host, factory, table and engine all write here, which yields one sequence across all of them.
  // It has to stay above them, as they keep a reference to it.
  Log log;
  RecordingHost host{log};
  FakeSheetFactory factory{log};
  RecordingCondenserSettings table{log};
  RecordingEngine engine{log};
  std::map<std::pair<std::string, std::string>, bool> configuredServers;
  qztest::TempDir dir;
  CTest1App app;
  // Last, so that it is destroyed first: sheets it still owns then log their ".deleted" while the
  // log, the host and the factory are alive.
  std::unique_ptr<CTest1Dlg> dlg;
};

}  // namespace pelvoran::testing

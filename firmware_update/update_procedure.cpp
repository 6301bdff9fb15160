// The update job of a package and the module steps it runs.
#include "firmware_update/update_procedure.h"

#include <cstdio>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/module_commands.h"
#include "ZOV/stand_link/commands/wire_code.h"
#include "firmware_update/config_backup.h"
#include "firmware_update/firmware_package.h"
#include "firmware_update/hex_reader.h"
#include "firmware_update/journal.h"
#include "firmware_update/module_record.h"
#include "firmware_update/stand_access.h"
#include "platform/paths.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/text_paths.h"

namespace jorvekt {

namespace {

constexpr std::int32_t kReadyTimeoutMs = 2000;
// Used where a bank is selected for loading, for the bank check and for the closing accept
// command; the readiness questions use the shorter limit.
constexpr std::int32_t kBankTimeoutMs = 45000;
constexpr std::uint32_t kReadyPauseMs = 2000;
constexpr std::uint32_t kFailurePauseMs = 1000;
constexpr std::uint32_t kStandReturnMs = 60000;
constexpr std::int32_t kRecordTries = 20;
constexpr std::size_t kMaxRecordLine = kHexLineSize - 1;
// ModuleFileFault refuses longer record lines before an update starts, so this limit must follow
// the command line's: if one changes alone, the build stops here.
static_assert(kMaxSentRecordLine == qzcmd::kMaxCommandLine - qzcmd::kWireCodeLength - 2, "code, blank and CR");

namespace any_module = qzcmd::any_module;

// Progress calls that do nothing without a progress object.
class Progress {
 public:
  explicit Progress(UpdateProgressView* view) : view_(view) {}
  void Begin(std::int32_t kind, std::int32_t total, const char* text = nullptr) {
    if (view_ != nullptr) view_->Begin(kind, total, text);
  }
  void End(bool success) {
    if (view_ != nullptr) view_->End(success);
  }
  void SetPosition(std::int32_t position) {
    if (view_ != nullptr) view_->SetPosition(position);
  }
  void SetTotal(std::int32_t total) {
    if (view_ != nullptr) view_->SetTotal(total);
  }
  // Tells the view why the update fails and what the user does next, and
  // keeps both in the history log.
  void Fail(const std::string& reason, const std::string& nextStep = {}) {
    const int line = BeginHistoryLine();
    AppendHistoryText(line, "update failed: " + plat::ShownText(reason));
    EndHistoryLine(line);
    if (!nextStep.empty()) {
      const int next = BeginHistoryLine();
      AppendHistoryText(next, "update next step: " + plat::ShownText(nextStep));
      EndHistoryLine(next);
    }
    WriteHistoryLog();
    // Must run before the End that reports the failure, since the view shows the reason with it.
    // The next step follows the reason after an empty line.
    if (view_ != nullptr) view_->SetFailureReason(nextStep.empty() ? reason : reason + "\r\n\r\n" + nextStep);
  }
  // Tells the view what the user must know at the end, and keeps it in
  // the history log.
  void Notice(const std::string& notice) {
    const int line = BeginHistoryLine();
    AppendHistoryText(line, "update notice: " + plat::ShownText(notice));
    EndHistoryLine(line);
    if (view_ != nullptr) view_->AddNotice(notice);
  }
  bool GoOnWithoutSavedSettings(const std::string& why) {
    // Without a view there is nobody to ask, so the update goes on.
    return view_ == nullptr || view_->GoOnWithoutSavedSettings(why);
  }
  UpdateProgressView* view() const { return view_; }

 private:
  UpdateProgressView* view_;
};

std::string Format(const char* format, std::int32_t a) {
  // Holds 64 bytes with the zero; snprintf cuts longer text, so formats passed here must stay
  // short and take exactly one integer.
  char text[64];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

// The id is padded to two digits in front of the code: id 7 gives "07" and then the code.
std::string Command(std::int32_t id, const char* code) { return Format("%02d", id) + code; }

CJournal* JournalOf(const CFirmwareModule& module) {
  // A module outside a package has no journal; AddEntry and AddValue accept the null and write
  // nothing.
  return module.package() != nullptr ? module.package()->journal() : nullptr;
}

void AddEntry(CJournal* journal, std::uint32_t code, const std::string& text) {
  if (journal != nullptr) journal->AddEntry(code, text);
}

void AddValue(CJournal* journal, std::uint32_t code, std::uint32_t value) {
  if (journal != nullptr) journal->AddValue(code, value);
}

// The run's loops rest on this test: a module leaves the pending set once it is handled, whether
// it was loaded, skipped or failed, and that is what lets the passes come to an end.
bool IsPending(const CFirmwareModule* module) { return module->IsSelected() && !module->IsHandled(); }

// Closes the module's level, marks it handled and journals its failure.
bool FailModule(CFirmwareModule& module, Progress& progress) {
  // Closes only the module's own level, so the caller must first have closed the levels opened
  // inside it.
  progress.End(false);
  module.SetHandled();
  AddValue(JournalOf(module), kCodeModuleResult, 0);
  return false;
}

// The line to the stand failed (its port gone or faulty, the stand not
// connected), as opposed to a module that answered with a refusal.
bool LineFailed(const ErrorRecord& error) { return error.number != qz::kErrTimeout && IsNoAnswer(error); }

// What the stand said to the last command that failed: no answer, a line
// that failed, or the module's refusal with the stand's error text.
std::string StandFailure(const CStandSession& session) {
  // Reads the session's last error, so call it before another command is sent. The order of the
  // tests matters: a missing connection comes first, and a timeout is told as silence before the
  // line is blamed. What remains is an answer that refused the command.
  const ErrorRecord& error = session.lastCommandError();
  if (session.handle() == nullptr) return "there is no connection to the stand";
  if (error.number == qz::kErrTimeout || error.number == 0) return "the stand did not answer";
  if (LineFailed(error)) return std::string("the stand stopped answering: its line failed (") + error.text + ")";
  return std::string("the module refused it (") + error.text + ")";
}

// The last command found no stand: no connection, no answer, or a line
// that failed (the stand switched off, its cable or port gone).
bool StandGone(const CStandSession& session) {
  const ErrorRecord& error = session.lastCommandError();
  return session.handle() == nullptr || error.number == 0 || IsNoAnswer(error);
}

// What the user does once the stand stopped answering during an update.
std::string StandGoneNextStep(const CFirmwareModule& module) {
  const CFirmwarePackage* package = module.package();
  // Filled only while a run is under way and a settings file was named; otherwise the text leaves
  // out the part about writing settings back.
  const std::string saved = package != nullptr ? package->savedForThisUpdate() : std::string();
  std::string text =
      "Switch the microscope on and check its cable and port, then start the update again: the modules not "
      "updated yet are still out of date";
  if (!saved.empty())
    text += ", and the settings saved before this update are offered to be written back (" + plat::ShownPath(saved) +
            ")";
  return text + ".";
}

// The failure's next step when the last command found no stand.
std::string NextStepAfter(const CStandSession& session, const CFirmwareModule& module) {
  return StandGone(session) ? StandGoneNextStep(module) : std::string();
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Checks the names and every file the module would send, without talking to the stand; an empty
// result means no fault was found. Update calls it before its first command to the module, and
// FormatPending calls it so that banks are not formatted for files that cannot follow.
std::string ModuleFileFault(const CFirmwareModule& module) {
  if (module.hasUnresolvedPath()) return "a file name of the module does not make a path";
  if (module.checksumFile().empty()) return "the module names no checksum file";
  std::vector<std::string> files;
  for (const std::string& file : module.bankFiles()) {
    // An empty name is a bank slot without a file, not a fault.
    if (!file.empty()) files.push_back(file);
  }
  files.push_back(module.checksumFile());
  for (const std::string& file : files) {
    const std::optional<HexFileFault> fault = CheckHexFileForSending(file, kMaxSentRecordLine);
    if (!fault) continue;
    // A fault without a line number concerns the file as a whole, so no line is named.
    const std::string where = fault->line > 0 ? ", line " + std::to_string(fault->line) : std::string();
    return "\"" + file + "\"" + where + ": " + fault->reason;
  }
  return {};
}

// Selects the bank that the following records go to. In mode 1 the module is first asked whether
// it is ready, and a module that is not gets one more chance; in other modes only the final select
// is sent. For bank 3 with the flag set the parameters are " 3 1".
bool SelectModuleBank(CStandSession& session, std::int32_t id, std::int32_t bank, bool bankFlag, std::int32_t mode) {
  const std::string select = Command(id, any_module::kSelectBank);
  const std::string withFlag = Format(" %d ", bank) + (bankFlag ? "1" : "0");
  std::uint32_t err = 0;
  if (mode == 1) {
    const std::string ready = Command(id, any_module::kUpdateReady);
    char answer[kStandAnswerSize] = {};
    SendStandCommand(session, ready.c_str(), "", answer, &err, kReadyTimeoutMs);
    if (err != 0) return false;
    // A '0' as the second character is taken as ready. Otherwise the bank is selected with flag 0,
    // the module gets two seconds, and the question is put once more; a second answer without that
    // '0' ends the attempt.
    if (answer[0] == '\0' || answer[1] != '0') {
      SendStandCommand(session, select.c_str(), Format(" %d 0", bank).c_str(), nullptr, &err, kReadyTimeoutMs);
      if (err != 0) return false;
      session.clock().Sleep(kReadyPauseMs);
      char again[kStandAnswerSize] = {};
      SendStandCommand(session, ready.c_str(), "", again, &err, kReadyTimeoutMs);
      if (err != 0 || again[0] == '\0' || again[1] != '0') return false;
    }
  }
  SendStandCommand(session, select.c_str(), withFlag.c_str(), nullptr, &err, kBankTimeoutMs);
  return err == 0;
}

// Selects each bank with flag 0, from 0 to banks - 1, and stops at the first error. With no banks
// it succeeds without sending anything.
bool ValidateBanks(CStandSession& session, std::int32_t id, std::int32_t banks) {
  const std::string select = Command(id, any_module::kSelectBank);
  for (std::int32_t b = 0; b < banks; ++b) {
    std::uint32_t err = 0;
    SendStandCommand(session, select.c_str(), Format(" %d 0", b).c_str(), nullptr, &err, kBankTimeoutMs);
    if (err != 0) return false;
  }
  return true;
}

// Sends one file record by record into one bank. The result is 0 on failure, otherwise the nonzero
// result of the last record sent. It opens one progress level, and each way out closes it after
// the reason has been told.
std::int32_t DownloadHexFile(const CFirmwareModule& module, CStandSession& session, const std::string& file,
                             std::int32_t id, std::int32_t bank, bool bankFlag, UpdateProgressView* view) {
  Progress progress(view);
  auto because = [&progress, &module, &session](const std::string& text, bool standFailure = true) {
    // With standFailure false the last command's error is left out of the advice, because a faulty
    // file says nothing about the connection.
    progress.Fail(module.name() + ": " + text, standFailure ? NextStepAfter(session, module) : std::string());
  };
  std::unique_ptr<HexReader> reader = OpenHexFile(file);
  progress.Begin(kProgressHexFile, 100);
  // The first record is read before any command goes out, so a file without records leaves the
  // module's bank selection untouched.
  if (!reader || !reader->NextHexRecord()) {
    because("\"" + file + "\" holds no record line", false);
    progress.End(false);
    return 0;
  }
  ShowStandDisplayText(session, "FIRMWARE UPDATE");
  const std::string command = Command(id, any_module::kHexRecord);
  if (!SelectModuleBank(session, id, bank, bankFlag, module.extStartup() ? 1 : 0)) {
    because("selecting bank " + std::to_string(bank) + " for " + FileName(file) + ": " + StandFailure(session));
    reader.reset();
    progress.End(false);
    return 0;
  }
  reader->SetHexProgress([&progress](int percent) { progress.SetPosition(percent); });
  std::int32_t result = 0;
  // The loop tests at its end because the first record was already read above; testing at the top
  // would drop it.
  do {
    const std::string params = " " + reader->line().substr(0, kMaxRecordLine);
    char answer[kStandAnswerSize] = {};
    std::uint32_t err = 0;
    result = SendStandCommandRetry(session, command.c_str(), params.c_str(), answer, &err, kRecordTries);
    const std::string where = "line " + std::to_string(reader->lineNumber()) + " of " + FileName(file);
    // Two outcomes count as failure: a record not accepted within its tries gives result 0, and a
    // record that came through may still carry an error. The second case sets result to 0 itself,
    // so the level closes as failed and the caller sees it.
    if (result == 0) {
      because(where + " was not accepted after " + std::to_string(kRecordTries) + " tries: " + StandFailure(session));
      break;
    }
    if (err != 0) {
      because(where + ": " + StandFailure(session));
      result = 0;
      break;
    }
  } while (reader->NextHexRecord());
  reader.reset();
  progress.End(result != 0);
  return result;
}

// Formats by selecting each slot with flag 1, slots without a file included. A failing bank does
// not stop the others; it only turns the result false.
bool FormatModuleBanks(const CFirmwareModule& module, CStandSession& session, UpdateProgressView*) {
  StandSessionLock lock(session);
  AddEntry(JournalOf(module), kCodeInfo, Format("Formatting Banks id: %d", module.id()));
  const std::string select = Command(module.id(), any_module::kSelectBank);
  bool result = true;
  for (std::size_t b = 0; b < module.bankFiles().size(); ++b) {
    session.Open();
    char answer[kStandAnswerSize] = {};
    std::uint32_t err = 0;
    SendStandCommand(session, select.c_str(), Format(" %d 1", static_cast<std::int32_t>(b)).c_str(), answer, &err,
                     0);
    if (err != 0) result = false;
  }
  return result;
}

bool SetModuleDefaults(const CFirmwareModule& module, CStandSession& session, UpdateProgressView*) {
  StandSessionLock lock(session);
  session.Open();
  const Ref<ModuleRecord> record = module.standRecord();
  // Without a stand record there are no ids to address, so this counts as done.
  if (!record) return true;
  std::string text = "SET_TO_DEFAULTS:";
  for (std::int32_t id : record->ids()) {
    char answer[kStandAnswerSize] = {};
    std::uint32_t err = 0;
    SendStandCommand(session, Command(id, any_module::kResetToFactorySettings).c_str(), nullptr, answer, &err, 0);
    // A failed id is marked in the journal and the result stays true, so defaults that could not
    // be set do not end the run. Ids 3 and 4 with an error on 4 give "SET_TO_DEFAULTS: 3 4!".
    text += Format(" %d", id) + (err != 0 ? "!" : "");
  }
  AddEntry(JournalOf(module), kCodeDefaults, text);
  return true;
}

// Loads one module: file check, optional bank check, bank files in slot order, checksum file, then
// the accept command. The first failed step among the checks and downloads ends the module through
// FailModule, so the module is handled either way. The session stays locked throughout, and the
// module's progress level encloses the levels of the steps.
bool CFirmwareModule::Update(CStandSession& session, UpdateProgressView* view) {
  Progress progress(view);
  const std::optional<std::string> description = GetModuleDescription();
  const char* text = description ? description->c_str() : nullptr;
  CJournal* journal = JournalOf(*this);
  ClearHandled();
  StandSessionLock lock(session);
  session.Open();
  progress.Begin(kProgressModule, 1, text);
  progress.SetPosition(rowIndex());
  AddEntry(journal, kCodeModuleStarted, name() + " " + version());

  // Done before anything is sent to the module: a fault found halfway would leave some banks
  // loaded and others not.
  const std::string fault = ModuleFileFault(*this);
  if (!fault.empty()) {
    progress.Fail(name() + ": nothing was sent, the firmware cannot be sent as it is: " + fault);
    return FailModule(*this, progress);
  }
  const auto banks = static_cast<std::int32_t>(bankFiles().size());
  if (checkNumBanks()) {
    progress.Begin(kProgressBankCheck, 1, "bank check");
    if (!ValidateBanks(session, id(), banks)) {
      progress.Fail(name() + ": the bank check failed: " + StandFailure(session), NextStepAfter(session, *this));
      // The failed bank check stays visible for a second before the module's level closes too;
      // without a view there is nothing to show and no wait.
      if (view != nullptr) {
        progress.End(false);
        session.clock().Sleep(kFailurePauseMs);
      }
      AddEntry(journal, kCodeWarning, "Bank Validation failed!");
      return FailModule(*this, progress);
    }
    progress.End(true);
  }

  progress.Begin(kProgressBanks, banks);
  bool first = true;
  for (std::int32_t b = 0; b < banks; ++b) {
    progress.SetPosition(b);
    const std::string& file = bankFiles()[b];
    // Skipped slots keep their number: files "a", "" and "c" go to banks 0 and 2.
    if (file.empty()) continue;
    if (first) {
      first = false;
      // Sent at most once per module, ahead of its first bank file. The small margin absorbs
      // rounding: 1.1 in single precision is about 1.10000002, above the double 1.1, yet it still
      // matches version V1.1. A version without its leading V reads as 0.
      if (ticketValue() > 0.0f && ticketValue() <= VersionNumber(version().c_str()) + 0.000001) {
        char answer[kStandAnswerSize] = {};
        std::uint32_t err = 0;
        SendStandCommand(session, Command(id(), any_module::kCommand099).c_str(), nullptr, answer, &err, 0);
      }
    }
    if (DownloadHexFile(*this, session, file, id(), b, true, view) == 0) {
      progress.End(false);
      return FailModule(*this, progress);
    }
  }
  progress.End(true);
  progress.Begin(kProgressChecksum, 1);
  // The checksum file goes last, to bank 0 and with the flag cleared, unlike the bank files.
  if (DownloadHexFile(*this, session, checksumFile(), id(), 0, false, view) == 0) {
    progress.End(false);
    return FailModule(*this, progress);
  }
  progress.End(true);
  char accepted[kStandAnswerSize] = {};
  std::uint32_t err = 0;
  SendStandCommand(session, Command(id(), any_module::kFirmwareAccepted).c_str(), nullptr, accepted, &err,
                   kBankTimeoutMs);
  // Closes the module's own level, opened at the start; the inner levels are closed by now.
  progress.End(true);
  SetHandled();
  AddValue(journal, kCodeModuleResult, 1);
  return true;
}

namespace {

// The state of one run of the update job.
class UpdateRun {
 public:
  // The update order is fixed here for the whole run; modules selected later are found through the
  // same order.
  UpdateRun(CFirmwarePackage& package, CStandSession& session, UpdateProgressView* view)
      : package_(package), session_(session), progress_(view), order_(package.SortModulesByPriority()) {}

  // Runs the job once: save the settings, format if asked, load the pending modules, finish. Once
  // success_ is false the later stages are skipped, but the outer progress level is still closed
  // and the result journalled.
  bool Run() {
    StandSessionLock lock(session_);
    // Cleared at both ends of the run, so advice to the user cannot name a settings file from
    // another update.
    package_.SetSavedForThisUpdate({});
    total_ = CountPending();
    progress_.Begin(kProgressUpdate, total_);
    if (total_ > 0) Start();
    // Comes after Start because formatting must not begin before the settings are saved or the
    // user has agreed to go on without them.
    if (package_.formatModules() && total_ > 0 && success_) FormatPending();
    while (success_) {
      // With two pending modules the first round starts both; the second finds none pending and
      // goes to Finish. A run with nothing to do reaches Finish at once.
      const bool more = CountPending() > 0 && RunPass() > 0;
      if (!success_) break;
      if (!more) {
        Finish();
        break;
      }
    }
    progress_.End(success_);
    AddValue(package_.journal(), kCodeUpdateResult, success_ ? 1 : 0);
    package_.SetSavedForThisUpdate({});
    return success_;
  }

 private:
  // order_ holds indexes into the package's modules: with the order 2, 0, 1 the position 0 means
  // module 2.
  CFirmwareModule* ModuleAt(std::size_t position) const { return package_.modules().At(order_[position]); }

  std::int32_t CountPending() const {
    std::int32_t n = 0;
    for (std::size_t i = 0; i < order_.size(); ++i) n += IsPending(ModuleAt(i)) ? 1 : 0;
    return n;
  }

  void Start() {
    CJournal* journal = package_.journal();
    AddEntry(journal, kCodeUpdateStarted, "Starting Update");
    AddEntry(journal, kCodeInfo,
             "DLD File Version: Package: " + package_.packageVersion() + " ( Format: " + package_.formatVersion() + ")");
    if (!package_.saveAndRestore()) return;
    session_.Open();
    std::string why;
    const bool saved = SaveMicroscopeConfig(savedFile_, session_, progress_.view(), journal, package_.backup(),
                                            package_.acceptedBackup(), &why);
    // Handed to the package before any module is loaded, so that a failure later in the run can
    // tell the user where the settings lie.
    package_.SetSavedForThisUpdate(savedFile_);
    if (saved) return;
    AddEntry(journal, kCodeWarning, "Microscope is not saved!");
    // A stand in its loader holds no settings to keep: nothing to ask.
    if (!StandRunsItsLoader() && !progress_.GoOnWithoutSavedSettings(why)) {
      // Set before formatting and loading, both of which test it: a refusal by the user leaves the
      // modules as they were.
      success_ = false;
      progress_.Fail("nothing was loaded into the microscope: its settings could not be saved before the update (" +
                     why + ")");
      return;
    }
    progress_.Notice("The microscope's settings were not saved before the update (" + why +
                     "), so none are written back after it.");
  }

  // One module whose attached record is in boot state is enough; modules without a record are
  // passed over.
  bool StandRunsItsLoader() const {
    for (std::size_t i = 0; i < package_.modules().Count(); ++i) {
      const Ref<ModuleRecord> record = package_.modules().At(i)->standRecord();
      if (record && record->IsBoot()) return true;
    }
    return false;
  }

  void FormatPending() {
    progress_.Begin(kProgressFormatting, 1, "Formatting Microscope Modules");
    // Goes through the update order backwards. A bank that fails to format does not end the run;
    // its module is still loaded in its turn.
    for (std::size_t i = order_.size(); i > 0; --i) {
      CFirmwareModule* module = ModuleAt(i - 1);
      // A module whose files cannot be sent keeps its banks; it fails in its turn.
      if (IsPending(module) && ModuleFileFault(*module).empty())
        FormatModuleBanks(*module, session_, progress_.view());
    }
    progress_.End(true);
  }

  // Walks the update order once; the number of modules started.
  std::int32_t RunPass() {
    std::int32_t started = 0;
    for (std::size_t position = 0; position < order_.size();) {
      CFirmwareModule* module = ModuleAt(position);
      if (!IsPending(module)) {
        ++position;
        continue;
      }
      ++started;
      progress_.SetPosition(done_);
      // A skipped module is marked handled here, since Update, which otherwise does it, does not
      // run; without the mark it would stay pending and be started again.
      if (package_.skipUpdateModule()) {
        AddEntry(package_.journal(), kCodeWarning, "Update Module skipped!");
        module->SetHandled();
      } else {
        success_ = module->Update(session_, progress_.view());
      }
      ++done_;
      // Leaves before the wait and the read-back, which make sense only after a module was loaded.
      if (!success_) break;
      session_.WaitForStand(kStandReturnMs);
      // The version is read before the defaults are set and before the stand's modules are read
      // again. A skipped module has nothing new to compare.
      if (!package_.skipUpdateModule()) CheckVersionReadBack(*module);
      if (package_.setToDefaults()) success_ = SetModuleDefaults(*module, session_, progress_.view());
      if (package_.includeNewModules() && TakeNewModules()) {
        // A newly pending module may stand earlier in the order, so the walk starts over; handled
        // modules are passed by, so none is loaded twice.
        position = 0;
        continue;
      }
      ++position;
    }
    return started;
  }

  // The module's version as the stand reports it after the update; a
  // version other than the package's is told.
  void CheckVersionReadBack(const CFirmwareModule& module) {
    // A negative id gives no address to ask. This check only informs: an error ends it silently,
    // and a differing version becomes a notice, not a failure.
    if (module.id() < 0) return;
    session_.Open();
    char answer[kStandAnswerSize] = {};
    std::uint32_t err = 0;
    SendStandCommand(session_, Command(module.id(), any_module::kVersion).c_str(), nullptr, answer, &err, 0);
    if (err != 0) return;
    char* cursor = answer;
    // The first word is dropped and the second is taken as the version: "07 V2.50" gives "V2.50".
    // An answer with one word leaves the version empty, shown as "(none)".
    NextWord(cursor);
    const char* word = NextWord(cursor);
    const std::string reported = word != nullptr ? word : "";
    if (CompareModuleVersions(ParseVersion(module.version().c_str()), ParseVersion(reported.c_str())) == 0) return;
    progress_.Notice(module.name() + ": after the update the microscope reports the version " +
                     (reported.empty() ? std::string("(none)") : reported) + ", the package holds " +
                     module.version() + ".");
  }

  // Reads the stand again; modules it brings in are selected. True when a
  // module became pending.
  bool TakeNewModules() {
    const Ref<StandModuleSet> stand = MakeRef<StandModuleSet>();
    session_.Open();
    // When the stand cannot be read, nothing is added and the run goes on with the modules it has.
    if (!ReadStandModuleVersions(session_, stand.get(), package_.masterId(), package_.aliases().get())) return false;
    bool added = false;
    for (std::size_t i = 0; i < stand->modules().Count(); ++i) {
      ModuleRecord* record = stand->modules().At(i);
      CFirmwareModule* module = package_.modules().Find(record->name());
      if (module == nullptr) continue;
      // Taken before the record and the selection change, so that a module already counted in the
      // total is not counted again.
      const bool wasPending = IsPending(module);
      module->AttachStandRecord(Ref<ModuleRecord>::Retain(record));
      // A module already selected keeps its state, so one updated earlier in this run is not
      // picked up again.
      if (!module->IsSelected()) {
        module->Select();
        // The fresh record is attached above before the verdict is asked for. With only outdated
        // modules wanted, a module stays selected just when the package is newer.
        if (package_.outOfDateOnly() && module->verdict() != kVerdictPackageNewer) module->Unselect();
      }
      if (IsPending(module) && !wasPending) {
        ++total_;
        progress_.SetTotal(total_);
        added = true;
      }
    }
    return added;
  }

  void Finish() {
    // When no module was started there is nothing to close and nothing to write back.
    if (done_ == 0) return;
    session_.Open();
    SendUpdateEnd(session_);
    success_ = true;
    if (package_.saveAndRestore()) {
      session_.Open();
      std::string why;
      // The restore decides the result of the whole run: with all modules loaded, settings that
      // cannot be written back still make it fail.
      success_ =
          RestoreMicroscopeConfig(savedFile_, session_, progress_.view(), package_.journal(), package_.backup(), &why);
      if (!success_)
        progress_.Fail("the saved settings could not be written back to the stand from \"" +
                           plat::ShownPath(savedFile_) + "\"" + (why.empty() ? std::string() : ": " + why),
                       "Check that the microscope is switched on and answers: the Firmware Update then offers to "
                       "write these settings back (once it reads the microscope again, or at its next start).");
    }
  }

  CFirmwarePackage& package_;
  CStandSession& session_;
  Progress progress_;
  std::vector<std::size_t> order_;
  // Set while saving in Start and read again in Finish; it must outlive the loading of the modules
  // in between.
  std::string savedFile_;
  bool success_ = true;
  // Pending modules at the start, raised as new ones join; it is the total shown for the update,
  // while done_ gives the position.
  std::int32_t total_ = 0;
  std::int32_t done_ = 0;
};

}  // namespace

bool CFirmwarePackage::RunUpdate(CStandSession& session, UpdateProgressView* progress) {
  // The run object lives for this one call, so each update starts with fresh counters and a newly
  // sorted order.
  return UpdateRun(*this, session, progress).Run();
}

}  // namespace jorvekt

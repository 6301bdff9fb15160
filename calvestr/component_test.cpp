// The component test: write the current choices, open the one component
// through the logical microscope as an application would, close it again
// and tell the user how it went.
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "app_common/kyr_api/error_titles.h"
#include "app_common/kyr_api/failed_open.h"
#include "calvestr/calvestr_dlg.h"
#include "calvestr/calvestr_strings.h"
#include "platform/text.h"

namespace calvestr {

namespace {

// ": Communication Error\n\n"; nothing for a class without a name.
std::string ClassText(std::int32_t errClass) {
  const char* name = qz::ErrorClassName(errClass);
  return name != nullptr ? std::string(": ") + name + "\n\n" : std::string();
}

struct Outcome {
  bool openFailed = false;
  bool closeFailed = false;
};

// Opens a component with its family's open function and closes what came
// back. The open's failure is reported; a failing close is not.
template <class Handle, class CloseResult>
Outcome OpenAndClose(qz::KyrApi& kyr, Handle* (qz::KyrApi::*open)(const char*, std::int32_t, std::uint32_t*),
                     CloseResult (qz::KyrApi::*close)(Handle*, std::uint32_t*), const char* name, std::int32_t mode,
                     const std::function<void()>& report) {
  Outcome outcome;
  std::uint32_t err = 0;
  Handle* handle = (kyr.*open)(name, mode, &err);
  if (err != 0) {
    outcome.openFailed = true;
    report();
  }
  if (handle != nullptr) {
    err = 0;
    (kyr.*close)(handle, &err);
    outcome.closeFailed = err != 0;
  }
  return outcome;
}

}  // namespace

void CCalvestrDlg::ReportComponentError(const ErrorRecord* record, bool failedOpen, const ComponentRow* tested) {
  ErrorRecord fetched{};
  if (record == nullptr) {
    kyr_.KyrGetLastError(&fetched);
    record = &fetched;
  }
  std::string text = qz::ErrorModuleTitle(record->module, qz::ModuleTitles::WithPeripherals) + ClassText(record->errClass) +
                     std::string(record->text, strnlen(record->text, sizeof(record->text)));
  if (record->number == 39) text += "\r\n" + Text(text::kNotInstalled);
  if (text.empty()) return;
  const std::string written(record->text, strnlen(record->text, sizeof(record->text)));
  std::string note;
  if (tested != nullptr && tested->port != kNone && !ShowsPort(*tested) && written.find(tested->port) != std::string::npos)
    note = "\n\n" + FormatText(FormatText(Text(text::kTestedPortNotShown), RowName(*tested)), tested->port);
  qzui::MessageRequest box;
  if (failedOpen) {
    // The line of a port or protocol failure: the tested row's port, else
    // the one the kit names for the component that failed.
    std::string port;
    if (record->errClass == qz::kClassPort) {
      port = tested != nullptr && plat::EqualsNoCase(tested->port.substr(0, 3), "COM") ? tested->port
                                                                                       : qz::LinePortOf(kyr_, record->module);
    }
    box = qz::FailedOpenBox(*record, text, ui_.strings, port);
    // The row's port box comes before what to check.
    if (!note.empty()) {
      const std::string line = qz::LineFaultText(*record, port, ui_.strings);
      box.text = qz::WithPortDevice(*record, text) + (line.empty() ? std::string() : "\n" + line) + note + "\n\n" +
                 qz::FailedOpenAdvice(*record, ui_.strings);
    }
  } else {
    box.caption = kMessageCaption;
    box.text = text + note;
  }
  box.owner = kDialogId;
  box.icon = qzui::MessageIcon::Warning;
  ui_.messages.Show(box);
}

bool CCalvestrDlg::TestComponent(const std::string& name) {
  Outcome outcome;
  std::int32_t mode = 0;
  {
    qzui::ScopedWaitCursor wait(ui_.waitCursor);
    // A configuration that could not be written was reported; testing the
    // old one would mislead.
    if (!WriteAll(false)) return false;
    mode = kyr_.GetKyrMode(name.c_str());
    const ComponentRow* tested = nullptr;
    for (const ComponentRow& row : rows_)
      if (name == row.spec->name) tested = &row;
    const auto report = [this, tested] { ReportComponentError(nullptr, true, tested); };
    const char* n = name.c_str();
    qz::KyrApi& k = kyr_;
    using K = qz::KyrApi;
    if (name == "Lamp1" || name == "Lamp2") {
      outcome = OpenAndClose(k, &K::LmpOpn, &K::LmpClo, n, mode, report);
    } else if (name == "Focus") {
      outcome = OpenAndClose(k, &K::ZdrOpn, &K::ZdrClo, n, mode, report);
    } else if (name == "Turret" || name == "Turret2") {
      outcome = OpenAndClose(k, &K::TurOpn, &K::TurClo, n, mode, report);
    } else if (name == "Stage") {
      outcome = OpenAndClose(k, &K::StgOpn, &K::StgClo, n, mode, report);
    } else if (name == "Tube") {
      outcome = OpenAndClose(k, &K::TubOpn, &K::TubClo, n, mode, report);
    } else if (name == "Tubeoptic") {
      outcome = OpenAndClose(k, &K::TopOpn, &K::TopClo, n, mode, report);
    } else if (name == "Fluomod") {
      outcome = OpenAndClose(k, &K::FloOpn, &K::FloClo, n, mode, report);
    } else if (name == "Trdiamod") {
      outcome = OpenAndClose(k, &K::TrdOpn, &K::TrdClo, n, mode, report);
    } else if (name == "Photo") {
      outcome = OpenAndClose(k, &K::PhoOpn, &K::PhoClo, n, mode, report);
    } else if (name == "ICTurret") {
      outcome = OpenAndClose(k, &K::IctOpn, &K::IctClo, n, mode, report);
    } else if (name == "Autofocus") {
      outcome.openFailed = TestAutofocus() == 0;
    } else {
      return false;
    }
  }
  // A failed open stays failed even when closing its handle succeeds.
  if (outcome.openFailed || outcome.closeFailed) return false;

  std::string message = FormatText(Text(text::kWorksProperly), name);
  if (mode == 0) message += "\n\n" + Text(text::kNoHardwareHint);
  qzui::MessageRequest box;
  box.owner = kDialogId;
  box.caption = kMessageCaption;
  box.text = message;
  // A success is news, not a warning.
  box.icon = qzui::MessageIcon::Information;
  ui_.messages.Show(box);
  return true;
}

std::int32_t CCalvestrDlg::TestAutofocus() {
  std::uint32_t err = 0;
  KyrHandle* mic = kyr_.KyrOpn(&err);
  if (err != 0) ReportComponentError(nullptr, true);
  if (mic == nullptr) return 0;
  auto closeMicroscope = [&] {
    std::uint32_t closeErr = 0;
    kyr_.KyrClo(mic, &closeErr);
  };
  if (err != 0) {
    closeMicroscope();
    return 0;
  }
  void* focus = kyr_.KyrGetComponentHandle(mic, "Focus", &err);
  if (err == 0) {
    void* turret = kyr_.KyrGetComponentHandle(mic, "Turret", &err);
    if (err == 0 && focus != nullptr && turret != nullptr) {
      ErrorRecord record{};
      const std::int32_t r =
          kyr_.af_IsExtended() != 0
              ? kyr_.af_OpenEx(mic, static_cast<ZdrHandle*>(focus), static_cast<TurHandle*>(turret), 0, &record)
              : kyr_.af_Open(mic, static_cast<ZdrHandle*>(focus), static_cast<TurHandle*>(turret), &record);
      if (record.number != 0) ReportComponentError(&record);
      if (r != 0) kyr_.af_Close();
      closeMicroscope();
      return r;
    }
  }
  if (err != 0) ReportComponentError(nullptr);
  closeMicroscope();
  return 0;
}

}  // namespace calvestr

/*
 * Ties the user's commands to the list and to the save-and-restore module. Creation makes the
 * manager, fills the list through it and only then starts the poller, whose availability flag
 * decides together with the selection and the state of the save folder which commands can run. A
 * save takes the state from the system into a new object, adds the description and password,
 * writes the file and lists it; the other commands on rows go to the list. Save and restore hold
 * the same lock that the poller is given. Failures travel as exceptions and end in a message box
 * in creation and in saving.
 */
#include "Fenwoldui/fenwoldui_view.h"

#include <filesystem>

#include "Fenwoldui/fenwoldui_error.h"
#include "Fenwoldui/fenwoldui_strings.h"
#include "platform/paths.h"

namespace fenwoldui {

namespace com = plat::com;
using com::ComPtr;
using com::Variant;
using fenwold::ISRInfo;
using fenwold::ISRObject;

namespace {
// OnSave hands this to LoadFromSystem as the handle argument.
constexpr std::int32_t kNoDownloadHandle = 0;
}

// The result is passed on unjudged; CreateParts requires both S_OK and a manager. The nullptr
// means that the object is not aggregated into another.
com::HRESULT CreateSavedStateManager(ManagerPtr* manager) {
  return manager->CreateInstance(fenwold::SRManager::kClsid, nullptr,
                                 com::CLSCTX_INPROC_SERVER | com::CLSCTX_INPROC_HANDLER | com::CLSCTX_LOCAL_SERVER);
}

std::string NotRegisteredText(const qzui::StringTable& strings) {
  std::error_code failed;
  // The link leads to the running program's own file, so the paths are right whatever the working
  // directory is. For a program in /opt/kit the message names /opt/kit/qzregsvr and
  // /opt/kit/Fenwold.so. If the link cannot be read, the error code overload does not throw and
  // "." stands in for the folder.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  const std::string folder = failed ? std::string(".") : program.parent_path().string();
  return WithValues(strings.Text(kIdsNotRegistered), {folder + "/qzregsvr", folder + "/Fenwold.so"});
}

FrameChoice ChooseFrame(ScreenSettings& settings, const qzui::StringTable& strings) {
  FrameChoice choice;
  choice.expert = ReadExpertMenu(settings);
  choice.resourceId = choice.expert ? kFrameExpert : kFrameNormal;
  choice.title = strings.Text(choice.expert ? kIdsExpertFrameTitle : kIdsFrameTitle) + " [" +
                 ProgramVersionText(false) + "]";
  return choice;
}

CFenwolduiView::CFenwolduiView(qz::KyrApi& kyr, const qzui::Services& services, FenwoldDialogs& dialogs,
                               ScreenSettings& settings, ManagerFactory factory)
    : services_(services),
      dialogs_(dialogs),
      factory_(std::move(factory)),
      list_(services, dialogs, settings),
      poller_(kyr, saveLock_, available_) {
  // The list asks for the manager at the time of use, since none exists yet here and CreateParts
  // may replace it. The lambda holds this, which is one reason why the view cannot be copied.
  list_.SetManagerSource([this] { return manager_; });
}

CFenwolduiView::~CFenwolduiView() {
  list_.SaveColumnWidths();
  // The poller is stopped while the lock and the flag it refers to still exist, and before the
  // manager goes.
  poller_.Stop();
  manager_.reset();
}

// The reason goes in without a full stop, as the pattern brings its own.
std::string CFenwolduiView::NotSaved(const std::string& why) const {
  return WithValue(services_.strings.Text(kIdsSaveNotDone), why);
}

// LastFailure returns an empty text when the module said nothing; the substitute keeps messages
// from ending in an empty pair of brackets.
std::string CFenwolduiView::Reason(const std::string& said) const {
  return said.empty() ? services_.strings.Text(kIdsNoReason) : said;
}

void CFenwolduiView::Report(const std::string& text) {
  qzui::MessageRequest request;
  request.text = text;
  request.caption = services_.strings.Text(kIdsAppName);
  services_.messages.Show(request);
}

bool CFenwolduiView::Create() { return CreateParts(true); }
bool CFenwolduiView::CreateWithoutPoller() { return CreateParts(false); }

bool CFenwolduiView::CreateParts(bool startPoller) {
  try {
    manager_.reset();
    const com::HRESULT hr = factory_ ? factory_(&manager_) : com::E_FAIL;
    // Success codes other than S_OK count as failure too, and so does S_OK without a manager. The
    // reset drops a manager that came with such a code.
    if (hr != com::S_OK || !manager_) {
      manager_.reset();
      throw CLError(NotRegisteredText(services_.strings), 1);
    }
    const std::vector<std::string> damaged = list_.InsertDataItems(manager_);
    if (!damaged.empty()) {
      // Users see the mapped path of the folder; the kit path is shown when the mapping gives
      // nothing.
      const std::string mapped = plat::MapPath(list_.saveFolder());
      const std::string intro =
          WithValue(services_.strings.Text(kIdsDamagedFilesIntro), mapped.empty() ? list_.saveFolder() : mapped);
      if (damagedReporter_) {
        damagedReporter_(intro, damaged);
      } else {
        std::string text = intro;
        for (const std::string& line : damaged) text += "\n\n" + line;
        Report(text);
      }
    }
  } catch (const CLError& e) {
    Report(e.message());
    return false;
  } catch (const com::ComError& e) {
    Report(e.what());
    return false;
  }
  // Reached only when the list is filled; after a failure the poller has not been started.
  if (startPoller) poller_.Start();
  return true;
}

bool CFenwolduiView::IsCommandEnabled(int command) const {
  switch (command) {
    case kCmdSaveSdk:
    case kCmdSaveMic:
    // Saving depends on the stand and on a writable save folder, not on the selection. Restore
    // needs the stand and a row, while Delete and Password need just a row.
    case kCmdSaveSdkPcSite: return available() && list_.saveFolderProblem().empty();
    case kCmdRestore: return list_.selection() >= 0 && available();
    case kCmdDelete:
    case kCmdPassword: return list_.selection() >= 0;
    case kCmdImport:
    case kCmdAbout: return true;
    default: return false;
  }
}

bool CFenwolduiView::IsContextCommandEnabled(int command) const {
  // Restore is offered here even while the stand cannot be reached, unlike in IsCommandEnabled.
  return (command == kCmdRestore || command == kCmdDelete || command == kCmdPassword) && list_.selection() >= 0;
}

void CFenwolduiView::OnCommand(int command) {
  switch (command) {
    case kCmdSaveSdk:
    case kCmdSaveMic:
    case kCmdSaveSdkPcSite: OnSave(command); break;
    case kCmdRestore: OnRestore(); break;
    case kCmdDelete: list_.DeleteSelected(); break;
    case kCmdPassword: OnChangePassword(); break;
    // Import lands here and does nothing, because it needs paths and goes through ImportFiles.
    default: break;
  }
}

void CFenwolduiView::OnSave(int command) {
  qzui::ScopedWaitCursor wait(services_.waitCursor);
  // Held from before the dialog until the new row is listed. The mutex is not recursive, so
  // nothing called from here may take it again, OnRestore included.
  std::lock_guard<std::mutex> lock(saveLock_);
  try {
    if (!manager_) throw com::ComError(com::E_POINTER);
    Variant folderValue;
    Variant folderError;
    if (ErrorValue(manager_->GetGlobalObjectSavePath(folderValue.get(), folderError.get()), folderError) != 0)
      throw CLError(NotSaved(WithValue(services_.strings.Text(kIdsSaveFolderUnavailable), Reason(LastFailure(manager_)))),
                    1);
    const std::string folder = folderValue.AsText();

    // These values serve kCmdSaveSdk. The first is the class shown in the dialog, the second the
    // system name given to LoadFromSystem: kCmdSaveMic, for example, uses "MIC" and "@MIC".
    std::string storageSystem = "SDK";
    std::string systemName = "@MICandSDK";
    if (command == kCmdSaveMic) {
      storageSystem = "MIC";
      systemName = "@MIC";
    } else if (command == kCmdSaveSdkPcSite) {
      storageSystem = "SDK PC Site";
      systemName = "@SDK";
    }
    CStorageInfoDlg dialog;
    dialog.storageSystem = storageSystem;
    dialog.saveFolder = folder;
    // Cancelling ends the save before an object is made or the system is read.
    if (!dialogs_.RunStorageInfo(dialog)) return;

    ComPtr<ISRObject> object;
    {
      Variant error;
      if (ErrorValue(manager_->GetSRObject(object.put(), error.get()), error) != 0 || !object)
        throw CLError(NotSaved("the save-and-restore module made no saved state"), 1);
    }
    {
      Variant handle(kNoDownloadHandle);
      Variant system{std::string_view(systemName)};
      Variant error;
      if (ErrorValue(object->LoadFromSystem(handle.get(), system.get(), error.get()), error) != 0)
        throw CLError(WithValue(services_.strings.Text(kIdsSaveStateNotRead), Reason(LastFailure(*object))), 1);
    }
    ComPtr<ISRInfo> info;
    {
      Variant error;
      if (ErrorValue(object->GetSRInfo(info.put(), error.get()), error) != 0 || !info)
        throw CLError(NotSaved("the saved state has no description to fill in"), 1);
    }
    // A description or password that does not take fails the save: no
    // file without the protection the user asked for.
    const std::string saveFailed = NotSaved("the module did not take the comment, the user name or the password");
    {
      Variant comment{std::string_view(dialog.comment)};
      Variant error;
      if (ErrorValue(info->SetComment(comment.get(), error.get()), error) != 0) throw CLError(saveFailed, 1);
    }
    {
      Variant user{std::string_view(dialog.userName)};
      Variant error;
      if (ErrorValue(info->SetUserName(user.get(), error.get()), error) != 0) throw CLError(saveFailed, 1);
    }
    {
      Variant password{std::string_view(dialog.password)};
      Variant old{std::string_view("")};
      Variant error;
      if (ErrorValue(info->SetUserPasswd(password.get(), old.get(), error.get()), error) != 0)
        throw CLError(saveFailed, 1);
    }
    // The dialog's name comes without the extension: "morning" becomes "morning.QZS" in the save
    // folder.
    const std::string path = plat::JoinKitPath(folder, dialog.fileName + ".QZS");
    {
      Variant file{std::string_view(path)};
      Variant error;
      // The file is written last, so a failure in any earlier step ends the save before SaveToFile
      // is called.
      if (ErrorValue(object->SaveToFile(file.get(), error.get()), error) != 0)
        throw CLError(NotSaved(Reason(LastFailure(*object))), 1);
    }
    list_.InsertDataItem(manager_, path);
  } catch (const CLError& e) {
    Report(e.message());
  } catch (const com::ComError&) {
  }
}

void CFenwolduiView::OnRestore(bool confirm) {
  std::lock_guard<std::mutex> lock(saveLock_);
  // RestoreSelected relies on the caller holding the save lock.
  list_.RestoreSelected(confirm);
}

void CFenwolduiView::OnRowActivated() {
  if (list_.selection() < 0) return;
  if (IsCommandEnabled(kCmdRestore)) {
    OnRestore();
    return;
  }
  // With a row selected, Restore is disabled only when the stand is unavailable. A missing link
  // gives its reason bare; otherwise the text reads, for example, "the microscope cannot be
  // reached (no stand answered yet)".
  const std::string why = poller_.unavailableReason();
  Report(WithValue(services_.strings.Text(kIdsRestoreNotAvailable),
                   poller_.linkMissing() ? why
                                         : "the microscope cannot be reached (" +
                                               (why.empty() ? std::string("no stand answered yet") : why) + ")"));
}

std::string CFenwolduiView::StatusText() const {
  // Unavailability is reported first because it turns off both Save and Restore; a save folder
  // problem shows only while the stand is available.
  if (!available()) {
    const std::string why = poller_.unavailableReason();
    if (poller_.linkMissing()) return WithValue(services_.strings.Text(kIdsStatusNoDownloadLink), why);
    return WithValue(services_.strings.Text(kIdsStatusUnreachable), why.empty() ? "no stand answered yet" : why);
  }
  if (!list_.saveFolderProblem().empty())
    return WithValue(services_.strings.Text(kIdsStatusSavingOff), list_.saveFolderProblem());
  return {};
}

void CFenwolduiView::OfferInterruptedRestore() {
  ComPtr<fenwold::ISRManagerReport> report;
  if (!manager_ || com::Failed(manager_->QueryInterface(fenwold::ISRManagerReport::kIid, report.put_void())))
    return;
  Variant file;
  Variant started;
  Variant error;
  if (ErrorValue(report->GetInterruptedRestore(file.get(), started.get(), error.get()), error) != 0 ||
      file.type() == com::VT_EMPTY)
    return;
  const std::string path = file.AsText();
  // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
  // name.
  const std::string name = path.substr(path.find_last_of("\\/") + 1);
  const std::string begun = started.type() == com::VT_EMPTY ? std::string() : started.AsText();
  const int row = list_.RowOfFile(path);
  const auto forget = [&] {
    Variant cleared;
    report->ClearInterruptedRestore(cleared.get());
  };
  if (row < 0) {
    Report(name.empty() ? services_.strings.Text(kIdsUnnamedRestoreInterrupted)
                        : WithValue(services_.strings.Text(kIdsInterruptedFileGone), name));
    // The mark is cleared after the message, as there is no row to restore from.
    forget();
    return;
  }
  qzui::MessageRequest question;
  question.text = WithValues(services_.strings.Text(kIdsRestoreInterrupted), {name, begun});
  question.caption = services_.strings.Text(kIdsAppName);
  question.buttons = qzui::MessageButtons::YesNo;
  question.icon = qzui::MessageIcon::Warning;
  if (services_.messages.Show(question) != qzui::MessageResult::Yes) {
    forget();
    return;
  }
  list_.Select(row);
  // The user has just answered Yes, so the list must not ask again. The mark is not cleared here.
  OnRestore(false);
}

void CFenwolduiView::OnChangePassword() {
  if (list_.selection() < 0) return;
  CChangePasswordDlg dialog;
  if (!dialogs_.RunChangePassword(dialog)) return;
  list_.ChangePassword(manager_, dialog.oldPassword, dialog.newPassword);
}

void CFenwolduiView::ImportFiles(const std::vector<std::string>& paths) {
  // Files are taken one after the other; ImportFile itself names a file it refuses in a message
  // box, so the loop needs no result.
  for (const std::string& path : paths) list_.ImportFile(manager_, path);
}

}  // namespace fenwoldui

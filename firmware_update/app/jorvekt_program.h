// The updater as a whole, apart from its windows (the application object):
// the stand session over the logical microscope, the update worker, the
// journal, the document, the frame and the module list, put together and
// started in order, and ended again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "platform/namedmutex.h"
#include "app_common/ui/string_tables.h"
#include "firmware_update/app/main_frame.h"
#include "firmware_update/app/module_list.h"
#include "firmware_update/app/package_document.h"
#include "firmware_update/app/window_services.h"
#include "firmware_update/journal.h"
#include "firmware_update/links/fenwold_saved_states.h"
#include "firmware_update/update_worker.h"

namespace jorvekt {

// The recent-file list: at most four paths, the last opened first.
class RecentFileList {
 public:
  static constexpr std::size_t kSize = 4;
  explicit RecentFileList(RecentFileStore& store) : store_(store) {}
  void Load();
  void Add(const std::string& path);  // the same path (any letter case) moves to the front
  const std::vector<std::string>& files() const { return files_; }

 private:
  RecentFileStore& store_;
  std::vector<std::string> files_;
};

struct ProgramSetting {
  qz::KyrApi& kyr;
  StandLink& link;  // the stand (KyrStandLink over kyr in the program)
  SavedStateService& backup;
  qzui::BuiltInStringTable& strings;  // the program's table, which Services reads too
  qzui::Services services;
  WindowThread& window;
  NoteViewer& notes;
  StartDialogRunner& dialogs;
  RecentFileStore& recentFiles;
  std::string programPath;  // the program file (a kit path)
  UpdateClock* clock = nullptr;      // null: the system clock
  std::uint32_t workerRoundMs = 1000;
};

class JorvektProgram {
 public:
  explicit JorvektProgram(ProgramSetting setting);
  ~JorvektProgram();
  JorvektProgram(const JorvektProgram&) = delete;
  JorvektProgram& operator=(const JorvektProgram&) = delete;

  // Start-up with the program's arguments: language, expert switch, private
  // configuration, the frame (journal, worker) and the view, then the
  // package named on the command line or the default one, and the offer to
  // write back saved settings whose restore did not end. False when the
  // start failed (a named package that cannot be read, after its message).
  bool InitInstance(const std::vector<std::string>& arguments);
  // Closes the frame (when still open) and the document, and writes the
  // history log's last line.
  void ExitInstance();

  // A package the user opened (menu, recent files, dropped file); false
  // when refused during an update or when the file cannot be read.
  bool OpenFile(const std::string& path);
  bool CanClose() const { return document_.CanCloseFrame(); }
  // The user asks to close the window: true when it may close; during an
  // update a message says why it cannot now and when it can.
  bool RequestClose();
  // Closes the frame: the journal is saved and the worker stopped.
  void CloseFrame();

  // The About box's title, package text (303) and text 306.
  struct AboutTexts {
    std::string title, package, extra;
  };
  AboutTexts About() const;

  bool expertMode() const { return document_.expertMode(); }
  CStandSession& session() { return *session_; }
  CUpdateWorker& worker() { return worker_; }
  CJournal& journal() { return journal_; }
  PackageDocument& document() { return document_; }
  MainFrame& frame() { return frame_; }
  DownloadListView& view() { return view_; }
  RecentFileList& recentFiles() { return recent_; }
  const qzui::Services& services() const { return setting_.services; }

 private:
  void LoadLanguage();
  void DocumentChanged();

  ProgramSetting setting_;
  ComThreadScope comThread_;
  // Held while this program runs on its kit: a second updater of the kit
  // finds it held and knows that the stand is held by another update.
  std::unique_ptr<plat::NamedMutex> runningOnKit_;
  Ref<CStandSession> session_;
  CUpdateWorker worker_;
  CJournal journal_;
  PackageDocument document_;
  MainFrame frame_;
  DownloadListView view_;
  RecentFileList recent_;
};

}  // namespace jorvekt

// The document of the updater: one firmware package, opened from a plain
// package file or from a cabinet, with its notes and the temporary files
// made for it (unpacked files; written notes, in a private folder of their
// own, never beside the package), which go when the document is closed or
// another package is opened.
#pragma once

#include <functional>
#include <string>

#include "app_common/ui/services.h"
#include "firmware_update/app/cabinet.h"
#include "firmware_update/app/window_services.h"
#include "firmware_update/firmware_package.h"
#include "firmware_update/update_worker.h"

namespace jorvekt {

// How a package note file may be shown.
enum class NoteFileKind {
  kDocument,  // a regular file inside the package folder with a document extension
  kText,      // a regular file inside the package folder of another kind: shown as text
  kRefused,   // anything else: not opened
};
// fileSystemPath receives the resolved file (kDocument and kText).
NoteFileKind ClassifyNoteFile(const std::string& kitPath, const std::string& packageFolder,
                              std::string& fileSystemPath);

// Note files shown as text are cut to this size.
inline constexpr std::size_t kMaxNoteTextBytes = 64 * 1024;

class PackageDocument {
 public:
  PackageDocument(CUpdateWorker& worker, const qzui::Services& services, NoteViewer& notes);
  ~PackageDocument();  // closes the document
  PackageDocument(const PackageDocument&) = delete;
  PackageDocument& operator=(const PackageDocument&) = delete;

  void SetExpertMode(bool expert) { expert_ = expert; }
  bool expertMode() const { return expert_; }
  // The journal and save-and-restore service of the package's updates.
  void SetUpdateServices(CJournal* journal, SavedStateService* backup);
  // Called after the document changed (the module list refills).
  void SetUpdateHandler(std::function<void()> onUpdated) { onUpdated_ = std::move(onUpdated); }

  // The default package "firmware\firmware.dld" beside the program; when
  // it cannot be read, no document (untitled) and a message that names it
  // and says where packages come from. Refused (false) while an update job
  // is waiting or running.
  bool OnNewDocument(const std::string& programPath);
  // A package chosen by the user; refused while an update job is pending,
  // and, with a message saying why, when the file cannot be read (the
  // document stays as it was).
  bool OnOpenDocument(const std::string& path);
  bool CanCloseFrame() const { return !worker_.IsJobPending(); }
  void OnCloseDocument();
  // The notes files written for the document go (the program is ending).
  void RemoveNotesFiles();

  // Reads a package file (unpacking a cabinet first), with the worker
  // paused. With keepOnFailure a cabinet that cannot be unpacked or a file
  // that is no package leaves the open package as it was (false).
  bool OpenPackage(const std::string& path, bool keepOnFailure);
  // Shows a note (command 201 shows the package's own).
  void WriteFirmwareNotes(const Ref<PackageNote>& note);
  void ShowPackageNotes();

  CFirmwarePackage& package() { return *package_; }
  const Ref<CFirmwarePackage>& packageRef() const { return package_; }
  const std::string& pathName() const { return pathName_; }
  std::string Title() const;  // the file name of the path; "Untitled" without one
  bool extracted() const { return extracted_; }
  const std::string& packageFolder() const { return packageFolder_; }
  const TemporaryFiles& temporaryFiles() const { return temporary_; }
  const TemporaryFiles& notesFiles() const { return notes_; }

 private:
  bool ExtractCabinetPackage(std::string& packagePath, const std::string& path, TemporaryFiles& unpacked);
  void RemoveExtractedFiles();
  void ReportReadResult(PackageReadResult result);
  // A note file inside folder (the package's, or the notes folder).
  void ShowNoteFile(const std::string& kitPath, const std::string& folder);
  std::string NotesFileName() const;
  void Message(const std::string& text, const std::string& caption, qzui::MessageIcon icon,
               qzui::MessageModality modality = qzui::MessageModality::Application);

  CUpdateWorker& worker_;
  qzui::Services services_;
  NoteViewer& viewer_;
  bool expert_ = false;
  std::function<void()> onUpdated_;
  Ref<CFirmwarePackage> package_ = MakeRef<CFirmwarePackage>();
  std::string pathName_;
  std::string packageFolder_;
  bool extracted_ = false;
  TemporaryFiles temporary_;
  TemporaryFiles notes_;  // the notes folder and the notes written into it
};

// Pauses the worker's idle polling for a scope.
class PausedPolling {
 public:
  explicit PausedPolling(CUpdateWorker& worker) : worker_(worker) { worker_.SetPaused(true); }
  ~PausedPolling() { worker_.SetPaused(false); }
  PausedPolling(const PausedPolling&) = delete;
  PausedPolling& operator=(const PausedPolling&) = delete;

 private:
  CUpdateWorker& worker_;
};

}  // namespace jorvekt

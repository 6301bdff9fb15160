/*
 * Opens a firmware package, plain or packed in a cabinet, and shows the notes that come with it.
 * OnNewDocument and OnOpenDocument first test that the file can be read, then hand over to
 * OpenPackage, which prepares the new files aside before it gives up the old ones and refills the
 * package. The worker shares the package's master unit and alias table, so opening is refused
 * while a job is pending and polling pauses during the exchange. Notes take one route from
 * WriteFirmwareNotes to ShowNoteFile, where ClassifyNoteFile decides between the desktop, the text
 * window and a refusal.
 */
#include "firmware_update/app/package_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app_common/ui/sorted_items.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/text_paths.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace jorvekt {

namespace {

constexpr char kDefaultPackage[] = "firmware\\firmware.dld";
constexpr char kNoPackageInCabinet[] = "The cabinet holds no file firmware.dld.";
constexpr char kNoUnpackingFolder[] = "No folder for its files could be made in the temporary folder.";
// Decides which notes go to the desktop's viewer; files with other extensions are shown as text in
// the program's own window.
const char* const kDocumentExtensions[] = {".txt", ".rtf", ".htm", ".html", ".pdf"};

// Resolves links and ".." and gives an absolute path. A path that does not exist gives an empty
// string, which ClassifyNoteFile turns into a refusal.
std::string RealPath(const std::string& fileSystemPath) {
  if (fileSystemPath.empty()) return {};
  char resolved[PATH_MAX];
  if (::realpath(fileSystemPath.c_str(), resolved) == nullptr) return {};
  return resolved;
}

bool HasDocumentExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // The dot must belong to the file name, not to a folder: in "/kit.pdf/readme" the last dot
  // stands before the last slash, so the file has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string extension = path.substr(dot);
  for (const char* known : kDocumentExtensions)
    if (qzui::EqualIgnoringCase(extension, known)) return true;
  return false;
}

bool IsPlainText(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
         qzui::EqualIgnoringCase(path.substr(dot), ".txt");
}

// Cuts at either kind of separator, so "firmware\firmware.dld" gives "firmware.dld"; a path
// without a separator comes back whole.
std::string FileNameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Writes a new file (never through a link or over an existing file).
bool WriteNewFile(const std::string& fileSystemPath, const std::string& text) {
  const int fd = plat::CreateNewFile(fileSystemPath, plat::kSharedFileMode);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take fewer bytes than offered, so each round continues at done. An error ends
    // the loop early and shows up in the size comparison below.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // The close comes first in the condition so that the descriptor is released even after a short
  // write; its own failure also counts as a failed file.
  return ::close(fd) == 0 && done == text.size();
}

// Returns at most kMaxNoteTextBytes: a file of 100000 bytes gives its first 65536, one of 10 bytes
// gives all 10. A file that cannot be opened gives an empty text.
std::string ReadTextStart(const std::string& fileSystemPath) {
  std::string text;
  const int fd = ::open(fileSystemPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  text.resize(kMaxNoteTextBytes);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(done);
  return text;
}

// Why a package file cannot be read, empty when it can.
std::string UnreadableReason(const std::string& kitPath, const qzui::StringTable& strings) {
  const std::string fileSystemPath = FileSystemPath(kitPath);
  if (fileSystemPath.empty()) return strings.Text(kIdsPackageMissing);
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang here; with it the open
  // returns and the file type test below can turn the pipe down.
  const int fd = ::open(fileSystemPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Copied at once, because later library calls may change errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return strings.Text(kIdsPackageMissing);
    if (error == EACCES || error == EPERM) return strings.Text(kIdsPackageNotReadable);
    return std::strerror(error);
  }
  struct stat st {};
  // A folder can be opened for reading too, so a successful open alone does not prove that this is
  // a file.
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? std::string() : strings.Text(kIdsPackageNotAFile);
}

}  // namespace

// Both paths are resolved before they are compared, so a link or ".." that leads out of the
// package folder is judged by where it ends. The output path stays empty on a refusal.
NoteFileKind ClassifyNoteFile(const std::string& kitPath, const std::string& packageFolder,
                              std::string& fileSystemPath) {
  fileSystemPath.clear();
  std::string folder = packageFolder;
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const std::string realFolder = RealPath(FileSystemPath(folder));
  const std::string realFile = RealPath(FileSystemPath(kitPath));
  if (realFolder.empty() || realFile.empty()) return NoteFileKind::kRefused;
  // The prefix alone is not enough: with the folder "/pkg", "/pkg/a.txt" passes, but "/pkg2/a.txt"
  // has '2' where the separator must be. The size test turns down the folder itself.
  if (realFile.compare(0, realFolder.size(), realFolder) != 0 || realFile.size() <= realFolder.size() + 1 ||
      realFile[realFolder.size()] != '/')
    return NoteFileKind::kRefused;
  struct stat st {};
  if (::stat(realFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return NoteFileKind::kRefused;
  fileSystemPath = realFile;
  // The extension is taken from the resolved file, so a link "note.txt" to "data.bin" counts as
  // text, not as a document.
  return HasDocumentExtension(realFile) ? NoteFileKind::kDocument : NoteFileKind::kText;
}

PackageDocument::PackageDocument(CUpdateWorker& worker, const qzui::Services& services, NoteViewer& notes)
    : worker_(worker), services_(services), viewer_(notes) {}

PackageDocument::~PackageDocument() { OnCloseDocument(); }

void PackageDocument::SetUpdateServices(CJournal* journal, SavedStateService* backup) {
  package_->SetUpdateServices(journal, backup);
}

bool PackageDocument::OnNewDocument(const std::string& programPath) {
  if (worker_.IsJobPending()) return false;
  std::string path;
  MakePath(path, kDefaultPackage, programPath.c_str());
  // No default package: the document has no file (the title names none),
  // and the user is told where packages come from.
  const std::string unreadable = UnreadableReason(path, services_.strings);
  pathName_ = unreadable.empty() ? path : std::string();
  // The result needs no test: OpenPackage returns false only when keepOnFailure is set.
  OpenPackage(pathName_, false);
  if (onUpdated_) onUpdated_();
  if (!unreadable.empty())
    Message(FormatText(services_.strings.Text(kIdsNoPackage), {plat::ShownPath(path), unreadable}),
            services_.strings.Text(kIdsAppTitle), qzui::MessageIcon::Information);
  return true;
}

bool PackageDocument::OnOpenDocument(const std::string& path) {
  if (worker_.IsJobPending()) return false;
  // A file that cannot be read leaves the document as it was.
  if (const std::string reason = UnreadableReason(path, services_.strings); !reason.empty()) {
    Message(FormatText(services_.strings.Text(kIdsCannotOpenPackage), {path, reason}),
            services_.strings.Text(kIdsAppTitle), qzui::MessageIcon::Warning);
    return false;
  }
  // Nor does one that cannot be unpacked or read as a package.
  if (!OpenPackage(path, true)) return false;
  // Set only after success, so that after a failed open the title still names the package that is
  // open.
  pathName_ = path;
  if (onUpdated_) onUpdated_();
  return true;
}

void PackageDocument::OnCloseDocument() { RemoveExtractedFiles(); }

void PackageDocument::RemoveNotesFiles() { RemoveTemporaryFiles(notes_); }

std::string PackageDocument::Title() const {
  return pathName_.empty() ? services_.strings.Text(kIdsUntitled) : FileNameOf(pathName_);
}

bool PackageDocument::OpenPackage(const std::string& path, bool keepOnFailure) {
  PausedPolling paused(worker_);
  std::string packagePath = path;
  // The new files stay in this local until the package is accepted; until then temporary_ still
  // belongs to the open package.
  TemporaryFiles unpacked;
  const bool cabinet = IsCabinetFile(path);
  // For a cabinet, packagePath changes from the cabinet to the package file unpacked from it; a
  // plain file is used where it lies.
  bool readable = !cabinet || ExtractCabinetPackage(packagePath, path, unpacked);
  if (readable && keepOnFailure) {
    // Read once aside, so that a package that fails leaves the open one.
    const PackageReadResult result = MakeRef<CFirmwarePackage>()->ReadFile(packagePath);
    if (result == PackageReadResult::kInvalid || result == PackageReadResult::kUnsupported) {
      ReportReadResult(result);
      readable = false;
    }
  }
  // Up to here neither the open package nor the worker's data has been touched, so dropping the
  // newly unpacked files is all the undoing needed.
  if (!readable && keepOnFailure) {
    RemoveTemporaryFiles(unpacked);
    return false;
  }
  // Must run before the next two lines, since it relies on temporary_ and extracted_ still
  // describing the previous package.
  RemoveExtractedFiles();
  temporary_ = std::move(unpacked);
  extracted_ = cabinet && readable;
  // The worker's alias table is withdrawn before the package is cleared or read again, and
  // published anew at the end.
  worker_.SetAliasTable(nullptr);
  // A cabinet that could not be unpacked is not read as a package.
  if (!readable) {
    package_->Clear();
  } else if (!packagePath.empty()) {
    packageFolder_.clear();
    MakePath(packageFolder_, "", packagePath.c_str());
    // The same package object is refilled, not replaced, so references taken through packageRef()
    // see the new contents.
    ReportReadResult(package_->ReadFile(packagePath));
  }
  // Comes after packageFolder_ is set, because a note that names a file is checked against that
  // folder. Expert mode suppresses only this popup; ShowPackageNotes still works.
  if (package_->HasNotes() && package_->popupNote() && !expert_) WriteFirmwareNotes(package_->GetPackageNotes());
  worker_.SetMasterUnit(package_->masterId());
  package_->PublishAliasTable(worker_);
  return true;
}

void PackageDocument::ReportReadResult(PackageReadResult result) {
  if (result == PackageReadResult::kUnsupported)
    Message(services_.strings.Text(kIdsUnsupportedFormat), services_.strings.Text(kIdsAppTitle),
            qzui::MessageIcon::Warning);
  else if (result == PackageReadResult::kInvalid)
    Message(services_.strings.Text(kIdsInvalidPackage), services_.strings.Text(kIdsAppTitle),
            qzui::MessageIcon::Warning);
}

// Changes packagePath only on success. An empty found stands for all three failures: no folder, a
// failed extraction, or no package among the files. Each removes what was unpacked and tells the
// user, so callers need not report it again.
bool PackageDocument::ExtractCabinetPackage(std::string& packagePath, const std::string& path,
                                            TemporaryFiles& unpacked) {
  std::string error;
  std::string found;
  if (!MakeExtractionFolder(path, unpacked)) {
    error = kNoUnpackingFolder;
  } else if (ExtractCabinet(path, unpacked, error)) {
    found = FindUnpackedPackage(unpacked);
    if (found.empty()) error = kNoPackageInCabinet;
  }
  if (found.empty()) {
    RemoveTemporaryFiles(unpacked);
    Message(FormatText(services_.strings.Text(kIdsCannotOpenPackage), {path, error}),
            services_.strings.Text(kIdsAppTitle), qzui::MessageIcon::Warning, qzui::MessageModality::System);
    return false;
  }
  packagePath = found;
  return true;
}

void PackageDocument::RemoveExtractedFiles() {
  RemoveNotesFiles();
  RemoveTemporaryFiles(temporary_);
  // An unpacked package's folder goes with its temporary files, while a plain package's folder is
  // the user's own and stays known.
  if (extracted_) packageFolder_.clear();
  extracted_ = false;
}

std::string PackageDocument::NotesFileName() const {
  const std::string name = services_.strings.Text(kIdsNotesFileName);
  // The name comes from the string table and is joined to the notes folder; a separator, a colon
  // or ".." in it could lead elsewhere, so such a name gives way to the fixed one.
  if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name.find("..") != std::string::npos)
    return "Firmware Notes.txt";
  return name;
}

void PackageDocument::WriteFirmwareNotes(const Ref<PackageNote>& note) {
  if (!note) return;
  if (note->kind == PackageNote::kText) {
    // Into the document's own notes folder: the package's folder may be
    // read-only or shared, and nothing is left there.
    std::string unique;
    // The folder is made for the first note and used again for later ones; unique file names keep
    // those apart.
    const bool folder = !notes_.folder.empty() || MakeNotesFolder(notes_);
    const std::string name = notes_.folder + "/" + NotesFileName();
    const bool named = folder && MakeUniqueFileName(unique, name.c_str());
    const std::string fileSystemPath = named ? FileSystemPath(unique) : std::string();
    // When no file can be written, the note is still shown, straight from memory.
    if (!named || fileSystemPath.empty() || !WriteNewFile(fileSystemPath, note->text)) {
      viewer_.ShowText(NotesFileName(), note->text);
      return;
    }
    // Recorded before it is shown, so that RemoveNotesFiles finds the file however the showing
    // ends.
    notes_.files.push_back(fileSystemPath);
    // Passes the kit path, not the converted one, because ClassifyNoteFile does the conversion
    // itself.
    ShowNoteFile(unique, notes_.folder);
  } else if (note->kind == PackageNote::kFile) {
    // For this kind the note's text is the path of a file, which must lie inside the package's
    // folder to be shown.
    ShowNoteFile(note->text, packageFolder_);
  }
}

void PackageDocument::ShowPackageNotes() {
  if (package_->HasNotes()) WriteFirmwareNotes(package_->GetPackageNotes());
}

void PackageDocument::ShowNoteFile(const std::string& kitPath, const std::string& folder) {
  std::string fileSystemPath;
  switch (ClassifyNoteFile(kitPath, folder, fileSystemPath)) {
    case NoteFileKind::kDocument:
      if (viewer_.OpenDocument(fileSystemPath)) return;
      // Without a viewer for text files on the desktop, a text note is
      // still shown: in the program's own text window.
      if (IsPlainText(fileSystemPath)) {
        viewer_.ShowText(FileNameOf(fileSystemPath), ReadTextStart(fileSystemPath));
        return;
      }
      // A document other than plain text, such as a .pdf, has no fallback in the text window, so
      // it ends in the same message as a refused file.
      break;
    case NoteFileKind::kText:
      viewer_.ShowText(FileNameOf(fileSystemPath), ReadTextStart(fileSystemPath));
      return;
    case NoteFileKind::kRefused:
      break;
  }
  Message(services_.strings.Text(kIdsCannotShowNote), services_.strings.Text(kIdsAppTitle),
          qzui::MessageIcon::Warning);
}

void PackageDocument::Message(const std::string& text, const std::string& caption, qzui::MessageIcon icon,
                              qzui::MessageModality modality) {
  qzui::MessageRequest request;
  request.text = text;
  request.caption = caption;
  request.icon = icon;
  request.modality = modality;
  services_.messages.Show(request);
}

}  // namespace jorvekt

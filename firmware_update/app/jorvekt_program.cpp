/*
 * Builds the updater from its session, worker, document, frame and list view, and runs its start
 * and end. InitInstance clears leftovers, settles language and configuration and claims the kit
 * before it creates the frame and the view; only then does it open the package from the command
 * line or a new document. Changes of the document come back through a handler that refreshes title
 * and list. ExitInstance and the destructor share CloseFrame, so closing the frame has to bear
 * being repeated.
 */
#include "firmware_update/app/jorvekt_program.h"

#include "app_common/ui/sorted_items.h"
#include "firmware_update/app/cabinet.h"
#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/app/program_setup.h"
#include "firmware_update/package_language.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/text_paths.h"
#include "platform/paths.h"

namespace jorvekt {

namespace {

constexpr std::size_t kLanguageBuffer = 20;
constexpr std::int32_t kEnglishTag = 17;

// "/opt/kit/app" gives "/opt/kit"; a bare name without a separator gives an empty string.
std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Joins with single blanks and without quotes, so the borders of arguments that contain blanks are
// lost; it serves the search for the expert switch, not the opening of files.
std::string JoinedCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
  return line;
}

// A switch begins with "-", or with "/" and has no further separator (a
// path such as "/data/fw.dld" is a file name).
bool IsSwitch(const std::string& argument) {
  // An empty argument counts as a switch so that FileArgument never returns it as a package.
  if (argument.empty()) return true;
  if (argument[0] == '-') return true;
  return argument[0] == '/' && argument.find_first_of("\\/", 1) == std::string::npos;
}

// The first argument that is no switch: the package to open.
std::string FileArgument(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (!IsSwitch(argument)) return argument;
  return {};
}

}  // namespace

void RecentFileList::Load() {
  files_ = store_.Load();
  if (files_.size() > kSize) files_.resize(kSize);
}

void RecentFileList::Add(const std::string& path) {
  // An entry for the same path in any letter case goes first, so reopening a file moves it to the
  // front and does not list it twice. path must not refer to an entry of files_, which this
  // changes.
  std::erase_if(files_, [&](const std::string& f) { return qzui::EqualIgnoringCase(f, path); });
  files_.insert(files_.begin(), path);
  if (files_.size() > kSize) files_.resize(kSize);
  store_.Save(files_);
}

// The initialisers read setting_ because the parameter has been moved from. The system clock
// serves when the setting names none.
JorvektProgram::JorvektProgram(ProgramSetting setting)
    : setting_(std::move(setting)),
      session_(MakeRef<CStandSession>(setting_.link, setting_.clock != nullptr ? *setting_.clock : SystemClock())),
      worker_(session_, setting_.workerRoundMs),
      document_(worker_, setting_.services, setting_.notes),
      frame_(worker_, journal_, setting_.kyr, setting_.services),
      view_(worker_, document_, frame_, setting_.services, setting_.window, setting_.dialogs),
      recent_(setting_.recentFiles) {
  journal_.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
  document_.SetUpdateServices(&journal_, &setting_.backup);
  document_.SetUpdateHandler([this] { DocumentChanged(); });
}

// Covers a program that ends without ExitInstance; after ExitInstance the frame is closed a second
// time.
JorvektProgram::~JorvektProgram() { CloseFrame(); }

void JorvektProgram::LoadLanguage() {
  char code[kLanguageBuffer] = {};
  setting_.kyr.GetOrviaLang(code, static_cast<std::int32_t>(kLanguageBuffer));
  SetPackageLanguage(code);
  // For the English tag no language library is loaded and the texts stay as they are.
  if (GetPackageLanguage() != kEnglishTag)
    setting_.strings.SetLanguage(LoadLanguageStrings(DirectoryOf(FileSystemPath(setting_.programPath)), code));
}

bool JorvektProgram::InitInstance(const std::vector<std::string>& arguments) {
  // Cabinets unpacked by a run that was killed are still there.
  RemoveStaleTemporaryFolders();
  KeepHistoryLogOnDisk(true);
  LoadLanguage();
  recent_.Load();
  // Set before a document is opened below, so the opening already runs in the chosen mode.
  document_.SetExpertMode(IsExpertCommandLine(JoinedCommandLine(arguments)));
  LoadPrivateConfig(*session_, setting_.programPath);
  // What writers of the kit's files (the journal among them) left when they died.
  plat::RemoveAbandonedKitTemporaries(UpdateRoot(*session_));
  // The name contains the update root, so only updaters working on the same kit compete for the
  // mutex.
  runningOnKit_ = plat::NamedMutex::Create("Jorvekt on " + UpdateRoot(*session_));
  // Another updater is assumed only when the mutex exists and its lock is not obtained; if it
  // cannot be created, the view is told that none runs.
  view_.SetAnotherUpdaterRuns(runningOnKit_ && !runningOnKit_->Lock(0));
  frame_.OnCreate();
  view_.OnCreate();
  view_.OnInitialUpdate();
  const std::string file = FileArgument(arguments);
  // Without a file argument a new document is made from the program's path. If either way fails,
  // the start is given up before any restore is offered.
  if (!(file.empty() ? document_.OnNewDocument(setting_.programPath) : OpenFile(file))) return false;
  view_.OfferInterruptedRestore();
  return true;
}

bool JorvektProgram::RequestClose() {
  if (CanClose()) return true;
  qzui::MessageRequest request;
  request.text = setting_.strings.Text(kIdsCannotCloseDuringUpdate);
  request.caption = setting_.strings.Text(kIdsAppTitle);
  request.icon = qzui::MessageIcon::Information;
  setting_.services.messages.Show(request);
  return false;
}

// The frame closes before the document it shows, and the exit entry is written before the history
// log stops being kept on disk.
void JorvektProgram::ExitInstance() {
  CloseFrame();
  document_.OnCloseDocument();
  WriteExitHistory();
  KeepHistoryLogOnDisk(false);
}

bool JorvektProgram::OpenFile(const std::string& path) {
  // A file that fails to open does not enter the recent list.
  if (!document_.OnOpenDocument(path)) return false;
  recent_.Add(path);
  return true;
}

void JorvektProgram::CloseFrame() {
  frame_.OnDestroy();
  // Gives up the claim on the kit only after the frame has been destroyed; resetting an empty
  // pointer does nothing.
  runningOnKit_.reset();
}

JorvektProgram::AboutTexts JorvektProgram::About() const {
  AboutTexts texts;
  texts.title = std::string("About Orvia Firmware Update ") + kProgramVersion;
  const std::string version = GetLastPackageVersion();
  // The package line stays empty until a package version is known.
  if (!version.empty()) texts.package = FormatText(setting_.strings.Text(kIdsPackageVersion), {version});
  return texts;
}

void JorvektProgram::DocumentChanged() {
  frame_.SetDocumentTitle(document_.Title());
  view_.OnUpdate();
}

}  // namespace jorvekt

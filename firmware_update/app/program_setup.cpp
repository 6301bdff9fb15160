/*
 * Handles what surrounds the updater's windows: reading its configuration, keeping its journal on
 * disk and closing its history. The session carries the shared state: LoadPrivateConfig stores the
 * private paths in it and UpdateRoot asks it for the root on each call, so the configuration has
 * to be loaded before a journal path is prepared. An empty result from PrepareJournalPath means
 * there is no place for a journal, which a caller must check before loading or saving.
 */
#include "firmware_update/app/program_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "firmware_update/ref_counted.h"
#include "firmware_update/text_paths.h"
#include "firmware_update/xml_reader.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace jorvekt {

namespace {
constexpr std::int32_t kSdkVersionBuffer = 128;
constexpr std::int32_t kRootBuffer = 260;
}  // namespace

bool IsExpertCommandLine(const std::string& commandLine) {
  return plat::ContainsNoCase(commandLine, "/plenx");
}

bool LoadPrivateConfig(CStandSession& session, const std::string& programPath) {
  std::string path;
  if (!MakePath(path, kPrivateConfigFile, programPath.c_str()) || !IsRegularFile(path)) return false;
  FileSource source(path);
  const Ref<XmlElement> document = ParseXmlDocument(source, *GetConfigTagTable());
  if (!document) return false;
  Ref<XmlElement> config = document->GetChild(kTagKyrConfig, 0);
  // A top-level element wins; the nested one is looked up only when the first search found
  // nothing.
  if (const Ref<XmlElement> root = document->GetChild(kTagJorvektConfig, 0); !config && root)
    config = root->GetChild(kTagKyrConfig, 0);
  if (!config) return false;
  std::string root;
  if (const char* attribute = config->GetAttribute(kTagRoot)) MakePath(root, attribute, "");
  session.SetPrivateConfigPaths(root.c_str(), config->GetAttribute(kTagKyrIni), config->GetAttribute(kTagZovIni),
                                "ENG");
  return true;
}

std::string UpdateRoot(CStandSession& session) {
  char root[kRootBuffer] = {};
  session.GetUpdateRootDir(root, kRootBuffer);
  return root;
}

// Also turns down "0" and an empty string, as neither is an absolute path, so a session without a
// kit yields no journal folder.
bool IsKitRoot(const std::string& root) { return IsAbsolutePath(root.c_str()) && IsDirectory(root); }

std::string PrepareJournalPath(CStandSession& session, const CJournal& journal) {
  std::string folder = UpdateRoot(session);
  if (!IsKitRoot(folder)) return {};  // nothing is made outside an existing kit root
  // One separator throughout, as the file system names it.
  folder = plat::ShownPath(plat::JoinKitPath(folder, "LOG"));
  CreateDirectoryPath(folder.c_str());
  return plat::ShownPath(plat::JoinKitPath(folder, journal.fileName()));
}

bool LoadJournalFile(CJournal& journal, const std::string& path) {
  // A missing file is no failure: the journal stays as it was.
  if (!FileExists(path)) return true;
  FileInputStream stream(path);
  if (journal.Load(stream)) return true;
  journal.Clear();
  const std::string fileSystemPath = FileSystemPath(path);
  std::rename(fileSystemPath.c_str(), (fileSystemPath + ".bad").c_str());
  return false;
}

bool SaveJournalFile(const CJournal& journal, const std::string& path) {
  FileOutputStream stream(path);
  const bool saved = journal.Save(stream);
  // Close comes first so that it runs even after a failed save; the other way round && would skip
  // it.
  return stream.Close() && saved;
}

void AddStartEntries(CJournal& journal, qz::KyrApi& kyr) {
  journal.AddEntry(kCodeInfo, std::string("JORVEKT Version: ") + kProgramVersion);
  char version[kSdkVersionBuffer] = {};
  // Nonzero means success here, the reverse of the common convention.
  if (kyr.GetOrviaSDKVersion(version, kSdkVersionBuffer) != 0)
    journal.AddEntry(kCodeInfo, std::string("Orvia SDK Version: ") + version);
  else
    journal.AddEntry(kCodeNoSdkVersion, "No Orvia SDK Version");
}

void WriteExitHistory() {
  const int line = BeginHistoryLine();
  AppendHistoryText(line, "at the end: " + std::to_string(LiveObjectCount()) + " objects");
  EndHistoryLine(line);
  WriteHistoryLog();
  ClearHistoryLog();
}

}  // namespace jorvekt

// Start-up and end pieces of the updater around its windows: the expert
// switch, the private configuration file beside the program, the journal
// file under the root's LOG folder with its start entries, and the last
// history line.
#pragma once

#include <string>

#include "app_common/kyr_api/kyr_api.h"
#include "firmware_update/journal.h"
#include "firmware_update/stand_access.h"

namespace jorvekt {

inline constexpr char kProgramVersion[] = "4.2.1.0";
inline constexpr char kPrivateConfigFile[] = "jorvekt-config.xml";
inline constexpr std::uint32_t kCodeNoSdkVersion = 90001;

// The command line holds "/plenx" (in any letter case, anywhere).
bool IsExpertCommandLine(const std::string& commandLine);

// Reads "jorvekt-config.xml" beside the program: the first "kyr-config"
// element at the top or in the "jorvekt-config" root element sets the session's private configuration (root made
// absolute against the current folder, kyr-ini, zov-ini, language "ENG").
// False when there is no such file or element (nothing changes).
bool LoadPrivateConfig(CStandSession& session, const std::string& programPath);

// The private root when one was read, else the kit's ("0" when no kit is
// registered).
std::string UpdateRoot(CStandSession& session);
// A kit root: an absolute path of an existing folder.
bool IsKitRoot(const std::string& root);
// <root>/LOG/<the journal's file name>, one separator throughout (the
// private root when one was read, else the kit's); the folder is made with
// every missing level.
// Empty, with nothing made, when the root is no kit root.
std::string PrepareJournalPath(CStandSession& session, const CJournal& journal);
// Loads the journal from the file. A file that exists but cannot be read
// is kept as "<file>.bad" so that saving does not overwrite it; false then.
bool LoadJournalFile(CJournal& journal, const std::string& path);
bool SaveJournalFile(const CJournal& journal, const std::string& path);
// The program's version and the kit's version (or that there is none).
void AddStartEntries(CJournal& journal, qz::KyrApi& kyr);

// The history log's last line ("at the end: N objects"), then the log is
// written and cleared.
void WriteExitHistory();

}  // namespace jorvekt

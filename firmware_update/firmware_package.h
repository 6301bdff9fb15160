// The firmware package: the document read from a ".dld" file (its own XML
// subset) into modules with their HEX files, descriptions, "updates" names,
// notes, update options and module aliases; and the update-time state of
// each module (its row, the stand record matched with it).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "firmware_update/module_record.h"
#include "firmware_update/module_registry.h"
#include "firmware_update/package_language.h"
#include "firmware_update/update_interfaces.h"
#include "firmware_update/xml_reader.h"

namespace jorvekt {

class CFirmwarePackage;
class CJournal;
class CUpdateWorker;
class SavedStateService;

// Parse error: the firmware element's format version is not accepted.
inline constexpr std::uint32_t kErrUnsupportedFormat = 0x10000001;

// Bank ids above this are skipped like negative ones.
inline constexpr std::int32_t kMaxBankId = 255;

class PackageNote : public RefCounted {
 public:
  enum Kind { kNone = 0, kFile = 1, kText = 2 };
  Kind kind = kNone;
  std::string text;  // the path of a file note, the text of an inline one
};

class ModuleDescription : public RefCounted {
 public:
  explicit ModuleDescription(std::string text) : text(std::move(text)) {}
  const std::string text;
};

class CFirmwareModule : public ModuleRecord {
 public:
  CFirmwareModule(std::string name, CFirmwarePackage* package) : ModuleRecord(std::move(name)), package_(package) {}

  // Reads one module element; false only without an element.
  bool Parse(const XmlElement* element, const std::string& packagePath, const std::string& formatVersion);

  CFirmwarePackage* package() const { return package_; }
  std::int32_t priority() const { return priority_; }
  // HEX file of each bank id; empty for ids without a bank element.
  const std::vector<std::string>& bankFiles() const { return bankFiles_; }
  const std::string& checksumFile() const { return checksumFile_; }
  float ticketValue() const { return ticketValue_; }
  bool extStartup() const { return extStartup_; }  // bank-selection mode 1
  bool checkNumBanks() const { return checkNumBanks_; }
  // A file name of the module could not be made into a path that fits.
  bool hasUnresolvedPath() const { return unresolvedPath_; }
  const LanguageTextMap<ModuleNameEntry>& updates() const { return *updates_; }
  const LanguageTextMap<ModuleDescription>& descriptions() const { return *descriptions_; }

  std::int32_t rowIndex() const { return rowIndex_; }
  void set_rowIndex(std::int32_t row) { rowIndex_ = row; }

  // Matches the module with a record of the stand (by name, or by one of
  // its "updates" names) and sets the verdict; 1 when they match. Null
  // clears the verdict and boot bits.
  bool AttachStandRecord(const Ref<ModuleRecord>& record);
  Ref<ModuleRecord> standRecord() const;

  // The description in the package language (English as fallback).
  std::optional<std::string> GetModuleDescription() const;
  // The ids of the bank slots that hold a file, joined by ", ".
  std::string GetBankListText() const;

  // Downloads the module's HEX files; the success flag.
  bool Update(CStandSession& session, UpdateProgressView* progress);

 private:
  CFirmwarePackage* package_;
  std::int32_t priority_ = 100;
  std::vector<std::string> bankFiles_;
  std::string checksumFile_;
  Ref<LanguageTextMap<ModuleNameEntry>> updates_ = MakeRef<LanguageTextMap<ModuleNameEntry>>();
  Ref<LanguageTextMap<ModuleDescription>> descriptions_ = MakeRef<LanguageTextMap<ModuleDescription>>();
  float ticketValue_ = 0.0f;
  bool extStartup_ = false;
  bool checkNumBanks_ = false;
  bool unresolvedPath_ = false;
  std::int32_t rowIndex_ = -1;
  mutable std::mutex recordMutex_;
  Ref<ModuleRecord> standRecord_;
};

// The ticket of update-intro: a plain decimal number (digits with an
// optional fraction) compared with the module's version number. It is not a
// security control; anything else gives 0.
float ParseTicketValue(const char* ticket);

// Result of reading a package file.
enum class PackageReadResult {
  kOk,
  kMissing,      // no such file: nothing to show
  kInvalid,      // no firmware root element (or no document at all)
  kUnsupported,  // the format version is not accepted
};

class CFirmwarePackage : public RefCounted, public UpdateJob {
 public:
  CFirmwarePackage();

  // Reads the tree into the cleared package. False without a firmware root
  // element (error unchanged) or for a format version that is not accepted
  // (error kErrUnsupportedFormat).
  bool Parse(const XmlElement& document, const std::string& packagePath, std::uint32_t& error);
  // Clears the package, then reads the file.
  PackageReadResult ReadFile(const std::string& packagePath);
  void Clear();

  ModuleRegistry<CFirmwareModule>& modules() { return modules_; }
  const ModuleRegistry<CFirmwareModule>& modules() const { return modules_; }
  const std::string& formatVersion() const { return formatVersion_; }
  const std::string& packageVersion() const { return packageVersion_; }
  bool saveAndRestore() const { return saveAndRestore_; }
  bool setToDefaults() const { return setToDefaults_; }
  bool skipUpdateModule() const { return skipUpdateModule_; }
  bool formatModules() const { return formatModules_; }
  std::int32_t masterId() const { return masterId_; }
  bool popupNote() const { return popupNote_; }
  const Ref<AliasTable>& aliases() const { return aliases_; }
  bool HasNotes() const { return notes_ && notes_->size() > 0; }
  Ref<PackageNote> GetPackageNotes() const;

  // Module indexes in update order: by priority, equal ones in list order.
  std::vector<std::size_t> SortModulesByPriority() const;
  void ClearUpdateMarks();

  // The choice of the start of an update: include modules found by the
  // re-reading after each module, and then only those the package updates.
  void SetUpdateOptions(bool includeNewModules, bool outOfDateOnly);
  // The saved file the user chose to have written back (empty: save the
  // stand's present settings anew); unset, a reusable file is taken as found.
  void SetAcceptedBackup(std::optional<std::string> file) { acceptedBackup_ = std::move(file); }
  const std::optional<std::string>& acceptedBackup() const { return acceptedBackup_; }
  // The settings the running update saved (or reuses) to write back after
  // its last module; empty when there are none or no update runs.
  void SetSavedForThisUpdate(std::string file) { savedForThisUpdate_ = std::move(file); }
  const std::string& savedForThisUpdate() const { return savedForThisUpdate_; }
  bool includeNewModules() const { return includeNewModules_; }
  bool outOfDateOnly() const { return outOfDateOnly_; }

  // The journal and the save-and-restore service of updates (either may be
  // null: no journal entries, no configuration saved).
  void SetUpdateServices(CJournal* journal, SavedStateService* backup);
  CJournal* journal() const { return journal_; }
  SavedStateService* backup() const { return backup_; }

  // Hands the master id and the alias table to the worker.
  void PublishAliasTable(CUpdateWorker& worker) const;

  // The update job.
  bool RunUpdate(CStandSession& session, UpdateProgressView* progress);
  bool Run(CStandSession& session, UpdateProgressView* progress) override { return RunUpdate(session, progress); }

 private:
  void ReadConfigure(const XmlElement& configure);
  void ReadAliases(const XmlElement& aliases);

  ModuleRegistry<CFirmwareModule> modules_;
  std::string formatVersion_;
  std::string packageVersion_;
  Ref<LanguageTextMap<PackageNote>> notes_;
  bool saveAndRestore_ = false;
  bool setToDefaults_ = false;
  bool skipUpdateModule_ = false;
  bool formatModules_ = false;
  std::int32_t masterId_ = 70;
  bool popupNote_ = true;
  Ref<AliasTable> aliases_;
  bool includeNewModules_ = false;
  bool outOfDateOnly_ = false;
  std::optional<std::string> acceptedBackup_;
  std::string savedForThisUpdate_;
  CJournal* journal_ = nullptr;
  SavedStateService* backup_ = nullptr;
};

// Fills a note from a note element: the file attribute as a path, else the
// text content; false when neither is there or the path does not fit.
bool ReadPackageNote(PackageNote& note, const XmlElement& element, const std::string& packagePath);

// Flag attribute: true when it begins with t or y in either case.
bool ReadFlag(const char* value);

}  // namespace jorvekt

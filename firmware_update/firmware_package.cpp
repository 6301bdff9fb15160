/*
 * Turns a ".dld" document into a package object holding modules, notes, options and aliases, and
 * keeps the state that links each module to the stand. ReadFile clears the package, builds the XML
 * tree and hands it to Parse, which checks the format version before it reads anything else and
 * then lets each module parse its own element. File names are resolved against the package's path
 * on the way. Later, AttachStandRecord compares a module with what the stand reports, and
 * SortModulesByPriority gives the order of updating. Parse does not clear old content itself, so
 * ReadFile is the way to reload a package.
 */
#include "firmware_update/firmware_package.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "firmware_update/stand_access.h"
#include "firmware_update/text_paths.h"
#include "firmware_update/update_worker.h"

namespace jorvekt {

namespace {

// Compared as text, not as numbers: "1.4" is accepted, "1.40" is not.
const char* const kAcceptedFormats[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6"};

// The fallback applies only when the attribute is absent; a value that is present always goes
// through AtoiDecimal.
std::int32_t IntegerAttribute(const XmlElement& e, std::int32_t tag, std::int32_t missing) {
  const char* value = e.GetAttribute(tag);
  return value == nullptr ? missing : AtoiDecimal(value);
}

std::string TextAttribute(const XmlElement& e, std::int32_t tag, const char* missing = "") {
  const char* value = e.GetAttribute(tag);
  return value == nullptr ? missing : value;
}

// The language code is turned into its package tag number, which is the key of the language maps.
// An element without a lang attribute counts as English.
std::int32_t LanguageAttribute(const XmlElement& e) {
  const char* lang = e.GetAttribute(kTagLang);
  return LookupPackageTag(lang == nullptr ? "eng" : lang);
}

// An exact match in lower case, unlike the startup value "ext", which is accepted in either case.
bool IsBootType(const XmlElement& e) {
  const char* type = e.GetAttribute(kTagType);
  return type != nullptr && std::strcmp(type, "boot") == 0;
}

// The option elements of configure: the enabled flag when present.
void ReadOption(const XmlElement& configure, std::int32_t tag, bool& option) {
  // An absent element leaves the option as it was, while an element without the enabled attribute
  // switches it off, since ReadFlag gives false for null.
  const Ref<XmlElement> element = configure.GetChild(tag, 0);
  if (element) option = ReadFlag(element->GetAttribute(kTagEnabled));
}

}  // namespace

// Only the first character decides: "true", "Yes" and "t" are true, while "1", "on" and an empty
// value are false.
bool ReadFlag(const char* value) {
  return value != nullptr && (std::tolower(static_cast<unsigned char>(value[0])) == 't' ||
                              std::tolower(static_cast<unsigned char>(value[0])) == 'y');
}

// The whole text is checked before it is converted, so trailing characters are refused instead of
// ignored. "1.50" gives 1.5, while "1.", ".5", "1.5a" and "-1" give 0.
float ParseTicketValue(const char* ticket) {
  if (ticket == nullptr || !std::isdigit(static_cast<unsigned char>(ticket[0]))) return 0.0f;
  const char* p = ticket;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (*p == '.') {
    ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0.0f;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  if (*p != '\0') return 0.0f;
  const double value = AtofDecimal(ticket);
  // The upper limit is exclusive, so "1000000" also gives 0.
  return value > 0.0 && value < 1.0e6 ? static_cast<float>(value) : 0.0f;
}

bool ReadPackageNote(PackageNote& note, const XmlElement& element, const std::string& packagePath) {
  note.kind = PackageNote::kNone;
  // The file attribute takes precedence over inline text. When its path cannot be made, the result
  // is false and the text is not tried instead.
  if (const char* file = element.GetAttribute(kTagFile)) {
    note.kind = PackageNote::kFile;
    note.text.clear();
    return MakePath(note.text, file, packagePath.c_str());
  }
  if (const char* text = element.GetText()) {
    note.kind = PackageNote::kText;
    note.text = text;
    return true;
  }
  return false;
}

// ---- module

bool CFirmwareModule::Parse(const XmlElement* element, const std::string& packagePath,
                            const std::string& formatVersion) {
  if (element == nullptr) return false;
  set_id(IntegerAttribute(*element, kTagId, -1));
  set_version(TextAttribute(*element, kTagVersion));
  priority_ = IntegerAttribute(*element, kTagPriority, 100);
  // Formats below 1.3, such as 1.2, have this mode on from the start. The attribute can only
  // switch it on; no value switches it off.
  extStartup_ = AtofDecimal(formatVersion.c_str()) < 1.3;
  if (const char* startup = element->GetAttribute(kTagUpdateStartup)) {
    if (NamesEqualIgnoringCase(startup, "ext")) extStartup_ = true;
  }
  checkNumBanks_ = ReadFlag(element->GetAttribute(kTagCheckNumBanks));

  for (std::size_t i = 0; i < element->CountChildren(kTagDescription); ++i) {
    const Ref<XmlElement> d = element->GetChild(kTagDescription, i);
    const char* text = d->GetText();
    descriptions_->Add(LanguageAttribute(*d), MakeRef<ModuleDescription>(text == nullptr ? "" : text));
  }

  // When no path can be made, the bare name is kept and the module is flagged, so parsing goes on
  // and hasUnresolvedPath tells of the problem.
  auto resolve = [&](const XmlElement& e, std::string& path) {
    const std::string name = TextAttribute(e, kTagFile);
    if (!MakePath(path, name.c_str(), packagePath.c_str())) {
      path = name;
      unresolvedPath_ = true;
    }
  };
  for (std::size_t i = 0; i < element->CountChildren(kTagHexRecords); ++i) {
    const Ref<XmlElement> records = element->GetChild(kTagHexRecords, i);
    for (std::size_t b = 0; b < records->CountChildren(kTagBank); ++b) {
      const Ref<XmlElement> bank = records->GetChild(kTagBank, b);
      const std::int32_t id = IntegerAttribute(*bank, kTagId, -1);
      if (id < 0 || id > kMaxBankId) continue;
      // The bank id is the index into the vector, so gaps become empty names: ids 0 and 3 give
      // four slots, with 1 and 2 empty. The range check above keeps a negative id from being used
      // as an index and limits the vector to 256 slots. A repeated id replaces the earlier file.
      if (bankFiles_.size() <= static_cast<std::size_t>(id)) bankFiles_.resize(id + 1);
      resolve(*bank, bankFiles_[id]);
    }
    if (const Ref<XmlElement> checksum = records->GetChild(kTagChecksum, 0)) resolve(*checksum, checksumFile_);
  }

  for (std::size_t i = 0; i < element->CountChildren(kTagUpdates); ++i) {
    const Ref<XmlElement> updates = element->GetChild(kTagUpdates, i);
    const char* name = updates->GetAttribute(kTagName);
    if (name == nullptr) continue;
    // These are other names under which the stand may report the module; AttachStandRecord looks
    // them up when the record's name is not the module's own.
    AddNameEntry(*updates_, MakeRef<ModuleNameEntry>(name, name, IsBootType(*updates)));
  }

  ticketValue_ = 0.0f;
  if (const Ref<XmlElement> intro = element->GetChild(kTagUpdateIntro, 0)) {
    ticketValue_ = ParseTicketValue(intro->GetAttribute(kTagTicket));
  }

  // This has to follow the reading of the banks, because a missing version is taken from the HEX
  // file in slot 0. A module without banks keeps its empty version.
  if (version().empty() && !bankFiles_.empty()) {
    std::string fromHex;
    set_version(GetHexFileVersion(bankFiles_[0], fromHex) ? fromHex : "not available");
  }
  return true;
}

bool CFirmwareModule::AttachStandRecord(const Ref<ModuleRecord>& record) {
  if (!record) {
    ClearBits(kStateVerdictMask | kStateBoot);
    return false;
  }
  if (record->name().empty()) return false;
  if (record->name() == name()) {
    ClearBits(kStateVerdictMask | kStateBoot);
    // The order is package against stand, so a positive result means the package is newer: V1.50
    // in the package against V1.0 on the stand gives kVerdictPackageNewer.
    const int order = CompareModuleVersions(ParseVersion(version().c_str()), ParseVersion(record->version().c_str()));
    SetVerdict(order > 0 ? kVerdictPackageNewer : order == 0 ? kVerdictSame : kVerdictStandNewer);
  } else {
    // A match through an "updates" name counts as a newer package without comparing versions. A
    // name that is not listed leaves the module unchanged.
    const Ref<ModuleNameEntry> entry = FindNameEntry(*updates_, record->name());
    if (!entry) return false;
    SetBits(kVerdictPackageNewer | (entry->boot ? kStateBoot : 0));
  }
  // The stand's id only fills a gap; an id given by the package is kept.
  if (id() < 0) set_id(record->id());
  std::lock_guard<std::mutex> lock(recordMutex_);
  standRecord_ = record;
  return true;
}

// Returns a counted reference taken under the lock, so the caller's record stays alive even if
// AttachStandRecord replaces it meanwhile.
Ref<ModuleRecord> CFirmwareModule::standRecord() const {
  std::lock_guard<std::mutex> lock(recordMutex_);
  return standRecord_;
}

std::optional<std::string> CFirmwareModule::GetModuleDescription() const {
  const Ref<ModuleDescription> d = GetLanguageText(descriptions_.get());
  if (!d) return std::nullopt;
  return d->text;
}

// The slot index is the bank id, so files in slots 0 and 2 give "0, 2".
std::string CFirmwareModule::GetBankListText() const {
  std::string text;
  for (std::size_t b = 0; b < bankFiles_.size(); ++b) {
    if (bankFiles_[b].empty()) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(b);
  }
  return text;
}

// ---- package

CFirmwarePackage::CFirmwarePackage()
    : modules_([this](const std::string& name) { return MakeRef<CFirmwareModule>(name, this); }) {}

// The values set here are the ones that hold when a package has no matching elements, because
// parsing changes only what it finds. The update options, accepted backup and services are not
// part of the document and stay as they are.
void CFirmwarePackage::Clear() {
  modules_.RemoveAll();
  notes_.reset();
  aliases_.reset();
  saveAndRestore_ = setToDefaults_ = skipUpdateModule_ = formatModules_ = false;
  masterId_ = 70;
  popupNote_ = true;
}

bool CFirmwarePackage::Parse(const XmlElement& document, const std::string& packagePath, std::uint32_t& error) {
  const Ref<XmlElement> firmware = document.GetChild(kTagFirmware, 0);
  if (!firmware) return false;
  std::string format = TextAttribute(*firmware, kTagVersion, "1.0");
  // One leading capital V is dropped, so "V1.4" is read as "1.4".
  if (!format.empty() && format[0] == 'V') format.erase(0, 1);
  formatVersion_ = format;
  // This is the only failure that sets error, which is how ReadFile tells an unsupported format
  // from an invalid document.
  if (std::find(std::begin(kAcceptedFormats), std::end(kAcceptedFormats), format) == std::end(kAcceptedFormats)) {
    error = kErrUnsupportedFormat;
    return false;
  }
  const Ref<XmlElement> package = firmware->GetChild(kTagPackage, 0);
  // A firmware element without a package is accepted and yields no modules.
  if (!package) return true;
  packageVersion_ = TextAttribute(*package, kTagVersion);
  SetLastPackageVersion(packageVersion_);

  for (std::size_t i = 0; i < package->CountChildren(kTagNote); ++i) {
    const Ref<XmlElement> element = package->GetChild(kTagNote, i);
    const Ref<PackageNote> note = MakeRef<PackageNote>();
    // An unusable note is skipped without failing the package. The map is created with the first
    // usable note.
    if (!ReadPackageNote(*note, *element, packagePath)) continue;
    if (!notes_) notes_ = MakeRef<LanguageTextMap<PackageNote>>();
    notes_->Add(LanguageAttribute(*element), note);
  }
  if (const Ref<XmlElement> configure = package->GetChild(kTagConfigure, 0)) ReadConfigure(*configure);
  if (const Ref<XmlElement> aliases = package->GetChild(kTagAliases, 0)) ReadAliases(*aliases);

  for (std::size_t i = 0; i < package->CountChildren(kTagModule); ++i) {
    const Ref<XmlElement> element = package->GetChild(kTagModule, i);
    const char* name = element->GetAttribute(kTagName);
    // The name is what stand records are matched by, so an element without one is skipped.
    if (name == nullptr) continue;
    if (CFirmwareModule* module = modules_.GetOrCreate(name)) module->Parse(element.get(), packagePath, format);
  }
  return true;
}

void CFirmwarePackage::ReadConfigure(const XmlElement& configure) {
  ReadOption(configure, kTagSaveAndRestore, saveAndRestore_);
  ReadOption(configure, kTagSetToDefaults, setToDefaults_);
  ReadOption(configure, kTagFormatModules, formatModules_);
  // The mere presence of this element sets the option; its enabled attribute is not read.
  if (configure.GetChild(kTagSkipUpdateModule, 0)) skipUpdateModule_ = true;
  if (const char* master = configure.GetAttribute(kTagMasterId)) {
    masterId_ = AtoiDecimal(master);
    const char* popup = configure.GetAttribute(kTagPopupNote);
    // A missing attribute means yes here, so it is tested before ReadFlag, which would turn null
    // into false.
    popupNote_ = popup == nullptr || ReadFlag(popup);
  }
  if (const Ref<XmlElement> display = configure.GetChild(kTagMicDisplay, 0)) {
    const char* id = display->GetAttribute(kTagDisplayId);
    // A missing id and "off" both become -1. Without a display element the setting is not touched
    // here.
    SetDisplayId(id == nullptr || NamesEqualIgnoringCase(id, "off") ? -1 : AtoiDecimal(id));
  }
}

void CFirmwarePackage::ReadAliases(const XmlElement& aliases) {
  // The table is created even if every entry below is skipped, so a null table means that the
  // package had no aliases element.
  if (!aliases_) aliases_ = MakeRef<AliasTable>();
  for (std::size_t i = 0; i < aliases.CountChildren(kTagAliasModule); ++i) {
    const Ref<XmlElement> entry = aliases.GetChild(kTagAliasModule, i);
    const std::int32_t id = IntegerAttribute(*entry, kTagId, -1);
    const char* name = entry->GetAttribute(kTagName);
    const char* alias = entry->GetAttribute(kTagAlias);
    if (id < 0 || name == nullptr || alias == nullptr) continue;
    aliases_->AddAlias(id, name, alias, IsBootType(*entry));
  }
}

PackageReadResult CFirmwarePackage::ReadFile(const std::string& packagePath) {
  // Clearing comes first, so a failed read does not leave the modules of the previous package
  // behind.
  Clear();
  if (!FileExists(packagePath)) return PackageReadResult::kMissing;
  // Something that exists under the path but is not a regular file, such as a folder, is reported
  // as invalid, not as missing.
  if (!IsRegularFile(packagePath)) return PackageReadResult::kInvalid;
  FileSource source(packagePath);
  const Ref<XmlElement> document = ParseXmlDocument(source, *GetPackageTagTable());
  if (!document) return PackageReadResult::kInvalid;
  std::uint32_t error = 0;
  if (Parse(*document, packagePath, error)) return PackageReadResult::kOk;
  return error == kErrUnsupportedFormat ? PackageReadResult::kUnsupported : PackageReadResult::kInvalid;
}

Ref<PackageNote> CFirmwarePackage::GetPackageNotes() const { return GetLanguageText(notes_.get()); }

// Sorts indexes and leaves the registry itself in document order, so positions used elsewhere stay
// valid. Lower numbers come first, and the stable sort keeps equal ones in list order: priorities
// 5, 100, 5 give 0, 2, 1.
std::vector<std::size_t> CFirmwarePackage::SortModulesByPriority() const {
  std::vector<std::size_t> order(modules_.Count());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t a, std::size_t b) { return modules_.At(a)->priority() < modules_.At(b)->priority(); });
  return order;
}

// Removes only the marks of an update run; the verdicts from AttachStandRecord remain.
void CFirmwarePackage::ClearUpdateMarks() {
  for (std::size_t i = 0; i < modules_.Count(); ++i) modules_.At(i)->ClearBits(kStateSelected | kStateHandled);
}

void CFirmwarePackage::SetUpdateOptions(bool includeNewModules, bool outOfDateOnly) {
  includeNewModules_ = includeNewModules;
  outOfDateOnly_ = outOfDateOnly;
}

// Both are kept as plain pointers and not owned, so they must outlive their use by the package.
void CFirmwarePackage::SetUpdateServices(CJournal* journal, SavedStateService* backup) {
  journal_ = journal;
  backup_ = backup;
}

// The table is shared with the worker by reference count, and it is null when the package has no
// aliases element.
void CFirmwarePackage::PublishAliasTable(CUpdateWorker& worker) const { worker.SetAliasTable(aliases_); }

}  // namespace jorvekt

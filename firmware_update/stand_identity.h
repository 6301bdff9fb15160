// The stand's identity (eight texts read from the stand), the journal entry
// that stores it, and the set of modules found on the stand.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "firmware_update/journal_entry.h"
#include "firmware_update/module_record.h"
#include "firmware_update/module_registry.h"

namespace jorvekt {

class StandIdentity {
 public:
  static constexpr int kFields = 8;
  virtual ~StandIdentity() = default;

  // Field 1..8; null gives an empty text; blanks, tabs, CR and LF are
  // removed from both ends.
  void SetField(int field, const char* text);
  const std::string& Field(int field) const;
  void Assign(const StandIdentity& other);
  void Clear();
  // Field 8 is not empty and holds no "???".
  bool IsValid() const;
  // Both valid, fields 8 and 5 equal.
  bool Equals(const StandIdentity& other) const;
  // Each field as a 32-bit length and its bytes.
  virtual bool Read(BinaryStream& stream);
  virtual bool Write(BinaryStream& stream) const;

 private:
  std::array<std::string, kFields> fields_;
};

class StandIdentityEntry : public JournalEntry {
 public:
  explicit StandIdentityEntry(std::uint32_t code) : JournalEntry(code) {}
  bool Read(BinaryStream& stream) override;
  bool Write(BinaryStream& stream) override;
  std::uint32_t GetKind() const override { return kEntryStandIdentity; }
  StandIdentity identity;
};

class StandIdentityEntryFactory : public JournalEntryFactory {
 public:
  std::unique_ptr<JournalEntry> Create() override { return std::make_unique<StandIdentityEntry>(0xFFFFFFFFu); }
};

// The template with its leading run of x/X overwritten by the prefix
// ("xx024" with 70 gives 70024).
std::string FillTemplate(const char* templateText, const char* prefix);

// The modules the stand reported, and its identity when it was valid.
class StandModuleSet : public RefCounted {
 public:
  StandModuleSet() : modules_([](const std::string& name) { return MakeRef<ModuleRecord>(name); }) {}
  ModuleRegistry<ModuleRecord>& modules() { return modules_; }
  const ModuleRegistry<ModuleRecord>& modules() const { return modules_; }
  // Keeps a copy of a valid identity; an invalid one removes the copy.
  void SetIdentity(const StandIdentity& identity);
  const StandIdentity* identity() const { return identity_.get(); }

 private:
  ModuleRegistry<ModuleRecord> modules_;
  std::unique_ptr<StandIdentity> identity_;
};

}  // namespace jorvekt

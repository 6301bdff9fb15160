/*
 * Keeps the eight identity texts of a stand in an array addressed from 1; an out-of-range number
 * is ignored on writing and reads as empty. Field 8 decides validity, on which both the comparison
 * and the storing in a module set depend. Writing and reading walk the same array order, and the
 * journal entry puts its base data in front.
 */
#include "firmware_update/stand_identity.h"

#include <cstring>

#include "firmware_update/text_paths.h"

namespace jorvekt {

void StandIdentity::SetField(int field, const char* text) {
  if (field < 1 || field > kFields) return;
  fields_[field - 1] = TrimBlanks(text == nullptr ? "" : text);
}

// The shared empty string lets an out-of-range number return a reference that stays valid.
const std::string& StandIdentity::Field(int field) const {
  static const std::string empty;
  return field < 1 || field > kFields ? empty : fields_[field - 1];
}

void StandIdentity::Assign(const StandIdentity& other) {
  if (&other == this) return;
  for (int f = 1; f <= kFields; ++f) SetField(f, other.Field(f).c_str());
}

void StandIdentity::Clear() {
  for (std::string& f : fields_) f.clear();
}

bool StandIdentity::IsValid() const { return !Field(8).empty() && Field(8).find("???") == std::string::npos; }

// An invalid identity equals nothing, not even itself.
bool StandIdentity::Equals(const StandIdentity& other) const {
  return IsValid() && other.IsValid() && Field(8) == other.Field(8) && Field(5) == other.Field(5);
}

bool StandIdentity::Write(BinaryStream& stream) const {
  for (const std::string& f : fields_) {
    if (!stream.good() || !WriteText(stream, f)) return false;
  }
  return true;
}

bool StandIdentity::Read(BinaryStream& stream) {
  for (std::string& f : fields_) {
    std::string text;
    if (!stream.good() || !ReadText(stream, text)) return false;
    // Cuts at the first NUL byte. The text bypasses SetField, so blanks are kept; a failure at
    // field 4 leaves fields 1 to 3 already replaced.
    f = text.substr(0, std::strlen(text.c_str()));
  }
  return true;
}

bool StandIdentityEntry::Write(BinaryStream& stream) { return JournalEntry::Write(stream) && identity.Write(stream); }

bool StandIdentityEntry::Read(BinaryStream& stream) { return JournalEntry::Read(stream) && identity.Read(stream); }

std::string FillTemplate(const char* templateText, const char* prefix) {
  if (templateText == nullptr) return {};
  std::string result = templateText;
  if (prefix == nullptr || prefix[0] == '\0' || (result.empty() || (result[0] != 'x' && result[0] != 'X'))) {
    return result;
  }
  // Stops at the shorter run: "xx024" with "7" gives "7x024", with "701" it gives "70024".
  for (std::size_t i = 0; i < result.size() && prefix[i] != '\0' && (result[i] == 'x' || result[i] == 'X'); ++i) {
    result[i] = prefix[i];
  }
  return result;
}

void StandModuleSet::SetIdentity(const StandIdentity& identity) {
  if (!identity.IsValid()) {
    identity_.reset();
    return;
  }
  if (!identity_) identity_ = std::make_unique<StandIdentity>();
  identity_->Assign(identity);
}

}  // namespace jorvekt

// The info record of a stored object: who saved it, where, when, with
// which comment and password, and what kind of state it holds.
//
// The password digest is an advisory lock against restoring a state by
// mistake, not a security control: anyone who can write the file can
// replace or remove the digest, and an unsalted MD5 of a short password is
// easily reversed. Passwords are never logged or shown.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Fenwold/archive.h"

namespace fenwold {

// The lower-case hexadecimal MD5 digest of the password's 8-bit characters.
std::string PasswordDigest(std::string_view password);
// An empty stored digest matches only the empty password; any other
// matches the password whose digest equals it exactly.
bool PasswordMatches(std::string_view storedDigest, std::string_view password);

class CObjectInfoItem final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CObjectInfoItem() = default;  // every text empty
  // Host name, date and time of one clock reading, and the user.
  static std::unique_ptr<CObjectInfoItem> FromSystem();

  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;
  bool PasswordMatches(std::string_view password) const;

  std::string hostName;
  std::string userName;
  std::string passwordDigest;  // empty or 32 lower-case hexadecimal digits
  std::string date;            // "%m/%d/%Y"
  std::string time;            // "%H:%M:%S"
  std::string comment;
  std::string storageClass;    // "MIC", "SDK PC Site" or "SDK"
  std::string storageVersion;
  std::string storageType;     // the stand name, or empty
};

// The items, newest first, then the container's own version stamp.
class CObjectInfoContainer final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  // The item at index, or nullptr outside 0 .. size - 1.
  CObjectInfoItem* At(std::int64_t index) const;

  ObjectArray<CObjectInfoItem> items;
};

}  // namespace fenwold

/*
 * Builds, stores and checks the records that say who saved a state and when. FromSystem fills a
 * new item from the running machine, and a text the system cannot give stays empty instead of
 * making the call fail. Serialize carries the members in one fixed order, which is the file
 * layout. A password is checked by computing its digest again and comparing the two texts.
 */
#include "Fenwold/info_record.h"

#include <nettle/md5.h>
#include <pwd.h>
#include <unistd.h>

#include <ctime>
#include <vector>

namespace fenwold {

namespace {

constexpr std::size_t kNameRoom = 1024;

std::string HostName() {
  char name[kNameRoom] = {};
  // The last byte is held back and stays zero from the initializer, so a cut name still ends.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string LoggedOnUser() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // The entry's pointers lead into buffer, so the name is copied out before buffer is destroyed.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  std::string name = found->pw_name ? found->pw_name : "";
  if (name.size() >= kNameRoom) name.resize(kNameRoom - 1);
  return name;
}

std::string Formatted(const std::tm& when, const char* format) {
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &when);
  return std::string(text, n);
}

}  // namespace

std::string PasswordDigest(std::string_view password) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, password.size(), reinterpret_cast<const std::uint8_t*>(password.data()));
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, sizeof digest, digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : digest) {
    // High half first: the byte 0x3A becomes "3a".
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0x0F]);
  }
  return hex;
}

bool PasswordMatches(std::string_view storedDigest, std::string_view password) {
  if (storedDigest.empty()) return password.empty();
  return PasswordDigest(password) == storedDigest;
}

const RuntimeClass CObjectInfoItem::kClass{"CObjectInfoItem", 1, &CreateArchiveObject<CObjectInfoItem>, nullptr};
const RuntimeClass CObjectInfoContainer::kClass{"CObjectInfoContainer", 1, nullptr, nullptr};

std::unique_ptr<CObjectInfoItem> CObjectInfoItem::FromSystem() {
  auto item = std::make_unique<CObjectInfoItem>();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  item->hostName = HostName();
  item->date = Formatted(local, "%m/%d/%Y");
  item->time = Formatted(local, "%H:%M:%S");
  item->userName = LoggedOnUser();
  return item;
}

void CObjectInfoItem::Serialize(Archive& ar) {
  SerializeStamp(ar);
  // The order of this list is the stored order; moving a member would make existing files load
  // into the wrong fields.
  for (std::string* field : {&hostName, &userName, &passwordDigest, &date, &time, &comment, &storageClass,
                             &storageVersion, &storageType})
    ar.Exchange(*field);
}

bool CObjectInfoItem::PasswordMatches(std::string_view password) const {
  return fenwold::PasswordMatches(passwordDigest, password);
}

void CObjectInfoContainer::Serialize(Archive& ar) {
  SerializeArray(ar, items);
  SerializeStamp(ar);
}

CObjectInfoItem* CObjectInfoContainer::At(std::int64_t index) const {
  // The test is made on the signed index before the cast; an empty list gives nullptr for every
  // index.
  if (index < 0 || index >= static_cast<std::int64_t>(items.size())) return nullptr;
  return items[static_cast<std::size_t>(index)].get();
}

}  // namespace fenwold

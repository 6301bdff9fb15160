/*
 * Checks three things: password digests against known MD5 values, the matching of a stored digest
 * with a typed password, and the fields of an item built from the running system. The matching
 * cases take their stored digests from the digest function itself, so an error there can show up
 * in both password tests. The item's date and time vary from run to run, so a helper checks their
 * layout and extracts numbers for range checks.
 */
#include "Fenwold/info_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fenwold;

// The numbers of a text shaped like "dd/dd/dddd" ('d' a digit, other
// characters as they stand); empty when the shape differs.
std::vector<int> NumbersOfShape(const std::string& text, const std::string& shape) {
  // Equal lengths keep shape[i] in bounds below and reject unpadded text: "3/15/2004" has 9
  // characters against 10.
  if (text.size() != shape.size()) return {};
  std::vector<int> numbers;
  bool inNumber = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (shape[i] == 'd') {
      if (text[i] < '0' || text[i] > '9') return {};
      // A run of 'd' builds one number and a separator ends it, so "03/15/2004" gives 3, 15, 2004.
      if (!inNumber) numbers.push_back(0);
      numbers.back() = numbers.back() * 10 + (text[i] - '0');
      inNumber = true;
    } else {
      if (text[i] != shape[i]) return {};
      inNumber = false;
    }
  }
  return numbers;
}

TEST(Password, DigestIsLowerCaseHexMd5OfTheBytes) {
  struct Case {
    std::string password;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"\xE9", "3406877694691ddd1dfb0aca54681407"},  // the code-page byte, not UTF-8 or UTF-16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(PasswordDigest(c.password), c.digest);
  }
}

TEST(Password, MatchTable) {
  const std::string secret = PasswordDigest("secret");
  const std::string empty = PasswordDigest("");
  struct Case {
    std::string stored;
    std::string given;
    bool match;
  };
  // An empty stored digest matches only an empty password.
  const Case cases[] = {
      {"", "", true},
      {"", "secret", false},
      {secret, "secret", true},
      {secret, "Secret", false},
      {secret, "", false},
      {empty, "", true},  // the digest of the empty password
      {empty, "x", false},
      {"900150983CD24FB0D6963F7D28E17F72", "abc", false},  // compared exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored + " / " + c.given);
    EXPECT_EQ(PasswordMatches(c.stored, c.given), c.match);
  }
}

TEST(InfoItem, FromSystemStampsHostUserDateAndTime) {
  const std::unique_ptr<CObjectInfoItem> item = CObjectInfoItem::FromSystem();
  EXPECT_FALSE(item->hostName.empty());
  EXPECT_FALSE(item->userName.empty());
  const std::vector<int> date = NumbersOfShape(item->date, "dd/dd/dddd");
  // Must stop the test on a wrong shape, since the next line indexes three elements.
  ASSERT_EQ(date.size(), 3u) << item->date;
  EXPECT_TRUE(date[0] >= 1 && date[0] <= 12 && date[1] >= 1 && date[1] <= 31 && date[2] >= 2000) << item->date;
  const std::vector<int> time = NumbersOfShape(item->time, "dd:dd:dd");
  ASSERT_EQ(time.size(), 3u) << item->time;
  // No lower bounds are needed because parsed digits cannot be negative; 60 admits a leap second.
  EXPECT_TRUE(time[0] <= 23 && time[1] <= 59 && time[2] <= 60) << item->time;
  for (const std::string* empty : {&item->passwordDigest, &item->comment, &item->storageClass, &item->storageVersion,
                                   &item->storageType})
    EXPECT_EQ(*empty, "");
  EXPECT_EQ(item->writtenVersion(), 0);
}

}  // namespace

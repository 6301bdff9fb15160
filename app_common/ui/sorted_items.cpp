/*
 * Compares texts without regard to case and keeps list lines in insertion or sorted order. Sorted
 * inserts and both searches rest on the same byte-wise Lower, so order and matches treat case
 * alike. The searches share one circular walk and differ only in the test they hand to it.
 */
#include "app_common/ui/sorted_items.h"

#include <algorithm>
#include <cctype>

namespace qzui {

namespace {

// A negative char passed to tolower is undefined behaviour, so the cast comes first.
int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

}  // namespace

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  // The size test must come first: equal reads prefix.size() characters of text.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

int ItemList::Add(const std::string& text, bool sorted) {
  auto at = items_.end();
  if (sorted) {
    // Needs the lines already in this order, which unsorted adds can break. Adding "B" to a, b, c
    // gives index 2, after its equal.
    at = std::upper_bound(items_.begin(), items_.end(), text,
                          [](const std::string& t, const ListItem& item) { return LessIgnoringCase(t, item.text); });
  }
  at = items_.insert(at, ListItem{text});
  return static_cast<int>(at - items_.begin());
}

int ItemList::Insert(int index, const std::string& text) {
  if (index == -1) index = Count();
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count()) return -1;
  items_.insert(items_.begin() + index, ListItem{text});
  return index;
}

bool ItemList::Erase(int index) {
  if (!Valid(index)) return false;
  items_.erase(items_.begin() + index);
  return true;
}

template <typename Match>
int ItemList::Find(int start, Match match) const {
  const int n = Count();
  if (n == 0) return -1;
  const int first = Valid(start) ? start + 1 : 0;
  for (int k = 0; k < n; ++k) {
    // With 4 lines and start 2 the visits are 3, 0, 1, 2, so the start line itself is tested last.
    const int i = (first + k) % n;
    if (match(items_[static_cast<std::size_t>(i)].text)) return i;
  }
  return -1;
}

int ItemList::FindPrefix(int start, const std::string& prefix) const {
  if (prefix.empty()) return -1;
  return Find(start, [&](const std::string& t) { return StartsWithIgnoringCase(t, prefix); });
}

int ItemList::FindExact(int start, const std::string& text) const {
  return Find(start, [&](const std::string& t) { return EqualIgnoringCase(t, text); });
}

}  // namespace qzui

// The lines of a combo box, list box or tab row, with the insertion order
// and the searches of the standard list controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qzui {

struct ListItem {
  std::string text;
  std::int64_t data = 0;  // item data, 0 until set
  int image = -1;         // image index, -1 none
  bool enabled = true;
};

// Case-insensitive (ASCII) order; the empty text sorts first.
bool LessIgnoringCase(const std::string& a, const std::string& b);
bool EqualIgnoringCase(const std::string& a, const std::string& b);
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix);

class ItemList {
 public:
  // Appends, or for a sorted list inserts after the lines that sort before
  // or equal to it. Returns the index.
  int Add(const std::string& text, bool sorted);
  // -1 appends; an index beyond the end gives -1.
  int Insert(int index, const std::string& text);
  bool Erase(int index);
  void Clear() { items_.clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }
  const ListItem& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }
  ListItem& operator[](int index) { return items_[static_cast<std::size_t>(index)]; }

  // Both search the lines after `start` to the end and then from the top up
  // to `start` (start -1 or out of range: the whole list from the top).
  // Case-insensitive; an empty prefix matches nothing. -1 when none.
  int FindPrefix(int start, const std::string& prefix) const;
  int FindExact(int start, const std::string& text) const;

 private:
  template <typename Match>
  int Find(int start, Match match) const;
  std::vector<ListItem> items_;
};

}  // namespace qzui

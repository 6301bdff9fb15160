/*
 * Turns the bytes of an XML document into a tree of elements keyed by integer tags instead of
 * names. Bytes pass from a ByteSource into the scanner's fixed window, the scanner cuts them into
 * tokens, and the recursive parser checks their nesting and calls a content handler.
 * XmlTreeBuilder is that handler: it looks names up in a TagTable and hangs the elements onto the
 * tree. The parser works on one current token and must finish with its text before it reads the
 * next, which may overwrite the window.
 */
#include "firmware_update/xml_reader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "firmware_update/text_paths.h"
#include "platform/safe_file.h"

namespace jorvekt {

namespace {

// Character classes of the scanner.
enum CharClass : unsigned char {
  kOther = 0,
  kBlank = 1,      // blank, tab, CR, LF
  kNameStart = 2,  // ASCII letter or "_"
};

// Indexed by byte value. Digits, "-" and bytes from 0x80 up stay kOther, so a name may contain
// them but not start with one: "mic-display" is a tag name, "-mic" is a syntax error.
constexpr auto kClasses = [] {
  std::array<unsigned char, 256> classes{};
  for (unsigned char c : {' ', '\t', '\r', '\n'}) classes[c] = kBlank;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = classes[c + ('a' - 'A')] = kNameStart;
  classes['_'] = kNameStart;
  return classes;
}();

bool IsClass(char c, CharClass cls) { return kClasses[static_cast<unsigned char>(c)] == cls; }

// Scanner results that continue with the next token rather than end Next().
constexpr int kContinue = 100;

std::string TrimmedText(const char* begin, std::size_t length) { return TrimBlanks(std::string(begin, length)); }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// The stack mirrors the open elements, with the document itself at the bottom. A null entry keeps
// starts and ends paired for an element left out of the tree, so its end tag pops the placeholder
// and not the parent. The raw pointers stay valid because document_ holds the tree and each parent
// holds its children.
class XmlTreeBuilder : public XmlContentHandler {
 public:
  XmlTreeBuilder(TagTable& tags, const Ref<XmlElement>& document) : tags_(tags), document_(document) {
    stack_.push_back(document.get());
  }
  void StartDocument() override {}
  void EndDocument() override {}
  void Characters(std::string_view text) override {
    if (!stack_.empty() && stack_.back() != nullptr) stack_.back()->AppendText(text);
  }
  void StartElement(const std::string& name, const XmlAttributeList& attributes) override {
    XmlElement* top = stack_.empty() ? nullptr : stack_.back();
    const std::int32_t id = tags_.Lookup(name);
    if (top == nullptr || id < 0) {
      stack_.push_back(nullptr);  // left out with everything inside it
      return;
    }
    const Ref<XmlElement> child = MakeRef<XmlElement>(id);
    top->AddChild(child);
    stack_.push_back(child.get());
    for (std::size_t i = 0; i < attributes.Count(); ++i) {
      const std::int32_t attribute = tags_.Lookup(attributes.Name(i));
      if (attribute >= 0) child->SetAttribute(attribute, attributes.Value(i));
    }
  }
  void EndElement(const std::string&) override {
    if (!stack_.empty()) stack_.pop_back();
  }
  bool Complete() const { return stack_.size() == 1 && stack_[0] == document_.get(); }

 private:
  TagTable& tags_;
  Ref<XmlElement> document_;
  std::vector<XmlElement*> stack_;  // null: a placeholder outside the tree
};

// Two names may give one id, as "deu" and "ger" do. If a name were listed twice, the first entry
// would win.
const TagTable::Entry kPackageTags[] = {
    {kTagFirmware, "firmware"},
    {kTagPackage, "package"},
    {kTagVersion, "version"},
    {kTagModule, "module"},
    {kTagName, "name"},
    {kTagDescription, "description"},
    {kTagNote, "note"},
    {kTagFile, "file"},
    {kTagPriority, "priority"},
    {kTagBank, "bank"},
    {kTagChecksum, "checksum"},
    {kTagId, "id"},
    {kTagUpdates, "updates"},
    {kTagHexRecords, "hex-records"},
    {kTagLang, "lang"},
    {kTagGerman, "deu"},
    {kTagGerman, "ger"},
    {kTagEnglish, "eng"},
    {kTagType, "type"},
    {kTagBoot, "boot"},
    {kTagUpdateIntro, "update-intro"},
    {kTagTicket, "ticket"},
    {kTagConfigure, "configure"},
    {kTagSaveAndRestore, "save-and-restore"},
    {kTagSetToDefaults, "set-to-defaults"},
    {kTagEnabled, "enabled"},
    {kTagSkipUpdateModule, "skip-update-module"},
    {kTagFormatModules, "format-modules"},
    {kTagMasterId, "master-id"},
    {kTagPopupNote, "popup-note"},
    {kTagUpdateStartup, "update-startup"},
    {kTagAliases, "aliases"},
    {kTagAliasModule, "alias-module"},
    {kTagAlias, "alias"},
    {kTagMicDisplay, "mic-display"},
    {kTagDisplayId, "display-id"},
    {kTagSpecs, "specs"},
    {kTagCheckNumBanks, "check-num-banks"},
};

const TagTable::Entry kConfigTags[] = {
    {kTagJorvektConfig, "jorvekt-config"}, {kTagKyrConfig, "kyr-config"}, {kTagRoot, "root"},
    {kTagKyrIni, "kyr-ini"},               {kTagZovIni, "zov-ini"},
};

}  // namespace

// ---- sources

// Far more than a package or configuration document holds.
constexpr std::uint64_t kMaxDocumentSize = 64u << 20;

FileSource::FileSource(const std::string& kitPath) {
  // A regular file only: a pipe or a device there is neither waited for nor read.
  const int fd = plat::OpenRegularFile(FileSystemPath(kitPath), kMaxDocumentSize);
  // Once fdopen succeeds, file_ owns the descriptor; if it fails, the descriptor must be closed
  // here.
  if (fd >= 0 && (file_ = ::fdopen(fd, "rb")) == nullptr) ::close(fd);
}

FileSource::~FileSource() {
  if (file_ != nullptr) std::fclose(file_);
}

// Turns CR LF into LF. A CR without LF is passed on, and the byte read after it waits in pending_:
// "a\r\nb" gives "a\nb", while "a\rb" comes through unchanged. A negative pending_ means nothing
// waits, since fgetc returns bytes as 0 to 255.
std::size_t FileSource::Read(char* buffer, std::size_t max) {
  std::size_t n = 0;
  while (n < max && file_ != nullptr && !ended_) {
    int c = pending_ >= 0 ? std::exchange(pending_, -1) : std::fgetc(file_);
    // A byte of value 26 ends the input like EOF; ended_ keeps later calls from reading past it.
    if (c == EOF || c == 26) {
      ended_ = true;
      break;
    }
    if (c == '\r') {
      const int next = std::fgetc(file_);
      if (next == '\n')
        c = '\n';
      else if (next != EOF)
        pending_ = next;
    }
    buffer[n++] = static_cast<char>(c);
  }
  return n;
}

std::size_t MemorySource::Read(char* buffer, std::size_t max) {
  std::size_t n = std::min(max, bytes_.size());
  if (chunk_ > 0) n = std::min(n, chunk_);
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

// ---- names

std::int32_t NameKey(std::string_view name) {
  // The sum ignores the order of the letters as well as their case: "id", "ID" and "di" all give
  // 73 + 68 = 141. It just narrows a search, and the names must still be compared. Bytes from 0x80
  // up count as negative.
  std::int32_t key = 0;
  for (char c : name) key += static_cast<signed char>(UpperAscii(c));
  return key;
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

// ---- scanner

XmlScanner::XmlScanner(ByteSource& source) : source_(source) {}

// Bytes must be skipped through here, or line_ and column_ no longer match the position. Both
// count from 0, a tab is one column, and an n beyond the loaded bytes is cut off.
void XmlScanner::Consume(std::size_t n) {
  for (std::size_t i = 0; i < n && pos_ < filled_; ++i) {
    if (window_[pos_++] == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
  }
}

void XmlScanner::Refill() {
  pos_ = 0;
  filled_ = 0;
  Compact();
}

// Moves the unread bytes to the front and fills the rest of the window. Offsets from pos_ stay
// right, pointers into the window do not. The loop is needed because a source may return less than
// asked; 0 means its end.
void XmlScanner::Compact() {
  std::memmove(window_, window_ + pos_, filled_ - pos_);
  filled_ -= pos_;
  pos_ = 0;
  while (filled_ < kXmlWindowSize) {
    const std::size_t n = source_.Read(window_ + filled_, kXmlWindowSize - filled_);
    if (n == 0) break;
    filled_ += n;
  }
}

std::size_t XmlScanner::FindInWindow(char c) const {
  const void* hit = std::memchr(window_ + pos_, c, filled_ - pos_);
  return hit == nullptr ? std::string::npos : static_cast<const char*>(hit) - (window_ + pos_);
}

bool XmlScanner::SkipBlanks() {
  for (;;) {
    if (AtEnd()) Refill();
    if (AtEnd()) return false;
    if (!IsClass(Peek(), kBlank)) return true;
    Consume(1);
  }
}

// Keeps the last three bytes instead of restarting a match, so "--->" ends a comment too: "---"
// fails, then "-->" fits. It refills as it goes, so the skipped part may be longer than the
// window.
bool XmlScanner::SkipPast(char first, char second, char third) {
  const std::size_t length = third == '\0' ? 2 : 3;
  char last[3] = {};
  for (std::size_t seen = 1;; ++seen) {
    if (AtEnd()) Refill();
    if (AtEnd()) return false;
    last[0] = last[1];
    last[1] = last[2];
    last[2] = Peek();
    Consume(1);
    if (seen < length) continue;
    const bool done = length == 2 ? last[1] == first && last[2] == second
                                  : last[0] == first && last[1] == second && last[2] == third;
    if (done) return true;
  }
}

int XmlScanner::Fail() { return kXmlError; }

int XmlScanner::ScanBetweenTags() {
  const std::size_t lt = FindInWindow('<');
  // Text ends at the next "<" or at the end of the loaded bytes, so a long text arrives as several
  // tokens in a row.
  if (lt != 0) {
    tokenLength_ = lt == std::string::npos ? Available() : lt;
    return kXmlCharacters;
  }
  // Makes room for the tag from "<" on: the searches for the end of a name do not refill, and one
  // that does not fit in the window is an error.
  Compact();
  Consume(1);
  if (AtEnd()) return Fail();
  const char c = Peek();
  if (IsClass(c, kNameStart)) {
    // The byte that ends the name stays unread for ScanInsideTag: for "<bank/>" end is 4 and "/>"
    // remains.
    std::size_t end = 0;
    while (end < Available() && std::strchr(" \r\n\t/>", Peek(end)) == nullptr) ++end;
    if (end == Available()) return Fail();
    name_ = TrimmedText(window_ + pos_, end);
    tokenLength_ = end;
    mode_ = 1;
    return kXmlStartTag;
  }
  if (c == '/') {
    Consume(1);
    if (AtEnd() || !IsClass(Peek(), kNameStart)) return Fail();
    const std::size_t gt = FindInWindow('>');
    if (gt == std::string::npos) return Fail();
    name_ = TrimmedText(window_ + pos_, gt);
    tokenLength_ = gt + 1;
    mode_ = 0;
    return kXmlEndTag;
  }
  if (c == '!' && Available() >= 3 && Peek(1) == '-' && Peek(2) == '-') {
    Consume(3);
    return SkipPast('-', '-', '>') ? kContinue : Fail();
  }
  if (c == '?' || c == '!') {
    Consume(1);
    return SkipPast(c, '>', '\0') ? kContinue : Fail();
  }
  return Fail();
}

int XmlScanner::ScanInsideTag() {
  if (!SkipBlanks()) return Fail();
  // Puts the attribute at the front of a full window, since the searches for "=" and the closing
  // quote do not refill.
  Compact();
  const char c = Peek();
  if (c == '>') {
    Consume(1);
    mode_ = 0;
    return kContinue;
  }
  if (IsClass(c, kNameStart)) {
    const std::size_t eq = FindInWindow('=');
    if (eq == std::string::npos) return Fail();
    attrName_ = TrimmedText(window_ + pos_, eq);
    Consume(eq + 1);
    if (!SkipBlanks() || Peek() != '"') return Fail();
    Consume(1);
    const std::size_t quote = FindInWindow('"');
    if (quote == std::string::npos) return Fail();
    // The value is taken as it stands, without trimming or replacing entities. In id="7" eq is 2
    // and quote is 1, so a tokenLength_ of 2 covers the 7 and the closing quote.
    attrValue_.assign(window_ + pos_, quote);
    tokenLength_ = quote + 1;
    return kXmlAttribute;
  }
  if (c == '/' && Available() >= 2 && Peek(1) == '>') {
    // name_ still holds the start tag's name, since attributes go to attrName_, so "<bank/>"
    // passes the parser's comparison of start and end names.
    Consume(2);
    mode_ = 0;
    return kXmlEndTag;
  }
  return Fail();
}

int XmlScanner::Next() {
  // The last token is consumed only now, so its text stayed in the window for the caller and
  // errors could be reported at its position.
  Consume(tokenLength_);
  tokenLength_ = 0;
  for (;;) {
    if (AtEnd()) Refill();
    if (AtEnd()) return type_ = kXmlEnd;
    const int result = mode_ == 0 ? ScanBetweenTags() : ScanInsideTag();
    if (result != kContinue) {
      if (result == kXmlError) tokenLength_ = 0;
      return type_ = result;
    }
  }
}

// ---- attribute list

void XmlAttributeList::Append(std::string name, std::string value) {
  names_.push_back(std::move(name));
  values_.push_back(std::move(value));
}

const char* XmlAttributeList::Name(std::size_t index) const {
  return index < names_.size() ? names_[index].c_str() : nullptr;
}

const char* XmlAttributeList::Value(std::size_t index) const {
  return index < values_.size() ? values_[index].c_str() : nullptr;
}

// ---- parser

void XmlParser::Report(const XmlScanner& scanner, const std::string& message) {
  if (sink_ != nullptr && source_ != nullptr) sink_->Error(scanner.line() + 1, scanner.column() + 1, message, *source_);
}

bool XmlParser::ReadToken(XmlScanner& scanner) {
  if (scanner.Next() != kXmlError) return true;
  Report(scanner, "syntax");
  return false;
}

bool XmlParser::SkipDocumentBlanks(XmlScanner& scanner) {
  while (scanner.type() == kXmlCharacters) {
    const std::string_view text = scanner.characters();
    if (!std::all_of(text.begin(), text.end(), [](char c) { return IsClass(c, kBlank); })) break;
    if (handler_ != nullptr) handler_->Characters(text);
    if (!ReadToken(scanner)) return false;
  }
  return true;
}

// Expects the element's start tag as the current token and leaves the token after its end tag. 1
// means an element was parsed, 0 that the token is no start tag and was left alone, -1 that a
// fault was reported.
int XmlParser::ParseElement(XmlScanner& scanner, int depth) {
  if (scanner.type() != kXmlStartTag) return 0;
  // Each level is a nested call, so the limit bounds the use of the stack. The root is depth 1.
  if (depth > kMaxXmlDepth) {
    Report(scanner, "syntax");
    return -1;
  }
  // A copy, because start tags inside this element overwrite the scanner's name before the end tag
  // is compared.
  const std::string name = scanner.name();
  if (!ReadToken(scanner)) return -1;
  const Ref<XmlAttributeList> attributes = MakeRef<XmlAttributeList>();
  while (scanner.type() == kXmlAttribute) {
    attributes->Append(scanner.attributeName(), scanner.attributeValue());
    if (!ReadToken(scanner)) return -1;
  }
  if (handler_ != nullptr) handler_->StartElement(name, *attributes);
  for (;;) {
    while (scanner.type() == kXmlCharacters) {
      if (handler_ != nullptr) handler_->Characters(scanner.characters());
      if (!ReadToken(scanner)) return -1;
    }
    const int child = ParseElement(scanner, depth + 1);
    if (child < 0) return -1;
    if (child == 0) break;
  }
  if (scanner.type() != kXmlEndTag) {
    Report(scanner, "end tag expected");
    return -1;
  }
  // Case counts here though the tag tables ignore it: "<Bank></bank>" is rejected.
  if (scanner.name() != name) {
    char message[128];
    std::snprintf(message, sizeof message, "expected end tag \"%s\"", name.c_str());
    Report(scanner, message);
    return -1;
  }
  if (handler_ != nullptr) handler_->EndElement(name);
  return ReadToken(scanner) ? 1 : -1;
}

bool XmlParser::Parse(ByteSource& source) {
  source_ = &source;
  XmlScanner scanner(source);
  const int first = scanner.Next();
  if (first == kXmlEnd) return false;
  if (first == kXmlError) {
    Report(scanner, "syntax");
    return false;
  }
  if (handler_ != nullptr) handler_->StartDocument();
  if (!SkipDocumentBlanks(scanner)) return false;
  const int root = ParseElement(scanner, 1);
  if (root < 0) return false;
  if (root == 0) Report(scanner, "root element expected");
  if (!SkipDocumentBlanks(scanner)) return false;
  if (scanner.type() != kXmlEnd) {
    Report(scanner, "only one root element");
    return false;
  }
  if (handler_ != nullptr) handler_->EndDocument();
  return true;
}

// ---- tag tables

TagTable::TagTable(const Entry* entries, std::size_t count, std::int32_t defaultId) : defaultId_(defaultId) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t key = NameKey(entries[i].name);
    bool present = false;
    for (auto [it, end] = byKey_.equal_range(key); it != end; ++it) {
      present = present || NamesEqualIgnoringCase(it->second.first, entries[i].name);
    }
    if (!present) byKey_.emplace(key, std::make_pair(std::string(entries[i].name), entries[i].id));
  }
}

std::int32_t TagTable::Lookup(std::string_view name) const {
  const std::int32_t key = NameKey(name);
  // A sum below zero, such as -60 from the single byte 0xC4, gives the default without a search.
  if (key < 0) return defaultId_;
  for (auto [it, end] = byKey_.equal_range(key); it != end; ++it) {
    if (NamesEqualIgnoringCase(it->second.first, name)) return it->second.second;
  }
  return defaultId_;
}

Ref<TagTable> GetPackageTagTable() {
  static const Ref<TagTable> table =
      MakeRef<TagTable>(kPackageTags, std::size(kPackageTags), static_cast<std::int32_t>(kTagUnknown));
  return table;
}

Ref<TagTable> GetConfigTagTable() {
  // The default of -1 makes the tree builder leave out elements and attributes whose names are not
  // in this table.
  static const Ref<TagTable> table = MakeRef<TagTable>(kConfigTags, std::size(kConfigTags), -1);
  return table;
}

// ---- tree

Ref<XmlElement> XmlElement::GetChild(std::int32_t tag, std::size_t index) const {
  const auto it = children_.find(tag);
  if (it == children_.end() || index >= it->second.size()) return nullptr;
  return it->second[index];
}

std::size_t XmlElement::CountChildren(std::int32_t tag) const {
  const auto it = children_.find(tag);
  return it == children_.end() ? 0 : it->second.size();
}

const char* XmlElement::GetAttribute(std::int32_t tag) const {
  const auto it = attributes_.find(tag);
  return it == attributes_.end() ? nullptr : it->second.c_str();
}

// Null means no text was ever appended, which differs from an empty string.
const char* XmlElement::GetText() const { return text_ ? text_->c_str() : nullptr; }

void XmlElement::AddChild(const Ref<XmlElement>& child) {
  // Children are grouped by tag: order is kept among those with the same tag, but not between
  // different tags.
  children_[child->tag()].push_back(child);
  ++total_;
}

void XmlElement::SetAttribute(std::int32_t tag, std::string value) { attributes_[tag] = std::move(value); }

void XmlElement::AppendText(std::string_view text) {
  if (!text_) text_.emplace();
  text_->append(text);
}

std::vector<std::int32_t> XmlElement::AttributeTags() const {
  std::vector<std::int32_t> tags;
  for (const auto& [tag, value] : attributes_) tags.push_back(tag);
  return tags;
}

std::vector<std::int32_t> XmlElement::ChildTags() const {
  std::vector<std::int32_t> tags;
  for (const auto& [tag, list] : children_) tags.push_back(tag);
  return tags;
}

Ref<XmlElement> ParseXmlDocument(ByteSource& source, TagTable& tags, XmlErrorSink* sink) {
  const Ref<XmlElement> document = MakeRef<XmlElement>(0);
  XmlTreeBuilder builder(tags, document);
  const Ref<XmlParser> parser = MakeRef<XmlParser>();
  parser->SetContentHandler(&builder);
  parser->SetErrorSink(sink);
  parser->Parse(source);
  // The builder's stack decides, not the result of Parse: a fault inside the root leaves elements
  // open and gives null, while one after the root's end tag still gives the tree.
  if (!builder.Complete()) return nullptr;
  return document;
}

}  // namespace jorvekt

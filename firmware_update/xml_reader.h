// The updater's reader for its own XML subset: nested elements with
// attributes in double quotes (no blank needed between them) and character
// data; comments, processing instructions and declarations are skipped,
// entities are kept as written. A streaming scanner over a 1024-byte window,
// a parser that checks the nesting and reports errors to an optional sink,
// and a tree builder that names elements and attributes by tag id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware_update/ref_counted.h"

namespace jorvekt {

// Deeper nesting of elements is a syntax error.
inline constexpr int kMaxXmlDepth = 64;
inline constexpr std::size_t kXmlWindowSize = 1024;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to max bytes; 0 at the end.
  virtual std::size_t Read(char* buffer, std::size_t max) = 0;
};

// A file read as text: CR LF reads as LF and byte 26 (Ctrl+Z) ends the
// input. A file that cannot be opened delivers nothing.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& kitPath);
  ~FileSource() override;
  std::size_t Read(char* buffer, std::size_t max) override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

 private:
  std::FILE* file_ = nullptr;
  bool ended_ = false;
  int pending_ = -1;  // a byte read ahead after a CR
};

// Bytes in memory, delivered at most chunk bytes per read (0: all).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t chunk = 0) : bytes_(bytes), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t max) override;

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

// The sum of the upper-case codes of a name's characters, each a signed
// byte; 0 for an empty name. A negative key is never found.
std::int32_t NameKey(std::string_view name);
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

enum XmlToken : int {
  kXmlError = -1,
  kXmlEnd = 0,
  kXmlStartTag = 1,
  kXmlEndTag = 2,
  kXmlAttribute = 3,
  kXmlCharacters = 4,
};

class XmlScanner {
 public:
  explicit XmlScanner(ByteSource& source);
  int Next();
  int type() const { return type_; }
  const std::string& name() const { return name_; }
  const std::string& attributeName() const { return attrName_; }
  const std::string& attributeValue() const { return attrValue_; }
  // Character data of a kXmlCharacters token.
  std::string_view characters() const { return {window_ + pos_, tokenLength_}; }
  std::int32_t line() const { return line_; }      // from 0
  std::int32_t column() const { return column_; }  // from 0

 private:
  bool AtEnd() const { return pos_ >= filled_; }
  char Peek(std::size_t ahead = 0) const { return window_[pos_ + ahead]; }
  std::size_t Available() const { return filled_ - pos_; }
  void Consume(std::size_t n);
  void Refill();   // window used up: fill it anew
  void Compact();  // move the rest to the start and fill up
  std::size_t FindInWindow(char c) const;  // offset from pos_, npos when absent
  bool SkipBlanks();                       // false at the end of input
  bool SkipPast(char first, char second, char third);  // third 0 for a two-byte end
  int ScanBetweenTags();
  int ScanInsideTag();
  int Fail();

  ByteSource& source_;
  char window_[kXmlWindowSize];
  std::size_t filled_ = 0;
  std::size_t pos_ = 0;
  std::size_t tokenLength_ = 0;
  int type_ = kXmlEnd;
  int mode_ = 0;  // 0 between tags, 1 inside a start tag
  std::string name_, attrName_, attrValue_;
  std::int32_t line_ = 0;
  std::int32_t column_ = 0;
};

class XmlAttributeList : public RefCounted {
 public:
  void Append(std::string name, std::string value);
  std::size_t Count() const { return names_.size(); }
  const char* Name(std::size_t index) const;
  const char* Value(std::size_t index) const;

 private:
  std::vector<std::string> names_, values_;
};

class XmlContentHandler {
 public:
  virtual ~XmlContentHandler() = default;
  virtual void StartDocument() = 0;
  virtual void EndDocument() = 0;
  virtual void Characters(std::string_view text) = 0;
  virtual void StartElement(const std::string& name, const XmlAttributeList& attributes) = 0;
  virtual void EndElement(const std::string& name) = 0;
};

class XmlErrorSink {
 public:
  virtual ~XmlErrorSink() = default;
  // line and column from 1
  virtual void Error(std::int32_t line, std::int32_t column, const std::string& message, ByteSource& source) = 0;
};

class XmlParser : public RefCounted {
 public:
  void SetContentHandler(XmlContentHandler* handler) { handler_ = handler; }
  void SetErrorSink(XmlErrorSink* sink) { sink_ = sink; }
  bool Parse(ByteSource& source);

 private:
  int ParseElement(XmlScanner& scanner, int depth);
  bool ReadToken(XmlScanner& scanner);  // false (after "syntax") on a scanner error
  bool SkipDocumentBlanks(XmlScanner& scanner);
  void Report(const XmlScanner& scanner, const std::string& message);

  XmlContentHandler* handler_ = nullptr;
  XmlErrorSink* sink_ = nullptr;
  ByteSource* source_ = nullptr;
};

// Names to tag ids, without regard to case; unknown names give the default.
class TagTable : public RefCounted {
 public:
  struct Entry {
    std::int32_t id;
    const char* name;
  };
  TagTable(const Entry* entries, std::size_t count, std::int32_t defaultId);
  std::int32_t Lookup(std::string_view name) const;

 private:
  std::multimap<std::int32_t, std::pair<std::string, std::int32_t>> byKey_;
  std::int32_t defaultId_;
};

// Tag ids of the firmware package (default 29 for any other name).
enum PackageTag : std::int32_t {
  kTagFirmware = 1,
  kTagPackage = 2,
  kTagVersion = 3,
  kTagModule = 4,
  kTagName = 5,
  kTagDescription = 6,
  kTagNote = 7,
  kTagFile = 8,
  kTagPriority = 9,
  kTagBank = 10,
  kTagChecksum = 11,
  kTagId = 12,
  kTagUpdates = 13,
  kTagHexRecords = 14,
  kTagLang = 15,
  kTagGerman = 16,
  kTagEnglish = 17,
  kTagType = 18,
  kTagBoot = 19,
  kTagOtherLanguage = 20,
  kTagUpdateIntro = 21,
  kTagTicket = 22,
  kTagConfigure = 23,
  kTagSaveAndRestore = 24,
  kTagSetToDefaults = 25,
  kTagEnabled = 26,
  kTagSkipUpdateModule = 27,
  kTagFormatModules = 28,
  kTagUnknown = 29,
  kTagMasterId = 30,
  kTagPopupNote = 31,
  kTagUpdateStartup = 32,
  kTagAliases = 33,
  kTagAliasModule = 34,
  kTagAlias = 35,
  kTagMicDisplay = 36,
  kTagDisplayId = 37,
  kTagSpecs = 38,
  kTagCheckNumBanks = 39,
};

// Tag ids of the private configuration file (unknown names give -1).
enum ConfigTag : std::int32_t {
  kTagJorvektConfig = 1,
  kTagKyrConfig = 2,
  kTagRoot = 3,
  kTagKyrIni = 4,
  kTagZovIni = 5,
};

Ref<TagTable> GetPackageTagTable();
Ref<TagTable> GetConfigTagTable();

class XmlElement : public RefCounted {
 public:
  explicit XmlElement(std::int32_t tag) : tag_(tag) {}
  std::int32_t tag() const { return tag_; }
  Ref<XmlElement> GetChild(std::int32_t tag, std::size_t index) const;
  std::size_t CountChildren(std::int32_t tag) const;
  std::size_t TotalChildren() const { return total_; }
  const char* GetAttribute(std::int32_t tag) const;  // null when absent
  const char* GetText() const;                       // null when no data arrived

  void AddChild(const Ref<XmlElement>& child);
  void SetAttribute(std::int32_t tag, std::string value);
  void AppendText(std::string_view text);
  // Tag ids of the attributes and child lists present, for walking a tree.
  std::vector<std::int32_t> AttributeTags() const;
  std::vector<std::int32_t> ChildTags() const;

 private:
  std::int32_t tag_;
  std::map<std::int32_t, std::string> attributes_;
  std::map<std::int32_t, std::vector<Ref<XmlElement>>> children_;
  std::size_t total_ = 0;
  std::optional<std::string> text_;
};

// The tree of a whole document: an element with tag id 0 whose children are
// the root elements. Null when an element was left open.
Ref<XmlElement> ParseXmlDocument(ByteSource& source, TagTable& tags, XmlErrorSink* sink = nullptr);

}  // namespace jorvekt

// The XML subset reader: scanner, parser errors and the tag-id tree.
#include "firmware_update/xml_reader.h"

#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One reported error. The byte source passed along with it is not kept.
struct Message {
  std::int32_t line, column;
  std::string text;
};

// Collects errors in the order they are reported, which the tests compare as well as the wording.
class RecordingSink : public XmlErrorSink {
 public:
  void Error(std::int32_t line, std::int32_t column, const std::string& message, ByteSource&) override {
    messages.push_back({line, column, message});
  }
  // Leaves the positions out, so that tables can compare wording alone;
  // ErrorsCarryLineAndColumnFromOne checks the positions.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Message& m : messages) texts.push_back(m.text);
    return texts;
  }
  std::vector<Message> messages;
};

// The tree as text: tag id, attributes (id=value), text in [], children
// grouped by tag id.
std::string Dump(const XmlElement& e) {
  std::string out = "<" + std::to_string(e.tag());
  // Attributes come out in the order AttributeTags gives, not as written: a="1" name="n" is dumped
  // as 5=n 29=1.
  for (std::int32_t a : e.AttributeTags()) out += " " + std::to_string(a) + "=" + e.GetAttribute(a);
  out += ">";
  // Text is printed once, ahead of the children, so its place between them is not visible. An
  // element without text has no brackets at all.
  if (e.GetText() != nullptr) out += std::string("[") + e.GetText() + "]";
  for (std::int32_t t : e.ChildTags()) {
    for (std::size_t i = 0; i < e.CountChildren(t); ++i) out += Dump(*e.GetChild(t, i));
  }
  return out + "</>";
}

// tree() gives "none" for a missing document, which differs from "<0></>", a document that exists
// but holds nothing.
struct Parsed {
  Ref<XmlElement> doc;
  RecordingSink sink;
  std::string tree() const { return doc ? Dump(*doc) : "none"; }
};

void ParseInto(Parsed& p, const std::string& text, TagTable& tags, std::size_t chunk = 0) {
  // The source lives only for this call, while the tests read p.doc afterwards, so the tree must
  // not depend on it.
  MemorySource source(text, chunk);
  p.doc = ParseXmlDocument(source, tags, &p.sink);
}

// Tree and messages are checked separately because neither implies the other: a second root
// reports an error yet keeps the document, and empty input gives an empty document without any
// message.
struct SubsetCase {
  const char* what;
  std::string input;
  std::string tree;                   // "none" when no document
  std::vector<std::string> messages;  // in order
};

// An error after an element has started gives no document, while one before that leaves the empty
// root "<0></>". The parser reads one token ahead: in <firmware><1/> the bad token is met before
// firmware starts, so the result is "<0></>", but with package in between firmware has already
// started and the result is "none".
TEST(XmlSubsetTest, EdgeCasesOfTheSubset) {
  // Tag 0 is the document itself. Names the table does not know become 29, for elements and
  // attributes alike, so <Other a="1" name="n"/> is dumped as <29 5=n 29=1>.
  const SubsetCase cases[] = {
      {"names in other cases find the same ids", R"(<FIRMWARE VERSION="1.4"><Module NAME="x"/></FIRMWARE>)",
       "<0><1 3=1.4><4 5=x></></></>", {}},
      {"an end tag must repeat the start tag's case", "<module></MODULE>", "none",
       {"expected end tag \"module\""}},
      {"single quotes are a syntax error", "<firmware><module name='x'/></firmware>", "none", {"syntax"}},
      {"an error in the root's own start tag leaves an empty document", "<module name='x'/>", "<0></>",
       {"syntax"}},
      {"blanks around = and no blank between attributes", "<module name = \"a\"id=\"7\"  />",
       "<0><4 5=a 12=7></></>", {}},
      {"a value is taken exactly", "<note file=\" a\nb \"/>", "<0><7 8= a\nb ></></>", {}},
      {"a blank before /> is an empty element", "<firmware />", "<0><1></></>", {}},
      {"a blank between / and > is syntax", "<firmware><package/ ></firmware>", "none", {"syntax"}},
      {"comments, processing instructions and !> declarations are skipped",
       "<?xml version=\"1.0\"?><!-- c <x> --><!DOCTYPE x !><firmware><!-- in --><?pi ?><!d !></firmware>",
       "<0><1></></>", {}},
      {"a declaration ending in a plain > runs to the next !>", "<!DOCTYPE firmware><firmware/><!x !>",
       "<0></>", {}},
      {"a declaration without any !> is syntax", "<!DOCTYPE firmware><firmware/>", "<0></>", {"syntax"}},
      {"an unclosed comment is syntax", "<firmware><package><!-- open </package></firmware>", "none", {"syntax"}},
      {"entities are kept as written", "<note>a &amp; b &#65; &lt;</note>", "<0><7>[a &amp; b &#65; &lt;]</></>", {}},
      {"text around children stays in the parent", "<package>\n  <note>x</note>\n  tail\n</package>",
       "<0><2>[\n  \n  tail\n]<7>[x]</></></>", {}},
      {"a second root is an error after a complete document", "<firmware/><package/>", "<0><1></></>",
       {"only one root element"}},
      {"text after the root is an error too", "<firmware/>\n text", "<0><1></></>",
       {"only one root element"}},
      {"text before the root reports both", "hello<firmware/>", "<0></>",
       {"root element expected", "only one root element"}},
      {"an unclosed element gives no document", "<firmware><package>", "none", {"end tag expected"}},
      {"an end tag without a start", "</firmware>", "<0></>", {"root element expected", "only one root element"}},
      {"blanks only make an empty document", " \r\n\t", "<0>[ \r\n\t]</>", {"root element expected"}},
      {"nothing at all", "", "<0></>", {}},
      {"a lone < is syntax", "<", "<0></>", {"syntax"}},
      {"< followed by a digit is syntax", "<firmware><package><1/></package></firmware>", "none", {"syntax"}},
      {"an error in the token after a start tag comes before the element starts", "<firmware><1/></firmware>",
       "<0></>", {"syntax"}},
      {"an end tag name must start with a letter", "<firmware><package></ package></firmware>", "none", {"syntax"}},
      {"an end tag's name is trimmed", "<firmware></firmware \n>", "<0><1></></>", {}},
      {"unknown names get the default id", "<firmware><Other a=\"1\" name=\"n\"/></firmware>",
       "<0><1><29 5=n 29=1></></></>", {}},
      {"a later attribute of the same id replaces the earlier", "<module name=\"a\" NAME=\"b\"/>",
       "<0><4 5=b></></>", {}},
      {"an attribute name runs to the next =", "<module name id=\"3\"/>", "<0><4 29=3></></>", {}},
      {"an attribute without = is syntax", "<firmware><module name></module></firmware>", "none", {"syntax"}},
      {"a missing closing quote is syntax", "<firmware><module name=\"x/></firmware>", "none", {"syntax"}},
  };
  for (const SubsetCase& c : cases) {
    // A fresh result for each row keeps one row's messages out of the next.
    Parsed p;
    ParseInto(p, c.input, *GetPackageTagTable());
    EXPECT_EQ(p.tree(), c.tree) << c.what;
    EXPECT_EQ(p.sink.Texts(), c.messages) << c.what;
  }
}

TEST(XmlSubsetTest, ErrorsCarryLineAndColumnFromOne) {
  Parsed p;
  ParseInto(p, "<firmware>\n  <package>\n</firmware>", *GetPackageTagTable());
  ASSERT_EQ(p.sink.messages.size(), 1u);
  EXPECT_EQ(p.sink.messages[0].text, "expected end tag \"package\"");
  EXPECT_EQ(p.sink.messages[0].line, 3);
  EXPECT_EQ(p.sink.messages[0].column, 3);  // the read position: the end tag's name
  Parsed q;
  ParseInto(q, "<firmware a='1'>", *GetPackageTagTable());
  ASSERT_EQ(q.sink.messages.size(), 1u);
  EXPECT_EQ(q.sink.messages[0].line, 1);
  // The "<" is column 1, firmware fills 2 to 9, the blank is 10, "a" is 11 and "=" is 12, which
  // puts the quote at 13.
  EXPECT_EQ(q.sink.messages[0].column, 13);  // at the single quote
}

TEST(XmlSubsetTest, LongElementNameIsShortenedInItsMessage) {
  const std::string name = "module" + std::string(300, 'x');
  Parsed p;
  ParseInto(p, "<" + name + "></other>", *GetPackageTagTable());
  ASSERT_EQ(p.sink.messages.size(), 1u);
  // The name has 306 letters; with the 18 characters before it and the closing quote the full
  // message would be 325 long, so it is cut to 127.
  EXPECT_EQ(p.sink.messages[0].text.size(), 127u);
  // A search limited to position 0 is a starts-with test: the cut must keep the front of the
  // message and of the name.
  EXPECT_EQ(p.sink.messages[0].text.rfind("expected end tag \"module", 0), 0u);
}

// The limit applies to a single token, not to the whole tag: a value of 1000 characters passes and
// one of 1030 fails, yet two values of 900 in one tag pass.
TEST(XmlSubsetTest, TokensMustFitTheWindow) {
  const std::string longName(1100, 'a');
  const struct {
    // The failing inputs lie inside an opened firmware element. At the root the same error would
    // leave an empty document, which is not null.
    std::string input;
    bool document;
  } cases[] = {
      {"<firmware><package><" + longName + "/></package></firmware>", false},
      {"<firmware><package></package" + std::string(1100, ' ') + "></firmware>", false},
      {"<firmware><note file=\"" + std::string(1030, 'v') + "\"/></firmware>", false},
      {"<note file=\"" + std::string(1000, 'v') + "\"/>", true},
      // the window is refilled before every attribute
      {"<note lang=\"" + std::string(900, 'l') + "\" file=\"" + std::string(900, 'f') + "\"/>", true},
  };
  for (const auto& c : cases) {
    Parsed p;
    ParseInto(p, c.input, *GetPackageTagTable());
    EXPECT_EQ(p.doc != nullptr, c.document) << c.input.substr(0, 30);
    if (!c.document) {
      EXPECT_THAT(p.sink.Texts(), ElementsAre("syntax"));
    }
  }
}

TEST(XmlSubsetTest, LongCharacterDataArrivesWholeWhateverTheChunks) {
  std::string text;
  // The 700 lines add up to 8990 characters, far more than one token may have, so the text has to
  // be gathered from several pieces. The "&x;" must survive wherever a piece ends.
  for (int i = 0; i < 700; ++i) text += "line " + std::to_string(i) + " &x;\n";
  // The comment's closing "-->" follows 3000 further dashes, so its end has to be found behind a
  // long run of its own first character.
  const std::string input = "<firmware><note>" + text + "</note><!--" + std::string(3000, '-') + "--></firmware>";
  // Very small chunks split nearly every token, and 1023, 1024 and 1025 move the chunk edges by
  // one character around the same size.
  for (std::size_t chunk : {0, 1, 7, 1023, 1024, 1025}) {
    Parsed p;
    ParseInto(p, input, *GetPackageTagTable(), chunk);
    ASSERT_TRUE(p.doc) << chunk;
    const Ref<XmlElement> note = p.doc->GetChild(kTagFirmware, 0)->GetChild(kTagNote, 0);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetText(), text) << chunk;
  }
}

TEST(XmlSubsetTest, NestingIsLimited) {
  // nested(2) gives "<a><a></a></a>", so the argument is exactly the deepest level.
  auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<a>";
      close += "</a>";
    }
    return open + close;
  };
  Parsed ok;
  // Exactly the limit passes without a message and one level more is a syntax error, which fixes
  // the boundary on both sides.
  ParseInto(ok, nested(kMaxXmlDepth), *GetPackageTagTable());
  EXPECT_TRUE(ok.doc);
  EXPECT_THAT(ok.sink.Texts(), IsEmpty());
  Parsed deep;
  ParseInto(deep, nested(kMaxXmlDepth + 1), *GetPackageTagTable());
  EXPECT_FALSE(deep.doc);
  EXPECT_THAT(deep.sink.Texts(), ElementsAre("syntax"));
  Parsed veryDeep;
  // The limit has to stop the parser early here; following every level could exhaust the stack.
  ParseInto(veryDeep, nested(100000), *GetPackageTagTable());
  EXPECT_FALSE(veryDeep.doc);
}

TEST(XmlSubsetTest, ConfigurationTableLeavesUnknownElementsOut) {
  Parsed p;
  ParseInto(p,
            "<jorvekt-config><other><kyr-config root=\"inner\"/></other>"
            "<KYR-CONFIG root=\"r\" kyr-ini=\"k.ini\" unknown=\"u\"/></jorvekt-config>",
            *GetConfigTagTable());
  ASSERT_TRUE(p.doc);
  // The known element inside "other" must vanish together with its unknown parent, or "3=inner"
  // would appear. The unknown attribute is dropped too, unlike in the package table, where it
  // would be kept as 29.
  EXPECT_EQ(p.tree(), "<0><1><2 3=r 4=k.ini></></></>");
}

TEST(XmlSubsetTest, TagTableKeysIgnoreCaseAndNegativeSums) {
  const Ref<TagTable> tags = GetPackageTagTable();
  EXPECT_EQ(tags->Lookup("Hex-Records"), kTagHexRecords);
  EXPECT_EQ(tags->Lookup("GER"), kTagGerman);
  EXPECT_EQ(tags->Lookup("deu"), kTagGerman);
  EXPECT_EQ(tags->Lookup("eng"), kTagEnglish);
  EXPECT_EQ(tags->Lookup("fra"), kTagUnknown);
  EXPECT_EQ(tags->Lookup(""), kTagUnknown);
  // The configuration table answers -1 for an unknown name, where the package table has an id of
  // its own for it.
  EXPECT_EQ(GetConfigTagTable()->Lookup("nothing"), -1);
  // The key adds up the upper-case letters: 65 + 66 = 131.
  EXPECT_EQ(NameKey("ab"), 'A' + 'B');
  // Bytes above 0x7f count as signed, so each 0xff adds -1. The two bytes in the next check are
  // -61 and -87, which also gives a negative sum.
  EXPECT_EQ(NameKey("\xff\xff"), -2);
  EXPECT_LT(NameKey("\xc3\xa9"), 0);
}

TEST(XmlSubsetTest, FileSourceReadsAsText) {
  qztest::TempDir dir;
  const std::string path = dir.Path("p.dld");
  // Written in binary so that the bytes reach the disk unchanged; the temporary stream closes the
  // file at the end of this statement, before it is read.
  std::ofstream(path, std::ios::binary) << "<firmware>\r\n<note>a\r\nb\rc</note>\r\n</firmware>\x1a<junk";
  FileSource source(path);
  RecordingSink sink;
  const Ref<XmlElement> doc = ParseXmlDocument(source, *GetPackageTagTable(), &sink);
  ASSERT_TRUE(doc);
  // The "<junk" behind the 0x1a byte would be a syntax error, so an empty list shows that reading
  // ended at that byte.
  EXPECT_THAT(sink.Texts(), IsEmpty());
  // Only the pair "\r\n" becomes "\n"; the lone "\r" stays.
  EXPECT_STREQ(doc->GetChild(kTagFirmware, 0)->GetChild(kTagNote, 0)->GetText(), "a\nb\rc");

  // A file that cannot be opened reads like empty input: there is a document, but it has no
  // children. The error sink may be left out.
  FileSource missing(dir.Path("absent.dld"));
  const Ref<XmlElement> empty = ParseXmlDocument(missing, *GetPackageTagTable());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->TotalChildren(), 0u);
}

TEST(XmlSubsetTest, ParserReportsDocumentEvents) {
  // Sits directly on the parser, below the tree, so names arrive as text and not as tag ids.
  struct Recorder : XmlContentHandler {
    void StartDocument() override { events.push_back("start-doc"); }
    void EndDocument() override { events.push_back("end-doc"); }
    // A string_view does not own its characters, so they are copied into the event.
    void Characters(std::string_view t) override { events.push_back("chars:" + std::string(t)); }
    void StartElement(const std::string& n, const XmlAttributeList& a) override {
      std::string e = "start:" + n;
      for (std::size_t i = 0; i < a.Count(); ++i) e += std::string(" ") + a.Name(i) + "=" + a.Value(i);
      events.push_back(e);
    }
    void EndElement(const std::string& n) override { events.push_back("end:" + n); }
    std::vector<std::string> events;
  } recorder;
  const Ref<XmlParser> parser = MakeRef<XmlParser>();
  // The parser is given a plain pointer; the recorder is declared first and so outlives it.
  parser->SetContentHandler(&recorder);
  MemorySource source(" <a x=\"1\"y=\"2\">t<b/></a> ");
  EXPECT_TRUE(parser->Parse(source));
  // Blanks outside the root are reported as characters and are no error, and <b/> gives both a
  // start and an end event.
  EXPECT_THAT(recorder.events, ElementsAre("start-doc", "chars: ", "start:a x=1 y=2", "chars:t", "start:b", "end:b", "end:a",
                                           "chars: ", "end-doc"));
  MemorySource nothing("");
  // Parse returns false for empty input, although ParseXmlDocument still hands back an empty
  // document for it.
  EXPECT_FALSE(parser->Parse(nothing));
}

}  // namespace
}  // namespace jorvekt

// The firmware updater's XML subset reader on random documents, and the
// package reader on the trees it builds.
//
// Input: the document's bytes.
//
// However the source hands the bytes over (whole, or in small pieces), the
// same tree and the same error reports come out; every report has a line
// and column from 1; a tree is only returned with every element closed, and
// reading it as a firmware package stays within the package's limits.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware_update/firmware_package.h"
#include "firmware_update/xml_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

using jorvekt::ByteSource;
using jorvekt::Ref;
using jorvekt::XmlElement;

class Reports : public jorvekt::XmlErrorSink {
 public:
  void Error(std::int32_t line, std::int32_t column, const std::string& message, ByteSource&) override {
    FUZZ_CHECK(line >= 1 && column >= 1);
    FUZZ_CHECK(!message.empty() && message.size() < 128);
    text += std::to_string(line) + ":" + std::to_string(column) + ":" + message + "\n";
  }
  std::string text;
};

std::string Dump(const XmlElement& e, int depth) {
  FUZZ_CHECK(depth <= jorvekt::kMaxXmlDepth + 1);
  std::string out = "<" + std::to_string(e.tag());
  for (std::int32_t a : e.AttributeTags()) out += " " + std::to_string(a) + "=" + e.GetAttribute(a);
  out += ">";
  if (e.GetText() != nullptr) out += std::string("[") + e.GetText() + "]";
  std::size_t children = 0;
  for (std::int32_t t : e.ChildTags()) {
    for (std::size_t i = 0; i < e.CountChildren(t); ++i) {
      const Ref<XmlElement> child = e.GetChild(t, i);
      FUZZ_CHECK(child && child->tag() == t);
      out += Dump(*child, depth + 1);
      ++children;
    }
    FUZZ_CHECK(!e.GetChild(t, e.CountChildren(t)));
  }
  FUZZ_CHECK(children == e.TotalChildren());
  return out + "</>";
}

struct Outcome {
  std::string tree;
  std::string reports;
  Ref<XmlElement> document;
};

Outcome Parse(std::string_view bytes, std::size_t chunk, jorvekt::TagTable& tags) {
  jorvekt::MemorySource source(bytes, chunk);
  Reports reports;
  Outcome outcome;
  outcome.document = jorvekt::ParseXmlDocument(source, tags, &reports);
  outcome.tree = outcome.document ? Dump(*outcome.document, 0) : "none";
  outcome.reports = reports.text;
  return outcome;
}

void ReadPackage(const XmlElement& document) {
  const Ref<jorvekt::CFirmwarePackage> package = jorvekt::MakeRef<jorvekt::CFirmwarePackage>();
  std::uint32_t error = 0;
  const bool read = package->Parse(document, "\\qzfuzz-absent\\firmware.dld", error);
  FUZZ_CHECK(read || error == 0 || error == jorvekt::kErrUnsupportedFormat);
  if (!read) FUZZ_CHECK(package->modules().Count() == 0);
  for (std::size_t i = 0; i < package->modules().Count(); ++i) {
    const jorvekt::CFirmwareModule* m = package->modules().At(i);
    FUZZ_CHECK(!m->name().empty());
    FUZZ_CHECK(m->bankFiles().size() <= static_cast<std::size_t>(jorvekt::kMaxBankId) + 1);
    FUZZ_CHECK(m->ticketValue() >= 0.0f);
    m->GetBankListText();
    m->GetModuleDescription();
  }
  const std::vector<std::size_t> order = package->SortModulesByPriority();
  FUZZ_CHECK(order.size() == package->modules().Count());
  for (std::size_t i = 1; i < order.size(); ++i) {
    FUZZ_CHECK(package->modules().At(order[i - 1])->priority() <= package->modules().At(order[i])->priority());
  }
  package->GetPackageNotes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (jorvekt::TagTable* tags : {jorvekt::GetPackageTagTable().get(), jorvekt::GetConfigTagTable().get()}) {
    const Outcome whole = Parse(bytes, 0, *tags);
    for (std::size_t chunk : {1, 7, 1023}) {
      const Outcome pieces = Parse(bytes, chunk, *tags);
      FUZZ_CHECK(pieces.tree == whole.tree);
      FUZZ_CHECK(pieces.reports == whole.reports);
    }
    if (whole.document && tags == jorvekt::GetPackageTagTable().get()) ReadPackage(*whole.document);
  }
  return 0;
}

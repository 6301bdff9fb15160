// A saved state changed as a user could change its file by hand: its parts
// read with the module's own classes, the stand part handed to an edit,
// and every part written again as the module writes it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Fenwold/archive.h"
#include "Fenwold/fenwold.h"
#include "Fenwold/info_record.h"
#include "Fenwold/microscope.h"
#include "Fenwold/parts.h"
#include "Fenwold/sdk_data.h"

namespace edited_state {

// The bytes of the state with its stand part edited; nothing when the
// bytes hold no stand part.
inline std::optional<std::string> WithStandEdited(const std::string& bytes,
                                                  const std::function<void(fenwold::CQZMicrosope&)>& edit) {
  using namespace fenwold;
  const std::string info = PartTag(SRInfo::kClsid);
  const std::string mic = PartTag(SRMic::kClsid);
  const std::string sdk = PartTag(SRSdk::kClsid);
  struct Part {
    std::string tag;
    std::unique_ptr<ArchiveObject> data;
  };
  std::vector<Part> parts;
  bool edited = false;
  MemorySource source(bytes);
  Archive in(source, ArchiveClasses());
  while (!in.AtEnd()) {
    CClassId tag;
    tag.Serialize(in);
    Part part{tag.classText, nullptr};
    if (tag.classText == info) {
      part.data = std::make_unique<CObjectInfoContainer>();
    } else if (tag.classText == mic) {
      part.data = std::make_unique<CQZMicrosope>();
    } else if (tag.classText == sdk) {
      part.data = std::make_unique<CSdk>();
    } else {
      return std::nullopt;
    }
    part.data->Serialize(in);
    if (auto* stand = dynamic_cast<CQZMicrosope*>(part.data.get())) {
      edit(*stand);
      edited = true;
    }
    parts.push_back(std::move(part));
  }
  if (!edited) return std::nullopt;
  MemorySink sink;
  Archive out(sink);
  for (Part& part : parts) {
    CClassId tag(part.tag);
    tag.Serialize(out);
    part.data->Serialize(out);
  }
  out.Flush();
  return sink.bytes();
}

}  // namespace edited_state

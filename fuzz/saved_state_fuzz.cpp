// The saved-state file reader: a stored object loads the file (and its
// header), a failed load keeps nothing, and whatever it loaded must save,
// load again completely and save to the same bytes.
//
// Input: a parameter line "password", then the file's bytes.
#include <cstdint>
#include <string>

#include "Fenwold/fenwold.h"
#include "Fenwold/server.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace plat::com;
using namespace fenwold;

ComPtr<ISRObject> NewObject() {
  ComPtr<ISRObject> object;
  FUZZ_CHECK(Succeeded(CreateModuleObject(SRObject::kClsid, ISRObject::kIid, object.put_void())));
  return object;
}

std::int32_t Load(ISRObject& object, const std::string& path, const std::string& password) {
  Variant file{std::string_view(path)};
  Variant passwd{std::string_view(password)};
  Variant error;
  const HRESULT hr = object.LoadFromFile(file.get(), passwd.get(), error.get());
  FUZZ_CHECK(error.type() == VT_I4 && error.value().lVal == hr);
  return hr;
}

std::int32_t Save(ISRObject& object, const std::string& path) {
  Variant file{std::string_view(path)};
  Variant error;
  return object.SaveToFile(file.get(), error.get());
}

bool HasInfoPart(ISRObject& object) {
  ComPtr<ISRInfo> info;
  Variant error;
  return object.GetSRInfo(info.put(), error.get()) == 0 && info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::string& password = params.Text(0);
  const std::string in = qzfuzz::ScratchPath("in.qzs");
  const std::string first = qzfuzz::ScratchPath("first.qzs");
  const std::string second = qzfuzz::ScratchPath("second.qzs");
  qzfuzz::WriteFile(in, input);

  ComPtr<ISRObject> header = NewObject();
  Variant file{std::string_view(in)};
  Variant error;
  const HRESULT headerCode = header->LoadHeaderFromFile(file.get(), error.get());
  FUZZ_CHECK(headerCode == kResultOk || headerCode == kResultFailed || headerCode == kResultWrongFileSchema);

  ComPtr<ISRObject> object = NewObject();
  const std::int32_t code = Load(*object, in, password);
  FUZZ_CHECK(code == kResultOk || code == kResultFailed || code == kResultWrongFileSchema ||
             code == kResultWrongPassword);
  // A file that fails to load leaves nothing that could be restored.
  if (code != kResultOk) FUZZ_CHECK(!HasInfoPart(*object));

  // What was loaded saves (unless nothing was), and reads back whole.
  ::unlink(first.c_str());
  const std::int32_t saved = Save(*object, first);
  if (saved != kResultOk) {
    FUZZ_CHECK(saved == kResultFailed);
    FUZZ_CHECK(::access(first.c_str(), F_OK) != 0);
    return 0;
  }
  ComPtr<ISRObject> again = NewObject();
  FUZZ_CHECK(Load(*again, first, password) == kResultOk);
  FUZZ_CHECK(Save(*again, second) == kResultOk);
  FUZZ_CHECK(qzfuzz::ReadFile(first) == qzfuzz::ReadFile(second));
  return 0;
}

#include "control/user_settings.h"

#include <filesystem>
#include <string_view>
#include <variant>

#include "control/control_strings.h"
#include "platform/safe_file.h"

namespace pelvoran {

namespace {

using IntField = std::int32_t CMICINIdata::*;
using TextField = std::string CMICINIdata::*;

struct Stored {
  std::variant<IntField, TextField> field;
  std::int32_t intDefault;
  const char* textDefault;
};

// The stored values in file order with their defaults.
const std::vector<Stored>& StoredValues() {
  using C = CMICINIdata;
  static const std::vector<Stored> kValues{
      {&C::lamp1ColourIndex, 1, nullptr},       {&C::lamp1UnitIndex, 0, nullptr},
      {&C::lamp1UnitCaption, 0, "Voltage"},     {&C::lamp1Colour, 65535, nullptr},
      {&C::lamp1Spare, 0, nullptr},             {&C::lamp2ColourIndex, 1, nullptr},
      {&C::lamp2UnitIndex, 0, nullptr},         {&C::lamp2UnitCaption, 0, "Voltage"},
      {&C::lamp2Colour, 65535, nullptr},        {&C::lamp2Spare, 0, nullptr},
      {&C::stageColourIndex, 1, nullptr},       {&C::stageColour, 65535, nullptr},
      {&C::stageTrace, 1, nullptr},             {&C::loadPositionX, 0, nullptr},
      {&C::loadPositionY, 0, nullptr},          {&C::startPositionX, 0, nullptr},
      {&C::startPositionY, 0, nullptr},         {&C::stageMapSelectionCursor, 0, nullptr},
      {&C::scanRegionLeft, -1, nullptr},        {&C::scanRegionTop, -1, nullptr},
      {&C::scanRegionWidth, 300000, nullptr},   {&C::scanRegionHeight, 200000, nullptr},
      {&C::reserved23, 1, nullptr},             {&C::focusColour, 65535, nullptr},
      {&C::focusStepWidthIndex, 1, nullptr},    {&C::reserved26, 0, nullptr},
      {&C::expertMode, 0, nullptr},             {&C::reserved28, 0, nullptr},
      {&C::alwaysInForeground, 0, nullptr},     {&C::photoTvChangerIndex, 0, nullptr},
      {&C::scanRegionOrientation, 1, nullptr},  {&C::autofocusAfterObjectiveChange, 0, nullptr},
      {&C::autofocusAfterStageMove, 0, nullptr}, {&C::changeObjectiveCheck, 1, nullptr},
  };
  return kValues;
}

void PutUnsigned(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  const std::size_t n = text.size();
  if (n < 0xFF) {
    PutUnsigned(out, static_cast<std::uint32_t>(n), 1);
  } else if (n < 0xFFFE) {
    PutUnsigned(out, 0xFF, 1);
    PutUnsigned(out, static_cast<std::uint32_t>(n), 2);
  } else {
    PutUnsigned(out, 0xFF, 1);
    PutUnsigned(out, 0xFFFF, 2);
    PutUnsigned(out, static_cast<std::uint32_t>(n), 4);
  }
  out.insert(out.end(), text.begin(), text.end());
}

// Reads the image front to back; every read fails once the image runs short.
class ImageReader {
 public:
  explicit ImageReader(const std::vector<std::uint8_t>& image) : image_(image) {}

  bool Unsigned(int bytes, std::uint32_t& value) {
    if (image_.size() - pos_ < static_cast<std::size_t>(bytes)) return false;
    value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(image_[pos_ + i]) << (8 * i);
    pos_ += static_cast<std::size_t>(bytes);
    return true;
  }

  // A length prefix larger than what is left of the image is damage, not an
  // allocation; the wide-character marker is not written by this program.
  bool Text(std::string& text) {
    std::uint32_t n = 0;
    if (!Unsigned(1, n)) return false;
    if (n == 0xFF) {
      if (!Unsigned(2, n)) return false;
      if (n == 0xFFFE) return false;
      if (n == 0xFFFF && !Unsigned(4, n)) return false;
    }
    if (n > image_.size() - pos_) return false;
    text.assign(reinterpret_cast<const char*>(image_.data() + pos_), n);
    pos_ += n;
    return true;
  }

  std::size_t Left() const { return image_.size() - pos_; }

 private:
  const std::vector<std::uint8_t>& image_;
  std::size_t pos_ = 0;
};

// The tail after the stored values: the kept lamp values (nosepiece, count,
// values; a count of 0 keeps none), then the manual-control mark. A tail
// that does not hold the lamp values whole is left unread, and none are
// kept; a missing mark reads as 0.
void ReadTail(ImageReader& reader, CMICINIdata& settings) {
  settings.keptLampNosepiece = -1;
  settings.keptLampValues.clear();
  settings.standManualControlOff = 0;
  std::uint32_t id = 0, count = 0;
  if (!reader.Unsigned(4, id) || !reader.Unsigned(4, count)) return;
  if (count > reader.Left() / 4) return;
  std::vector<std::int32_t> values;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t v = 0;
    reader.Unsigned(4, v);
    values.push_back(static_cast<std::int32_t>(v));
  }
  if (!values.empty()) {
    settings.keptLampNosepiece = static_cast<std::int32_t>(id);
    settings.keptLampValues = std::move(values);
  }
  std::uint32_t mark = 0;
  if (reader.Unsigned(4, mark)) settings.standManualControlOff = mark == 1 ? 1 : 0;
}

}  // namespace

CMICINIdata::CMICINIdata(qzui::Services& ui, std::string path) : ui_(ui), path_(std::move(path)) {}

void CMICINIdata::SetDefaults() {
  for (const Stored& s : StoredValues()) {
    if (const auto* f = std::get_if<IntField>(&s.field)) this->**f = s.intDefault;
    else this->*std::get<TextField>(s.field) = s.textDefault;
  }
  modified = 0;
}

std::vector<std::uint8_t> CMICINIdata::Serialize() const {
  std::vector<std::uint8_t> image;
  for (const Stored& s : StoredValues()) {
    if (const auto* f = std::get_if<IntField>(&s.field))
      PutUnsigned(image, static_cast<std::uint32_t>(this->**f), 4);
    else
      PutText(image, this->*std::get<TextField>(s.field));
  }
  if (!keptLampValues.empty() || standManualControlOff != 0) {
    PutUnsigned(image, static_cast<std::uint32_t>(keptLampValues.empty() ? -1 : keptLampNosepiece), 4);
    PutUnsigned(image, static_cast<std::uint32_t>(keptLampValues.size()), 4);
    for (std::int32_t v : keptLampValues) PutUnsigned(image, static_cast<std::uint32_t>(v), 4);
  }
  if (standManualControlOff != 0) PutUnsigned(image, 1, 4);
  return image;
}

bool CMICINIdata::Deserialize(const std::vector<std::uint8_t>& image) {
  ImageReader reader(image);
  for (const Stored& s : StoredValues()) {
    if (const auto* f = std::get_if<IntField>(&s.field)) {
      std::uint32_t value = 0;
      if (!reader.Unsigned(4, value)) return false;
      this->**f = static_cast<std::int32_t>(value);
    } else {
      std::string text;
      if (!reader.Text(text)) return false;
      this->*std::get<TextField>(s.field) = std::move(text);
    }
  }
  ReadTail(reader, *this);
  return true;
}

// The settings are a few numbers and names: a larger file is no settings file.
constexpr std::uint64_t kMaxSettingsFileSize = 1 << 20;

int CMICINIdata::Load() {
  // A pipe or a device at the name is neither waited for nor read.
  std::string bytes;
  const plat::FileRead read = plat::ReadRegularFile(path_, kMaxSettingsFileSize, &bytes);
  if (read == plat::FileRead::kMissing || read == plat::FileRead::kFailed) return 0;
  const std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
  if (read == plat::FileRead::kRead && Deserialize(image)) return 1;
  qzui::MessageRequest box;
  box.text = ui_.strings.Text(text::kUserSettingsDamaged);
  box.icon = qzui::MessageIcon::Warning;
  ui_.messages.Show(box);
  return 0;
}

void CMICINIdata::SaveIfModified() {
  if (modified == 0) return;
  Save();
  modified = 0;
}

// A new file renamed over the old one: a link planted at the name is
// replaced, never written through. The settings are the user's own: 0600.
// A file that cannot be written is said once, until a save succeeds again.
int CMICINIdata::Save() {
  const std::vector<std::uint8_t> image = Serialize();
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (plat::WriteWholeFile(path_, bytes, plat::kPrivateFileMode)) {
    notWrittenShown_ = false;
    return 1;
  }
  if (!notWrittenShown_) {
    notWrittenShown_ = true;
    qzui::MessageRequest box;
    box.text = ui_.strings.Text(text::kUserSettingsNotWritten) + " " + std::filesystem::absolute(path_).string() + ".";
    box.icon = qzui::MessageIcon::Warning;
    ui_.messages.Show(box);
  }
  return 0;
}

}  // namespace pelvoran

// The program's per-user settings, section "Screen": the expert menu, the
// window placement and the list's column widths. RegistryScreenSettings
// keeps them in the registry stand-in below the key of the program
// ("Software\Orvia Optics GmbH\Orvia Save & Restore\Screen").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace fenwoldui {

class ScreenSettings {
 public:
  virtual ~ScreenSettings() = default;
  virtual std::int32_t GetInt(const std::string& name, std::int32_t fallback) = 0;
  virtual void SetInt(const std::string& name, std::int32_t value) = 0;
  virtual std::string GetString(const std::string& name) = 0;
  virtual void SetString(const std::string& name, const std::string& value) = 0;
};

inline constexpr char kScreenKey[] = "Software\\Orvia Optics GmbH\\Orvia Save & Restore\\Screen";
// The toolbar's state, kept apart from "Screen".
inline constexpr char kToolBarKey[] = "Software\\Orvia Optics GmbH\\Orvia Save & Restore\\ToolBar";

// The values of one key of the registry stand-in.
class RegistryScreenSettings : public ScreenSettings {
 public:
  explicit RegistryScreenSettings(std::string key = kScreenKey) : key_(std::move(key)) {}
  std::int32_t GetInt(const std::string& name, std::int32_t fallback) override;
  void SetInt(const std::string& name, std::int32_t value) override;
  std::string GetString(const std::string& name) override;
  void SetString(const std::string& name, const std::string& value) override;

 private:
  std::string key_;
};

// "ExpertMenu": non-zero selects the expert frame (157); a zero (or
// missing) value is written back as 0.
bool ReadExpertMenu(ScreenSettings& settings);

// The frame's placement as "WindowPos" keeps it.
struct WindowPlacement {
  std::uint32_t flags = 0;
  std::uint32_t showCommand = 1;
  std::int32_t minX = -1, minY = -1;
  std::int32_t maxX = -1, maxY = -1;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
inline constexpr std::uint32_t kShowNormal = 1;
inline constexpr std::uint32_t kShowMinimized = 2;
inline constexpr std::uint32_t kShowMaximized = 3;

// Exactly ten fields "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", else nothing.
std::optional<WindowPlacement> ParseWindowPos(const std::string& text);
std::string FormatWindowPos(const WindowPlacement& placement);

}  // namespace fenwoldui

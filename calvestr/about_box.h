// The editor's About box (dialog 100): its texts.
#pragma once

#include <string>

#include "app_common/ui/services.h"
#include "app_common/version/program_version.h"

namespace calvestr {

namespace aboutctl {
inline constexpr int kOk = 1;
inline constexpr int kVersionLine = 110;
inline constexpr int kFunctionLine = 112;
inline constexpr int kLine1 = 113;
inline constexpr int kLine2 = 114;
}  // namespace aboutctl

struct AboutBoxTexts {
  std::string title;
  std::string versionLine;  // the program line and the four-part version
  std::string functionLine;
  std::string line1;
  std::string line2;
  std::string okButton;
};

AboutBoxTexts MakeAboutBoxTexts(const qzui::StringTable& strings, const qzapp::ProgramVersion& version);

}  // namespace calvestr

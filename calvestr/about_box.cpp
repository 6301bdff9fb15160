/*
 * Fills the About box's texts from the string table and the program's version, shown with four
 * parts; without version information that line ends after the space.
 */
#include "calvestr/about_box.h"

#include "calvestr/calvestr_strings.h"

namespace calvestr {

AboutBoxTexts MakeAboutBoxTexts(const qzui::StringTable& strings, const qzapp::ProgramVersion& version) {
  AboutBoxTexts t;
  t.title = strings.Text(text::kCompany);
  t.versionLine = strings.Text(text::kAboutVersion) + " " + qzapp::FormatVersion(version, true);
  t.functionLine = strings.Text(text::kAboutFunction);
  t.line1 = strings.Text(text::kAboutLine1);
  t.line2 = strings.Text(text::kAboutLine2);
  t.okButton = strings.Text(text::kExitButton);
  return t;
}

}  // namespace calvestr

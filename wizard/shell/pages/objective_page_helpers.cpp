/*
 * Gives the objective pages their display texts, taking the stand's own strings first and English
 * ones as fallback, and switches the procedure engine to brightfield.
 */
#include "wizard/shell/pages/objective_page_helpers.h"

#include "app_common/procedures/contrast_methods.h"
#include "app_common/procedures/procedure_engine.h"
#include "wizard/stand_model.h"
#include "wizard/wizard_strings.h"

namespace sundrell {

std::string MagText(const CStand& s, const CObjective& o, bool withX) {
  if (o.IsEmpty()) return s.Text(text::kMagnificationEmpty).empty() ? "Empty" : s.Text(text::kMagnificationEmpty);
  // An index past the end of the stand's table falls back to the text kept in the objective
  // itself.
  std::string text = o.magIndex < static_cast<int>(s.magnifications.size())
                         ? s.magnifications[static_cast<std::size_t>(o.magIndex)].text
                         : o.magText;
  return withX ? text + " x" : text;
}

std::string ModeText(const CStand& s, int dim) {
  static const char* const kModes[] = {"Immersion", "Dry", "Combi"};
  if (dim < 0 || dim > 2) return std::string();
  // The strings are consecutive: dim 1 reads 59178, or "Dry" if that is empty.
  const std::string t = s.Text(59177 + dim);
  return t.empty() ? kModes[dim] : t;
}

void BrightfieldForObjective(qz::CUJO2VerfahrensUmschaltung* engine, int position) {
  // Positions count from 1.
  if (engine == nullptr || position < 1) return;
  engine->SetMethodAllowed(position, qz::kMethodBF, true);
  engine->SetSelectedMethod(qz::kMethodBF);
  engine->MicSetMethod(qz::kMethodBF);
}

}  // namespace sundrell

/*
 * Asks the deletion question in a message box and joins entry names into prose.
 */
#include "control/shell/deletion_question.h"

namespace pelvoran {

bool AskBeforeDeleting(qzui::MessageBoxes& messages, const std::string& question, const std::string& caption) {
  qzui::MessageRequest box;
  box.text = question;
  box.caption = caption;
  box.buttons = qzui::MessageButtons::YesNo;
  box.icon = qzui::MessageIcon::Question;
  box.defaultButton = 1;
  return messages.Show(box) == qzui::MessageResult::Yes;
}

std::string NamesInProse(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With three names, i = 1 adds a comma and i = 2 adds " and "; an empty list gives an empty
    // text.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace pelvoran

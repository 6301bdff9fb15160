// Standard open and save-as file dialogs, as the procedure engine asks for
// them; the Qt layer implements this, tests record it.
#pragma once

#include <string>

namespace qz {

struct FileDialogRequest {
  bool save = false;                // a save-as dialog, else an open dialog
  std::string title;
  std::string filter;               // "description|pattern|" pairs
  std::string defaultExtension;     // without the dot
  std::string initialFileName;
  bool hideReadOnly = true;         // no read-only check box
  bool confirmOverwrite = true;     // asks before replacing a file
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen path, or an empty text when the user cancels.
  virtual std::string Ask(const FileDialogRequest& request) = 0;
};

}  // namespace qz

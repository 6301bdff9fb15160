// Starting programs: by argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct ProcessResult {
  bool started = false;
  int exitCode = -1;  // valid when waited for and the program exited
  int pid = -1;
};

// argv[0] is the program (a kit path or a name found on PATH). With wait the
// call returns when the program ends; exitCode stays -1 when a signal ended
// it. Without wait the caller owns the child (pid) and reaps it.
ProcessResult StartProcess(const std::vector<std::string>& argv, bool wait);

}  // namespace plat

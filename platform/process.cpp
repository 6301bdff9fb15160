/*
 * Starts a program directly with posix_spawn and, when asked, waits for it. A result with started
 * false covers an empty name, an unmappable path and a failed spawn alike.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/paths.h"

extern char** environ;

namespace plat {

namespace {

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handled by this process only interrupts the wait, so it is resumed.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult StartProcess(const std::vector<std::string>& argv, bool wait) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) return result;
  // A program with a directory part is a kit path; a bare name is searched on PATH.
  const bool kitPath = argv[0].find_first_of("/\\") != std::string::npos;
  const std::string program = kitPath ? MapPath(argv[0]) : argv[0];
  if (program.empty()) return result;

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to the caller's strings, which outlive the spawn call. The program sees
  // argv[0] as written, not the mapped path.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int rc = kitPath ? posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ)
                         : posix_spawnp(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
  if (rc != 0) return result;
  result.started = true;
  result.pid = pid;
  if (wait) result.exitCode = WaitForExit(pid);
  return result;
}

}  // namespace plat

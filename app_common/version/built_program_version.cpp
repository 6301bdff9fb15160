// qzapp::BuiltProgramVersion of one program: compiled into the program's core
// by qz_set_program_version, which defines QZ_PROGRAM_VERSION_MAJOR, _MINOR,
// _BUILD and _REVISION, and QZ_PROGRAM_DEBUG_BUILD in a Debug build.
#include "app_common/version/program_version.h"

namespace qzapp {

ProgramVersion BuiltProgramVersion() {
  ProgramVersion v;
#ifdef QZ_PROGRAM_VERSION_MAJOR
  v.present = true;
  v.major = QZ_PROGRAM_VERSION_MAJOR;
  v.minor = QZ_PROGRAM_VERSION_MINOR;
  v.build = QZ_PROGRAM_VERSION_BUILD;
  v.revision = QZ_PROGRAM_VERSION_REVISION;
#endif
#ifdef QZ_PROGRAM_DEBUG_BUILD
  v.debug = true;
#endif
  return v;
}

}  // namespace qzapp

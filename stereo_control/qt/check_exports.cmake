# Checks that a program exports the hand control unit class: its
# constructor, destructor, copy assignment, Open, SavePos and ReportPos.
#   cmake -DPROGRAM=<path> -P check_exports.cmake
execute_process(COMMAND nm -D --defined-only -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
foreach(member
    "CManCtrl::CManCtrl(CManCtrl::ManCtrlType, qz::KyrApi*)"
    "CManCtrl::~CManCtrl()"
    "CManCtrl::operator=(CManCtrl const&)"
    "CManCtrl::Open(void*)"
    "CManCtrl::SavePos(unsigned int, int, int*)"
    "CManCtrl::ReportPos(unsigned int, int*)")
  string(FIND "${symbols}" "${member}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} does not export ${member}")
  endif()
endforeach()

/*
 * Hands out pointers to the condenser settings and engine held here and a server test that
 * captures this object, which must therefore outlive their use.
 */
#include "control/shell/inverted_stand.h"

namespace pelvoran {

InvertedStandObjects InvertedStand::Objects() {
  return InvertedStandObjects{&condenserSettings_, &engine_,
                              [this](const std::string& component, const std::string& server) {
                                return qz::CUJO2VerfahrensUmschaltung::IsServerConfigured(kyr_, component.c_str(),
                                                                                         server.c_str());
                              }};
}

}  // namespace pelvoran

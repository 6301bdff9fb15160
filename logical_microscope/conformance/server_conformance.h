// Conformance of a server library to the server contract
// (server_contract.h): a server map ([ServerApi] section of an .api file)
// and a library are checked against the families the server serves.
//
// A server's test calls, for example:
//   qz::conformance::ExpectConformingServer(QZ_SOURCE_DIR "/kit/mic/qzh2.api", QZ_BIN_DIR ... "Qzh2.so",
//                                           {qz::conformance::Serves(qz::server::kStand),
//                                            qz::conformance::Serves(qz::server::kLamp), ...});
//
// Checked: every tag a served family requires under the served conditions
// has an entry in the map and its export resolves in the library; every
// entry of the map is a tag of some family and names an export of the
// library; an export that serves several tags serves tags of one function
// type. The types themselves are checked by the compiler where the server
// declares each export with its tag's type (server_contract.h).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "logical_microscope/server_contract.h"

namespace qz::conformance {

// A family the server serves, with the conditions under which it serves it.
struct ServedFamily {
  const qz::server::Family* family;
  qz::server::Conditions conditions;
};

// Every condition of the family.
ServedFamily Serves(const qz::server::Family& family);
ServedFamily Serves(const qz::server::Family& family, qz::server::Conditions conditions);

// The faults of a map alone (entries and types), one line each; empty when
// there are none.
std::vector<std::string> MapFaults(const std::string& apiFile, std::span<const ServedFamily> families);

// The faults of a map and the library it maps.
std::vector<std::string> ServerFaults(const std::string& apiFile, const std::string& library,
                                      std::span<const ServedFamily> families);

// GoogleTest expectations that there are no faults.
void ExpectConformingMap(const std::string& apiFile, const std::vector<ServedFamily>& families);
void ExpectConformingServer(const std::string& apiFile, const std::string& library,
                            const std::vector<ServedFamily>& families);

}  // namespace qz::conformance

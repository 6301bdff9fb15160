// The port table of Qzcomsng: its records, named by port id.
#pragma once

#include <array>
#include <cstdint>

#include "ZOV/comport/comport.h"

namespace qzcom {

// Records in use lie at the front, in the order their ports were opened.
struct QzComPortTable {
  std::array<QzComPortRecord, kMaxPorts> records;
  int inUse = 0;
};

QzComPortTable& PortTable();
// The record in use whose port id is portId, or nullptr.
QzComPortRecord* QzComFindPort(std::int32_t portId);
// Removes the record at index, moving the later ones up.
void QzComCompactPortTable(int index);

}  // namespace qzcom

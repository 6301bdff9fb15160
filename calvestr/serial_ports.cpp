/*
 * Keeps a table of serial ports, COM1 to COM8, and answers which of them could be opened when
 * probed. Until Probe runs, no port counts as available.
 */
#include "calvestr/serial_ports.h"

#include "platform/serial/serialport.h"

namespace calvestr {

bool SerialPortProbe::CanOpen(const std::string& portName) {
  return plat::serial::SerialPort::Open(portName) != nullptr;
}

SerialPortTable::SerialPortTable() {
  for (int i = 0; i < kCount; ++i) ports_[static_cast<std::size_t>(i)].name = "COM" + std::to_string(i + 1);
}

void SerialPortTable::Probe(PortProbe& probe) {
  for (Port& port : ports_)
    if (probe.CanOpen(port.name)) port.available = true;
}

bool SerialPortTable::IsAvailable(const std::string& portName) const {
  for (const Port& port : ports_)
    if (port.name == portName) return port.available;
  // A name outside the table, such as "None" or "COM9", counts as not available.
  return false;
}

std::vector<std::string> SerialPortTable::AvailableNames() const {
  std::vector<std::string> names;
  for (const Port& port : ports_)
    if (port.available) names.push_back(port.name);
  return names;
}

}  // namespace calvestr

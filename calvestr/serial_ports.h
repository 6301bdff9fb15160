// The serial ports the editor hands out: "COM1" to "COM8", each available
// when it could be opened at start-up. Whether a port is in use is not
// stored: it follows from who holds it now (see CCalvestrDlg).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace calvestr {

// Tells whether a port can be opened for exclusive use right now.
class PortProbe {
 public:
  virtual ~PortProbe() = default;
  virtual bool CanOpen(const std::string& portName) = 0;
};

// Opens the port's device exclusively and closes it again at once.
class SerialPortProbe : public PortProbe {
 public:
  bool CanOpen(const std::string& portName) override;
};

class SerialPortTable {
 public:
  static constexpr int kCount = 8;

  SerialPortTable();
  // Marks every port that opens as available; none is ever cleared.
  void Probe(PortProbe& probe);

  const std::string& Name(int index) const { return ports_[static_cast<std::size_t>(index)].name; }
  bool Available(int index) const { return ports_[static_cast<std::size_t>(index)].available; }
  bool IsAvailable(const std::string& portName) const;
  // The available ports in table order.
  std::vector<std::string> AvailableNames() const;

 private:
  struct Port {
    std::string name;
    bool available = false;
  };
  std::array<Port, kCount> ports_;
};

}  // namespace calvestr

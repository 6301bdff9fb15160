// A failed open of the logical microscope as every program says it (the
// control program, the setup wizard, the stereo control, the configuration
// editor's component test, the firmware updater): the box is captioned by
// what failed, the connection to the stand, and after the text the program
// shows (a port that did not open named with its device and the system's
// reason) it says what the user can do.
#pragma once

#include <cstdint>
#include <string>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "app_common/ui/services.h"

namespace qz {

// The string ids of the texts; a program's table (a language's) may hold
// them, else they are English.
namespace failedopenid {
inline constexpr std::int32_t kCaption = 59491;
inline constexpr std::int32_t kConnectionAdvice = 59492;     // the port or the stand failed
inline constexpr std::int32_t kConfigurationAdvice = 59493;  // the kit's configuration failed
inline constexpr std::int32_t kHeldPortAdvice = 59494;        // another program holds the port: %s the program
inline constexpr std::int32_t kHeldPortUnnamedAdvice = 59495; // ... and no lock says which
inline constexpr std::int32_t kPortHeldHereAdvice = 59496;    // this program holds it already
}  // namespace failedopenid

// "Connection to the stand".
std::string FailedOpenCaption(const qzui::StringTable& strings);
// What the user can do after a failed open of that error class: check the
// stand and its port (a port or protocol failure), else the kit's
// configuration.
std::string FailedOpenAdvice(std::int32_t errClass, const qzui::StringTable& strings);
// For a port that did not open (1/501) because another program holds it,
// which is no matter of the stand's cable or power: that another program
// holds it, named where the lock on the port says which ("Pelvoran
// (process 4242)"), and to close it; "" for any other record.
std::string HeldPortAdvice(const ErrorRecord& record, const qzui::StringTable& strings);
// The advice for a failure whose record that is: HeldPortAdvice, else
// FailedOpenAdvice of its class.
std::string FailedOpenAdvice(const ErrorRecord& record, const qzui::StringTable& strings);

// A port as a message names it, with the device it opens: "COM1
// (/dev/ttyS0)"; the name alone when it is no "COMn".
std::string PortWithDevice(const std::string& port);

// The text shown of a record, a port that did not open (1/501, "Cannot open
// port COM1.") named with its device and why the system refuses it:
// "Cannot open port COM1 (/dev/ttyS0). /dev/ttyS0: No such file or
// directory."; any other text as it is.
std::string WithPortDevice(const ErrorRecord& record, const std::string& shown);

// The box of a failed open whose record that is: the caption, the text
// shown with the port's device, a blank line and the advice for the record.
qzui::MessageRequest FailedOpenBox(const ErrorRecord& record, const std::string& shown,
                                   const qzui::StringTable& strings);

}  // namespace qz

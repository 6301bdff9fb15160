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
#include "app_common/kyr_api/kyr_api.h"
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
// A line fault on the line named (%s the line, %s the component):
inline constexpr std::int32_t kLineReplyLost = 59497;        // a reply lost
inline constexpr std::int32_t kLineReplyGarbled = 59498;     // a reply garbled
inline constexpr std::int32_t kLinePortError = 59499;        // the port's error (%s the line alone)
inline constexpr std::int32_t kLineNoConnection = 59500;     // no stand answers (%s the line alone)
inline constexpr std::int32_t kLineNamed = 59501;            // another failure on it (%s the line alone)
inline constexpr std::int32_t kGarbledAdvice = 59502;        // what to do about a garbled reply
}  // namespace failedopenid

// "Connection to the stand".
std::string FailedOpenCaption(const qzui::StringTable& strings);
// What the user can do after a failed open of that error class: check the
// stand and its port (a port or protocol failure), else the kit's
// configuration.
std::string FailedOpenAdvice(std::int32_t errClass, const qzui::StringTable& strings);
// A reply garbled on the line (1/523, 1/504) gets advice of its own: the
// cable and its plugs.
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
// shown with the port's device, the line the failure was on (LineFaultText
// of linePort), a blank line and the advice for the record.
qzui::MessageRequest FailedOpenBox(const ErrorRecord& record, const std::string& shown,
                                   const qzui::StringTable& strings, const std::string& linePort = std::string());

// The port of the line the server of a component talks on, by the module
// of an error record (the component type id): the configured port of its
// slot ("COM1"), the stand's for the logical microscope and for a slot
// without a port of its own; "" when the kit names none.
std::string LinePortOf(KyrApi& kyr, std::int32_t module);

// What a port or protocol failure (class 1) was, said with the line it
// happened on and its device: which component's reply was lost (1/503) or
// came garbled (1/523, 1/504), the port's error (1/502), no stand
// answering (1/513, 1/514), else the line alone: "The stand's line COM1
// (/dev/ttyS0): the fluorescence module's reply was lost (no answer in
// time)."; "" for another record, a port that did not open (its text names
// it, WithPortDevice) and without a port.
std::string LineFaultText(const ErrorRecord& record, const std::string& port, const qzui::StringTable& strings);

}  // namespace qz

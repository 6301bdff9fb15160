/*
 * Builds text commands for the stand's per-objective method table and sends them. The table
 * setters compose a command with TableCommand and pass it to SendToMicroscope, which wraps the raw
 * call in a change of the acknowledge mode. That method returns an empty text until
 * MicCheckHardware has succeeded, so SetOwner comes first, then the check, then the commands.
 */
#include "app_common/procedures/direct_remote.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "app_common/procedures/contrast_methods.h"
#include "app_common/procedures/stand_commands.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace qz {

namespace {

constexpr std::size_t kAnswerSize = 256;

// "82031 <ob> <item>" with the item piece's own trailing blank.
std::string TableCommand(int ob, std::string_view item) {
  std::string command(kMethodTableCommand);
  command += std::to_string(ob);
  command += ' ';
  command += item;
  return command;
}

}  // namespace

CUJO2DirectRemote::CUJO2DirectRemote(std::string traceFilePath) : traceFilePath_(std::move(traceFilePath)) {}

// Takes a snapshot: the flags are not updated when the owner or its handles change later, so the
// check has to be repeated then.
bool CUJO2DirectRemote::MicCheckHardware() {
  Ujo2Owner* o = owner_;
  standPresent_ = o != nullptr && o->Stand() != nullptr;
  turretPresent_ = o != nullptr && o->Turret() != nullptr;
  transmittedLightPresent_ = o != nullptr && o->Trdiamod() != nullptr;
  lamp1Present_ = o != nullptr && o->Lamp1() != nullptr;
  icTurretPresent_ = o != nullptr && o->ICTurret() != nullptr;
  fluorescencePresent_ = o != nullptr && o->Fluomod() != nullptr;
  turretMode_ = 1;
  if (turretPresent_) {
    std::uint32_t err = 0;
    if (o->Kyr().TurGetHardwareMode(o->Turret(), &err) == 1) turretMode_ = 2;
  }
  // turretMode_ can be 2 only with a turret handle, so turretPresent_ needs no test here. A
  // missing IC turret or fluorescence module is recorded but does not block sending.
  hardwareAvailable_ = standPresent_ && transmittedLightPresent_ && lamp1Present_ && turretMode_ == 2;
  return hardwareAvailable_;
}

std::string CUJO2DirectRemote::SendToMicroscope(const std::string& command) {
  if (!hardwareAvailable_ || owner_ == nullptr) return {};
  KyrApi& kyr = owner_->Kyr();
  KyrHandle* stand = owner_->Stand();
  // A failure is shown as the error of the command's component.
  const std::int32_t module = ModuleOfStandCommand(command);
  std::uint32_t err = 0;
  const std::int32_t mode = kyr.KyrGetStandAckMode(stand, &err);
  kyr.KyrSetStandAckMode(stand, 1, &err);
  if (err != 0) owner_->ReportKyrErrorOf(module);
  std::array<char, kAnswerSize> answer{};
  kyr.KyrByPass(stand, command.c_str(), nullptr, answer.data(), &err);
  // Kept apart because restoring the mode below overwrites err.
  const bool sent = err == 0;
  if (!sent) owner_->ReportKyrErrorOf(module);
  // Runs after a failed command too; otherwise the stand would be left in acknowledge mode 1.
  kyr.KyrSetStandAckMode(stand, mode, &err);
  if (err != 0) owner_->ReportKyrErrorOf(module);
  answer.back() = '\0';
  return sent ? std::string(answer.data()) : std::string();
}

void CUJO2DirectRemote::LOGFileDelete() {
  const std::string path = plat::MapPath(traceFilePath_);
  if (path.empty()) return;
  // O_TRUNC without O_CREAT empties an existing file and does not ask for a new one.
  const int fd = plat::OpenWithoutLinks(path, O_WRONLY | O_TRUNC, plat::kSharedFileMode);
  if (fd >= 0) ::close(fd);
}

std::string CUJO2DirectRemote::MicSetMethods(int ob, bool bf, bool df, bool ph, bool ic) {
  if (!IsObjective(ob)) return {};
  std::string command = TableCommand(ob, kItemAllowedMethods);
  command += kAllowedMethodsLeadingDigits;
  // With only BF and PH allowed the digits are 0011, in the order IC, DF, PH, BF.
  for (bool allowed : {ic, df, ph, bf}) command += allowed ? '1' : '0';
  return SendToMicroscope(command);
}

// Shared by the setters with a number per method. Values 1, 2, 3, 4 for BF, DF, PH, IC go out as
// "4 2 3 1 ", with a blank after the last one as well.
std::string CUJO2DirectRemote::SetValueItem(int ob, std::string_view item, int bf, int df, int ph, int ic) {
  if (!IsObjective(ob)) return {};
  std::string command = TableCommand(ob, item);
  command += kValueLeadingFields;
  for (int value : {ic, df, ph, bf}) {
    command += std::to_string(value);
    command += ' ';
  }
  return SendToMicroscope(command);
}

std::string CUJO2DirectRemote::MicSetApertureDiameter(int ob, int bf, int df, int ph, int ic) {
  return SetValueItem(ob, kItemApertureDiameter, bf, df, ph, ic);
}

std::string CUJO2DirectRemote::MicSetCondensor(int ob, int bf, int df, int ph, int ic) {
  return SetValueItem(ob, kItemCondensor, bf, df, ph, ic);
}

std::string CUJO2DirectRemote::MicSetICTurret(int ob, int bf, int df, int ph, int ic) {
  return SetValueItem(ob, kItemICTurret, bf, df, ph, ic);
}

std::string CUJO2DirectRemote::MicSetICTurretFine(int ob, int bf, int df, int ph, int ic) {
  return SetValueItem(ob, kItemICTurretFine, bf, df, ph, ic);
}

std::string CUJO2DirectRemote::MicSetFluoCube(int ob, int bf, int df, int ph, int ic) {
  return SetValueItem(ob, kItemFluoCube, bf, df, ph, ic);
}

std::string CUJO2DirectRemote::MicSetPolarisator(int ob, int bf, int df, int ph, int ic) {
  return SetValueItem(ob, kItemPolarisator, bf, df, ph, ic);
}

std::string CUJO2DirectRemote::MicSetLampIntensity(int ob, int bf, int df, int ph, int ic) {
  return SetValueItem(ob, kItemLampIntensity, bf, df, ph, ic);
}

std::string CUJO2DirectRemote::MicSetActualMethod(int m) {
  // The stand numbers the methods differently: kMethodPH is 3 here but is sent as 1, while
  // kMethodDF is 2 in both.
  const int code = IsMethod(m) ? StandCodeOfMethod(m) : 0;
  return SendToMicroscope(std::string(kCurrentMethodCommand) + std::to_string(code));
}

std::string CUJO2DirectRemote::MicSetDefaultValues() {
  // The aperture default is the diaphragm's upper limit, read first.
  std::string aperture;
  if (owner_ != nullptr && owner_->Trdiamod() != nullptr && owner_->IsUjo2Stand()) {
    std::int32_t first = 47;
    std::int32_t second = 0;
    std::uint32_t err = 0;
    owner_->Kyr().TrdGetApertureDiaMinMaxPos(owner_->Trdiamod(), &first, &second, &err);
    if (err != 0) {
      owner_->ReportKyrError();
      // Leaves before the first command, so a failed read does not leave the table half
      // programmed.
      return {};
    }
    aperture = std::to_string(first);
  }
  // Written in the order IC, DF, PH, BF: IC gets 1 and the other three the limit, so a limit of 47
  // gives "1 47 47 47".
  const std::string apertureValues = "1 " + aperture + " " + aperture + " " + aperture;
  // Every row follows that order too; the polariser row "1 0 0 0" therefore sets it for IC alone.
  const std::pair<std::string_view, std::string> items[] = {
      {kItemApertureDiameter, std::string(kValueLeadingFields) + apertureValues},
      {kItemCondensor, std::string(kValueLeadingFields) + "1 1 1 1"},
      {kItemICTurret, std::string(kValueLeadingFields) + "4 4 4 4"},
      {kItemICTurretFine, std::string(kValueLeadingFields) + "0 0 0 0"},
      {kItemFluoCube, std::string(kValueLeadingFields) + "1 1 1 1"},
      {kItemPolarisator, std::string(kValueLeadingFields) + "1 0 0 0"},
      {kItemLampIntensity, std::string(kValueLeadingFields) + "1000 1000 1000 1000"},
  };
  // Eight commands for each of six objectives, then six more below, make 54. A failed one does not
  // stop the rest.
  for (int ob = 1; ob <= kObjectiveCount; ++ob) {
    SendToMicroscope(TableCommand(ob, kItemAllowedMethods) + std::string(kAllowedMethodsLeadingDigits) + "0001");
    for (const auto& [item, values] : items) SendToMicroscope(TableCommand(ob, item) + values);
  }
  std::string answer;
  constexpr const char* kSetPreferred = qzcmd::WithBlank<qzcmd::condenser::kSetPreferredMethod>::text;
  // Each pass overwrites the answer, so the caller gets the one for objective 6.
  for (int ob = 1; ob <= kObjectiveCount; ++ob) answer = SendToMicroscope(kSetPreferred + std::to_string(ob) + " -1");
  return answer;
}

}  // namespace qz

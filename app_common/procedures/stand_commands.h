// The raw stand commands of the inverted stand UJO2 as fixed text pieces:
// command prefixes of the condenser unit (82), the aperture diaphragm (84),
// the IC prism (85) and the polariser (98), and the fragments of the
// per-objective method-table command "82031". A prefix is the five-digit
// code and one blank, so parameters follow directly; the codes are named in
// the current stand's command table.
#pragma once

#include <array>
#include <string_view>

#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace qz {

namespace stand_command_detail {
namespace condenser = qzcmd::condenser;
namespace aperture = qzcmd::aperture;
namespace ic_turret = qzcmd::ic_turret;
namespace polariser = qzcmd::polariser;

// A code and its blank: the prefix its parameters follow.
template <const char (&Code)[qzcmd::kWireCodeLength + 1]>
inline constexpr std::string_view kPrefix = qzcmd::WithBlank<Code>::text;
}  // namespace stand_command_detail

// The pieces the direct remote link composes its commands from.
inline constexpr std::string_view kMethodTableCommand =
    stand_command_detail::kPrefix<qzcmd::condenser::kSetMethodTableItem>;
inline constexpr std::string_view kCurrentMethodCommand =
    stand_command_detail::kPrefix<qzcmd::condenser::kSetCurrentMethod>;
inline constexpr std::string_view kItemAllowedMethods = "4 ";
inline constexpr std::string_view kItemApertureDiameter = "11 ";
inline constexpr std::string_view kItemCondensor = "12 ";
inline constexpr std::string_view kItemICTurret = "13 ";
inline constexpr std::string_view kItemICTurretFine = "14 ";
inline constexpr std::string_view kItemFluoCube = "15 ";
inline constexpr std::string_view kItemPolarisator = "16 ";
inline constexpr std::string_view kItemLampIntensity = "17 ";
// The twelve leading characters of the 16-digit allowed-method bit string.
inline constexpr std::string_view kAllowedMethodsLeadingDigits = "000000000000";
// The twelve leading value fields of the value items.
inline constexpr std::string_view kValueLeadingFields = "0 0 0 0 0 0 0 0 0 0 0 0 ";

namespace stand_command_detail {
// Every entry of the table, by group.
inline constexpr std::array<std::string_view, 69> StandCommandPrefixTable = {
    // condenser unit, codes 031 to 045
    kMethodTableCommand, kPrefix<condenser::kMethodTableItem>, kPrefix<condenser::kSetMethods>,
    kPrefix<condenser::kMethods>, kCurrentMethodCommand, kPrefix<condenser::kCurrentMethod>,
    kPrefix<condenser::kCommand037>, kPrefix<condenser::kSetPreferredMethod>, kPrefix<condenser::kPreferredMethod>,
    qzcmd::WithParameter<condenser::kSetProcedureDialog, '1'>::text,
    qzcmd::WithParameter<condenser::kSetProcedureDialog, '0'>::text, kPrefix<condenser::kProcedureDialog>,
    // aperture diaphragm
    kPrefix<aperture::kInitialise>, kPrefix<aperture::kCommand021>, kPrefix<aperture::kSetPosition>,
    kPrefix<aperture::kPosition>, kPrefix<aperture::kCommand024>, kPrefix<aperture::kStoreOffset>,
    kPrefix<aperture::kCommand026>, kPrefix<aperture::kMinPosition>, kPrefix<aperture::kMaxPosition>,
    // condenser unit, codes 020 to 030
    kPrefix<condenser::kCommand020>, kPrefix<condenser::kCommand021>, kPrefix<condenser::kSetPosition>,
    kPrefix<condenser::kPosition>, kPrefix<condenser::kCommand024>, kPrefix<condenser::kFilterName>,
    kPrefix<condenser::kSetFilterName>, kPrefix<condenser::kMinPosition>, kPrefix<condenser::kMaxPosition>,
    // IC prism
    kPrefix<ic_turret::kCommand020>, kPrefix<ic_turret::kCommand021>, kPrefix<ic_turret::kSetPosition>,
    kPrefix<ic_turret::kPosition>, kPrefix<ic_turret::kPrismType>, kPrefix<ic_turret::kSetPrismType>,
    kPrefix<ic_turret::kMinPosition>, kPrefix<ic_turret::kMaxPosition>, kPrefix<ic_turret::kCommand028>,
    kPrefix<ic_turret::kCommand029>, kPrefix<ic_turret::kCommand030>, kPrefix<ic_turret::kSetFinePosition>,
    // polariser
    kPrefix<polariser::kCommand020>, kPrefix<polariser::kCommand021>, kPrefix<polariser::kSetPosition>,
    kPrefix<polariser::kPosition>, kPrefix<polariser::kCommand024>, kPrefix<polariser::kCommand027>,
    kPrefix<polariser::kCommand028>,
    // objective numbers
    "1 ", "2 ", "3 ", "4 ", "5 ", "6 ",
    // method-table item numbers
    kItemAllowedMethods, kItemApertureDiameter, kItemCondensor, kItemICTurret, kItemICTurretFine, kItemFluoCube,
    kItemPolarisator, kItemLampIntensity,
    // method-table leading fields
    kValueLeadingFields, kAllowedMethodsLeadingDigits,
    // value fragments
    "0 ", "0 ", "0 ", "0"};
}  // namespace stand_command_detail

using stand_command_detail::StandCommandPrefixTable;

}  // namespace qz

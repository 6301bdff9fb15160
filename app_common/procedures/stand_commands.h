// The raw stand commands of the inverted stand UJO2 as fixed text pieces:
// command prefixes of the condenser unit (82), the aperture diaphragm (84),
// the IC prism (85) and the polariser (98), and the fragments of the
// per-objective method-table command "82031". A prefix is the five-digit
// code and one blank, so parameters follow directly.
#pragma once

#include <array>
#include <string_view>

namespace qz {

// The pieces the direct remote link composes its commands from.
inline constexpr std::string_view kMethodTableCommand = "82031 ";
inline constexpr std::string_view kCurrentMethodCommand = "82035 ";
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

// Every entry of the table, by group.
inline constexpr std::array<std::string_view, 69> StandCommandPrefixTable = {
    // condenser unit, codes 031 to 045
    kMethodTableCommand, "82032 ", "82033 ", "82034 ", kCurrentMethodCommand, "82036 ", "82037 ", "82038 ",
    "82039 ", "82044 1", "82044 0", "82045 ",
    // aperture diaphragm
    "84020 ", "84021 ", "84022 ", "84023 ", "84024 ", "84025 ", "84026 ", "84029 ", "84030 ",
    // condenser unit, codes 020 to 030
    "82020 ", "82021 ", "82022 ", "82023 ", "82024 ", "82027 ", "82028 ", "82029 ", "82030 ",
    // IC prism
    "85020 ", "85021 ", "85022 ", "85023 ", "85024 ", "85025 ", "85026 ", "85027 ", "85028 ", "85029 ",
    "85030 ", "85031 ",
    // polariser
    "98020 ", "98021 ", "98022 ", "98023 ", "98024 ", "98027 ", "98028 ",
    // objective numbers
    "1 ", "2 ", "3 ", "4 ", "5 ", "6 ",
    // method-table item numbers
    kItemAllowedMethods, kItemApertureDiameter, kItemCondensor, kItemICTurret, kItemICTurretFine, kItemFluoCube,
    kItemPolarisator, kItemLampIntensity,
    // method-table leading fields
    kValueLeadingFields, kAllowedMethodsLeadingDigits,
    // value fragments
    "0 ", "0 ", "0 ", "0"};

}  // namespace qz

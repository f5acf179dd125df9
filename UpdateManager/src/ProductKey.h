#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace Tarvel::UpdateManager
{

// Product types and platform texts of the catalogue.
inline constexpr const char* kProductTypeSoft = "soft";
inline constexpr const char* kProductTypeFirmware = "firmware";
inline constexpr const char* kProductTypeManual = "manual";
inline constexpr const char* kPlatformWindows = "windows";
inline constexpr const char* kPlatformLinux = "linux";

// One product of the catalogue: its sku (or numeric product id as text) and its type.
// Ordered by sku, then type, as byte strings.
// Threads: a value; any thread.
struct ProductKey
{
    std::string sku;
    std::string type;

    friend bool operator==(const ProductKey&, const ProductKey&) = default;
    friend std::strong_ordering operator<=>(const ProductKey&, const ProductKey&) = default;
};

enum ProductStatus : int32_t
{
    StatusUnknown = 0,
    StatusUpToDate = 1,
    StatusUpdateNeeded = 2,
    StatusWaitingForOtherDownloads = 3,
    StatusDownloadInProgress = 4,
    StatusDownloadPaused = 5,
    StatusDownloadInterrupted = 6,
    StatusDownloadError = 7,
    StatusInstallerAvailable = 8,
    StatusInstallerStart = 9,
    StatusInstallInProgress = 10,
    StatusInstallComplete = 11,
    StatusInstallError = 12,
    StatusUninstallerStart = 13,
    StatusUninstallInProgress = 14,
    StatusUninstallComplete = 15,
    StatusError = 16,
};

// The state's text as logs show it; "<error state unknown>" outside 0 to 16.
const char* ProductStatusText(int32_t state);

} // namespace Tarvel::UpdateManager

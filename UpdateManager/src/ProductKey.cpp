/*
 * Turns a numeric product state into log text by indexing a table laid out in ProductStatus order.
 */
#include "ProductKey.h"

namespace Tarvel::UpdateManager
{

const char* ProductStatusText(int32_t state)
{
    // A text's position is its enum value: index 8 is StatusInstallerAvailable, so a state added
    // to one must be added to both.
    static constexpr const char* kTexts[] = {
        "unknown",
        "up-to-date",
        "update needed",
        "waiting for other downloads",
        "download in progress",
        "download paused",
        "download interrupted",
        "download error",
        "installer available",
        "installer start",
        "install in progress",
        "install complete",
        "install error",
        "uninstaller start",
        "uninstall in progress",
        "uninstall complete",
        "error",
    };
    if (state < 0 || state >= static_cast<int32_t>(std::size(kTexts)))
        return "<error state unknown>";
    return kTexts[state];
}

} // namespace Tarvel::UpdateManager

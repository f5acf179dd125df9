#include "DfuProgress.h"

namespace Tarvel::USB
{

const char* const DfuStateNames[kDfuStateCount] = {
    "Idle", "Initializing", "Busy", "Entering Dfu Mode", "In Progress", "Entering App Mode", "Finished", "Failed",
};

const char* DfuStateName(DfuState state)
{
    const auto index = static_cast<int32_t>(state);
    if (index < 0 || index >= kDfuStateCount)
        return DfuStateNames[static_cast<int32_t>(DfuState::Failed)];
    return DfuStateNames[index];
}

} // namespace Tarvel::USB

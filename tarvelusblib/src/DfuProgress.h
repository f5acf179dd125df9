#pragma once

#include <cstdint>

namespace Tarvel::USB
{

// Progress states of a firmware transfer.
enum class DfuState : int32_t
{
    Idle = 0,
    Initializing = 1,
    Busy = 2,
    EnteringDfuMode = 3,
    InProgress = 4,
    EnteringAppMode = 5,
    Finished = 6,
    Failed = 7,
};

constexpr int32_t kDfuStateCount = 8;

extern const char* const DfuStateNames[kDfuStateCount];

// Name of a state; values outside the table read as "Failed".
const char* DfuStateName(DfuState state);

// Filled by a device manager's GetDfuProgress. Callers start it as below.
// Threads: a value, filled on the caller's thread.
struct DfuProgress
{
    DfuState state = DfuState::Idle;
    uint8_t dfuStatus = 0;
    uint32_t transferred = 0;
    uint32_t total = 0xFFFFFFFFu;
};

} // namespace Tarvel::USB

#pragma once

#include "FwUpdate/IUpdater.h"

namespace Tarvel::FwUpdate
{

// Writes an image over DFU through a device manager: selects the device, loads the image
// into its DFU interface, starts the transfer and polls the manager's progress every 25 ms
// until the transfer ends, reporting to the progression. Time is counted in the waits it asks
// for, so a scaled sleep function scales the limits too. Whatever the outcome, once the
// device was selected the DFU procedure is ended before Update returns, so that the next
// attempt finds the unit free.
// Threads: Update blocks the updating thread that calls it, as every IUpdater.
class DFUUpdater : public IUpdater
{
public:
    // Polling period, and how long the unit may stay without moving: neither its state nor
    // its byte count changing.
    static constexpr std::chrono::milliseconds PollPeriod{25};
    static constexpr std::chrono::milliseconds StuckLimit{30000};
    // The whole transfer of one image may take the fixed allowance (entering and leaving DFU
    // mode) plus the image at the slowest rate a working unit reaches.
    static constexpr std::chrono::milliseconds FixedAllowance{120000};
    static constexpr uint64_t SlowestBytesPerSecond = 4096;
    static std::chrono::milliseconds TransferLimit(uint64_t imageSize);

    DFUUpdater(uint16_t productId, Progression* progression, SleepFunction sleep = RealSleep());

    // Blocks for the whole transfer. Needs DfuUpdateParameters.
    UpdateResult Update(const UpdateParameters& parameters) override;
    // DFU status byte of the last successful progress query; 255 before any.
    uint8_t State() override { return m_lastDfuStatus; }

private:
    SleepFunction m_sleep;
    uint8_t m_lastDfuStatus = 255;
};

} // namespace Tarvel::FwUpdate

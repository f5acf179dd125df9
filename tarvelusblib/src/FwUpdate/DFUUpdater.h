#pragma once

#include "FwUpdate/IUpdater.h"

namespace Tarvel::FwUpdate
{

// Writes an image over DFU through a device manager: selects the device, loads the image
// into its DFU interface, starts the transfer and polls the manager's progress every 25 ms
// until the transfer ends, reporting to the progression.
class DFUUpdater : public IUpdater
{
public:
    // Polling period, and how long one state other than "In Progress" may last.
    static constexpr std::chrono::milliseconds PollPeriod{25};
    static constexpr std::chrono::milliseconds StuckLimit{30000};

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

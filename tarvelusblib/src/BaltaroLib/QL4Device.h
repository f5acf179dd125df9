#pragma once

#include "BaltaroLib/QLDevice.h"
#include "BaltaroLib/UnitModels.h"

#include <array>
#include <span>

namespace Tarvel::BaltaroLib
{

// Threads: any, as BTDevice: the interface serialises the requests; the model's tables are constant.
struct Ql4Model
{
    static constexpr uint16_t kStateWordCount = 95;
    static constexpr uint16_t kMeterCount = 16;
    static constexpr const UnitModel& kModel = UnitModelNamed("QL4");
    static std::span<const ParamName> Names();
};

extern template class QLDevice<Ql4Model>;

class QL4Device : public QLDevice<Ql4Model>
{
public:
    static constexpr std::array<uint16_t, 2> kProductIds = ProductIdsOf(Ql4Model::kModel);

    using QLDevice::QLDevice;
    // The A button word (parameter 7), which the agent polls.
    bool ReadStateWord(uint16_t& value) override;
};

} // namespace Tarvel::BaltaroLib

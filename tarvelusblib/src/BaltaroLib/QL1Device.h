#pragma once

#include "BaltaroLib/QLDevice.h"
#include "BaltaroLib/UnitModels.h"

#include <array>
#include <span>

namespace Tarvel::BaltaroLib
{

// Threads: any, as BTDevice: the interface serialises the requests; the model's tables are constant.
struct Ql1Model
{
    static constexpr uint16_t kStateWordCount = 23;
    static constexpr uint16_t kMeterCount = 4;
    static constexpr const UnitModel& kModel = UnitModelNamed("QL1");
    static std::span<const ParamName> Names();
};

extern template class QLDevice<Ql1Model>;

class QL1Device : public QLDevice<Ql1Model>
{
public:
    static constexpr std::array<uint16_t, 2> kProductIds = ProductIdsOf(Ql1Model::kModel);

    using QLDevice::QLDevice;
};

} // namespace Tarvel::BaltaroLib

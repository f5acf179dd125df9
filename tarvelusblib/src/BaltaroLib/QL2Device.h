#pragma once

#include "BaltaroLib/QLDevice.h"
#include "BaltaroLib/UnitModels.h"

#include <array>
#include <span>

namespace Tarvel::BaltaroLib
{

// Threads: any, as BTDevice: the interface serialises the requests; the model's tables are constant.
struct Ql2Model
{
    static constexpr uint16_t kStateWordCount = 23;
    static constexpr uint16_t kMeterCount = 4;
    static constexpr const UnitModel& kModel = UnitModelNamed("QL2");
    static std::span<const ParamName> Names();
};

extern template class QLDevice<Ql2Model>;

class QL2Device : public QLDevice<Ql2Model>
{
public:
    static constexpr std::array<uint16_t, 2> kProductIds = ProductIdsOf(Ql2Model::kModel);

    using QLDevice::QLDevice;
};

} // namespace Tarvel::BaltaroLib

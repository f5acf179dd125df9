#include "BaltaroLib/QL2Device.h"
#include "BaltaroLib/QL12Names.h"

namespace Tarvel::BaltaroLib
{

namespace
{

constexpr auto kQL2DeviceNames = Ql12Names("QL2_MAX_PARAM_VALUE");

} // namespace

std::span<const ParamName> Ql2Model::Names()
{
    return kQL2DeviceNames;
}

template class QLDevice<Ql2Model>;

} // namespace Tarvel::BaltaroLib

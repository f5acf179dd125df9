#include "BaltaroLib/QL1Device.h"
#include "BaltaroLib/QL12Names.h"

namespace Tarvel::BaltaroLib
{

namespace
{

constexpr auto kQL1DeviceNames = Ql12Names("QL1_MAX_PARAM_VALUE");

} // namespace

std::span<const ParamName> Ql1Model::Names()
{
    return kQL1DeviceNames;
}

template class QLDevice<Ql1Model>;

} // namespace Tarvel::BaltaroLib

#include "BaltaroLib/QL1Device.h"

namespace Tarvel::BaltaroLib
{

namespace
{

constexpr ParamName kNames[] = {
    {"INPUT_INST", 0},
    {"INPUT_TYPE", 1},
    {"INPUT_VU", 2},
    {"INPUT_48V", 4},
    {"OUTPUT_DIRECTMONO", 5},
    {"LOOPBACKMIX_CHANLEVELLEFT", 6},
    {"LOOPBACKMIX_CHANLEVELRIGHT", 12},
    {"LOOPBACKMIX_INPUTMUTE", 18},
    {"LOOPBACK", 19},
    {"LOOPBACKMIX_TO_USBIN1_2", 20},
    {"LOOPBACKMIX_TO_SPEAKERS_PHONES", 21},
    {"LOOPBACKMIX_OUTPUTLEVEL", 22},
    {"QL1_MAX_PARAM_VALUE", 23},
};

} // namespace

std::span<const ParamName> Ql1Model::Names()
{
    return kNames;
}

template class QLDevice<Ql1Model>;

} // namespace Tarvel::BaltaroLib

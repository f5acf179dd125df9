#pragma once

#include "BaltaroLib/ParamNames.h"

#include <array>
#include <string_view>

namespace Tarvel::BaltaroLib
{

// QL1 and QL2 share one state layout; only the name of the last entry tells the model.
constexpr std::array<ParamName, 13> Ql12Names(std::string_view maxParamName)
{
    return {{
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
        {maxParamName, 23},
    }};
}

} // namespace Tarvel::BaltaroLib

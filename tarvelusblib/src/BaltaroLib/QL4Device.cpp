#include "BaltaroLib/QL4Device.h"

namespace Tarvel::BaltaroLib
{

namespace
{

// Ids are word indices in the state block; a parameter spanning one word per channel is
// named by its first word.
constexpr ParamName kQL4DeviceNames[] = {
    {"INPUT_INST", 0},
    {"INPUT_TYPE", 1},
    {"INPUT_VU", 2},
    {"INPUT_48V", 3},
    {"OUTPUT_DIRECTMONO", 4},
    {"LOOPBACK", 5},
    {"INPUT_3_4_LINK", 6},
    {"ABUTTON", 7},
    {"LEDINTENSITY", 8},
    {"MAINMIXCHANLEVELLEFT", 9},
    {"MAINMIXCHANLEVELRIGHT", 19},
    {"CUE1MIXCHANLEVELLEFT", 29},
    {"CUE1MIXCHANLEVELRIGHT", 39},
    {"CUE2MIXCHANLEVELLEFT", 49},
    {"CUE2MIXCHANLEVELRIGHT", 59},
    {"MAINMIXBUSLEVEL", 69},
    {"CUE1MIXBUSLEVEL", 70},
    {"CUE2MIXBUSLEVEL", 71},
    {"DIGITALTRIM", 72},
    {"MAINMIXCHANMUTE", 76},
    {"CUE1MIXCHANMUTE", 77},
    {"CUE2MIXCHANMUTE", 78},
    {"MAINMIXCHANSOLO", 79},
    {"CUE1MIXCHANSOLO", 80},
    {"CUE2MIXCHANSOLO", 81},
    {"MAINMIXCHANSHOW", 82},
    {"CUE1MIXCHANSHOW", 83},
    {"CUE2MIXCHANSHOW", 84},
    {"MAINMIXCHANSTEREOSHOW", 85},
    {"CUE1MIXCHANSTEREOSHOW", 86},
    {"CUE2MIXCHANSTEREOSHOW", 87},
    {"AUDIOROUTINGMAINOUTPUT", 88},
    {"AUDIOROUTINGALTOUTPUT", 89},
    {"AUDIOROUTINGLOOPBACKOUTPUT", 90},
    {"RFU1", 91},
    {"RFU2", 92},
    {"RFU3", 93},
    {"STATECONFIG", 94},
    {"QL4_MAX_PARAM_VALUE", 95},
};

constexpr uint16_t kButtonParam = 7;

} // namespace

std::span<const ParamName> Ql4Model::Names()
{
    return kQL4DeviceNames;
}

template class QLDevice<Ql4Model>;

bool QL4Device::ReadStateWord(uint16_t& value)
{
    uint8_t bytes[2] = {0, 0};
    if (!GetParam(kButtonParam, 0, bytes, 0))
        return false;
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

} // namespace Tarvel::BaltaroLib

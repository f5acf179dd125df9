/*
 * Maps parameter names to numeric ids for a unit with a single name table, then hands the request
 * to the numeric overloads. The table is computed at compile time, and both by-name calls and
 * Names use that one copy.
 */
#include "BaltaroLib/BTX8Device.h"

#include <array>
#include <string_view>

namespace Tarvel::BaltaroLib
{

namespace
{

// The id is the position; position 6 is reserved and matches no name.
constexpr std::array<std::string_view, 30> kNameList = {
    "iSTATEVERSION",
    "iAPPSTATUS",
    "iFWVERSION",
    "iHWVERSION",
    "iPRODUCTTYPE",
    "iSERIALNUMBER",
    "",
    "iBOOTMODE",
    "iUSBCONNECTED",
    "iHWSTATUSDETECTS",
    "iHWSTATUSIOEXPREG1",
    "iOUTWAVEGENERATOR",
    "iDIAGMODE",
    "iDIAGCONTROLHW",
    "iDIAGBUTTONS",
    "iDIAGLEDS",
    "iCLOCKVALIDITY",
    "iCLOCKFREQPREFERRED",
    "iCLOCKFREQINTERNAL",
    "iCLOCKFREQADAT",
    "iCLOCKFREQWCLK",
    "iCLOCKSRCSELECTED",
    "iCLOCKSRCPREFERRED",
    "iFORCEDOUBLESMUX",
    "iWCLKTERMINATION",
    "iOUTPUTSHWMUTE",
    "iINPUTPAD",
    "iINPUTLINK",
    "iAUDIOROUTING",
    "iBTX8_MAX_PARAM_VALUE",
};

// Reserved and maximum entries are kept, so each id equals its position: iSERIALNUMBER is 5,
// iBOOTMODE is 7.
constexpr auto BTX8DeviceMakeTable()
{
    std::array<ParamName, kNameList.size()> table{};
    for (size_t i = 0; i < kNameList.size(); ++i)
        table[i] = ParamName{kNameList[i], static_cast<uint16_t>(i)};
    return table;
}

constexpr auto kNames = BTX8DeviceMakeTable();

} // namespace

std::span<const ParamName> BTX8Device::Names()
{
    // The span refers to a constant with static storage, so it never dangles.
    return kNames;
}

bool BTX8Device::GetParam(const std::string& name, uint16_t subIndex, void* value, uint8_t block)
{
    // Only block 0 exists here; another block fails without a log entry, while an unknown name in
    // block 0 is logged.
    if (block != 0)
        return false;
    const auto id = FindParamId(kNames, name);
    if (!id)
    {
        LogParamNameMiss("GetParam", name);
        return false;
    }
    return GetParam(*id, subIndex, value, 0);
}

bool BTX8Device::SetParam(const std::string& name, uint16_t subIndex, const void* value, uint8_t block)
{
    if (block != 0)
        return false;
    const auto id = FindParamId(kNames, name);
    if (!id)
    {
        LogParamNameMiss("SetParam", name);
        return false;
    }
    return SetParam(*id, subIndex, value, 0);
}

} // namespace Tarvel::BaltaroLib

/*
 * Builds the list that pairs channel-name parameters with their fields in the device's names
 * block. The table of enumerator names is fetched once, then each family prefix with its number is
 * looked up: iADATINNAME3 gives the index for ADATInName3.
 */
#include "Controller/State/BtTower/BtTowerNames.h"

#include "BaltaroLib/BTSSDevice.h"
#include "Controller/State/BtTower/BtTowerFw.h"

namespace Tarvel::Baltaro::BtTower
{

std::vector<ChannelNameField> ChannelNameFields()
{
    struct Family
    {
        const char* enumerator;
        const char* parameter;
    };
    static constexpr Family kInterleaved[] = {{"iANALOGINNAME", "AnalogInName"},
                                              {"iADATINNAME", "ADATInName"},
                                              {"iADATOUTNAME", "ADATOutName"},
                                              {"iIMMERSIVECHANNELNAME", "ImmersiveChannelName"}};
    static constexpr Family kAnalogOut{"iANALOGOUTNAME", "AnalogOutName"};

    const auto table = BaltaroLib::BTSSDevice::Names(BtTowerFw::kNamesBlock);
    std::vector<ChannelNameField> fields;
    auto add = [&](const Family& family, int n) {
        const std::string suffix = std::to_string(n);
        // A missing enumerator adds no entry, so the list holds at most 4 * 16 + 12 = 76 fields.
        if (const auto index = BaltaroLib::FindParamId(table, family.enumerator + suffix))
            fields.push_back(ChannelNameField{family.parameter + suffix, *index});
    };
    for (int n = 1; n <= 16; ++n)
    {
        for (const Family& family : kInterleaved)
            add(family, n);
    }
    for (int n = 1; n <= 12; ++n)
        add(kAnalogOut, n);
    return fields;
}

} // namespace Tarvel::Baltaro::BtTower

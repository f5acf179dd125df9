// Expansion of the placeholder words of the larger interfaces' parameter names.
#include <gtest/gtest.h>

#include <string>

#include "Controller/DeviceParameterNames.h"

namespace
{

using namespace Tarvel::Baltaro::DeviceParameterNames;

// Checks that the two expanders turn placeholder words in a parameter name into the numbers and
// channel types shown to the user, and that words with no value stay in place.
TEST(DeviceParameterNamesTest, PlaceholdersExpandPerModel)
{
    EXPECT_EQ(ExpandBt4Name("Input CHANNEL_IDX Gain", 0, -1, 0), "Input 1 Gain");
    EXPECT_EQ(ExpandBt4Name("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Level", 1, 9, 2), "Mixer 2 SPDIF 2 Level");
    EXPECT_EQ(ExpandBt4Name("Mixer MIXER_IDX CHANNEL_TYPE CHANNEL_IDX Level", 0, 18, 1), "Mixer 1 USB 1 Level");
    // Stereo pairs count from 0: pair 2 covers channels 2*2+1 and 2*2+2, hence 5-6.
    EXPECT_EQ(ExpandBt4Name("ADAT Output STEREO_IDX Source", 2, -1, 0), "ADAT Output 5-6 Source");
    // Index -1 is not refused: one is added as usual, giving 0.
    EXPECT_EQ(ExpandBt4Name("Loopback CHANNEL_IDX Vu", -1, -1, 0), "Loopback 0 Vu");

    EXPECT_EQ(ExpandBtxrName("Analog STEREO_CHANNEL_NAME Source", 3, -1), "Analog 7-8 Source");
    // Pair 3 is the last with a name here; pair 4 leaves the placeholder standing.
    EXPECT_EQ(ExpandBtxrName("Analog STEREO_CHANNEL_NAME Source", 4, -1), "Analog STEREO_CHANNEL_NAME Source");
    EXPECT_EQ(ExpandBtxrName("Mixer CHANNEL_TYPE CHANNEL_IDX Mute", 0, 15), "Mixer ADAT 1 Mute");
    // Neighbouring channels 15 and 16 differ in type, and numbering starts again at 1.
    EXPECT_EQ(ExpandBtxrName("Mixer CHANNEL_TYPE CHANNEL_IDX Mute", 0, 16), "Mixer USB 1 Mute");
    // A word no step replaces stays as written.
    EXPECT_EQ(ExpandBtxrName("Mixer MIXER_IDX Level", 0, -1), "Mixer MIXER_IDX Level");

    EXPECT_STREQ(kBt4Names.back(), "Talkback Vu");
    EXPECT_STREQ(kBtxrNames.back(), "ADAT STEREO_CHANNEL_NAME Source");
    EXPECT_STREQ(kLastConnectedDevice, "LastConnectedDevice");
}

} // namespace

// Displays that report no refresh rate (Xvfb among them) are given 60 Hz, the others keep theirs.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/graphics/DisplayRefreshRate.h"

namespace
{

using namespace Tarvel::JuceTarvelLib;

TEST(DisplayRefreshRateOnScreenTest, DisplaysWithoutARateGetTheStandardOneAndOthersKeepTheirs)
{
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    ASSERT_FALSE(displays.displays.isEmpty());
    const juce::Array<juce::Displays::Display> saved = displays.displays;
    // The first display reports nothing, a second one (a copy of it) 75 Hz, a third 0.2 Hz,
    // which JUCE rounds to none.
    displays.displays.getReference(0).verticalFrequencyHz.reset();
    displays.displays.add(displays.displays.getReference(0));
    displays.displays.getReference(1).verticalFrequencyHz = 75.0;
    displays.displays.add(displays.displays.getReference(0));
    displays.displays.getReference(2).verticalFrequencyHz = 0.2;

    const int changed = GiveDisplaysWithoutRateTheStandardRate();
    const auto rate = [&](int i) { return displays.displays.getReference(i).verticalFrequencyHz; };
    const auto first = rate(0), second = rate(1), third = rate(2);
    const int again = GiveDisplaysWithoutRateTheStandardRate();
    displays.displays = saved;

    EXPECT_EQ(changed, 2);
    EXPECT_EQ(first, kStandardRefreshRateHz);
    EXPECT_EQ(second, 75.0);
    EXPECT_EQ(third, kStandardRefreshRateHz);
    EXPECT_EQ(again, 0) << "nothing is left to change";
}

} // namespace

#include "core/graphics/DisplayRefreshRate.h"

#include <cmath>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "CLog.h"

namespace Tarvel::JuceTarvelLib
{

int GiveDisplaysWithoutRateTheStandardRate()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The display list is the desktop's own, which it changes in place on a screen change;
    // JUCE hands it out read-only, but the object itself is not const.
    auto& displays = const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    int changed = 0;
    for (juce::Displays::Display& display : displays.displays)
    {
        // JUCE rounds the rate and takes 0 for "none".
        if (std::lround(display.verticalFrequencyHz.value_or(0.0)) != 0)
            continue;
        display.verticalFrequencyHz = kStandardRefreshRateHz;
        ++changed;
    }
    if (changed > 0)
        TLOG("render", CLog::Notice,
             std::to_string(changed) + " display(s) report no refresh rate: windows repaint at most at 60 Hz");
    return changed;
}

} // namespace Tarvel::JuceTarvelLib

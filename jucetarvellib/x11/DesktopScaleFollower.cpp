#include "DesktopScaleFollower.h"

#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/DesktopScale.h"

namespace Tarvel::JuceTarvelLib
{

std::string FollowDesktopScale(double* scale)
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    const juce::Displays::Display* primary = desktop.getDisplays().getPrimaryDisplay();
    const double global = desktop.getGlobalScaleFactor();
    // The display's scale includes the global factor set so far.
    const double display = primary != nullptr && global > 0 ? primary->scale / global : 1.0;
    const Platform::DesktopScale wanted = Platform::ReadDesktopScale();
    std::string said;
    if (!wanted.source.empty() && display > 0)
    {
        const double factor = wanted.factor / display;
        if (std::abs(factor - global) > 0.01)
            desktop.setGlobalScaleFactor(static_cast<float>(factor));
        said = wanted.source;
    }
    if (scale != nullptr)
        *scale = display * desktop.getGlobalScaleFactor();
    return said;
}

} // namespace Tarvel::JuceTarvelLib

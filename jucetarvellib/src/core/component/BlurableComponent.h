#pragma once

// A smart component that its user can draw with a motion blur. Its user reads and writes the
// blur state directly.
//
// Thread: the message thread.

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class BlurableComponent : public DeclarativeUI::SmartComponent
{
public:
    enum BlurDirection : int
    {
        BlurNone = 0,
        BlurHorizontal = 1,
        BlurVertical = 2,
    };

    explicit BlurableComponent(const std::string& title)
        : SmartComponent(title)
    {
    }

    int blurDirection = BlurNone;
    float blurAmount = 0.0f;
    bool needsRerender = false;
    // The component's mouse-click settings, saved while it is drawn blurred.
    bool savedInterceptsClicks = true;
    bool savedChildrenInterceptClicks = true;
};

} // namespace Tarvel::JuceTarvelLib

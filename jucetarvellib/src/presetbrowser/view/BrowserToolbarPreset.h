#pragma once

// The preset browser's toolbar as far as the tutorials reach it: the component named
// "ToolbarPreset" whose signal "TutoClicked" opens the tutorial list.
//
// Thread: message thread only.

#include "component/SmartComponent.h"

#include <boost/signals2/signal.hpp>

namespace Tarvel::JuceTarvelLib
{

class BrowserToolbarPreset : public DeclarativeUI::SmartComponent
{
public:
    explicit BrowserToolbarPreset(const std::string& name)
        : SmartComponent(name)
    {
        RegisterSignal("TutoClicked", &tutoClicked);
    }

    boost::signals2::signal<void()> tutoClicked;
};

} // namespace Tarvel::JuceTarvelLib

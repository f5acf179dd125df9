#pragma once

// What every button of the framework is: a smart component with a toggle state. Tabbed groups
// select their pages through it.
//
// Thread: the message thread only.

#include <string>

#include "DeclarativeUI/Component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ButtonBase : public DeclarativeUI::SmartComponent
{
public:
    explicit ButtonBase(const std::string& name)
        : SmartComponent(name)
    {
    }

    virtual void SetToggleState(bool on) { m_toggleState = on; }
    bool GetToggleState() const { return m_toggleState; }

private:
    bool m_toggleState = false;
};

} // namespace Tarvel::JuceTarvelLib

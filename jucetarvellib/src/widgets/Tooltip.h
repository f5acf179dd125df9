#pragma once

#include "DeclarativeUI/Component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

// The bubble that shows a component's tooltip text; its look and placement come with the
// tooltip widgets.
class Tooltip : public DeclarativeUI::SmartComponent
{
public:
    Tooltip() : SmartComponent("Tooltip") {}
};

} // namespace Tarvel::JuceTarvelLib

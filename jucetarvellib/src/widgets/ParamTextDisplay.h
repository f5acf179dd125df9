#pragma once

// Shows the text of one parameter: the text itself for a text parameter, else its value text.
//
// Thread: message thread only.

#include "binding/IViewControlled.h"
#include "component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class ParamTextDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);

    void UpdateViewFromModel(int32_t id) override;
};

} // namespace Tarvel::JuceTarvelLib

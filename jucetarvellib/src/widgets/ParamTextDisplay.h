#pragma once

// Shows the text of one parameter: the text itself for a text parameter, else its value text.
// With "value-unit-display" a number is followed by a blank and the parameter's unit, unless
// the value text already ends with it (level texts bring their own "dB") or the parameter
// has value names.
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
    // The description's own text attributes are read after construction: the value is shown
    // again once they are in.
    void UpdateAfterChildrenLoading() override;

    // Refreshes the text at once.
    void SetValueUnitDisplay(bool on);
    bool GetValueUnitDisplay() const { return mValueUnitDisplay; }

private:
    bool mValueUnitDisplay = false;
};

} // namespace Tarvel::JuceTarvelLib

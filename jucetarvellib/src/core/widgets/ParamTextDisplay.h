#pragma once

// Shows the text of one parameter: the text itself for a text parameter, else its value text.
// With "value-unit-display" a number is followed by a blank and the parameter's unit, unless
// the value text already ends with it (level texts bring their own "dB") or the parameter
// has value names. With "pan-display" the normalised value reads as a pan position: "C" at
// the centre, else the side and the percentage of the way to it ("L 30", "R 100").
//
// Thread: message thread only.

#include <string>

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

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
    void SetPanDisplay(bool on);
    bool GetPanDisplay() const { return mPanDisplay; }

    // The pan text of normalised value v (0 left, 0.5 centre, 1 right).
    static std::string PanText(float v);

private:
    bool mValueUnitDisplay = false;
    bool mPanDisplay = false;
};

} // namespace Tarvel::JuceTarvelLib

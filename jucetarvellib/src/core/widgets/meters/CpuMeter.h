#pragma once

// Shows a load as a whole percentage ("37%") on its plain filled background (tag "cpumeter").
// The load is the normalised value of its one parameter; it is not clamped, so 1.5 reads 150%.
//
// Thread: message thread only.

#include "core/binding/IViewControlled.h"
#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class CpuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    CpuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~CpuMeter() override;

    void UpdateViewFromModel(int32_t id) override;
    // The background's colour over the whole bounds (no rounded corners, no image), then the
    // text and the border.
    void PaintDrawables(juce::Graphics& g) override;

    int GetShownPercent() const { return m_shownPercent; }

private:
    // -1 until the first update, so that the first one always writes.
    int m_shownPercent = -1;
};

} // namespace Tarvel::JuceTarvelLib

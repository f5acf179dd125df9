#include "core/widgets/meters/CpuMeter.h"

#include <string>

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

CpuMeter::CpuMeter(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name)
    , IViewControlled(generator, paramId, this)
{
}

CpuMeter::~CpuMeter() = default;

void CpuMeter::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    const float load = GetEntries()[0].controller->GetNormalizedValue();
    const int percent = static_cast<int>(static_cast<double>(load) * 100.0);
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    SetDrawableText(std::to_string(percent) + "%");
    repaint();
}

void CpuMeter::PaintDrawables(juce::Graphics& g)
{
    TDrawable& drawable = GetCurrentDrawable();
    g.setColour(drawable.GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    drawable.DrawText(g);
    drawable.DrawBorder(g);
}

} // namespace Tarvel::JuceTarvelLib

#pragma once

// The meter drawn from an image or an image strip, with an optional peak image or strip.
//
// Thread: message thread only.

#include "core/widgets/meters/IVuMeter.h"
#include "core/widgets/meters/MeterImages.h"

namespace Tarvel::JuceTarvelLib
{

class ImageVuMeter : public IVuMeter
{
public:
    using IVuMeter::IVuMeter;

    void ReadMeterAttributes(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context) override;
    bool NeedsRepaint(float oldValue, float newValue, bool isPeak) override;
    void OnLevelChanged() override;
    void OnPeakChanged() override;
    void PaintDrawables(juce::Graphics& g) override;

    void SetImages(const std::string& fgImage, int32_t count, const std::string& peakImage, int32_t overlap);

    MeterImages images;
};

} // namespace Tarvel::JuceTarvelLib

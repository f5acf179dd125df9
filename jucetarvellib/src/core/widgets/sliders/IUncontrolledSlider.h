#pragma once

#include <cstdint>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

// A bar slider bound to no parameter: subclasses keep the value where they like. Only
// vertical pointer motion drives it (100 pixels for the range 0..1, upward increases),
// whatever its orientation. Message thread only.
class IUncontrolledSlider : public DeclarativeUI::SmartComponent
{
public:
    explicit IUncontrolledSlider(const std::string& name)
        : SmartComponent(name)
    {
    }

    virtual float GetValue() const = 0;
    virtual void SetValue(float value) = 0;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintDrawables(juce::Graphics& g) override;

    // The bar for a value on a component of that size.
    juce::Rectangle<float> GetBarBounds(float value, float width, float height) const;

    int32_t mReserved = 0;
    bool mBipolar = false;
    int32_t mOrientation = 0; // 0 horizontal bar, any other value vertical
    juce::Colour mColour{0xff00ffffu};
    bool mIsDragging = false;
    float mValue = -1.f;
    int32_t mLastScreenY = 0;
};

} // namespace Tarvel::JuceTarvelLib

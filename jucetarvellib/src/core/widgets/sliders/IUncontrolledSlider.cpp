/*
 * Moves a value by vertical drags and paints it as a filled bar. A press reads the value and the
 * pointer's height, a drag adds the motion since the previous event to mValue and hands the result
 * to SetValue, and a release reads the value again. Painting asks GetValue, so the bar shows what
 * the subclass reports.
 */
#include "IUncontrolledSlider.h"

#include <cmath>

namespace Tarvel::JuceTarvelLib
{

void IUncontrolledSlider::mouseDown(const juce::MouseEvent& e)
{
    mIsDragging = true;
    mValue = GetValue();
    mLastScreenY = e.getScreenPosition().y;
}

void IUncontrolledSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!mIsDragging)
        return;
    const int32_t y = e.getScreenPosition().y;
    const int32_t dy = y - mLastScreenY;
    mLastScreenY = y;
    float v = mValue - 0.01f * static_cast<float>(dy);
    const float lower = mBipolar ? -1.f : 0.f;
    if (v > 1.f)
        v = 1.f;
    else if (v < lower)
        v = lower;
    SetValue(v);
    // Keeps the clamped value instead of reading it back, so small moves still add up when a
    // subclass rounds what it stores.
    mValue = v;
    repaint();
}

void IUncontrolledSlider::mouseUp(const juce::MouseEvent&)
{
    mIsDragging = false;
    mValue = GetValue();
}

// A bipolar bar grows from the middle: -0.5 at width 100 covers 25 to 50.
juce::Rectangle<float> IUncontrolledSlider::GetBarBounds(float v, float w, float h) const
{
    const float a = std::fabs(v);
    if (mOrientation == 0)
    {
        if (!mBipolar)
            return {0.f, 0.f, a * w, h};
        const float length = a * 0.5f * w;
        return v > 0.f ? juce::Rectangle<float>(w / 2.f, 0.f, length, h)
                       : juce::Rectangle<float>(w / 2.f - length, 0.f, length, h);
    }
    if (!mBipolar)
        return {0.f, h - a * h, w, a * h};
    const float length = a * 0.5f * h;
    return v > 0.f ? juce::Rectangle<float>(0.f, h / 2.f - length, w, length)
                   : juce::Rectangle<float>(0.f, h / 2.f, w, length);
}

void IUncontrolledSlider::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    g.setColour(mColour);
    g.fillRect(GetBarBounds(GetValue(), static_cast<float>(getWidth()), static_cast<float>(getHeight())));
    DrawBorder(g);
    DrawText(g);
}

} // namespace Tarvel::JuceTarvelLib

#pragma once

// Decoration containers around exactly one child: a soft drop shadow behind its rectangle
// (Shadower) or a glow along its outline (Glower). Their sizes are kept per unit of the
// container's height once the child is built, so the decoration follows interface scaling.
//
// Thread: the message thread only.

#include <string>

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

class Shadower : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    Shadower(const std::string& name, juce::Point<float> offset = {2.0f, 2.0f}, float radius = 4.0f, float alpha = 0.4f,
             bool clipShadow = false);

    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;

    void onSmartComponentToggleStateChanged(DeclarativeUI::SmartComponent* child) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* child) override;
    void onSmartComponentMoved(DeclarativeUI::SmartComponent* child) override;
    void onSmartComponentVisibilityChanged(DeclarativeUI::SmartComponent* child, bool showing) override;

    void SetToggleMode(int mode) { toggleMode = mode; }
    bool IsShadowVisible() const { return shadowVisible; }
    // The pixel radius and offset painted at the container's current height.
    int PixelRadius() const;
    juce::Point<int> PixelOffset() const;
    juce::uint8 ShadowAlpha() const;
    float GetAlpha() const { return alpha; }

private:
    bool UpdateShadowVisibility(DeclarativeUI::SmartComponent& child);

    bool shadowVisible = true;
    // Per unit of height once the child is built; double so that dividing and multiplying
    // back by the same height gives the pixel count again.
    double offsetX;
    double offsetY;
    double radius;
    float alpha;
    bool clipShadow;
    int toggleMode = 1;
};

class Glower : public DeclarativeUI::SmartComponent
{
public:
    // glowThickness in pixels until the child is built.
    Glower(const std::string& name, float glowThickness, juce::Colour glowColour);

    void UpdateAfterChildrenLoading() override;
    void PaintDrawables(juce::Graphics& g) override;

    // The child's outline: its rectangle, rounded like its drawable.
    juce::Path ChildOutline() const;
    float GlowRadius() const { return static_cast<float>(getHeight() * glowThickness); }

private:
    double glowThickness = 0.0;
    juce::Colour glowColour;
};

} // namespace Tarvel::JuceTarvelLib

/*
 * Paints decoration in the container, around the bounds of its only child. Sizes arrive in pixels,
 * are divided by the container's height after the children load, and are multiplied by the current
 * height at paint time. Shadower also listens to its child, because a change there alters what the
 * container has to draw. Glower needs no listener state and derives its outline from the child at
 * each paint.
 */
#include "core/widgets/status/Shadower.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "core/graphics/ShadowEffect.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/widgets/buttons/ButtonBase.h"
#include "core/widgets/status/RoundedOutline.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

// Sizes per unit of height times a height can be anything a description wrote: bounded before
// the conversion so that it cannot overflow.
int ScaledPixels(double perUnit, int height, int limit)
{
    const double value = perUnit * height;
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, -static_cast<double>(limit), static_cast<double>(limit)));
}

void RequireOneChild(const SmartComponent& container, const char* kind)
{
    if (container.GetSmartChildCount() != 1)
        THROW_TARVEL_EXCEPTION(std::string(kind) + " component " + container.getName().toStdString() +
                               " must have only one child.");
}

} // namespace

Shadower::Shadower(const std::string& name, juce::Point<float> offset, float radius_, float alpha_, bool clipShadow_)
    : SmartComponent(name)
    , ISmartComponentListener(name)
    , offsetX(offset.x)
    , offsetY(offset.y)
    , radius(radius_)
    , alpha(alpha_)
    , clipShadow(clipShadow_)
{
}

// Meant to run once: a second call would divide the sizes again. A radius of 4 at height 200
// becomes 0.02, which paints as 8 at height 400. The child count is checked before child 0 is
// fetched for the listener.
void Shadower::UpdateAfterChildrenLoading()
{
    const double height = getHeight();
    if (height > 0.0)
    {
        radius /= height;
        offsetX /= height;
        offsetY /= height;
    }
    RequireOneChild(*this, "Shadower");
    DeclarativeUI::AddListener(GetSmartChild(0), this);
}

// Mode 1 hides the shadow while a button child is toggled on, any other non-zero mode while it is
// off, and 0 ignores the toggle state. A child that is no button follows visibility alone. The
// result tells whether the state changed.
bool Shadower::UpdateShadowVisibility(SmartComponent& child)
{
    const bool before = shadowVisible;
    shadowVisible = child.isVisible();
    if (const auto* button = dynamic_cast<const ButtonBase*>(&child); button != nullptr && toggleMode != 0)
        if (button->GetToggleState() == (toggleMode == 1))
            shadowVisible = false;
    return before != shadowVisible;
}

void Shadower::onSmartComponentToggleStateChanged(SmartComponent* child)
{
    UpdateShadowVisibility(*child);
    repaint();
}

void Shadower::onSmartComponentVisibilityChanged(SmartComponent* child, bool)
{
    if (UpdateShadowVisibility(*child))
        repaint();
}

// The shadow lies outside the child's own area, so the container itself must be redrawn when the
// child changes size.
void Shadower::onSmartComponentResized(SmartComponent*)
{
    repaint();
}

void Shadower::onSmartComponentMoved(SmartComponent*)
{
    repaint();
}

int Shadower::PixelRadius() const
{
    // The conversion truncates, so 0.02 at height 20 gives 0.4 and then 0, which is raised to 1.
    const int pixels = ScaledPixels(radius, getHeight(), ShadowEffect::kMaxPixelRadius);
    return pixels == 0 ? 1 : pixels;
}

juce::Point<int> Shadower::PixelOffset() const
{
    return {ScaledPixels(offsetX, getHeight(), ShadowEffect::kMaxPixelOffset),
            ScaledPixels(offsetY, getHeight(), ShadowEffect::kMaxPixelOffset)};
}

juce::uint8 Shadower::ShadowAlpha() const
{
    // Written as a negation so that NaN also ends up fully transparent. An alpha of 0.4 gives 102.
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(std::lround(alpha * 255.0f));
}

void Shadower::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    if (!shadowVisible || GetSmartChildCount() == 0)
        return;
    ShadowEffect shadow;
    shadow.enabled = true;
    shadow.colour = juce::Colours::black.withAlpha(ShadowAlpha());
    shadow.radius = static_cast<float>(PixelRadius());
    shadow.offset = PixelOffset();
    const juce::Rectangle<int> childBounds = GetSmartChild(0)->getBounds();
    // Restores the clip region on leaving, so the exclusion below affects the shadow only.
    // Excluding the child's bounds keeps the shadow from showing through a translucent child.
    const juce::Graphics::ScopedSaveState saved(g);
    if (clipShadow)
        g.excludeClipRegion(childBounds);
    shadow.DrawForRectangle(g, childBounds.toFloat(), 1.0f);
}

Glower::Glower(const std::string& name, float glowThickness_, juce::Colour glowColour_)
    : SmartComponent(name)
    , glowThickness(glowThickness_)
    , glowColour(glowColour_)
{
}

void Glower::UpdateAfterChildrenLoading()
{
    if (getHeight() > 0)
        glowThickness /= getHeight();
    RequireOneChild(*this, "Glower");
}

// Needs a child to exist; PaintDrawables checks this before calling. The bounds are in the
// container's coordinates, which is where the glow is stroked.
juce::Path Glower::ChildOutline() const
{
    SmartComponent* child = GetSmartChild(0);
    const juce::Rectangle<float> bounds = child->getBounds().toFloat();
    const int corners = child->GetCurrentDrawable().GetRoundedCorners();
    if (corners == 0)
    {
        juce::Path outline;
        outline.addRectangle(bounds);
        return outline;
    }
    return RoundedOutline(bounds, child->GetCurrentDrawable().GetRoundedCornersSize(), corners);
}

void Glower::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    if (GetSmartChildCount() == 0)
        return;
    TLookAndFeel::GetInstance()->StrokePathWithGlow(g, ChildOutline(), 1.0f, GlowRadius(), glowColour);
}

} // namespace Tarvel::JuceTarvelLib

#pragma once

#include <cstdint>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
class SmartComponent;
}

// A visual effect of a component (a shadow), painted before its drawables (placement 0),
// after them (1) or over its children (2), directly or through a cached image that is
// dropped whenever the component moves or is resized. The component owns its effects; an
// effect listens to its component from construction to destruction. Message thread only.
class IComponentFX : public juce::ComponentListener
{
public:
    enum Placement : int32_t
    {
        BehindDrawables = 0,
        AfterDrawables = 1,
        OverChildren = 2,
    };

    IComponentFX(DeclarativeUI::SmartComponent& component, int32_t placement);
    ~IComponentFX() override;
    IComponentFX(const IComponentFX&) = delete;
    IComponentFX& operator=(const IComponentFX&) = delete;

    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;

    // The area the effect paints, in the parent's coordinates (empty when none).
    virtual juce::Rectangle<int> GetEffectBounds() const = 0;
    virtual std::string GetTypeName() const = 0;
    // Paints the effect in the component's coordinates.
    virtual void Draw(juce::Graphics& g) const = 0;
    // Copies the settings into an effect of the same class; false (logged) for another class.
    virtual bool CopyToImpl(IComponentFX& other) const = 0;

    // Paints when enabled, through the cache when it is used; area is the component's paint
    // bounds in its own coordinates.
    void Paint(juce::Graphics& g, juce::Rectangle<int> area);

    int32_t GetPlacement() const { return m_placement; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    bool UsesCache() const { return m_useCache; }
    void SetUseCache(bool on) { m_useCache = on; }
    bool HasCache() const { return m_cache.isValid(); }
    // Drops the cached rendering, so that the next paint makes it afresh.
    void ResetCache() { m_cache = {}; }

protected:
    DeclarativeUI::SmartComponent& m_component;
    int32_t m_placement;

private:
    bool m_enabled = true;
    bool m_useCache = true;
    juce::Image m_cache;
};

} // namespace Tarvel::JuceTarvelLib

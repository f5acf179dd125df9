/*
 * Paints an effect through an image kept between paints: Paint lets the subclass's Draw fill it
 * once and then only copies it, until a move, a resize or ResetCache empties it.
 */
#include "core/component/IComponentFX.h"

#include "core/component/SmartComponent.h"

namespace Tarvel::JuceTarvelLib
{

IComponentFX::IComponentFX(DeclarativeUI::SmartComponent& component, int32_t placement)
    : m_component(component)
    , m_placement(placement)
{
    m_component.addComponentListener(this);
}

IComponentFX::~IComponentFX()
{
    m_component.removeComponentListener(this);
    ResetCache();
}

void IComponentFX::componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized)
{
    if ((wasMoved || wasResized) && m_useCache)
        ResetCache();
}

void IComponentFX::Paint(juce::Graphics& g, juce::Rectangle<int> area)
{
    if (!m_enabled)
        return;
    if (!m_useCache)
    {
        Draw(g);
        return;
    }
    if (area.isEmpty())
        return;
    if (!m_cache.isValid())
    {
        juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics cached(image);
        // Shifts the area's corner to pixel 0, 0: for an area starting at -5, -5 the component's
        // origin lands on pixel 5, 5.
        cached.setOrigin(-area.getPosition());
        Draw(cached);
        m_cache = image;
    }
    g.drawImageAt(m_cache, area.getX(), area.getY());
}

} // namespace Tarvel::JuceTarvelLib

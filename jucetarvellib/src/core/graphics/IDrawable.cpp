/*
 * Stores where a drawable sits inside an area handed down by its owner and reads optional settings
 * from XML nodes. Area, repaint handler, render context and fractional bounds may be unset on a
 * drawable; lookups then climb the GetParent chain and take the nearest one set. Bounds that
 * arrive before a usable area wait as absolute values and become fractions once SetParentArea
 * supplies one, so they follow later size changes. The chain must be free of cycles, since a climb
 * ends only at a hit or a null parent.
 */
#include "core/graphics/IDrawable.h"

#include <cctype>
#include <limits>

#include <juce_events/juce_events.h>

#include "core/graphics/gl/OpenGLRenderContext.h"
#include "language/description/XMLUtils.h"
#include "XmlTools.h"
#include "core/graphics/TColour.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

constexpr float kIDrawableMaxFloat = std::numeric_limits<float>::max();

// Guards the divisions in SetBoundsInParent: one zero side is enough to make an area unusable.
bool IsUsable(juce::Rectangle<float> area)
{
    return area.getWidth() > 0.0f && area.getHeight() > 0.0f;
}

} // namespace

// Skips blanks, a sign and "0x", then gathers digits up to the first other character: "
// 0x80FF0000;" gives 0x80FF0000, while "FF00" gives 0x0000FF00, whose alpha is 0.
juce::Colour ParseHexUInt(std::string_view text)
{
    size_t position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])) != 0)
        ++position;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
    {
        negative = text[position] == '-';
        ++position;
    }
    // The prefix is skipped only when a hex digit follows it. In "0xg" the 0 itself is the number
    // and reading stops at x, so the result is 0 and not the no-digit colour.
    if (text.size() - position >= 3 && text[position] == '0' &&
        (text[position + 1] == 'x' || text[position + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[position + 2])) != 0)
        position += 2;
    uint64_t value = 0;
    size_t digits = 0;
    for (; position < text.size() && std::isxdigit(static_cast<unsigned char>(text[position])) != 0; ++position)
    {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[position])));
        value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // Checking after each digit keeps the 64-bit value from wrapping however long the text is;
        // leading zeros do not count against the limit.
        if (value > 0xFFFFFFFFull)
            return juce::Colour(0x00FFFFFFu);
        ++digits;
    }
    if (digits == 0)
        return juce::Colour(0x00FFFFFFu);
    // Like stoul, a minus sign negates in unsigned arithmetic; only 0 stays in 32 bits.
    if (negative && value != 0)
        return juce::Colour(0x00FFFFFFu);
    return juce::Colour(static_cast<uint32_t>(value));
}

// An area that was set ends the search even if it is empty; with none set the result is an empty
// rectangle, which IsUsable rejects.
juce::Rectangle<float> IDrawable::FindParentArea() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->m_parentArea.has_value())
            return *d->m_parentArea;
    return {};
}

IDrawable::RepaintHandler* IDrawable::FindRepaintHandler() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->m_repaintHandler != nullptr)
            return d->m_repaintHandler;
    return nullptr;
}

IDrawable::RenderContext* IDrawable::FindRenderContext() const
{
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
        if (d->m_renderContext != nullptr)
            return d->m_renderContext;
    return nullptr;
}

float IDrawable::GetRenderScale() const
{
    const RenderContext* context = FindRenderContext();
    return context != nullptr ? context->renderScale : 1.0f;
}

void IDrawable::AssertMessageThread()
{
    // The message thread, or a thread holding its lock (the OpenGL render thread painting).
    jassert(juce::MessageManager::existsAndIsLockedByCurrentThread());
}

void IDrawable::NotifyChanged()
{
    AssertMessageThread();
    if (RepaintHandler* handler = FindRepaintHandler())
        handler->RepaintDrawable(*this);
}

// Exactly one of the two bounds members is set afterwards. In a 200 by 100 area, (50, 25, 100, 50)
// is stored as (0.25, 0.25, 0.5, 0.5).
void IDrawable::SetBoundsInParent(juce::Rectangle<float> bounds)
{
    const juce::Rectangle<float> area = FindParentArea();
    if (IsUsable(area))
    {
        m_relativeBounds =
            juce::Rectangle<float>(bounds.getX() / area.getWidth(), bounds.getY() / area.getHeight(),
                                   bounds.getWidth() / area.getWidth(), bounds.getHeight() / area.getHeight());
        m_absoluteBounds.reset();
    }
    else
    {
        m_absoluteBounds = bounds;
        m_relativeBounds.reset();
    }
}

// Absolute bounds win. Otherwise the nearest fractions up the chain, or the whole area if there
// are none, are multiplied by the area's size: (0.25, 0.25, 0.5, 0.5) in 400 by 100 gives (100,
// 25, 200, 50). The area's own x and y are not added.
juce::Rectangle<float> IDrawable::GetBounds() const
{
    if (m_absoluteBounds.has_value())
        return *m_absoluteBounds;
    const juce::Rectangle<float> area = FindParentArea();
    juce::Rectangle<float> relative(0.0f, 0.0f, 1.0f, 1.0f);
    for (const IDrawable* d = this; d != nullptr; d = d->GetParent())
    {
        if (d->m_relativeBounds.has_value())
        {
            relative = *d->m_relativeBounds;
            break;
        }
    }
    return {area.getWidth() * relative.getX(), area.getHeight() * relative.getY(),
            area.getWidth() * relative.getWidth(), area.getHeight() * relative.getHeight()};
}

// Fractions need no update here, as GetBounds applies them to the current area. Waiting absolute
// bounds become fractions if the new area is usable and go on waiting otherwise.
void IDrawable::SetParentArea(juce::Rectangle<float> area)
{
    m_parentArea = area;
    if (m_absoluteBounds.has_value())
    {
        juce::Rectangle<float> bounds = *m_absoluteBounds;
        // A size left out before the area was known arrives as zero or negative when x and y are
        // not negative, because InitBoundsFromXML subtracts the position from an empty area.
        if (bounds.getWidth() <= 0.0f)
            bounds.setWidth(area.getWidth());
        if (bounds.getHeight() <= 0.0f)
            bounds.setHeight(area.getHeight());
        SetBoundsInParent(bounds);
    }
}

void IDrawable::InitBoundsFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                                  const std::string& prefix)
{
    const std::optional<float> x = ReadOptionalFloat(context, prefix + "x", node, style);
    const std::optional<float> y = ReadOptionalFloat(context, prefix + "y", node, style);
    const std::optional<float> w = ReadOptionalFloat(context, prefix + "w", node, style);
    const std::optional<float> h = ReadOptionalFloat(context, prefix + "h", node, style);
    // Leaves the bounds untouched when none is given, so GetBounds can still inherit a parent's
    // fractions.
    if (!x && !y && !w && !h)
        return;
    const juce::Rectangle<float> area = FindParentArea();
    const float left = x.value_or(0.0f);
    const float top = y.value_or(0.0f);
    // With only x = 20 in a 200 by 100 area this gives (20, 0, 180, 100).
    SetBoundsInParent({left, top, w.value_or(area.getWidth() - left), h.value_or(area.getHeight() - top)});
}

std::optional<std::string> IDrawable::ReadExpandedText(const BasicShared& context, std::string_view name,
                                                       const XmlNode& node, const XmlNode* style)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return context.ExpandConstants(std::string(ValueOf(*attribute)));
}

std::optional<float> IDrawable::ReadOptionalFloat(const BasicShared& context, std::string_view name,
                                                  const XmlNode& node, const XmlNode* style)
{
    if (GetAttribute(name, &node, style) == nullptr)
        return std::nullopt;
    // Absence has already returned nullopt, so the 0 passed as default does not stand for a
    // missing attribute.
    return GetFloatAttribute(name, &node, style, 0.0f, context.doubleConstants, kIDrawableMaxFloat);
}

std::optional<int32_t> IDrawable::ReadOptionalInt(const BasicShared& context, std::string_view name,
                                                  const XmlNode& node, const XmlNode* style)
{
    if (GetAttribute(name, &node, style) == nullptr)
        return std::nullopt;
    return GetIntAttribute(name, &node, style, 0, context.doubleConstants, std::numeric_limits<int32_t>::max());
}

std::optional<bool> IDrawable::ReadOptionalBool(const BasicShared& context, std::string_view name, const XmlNode& node,
                                                const XmlNode* style)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return ReadNodeAttribute(attribute, NameOf(node), context.doubleConstants);
}

std::optional<juce::Colour> IDrawable::ReadOptionalColour(const BasicShared& context, std::string_view name,
                                                          const XmlNode& node, const XmlNode* style)
{
    const XmlAttribute* attribute = GetAttribute(name, &node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return TColour::GetColourAttribute(attribute, context);
}

} // namespace Tarvel::JuceTarvelLib

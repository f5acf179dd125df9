#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <juce_graphics/juce_graphics.h>
#include <rapidxml.hpp>

#include "core/graphics/AttributesHolder.h"
#include "language/description/BasicShared.h"

namespace Tarvel::JuceTarvelLib
{

namespace DeclarativeUI
{
struct OpenGLRenderContext;
}

// Sides of a rectangle, for rounded corners and border sides.
enum SideFlags : int32_t
{
    SideTop = 1,
    SideBottom = 2,
    SideLeft = 4,
    SideRight = 8,
    SideAll = 15,
};

// The outline that fills and strokes paint. The bounds are also the area gradients span.
struct DrawableShape
{
    enum Kind : int32_t
    {
        Rectangle = 0,
        Ellipse = 1,
        Path = 2,
    };

    int32_t kind = Rectangle;
    juce::Path path;
    juce::Rectangle<float> bounds;

    // True when nothing set the shape: a rectangle with empty bounds.
    bool IsDefault() const { return kind == Rectangle && bounds == juce::Rectangle<float>(); }
    static DrawableShape Rect(juce::Rectangle<float> r) { return {Rectangle, {}, r}; }
    static DrawableShape FromPath(juce::Path p, juce::Rectangle<float> r) { return {Path, std::move(p), r}; }
};

// A colour slot's text read as hexadecimal ARGB the way std::stoul reads base 16 (blanks and
// "0x" accepted, stops at the first other character); transparent white when no digit can be
// read or the number does not fit in 32 bits.
juce::Colour ParseHexUInt(std::string_view text);

// A small retained object that paints part of a widget: bounds relative to an area its owner
// hands down, settings read from the widget's description and published by name, each setting
// optional and inherited from the parent drawable when not set here.
// Message thread only; parent, handler and context are never owned.
class IDrawable : public AttributesHolder
{
public:
    class RepaintHandler
    {
    public:
        virtual ~RepaintHandler() = default;
        virtual void RepaintDrawable(IDrawable& drawable) = 0;
    };

    using XmlNode = rapidxml::xml_node<>;
    using RenderContext = DeclarativeUI::OpenGLRenderContext;

    explicit IDrawable(std::string title)
        : m_title(std::move(title))
    {
    }
    ~IDrawable() override = default;
    IDrawable& operator=(const IDrawable&) = delete;

    virtual void Draw(juce::Graphics& g) const = 0;
    // Reads the settings from prefixed attributes of the node (else of its style); with
    // readBounds set, the bounds too. Errors are Tarvel::CException; what was read stays.
    virtual void InitFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                             const std::string& prefix, bool readBounds) = 0;
    virtual void InitBoundsFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                                   const std::string& prefix);
    virtual void SetParentArea(juce::Rectangle<float> area);
    virtual void SetBoundsInParent(juce::Rectangle<float> bounds);
    virtual void SetParent(IDrawable* parent) { m_parent = parent; }
    virtual IDrawable* GetParent() const { return m_parent; }
    virtual void SetRenderContext(RenderContext* context) { m_renderContext = context; }
    virtual void SetRepaintHandler(RepaintHandler* handler) { m_repaintHandler = handler; }

    // The bounds in the owner's local coordinates.
    juce::Rectangle<float> GetBounds() const;

    // The first of each found on this drawable or up its parents.
    juce::Rectangle<float> FindParentArea() const;
    RepaintHandler* FindRepaintHandler() const;
    RenderContext* FindRenderContext() const;
    float GetRenderScale() const;

    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }

    // Tells the repaint handler found on this drawable or up its parents that this one changed.
    void NotifyChanged();
    // Drawables belong to the message thread (checked in debug builds).
    static void AssertMessageThread();

protected:
    // Member-wise copy for the concrete drawables' own copies: it keeps the source's parent,
    // repaint handler and render context, which whoever places the copy re-attaches.
    IDrawable(const IDrawable&) = default;

    // The value of the first drawable of class Self, from this one up the parents, that has
    // the member set; holder receives that drawable.
    template <class Self, class V>
    static const V* FindInherited(const Self* self, const std::optional<V> Self::*member, const Self** holder = nullptr)
    {
        for (const Self* d = self; d != nullptr; d = dynamic_cast<const Self*>(d->GetParent()))
        {
            if ((d->*member).has_value())
            {
                if (holder != nullptr)
                    *holder = d;
                return &*(d->*member);
            }
        }
        return nullptr;
    }
    template <class Self, class V>
    static V Inherited(const Self* self, const std::optional<V> Self::*member, const V& fallback)
    {
        const V* found = FindInherited(self, member);
        return found != nullptr ? *found : fallback;
    }
    // Sizes are kept unscaled; they read multiplied by the scale of the drawable that holds them.
    template <class Self>
    static float InheritedScaled(const Self* self, const std::optional<float> Self::*member, float fallback)
    {
        const Self* holder = nullptr;
        const float* found = FindInherited(self, member, &holder);
        return found != nullptr ? *found * holder->GetRenderScale() : fallback * self->GetRenderScale();
    }

    // The setter rule: an equal value already set changes nothing; otherwise store and notify.
    template <class V>
    void SetProperty(std::optional<V>& member, const V& value)
    {
        if (member.has_value() && *member == value)
            return;
        member = value;
        NotifyChanged();
    }
    void SetScaledProperty(std::optional<float>& member, float value) { SetProperty(member, value / GetRenderScale()); }

    // Constant expansion in the context's syntax; empty when absent.
    static std::optional<std::string> ReadExpandedText(const BasicShared& context, std::string_view name,
                                                       const XmlNode& node, const XmlNode* style);
    static std::optional<float> ReadOptionalFloat(const BasicShared& context, std::string_view name,
                                                  const XmlNode& node, const XmlNode* style);
    static std::optional<int32_t> ReadOptionalInt(const BasicShared& context, std::string_view name,
                                                  const XmlNode& node, const XmlNode* style);
    static std::optional<bool> ReadOptionalBool(const BasicShared& context, std::string_view name, const XmlNode& node,
                                                const XmlNode* style);
    static std::optional<juce::Colour> ReadOptionalColour(const BasicShared& context, std::string_view name,
                                                          const XmlNode& node, const XmlNode* style);

private:
    IDrawable* m_parent = nullptr;
    RepaintHandler* m_repaintHandler = nullptr;
    RenderContext* m_renderContext = nullptr;
    std::string m_title;
    std::optional<juce::Rectangle<float>> m_parentArea;
    std::optional<juce::Rectangle<float>> m_relativeBounds;
    std::optional<juce::Rectangle<float>> m_absoluteBounds;
};

} // namespace Tarvel::JuceTarvelLib

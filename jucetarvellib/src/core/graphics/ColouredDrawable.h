#pragma once

#include <optional>
#include <string>

#include "core/graphics/Gradient.h"
#include "core/graphics/IDrawable.h"

namespace Tarvel::JuceTarvelLib
{

// What fills and strokes share: a colour or a gradient, and the outline they paint.
// Each setting is inherited from the parent drawable of the same class when not set here.
// Threads: message thread, as every drawable (see AttributesHolder).
class ColouredDrawable : public IDrawable
{
public:
    using IDrawable::IDrawable;

    juce::Colour GetColour() const;
    void SetColour(juce::Colour colour) { SetProperty(m_colour, colour); }
    // Back to the inherited colour.
    void ResetColour()
    {
        if (!m_colour.has_value())
            return;
        m_colour.reset();
        NotifyChanged();
    }
    bool IsGradientOn() const;
    void SetGradientOn(bool on) { SetProperty(m_gradientOn, on); }
    // The inherited gradient (else the default one), without copying it.
    const Gradient& GetGradientRef() const;
    // The own gradient for changing it in place (no notification); first a copy of the
    // inherited one when there is none.
    Gradient& GetOwnGradient();
    bool HasOwnGradient() const { return m_gradient.has_value(); }
    // Replaces the own gradient and notifies, unless the own one is already the same.
    void SetGradient(const Gradient& gradient);
    // The outline Draw paints; the default shape means the drawable's bounds.
    DrawableShape GetShape() const;
    void SetShape(const DrawableShape& shape);

protected:
    // Sets the fill of g for an outline over bounds: the gradient when switched on, else the
    // colour. False when there is nothing to paint (no gradient and a transparent colour).
    bool ApplyFill(juce::Graphics& g, juce::Rectangle<float> bounds, juce::Rectangle<float> extent) const;
    // Reads colour, gradient switch and gradient under the prefix, each assigned as read.
    void ReadFillFromXML(const XmlNode& node, const XmlNode* style, const BasicShared& context,
                         const std::string& prefix);
    // The colour, switch and five gradient entries of the tables of both subclasses.
    static void AddFillEntries(AttributeTable& table);
    static void AddGradientEntries(AttributeTable& table);

    // The outline with the drawable's own bounds when no shape was set.
    DrawableShape ShapeToDraw() const;

private:
    std::optional<juce::Colour> m_colour;
    std::optional<Gradient> m_gradient;
    std::optional<bool> m_gradientOn;
    std::optional<DrawableShape> m_shape;
};

} // namespace Tarvel::JuceTarvelLib

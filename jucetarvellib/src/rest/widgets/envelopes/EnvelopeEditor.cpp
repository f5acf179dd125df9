/*
 * Shows an envelope as a curve with five draggable handles, taking its values from the listed
 * parameters. RefreshPoint copies parameters into t and l and recomputes xs; the hit test and the
 * painting work from those arrays through Handle. A press picks the nearest handle and stores its
 * starting values, a drag computes new values from that start, writes them and reads them back,
 * and a release ends the parameter gestures and clears the selection. ToPixel and ToValue convert
 * between axis units and pixels.
 */
#include "rest/widgets/envelopes/EnvelopeEditor.h"
#include "rest/widgets/envelopes/ParamListAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TLookAndFeel.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// Saturates after each digit, so a long run of digits ends at 2147483647 or its negative and the
// 64-bit product cannot overflow. Parsing stops at the first other character: "-12px" gives -12
// and "px" gives 0.
int32_t LeadingInteger(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(negative ? -value : value);
}

EnvelopeEditor::EnvelopeEditor(const std::string& name, const Attributes& settings,
                               IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , attributes(settings)
    , precisionInUse(settings.mousePrecision)
{
    SetClickOnMouseDown(true);
    for (int k = 1; k <= 5; ++k)
        RefreshPoint(k);
    RepaintPaintBounds();
}

std::unique_ptr<EnvelopeEditor> EnvelopeEditor::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                       SShared& context, IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style = context.GetNodeStyle(&node);
    Attributes settings;
    settings.endLevelLocked = GetBoolAttributeOrDefault("y5-locked", &node, style, false, context.doubleConstants);
    settings.lineColour =
        TColour::GetColourAttributeOrDefault("line-color", &node, style, juce::Colour(0x00000000u), context);
    if (const XmlAttribute* precision = GetAttribute("mouse-precision", &node, style))
        settings.mousePrecision = LeadingInteger(ValueOf(*precision));
    if (const XmlAttribute* fine = GetAttribute("mouse-precision-finetune", &node, style))
        settings.finePrecision = LeadingInteger(ValueOf(*fine));
    auto editor = std::make_unique<EnvelopeEditor>(name, settings, generator, parameters.paramIds);
    RegisterParamTooltip(editor.get(), *editor, context.paramTooltipManager, parameters);
    return editor;
}

float EnvelopeEditor::Read(size_t position) const
{
    return ReadListedParam(*this, position);
}

void EnvelopeEditor::Write(size_t position, float value)
{
    WriteListedParam(*this, position, value);
}

// Turns durations into end positions by adding them up. T1 to T4 of 0.5, 0.25, 0.25 and 0.5 give
// 0, 0.5, 0.75, 1, 1.2 and 1.7. With all four at 1 the last entry is 4.2, just inside kXMax.
void EnvelopeEditor::ComputeXs()
{
    xs[0] = 0.0f;
    xs[1] = t[1];
    xs[2] = xs[1] + t[2];
    xs[3] = xs[2] + t[3];
    xs[4] = xs[3] + kSustainWidth;
    xs[5] = xs[4] + t[4];
}

// Rereads just the parameters of handle k: k = 3 loads positions 3 and 4 into t[2] and l[2].
// ComputeXs has to follow, because one changed duration shifts the handles after it.
void EnvelopeEditor::RefreshPoint(int k)
{
    switch (k)
    {
    case 1:
        l[0] = Read(0);
        break;
    case 2:
    case 3:
    case 4:
        t[static_cast<size_t>(k - 1)] = Read(static_cast<size_t>(2 * k - 3));
        l[static_cast<size_t>(k - 1)] = Read(static_cast<size_t>(2 * k - 2));
        break;
    case 5:
        // The selector comes before t[4] because ReleasePosition depends on it. The cast
        // truncates, so 0.99 still counts as 0.
        releaseSelector = static_cast<int32_t>(Read(10));
        t[4] = Read(ReleasePosition());
        l[4] = Read(8);
        break;
    default:
        break;
    }
    ComputeXs();
}

juce::Point<float> EnvelopeEditor::Handle(int k) const
{
    switch (k)
    {
    case 1:
        return {xs[0], l[0]};
    case 2:
        return {xs[1], l[1]};
    case 3:
        return {xs[2], l[2]};
    case 4:
        return {xs[3], l[3]};
    // The end of the sustain, xs[4], has no handle of its own, so the fifth handle sits at xs[5].
    default:
        return {xs[5], l[4]};
    }
}

// Flips y, since pixels grow downwards, and rounds by adding 0.5 before the cast. At a height of
// 107, level 1 lands on row 3 and level 0 on row 103.
juce::Point<int> EnvelopeEditor::ToPixel(float x, float y) const
{
    const float w = static_cast<float>(getWidth() - 1);
    const float h = static_cast<float>(getHeight() - 1);
    return {static_cast<int>((x - kXMin) / (kXMax - kXMin) * w + 0.5f),
            static_cast<int>((kYMax - y) / (kYMax - kYMin) * h + 0.5f)};
}

juce::Point<float> EnvelopeEditor::ToValue(juce::Point<int> mouse) const
{
    // A divisor of at least 1 keeps the result finite while the editor has no size.
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    return {static_cast<float>(mouse.x) / w * (kXMax - kXMin) + kXMin,
            kYMax - static_cast<float>(mouse.y) / h * (kYMax - kYMin)};
}

// Has to name the positions that mouseDrag writes for handle k, because gestures are opened and
// closed on this list. Handle 4 gives 5 and 6.
std::vector<size_t> EnvelopeEditor::GestureParams(int k) const
{
    if (k == 1)
        return {0};
    if (k == 5)
        return {ReleasePosition(), 8};
    return {static_cast<size_t>(2 * k - 3), static_cast<size_t>(2 * k - 2)};
}

void EnvelopeEditor::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    handleSize = static_cast<int32_t>(static_cast<float>(getHeight()) * 0.05f);
    UpdateViewFromModel(-1);
}

void EnvelopeEditor::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (int k = 1; k <= 5; ++k)
        RefreshPoint(k);
    RepaintPaintBounds();
}

void EnvelopeEditor::mouseDown(const juce::MouseEvent& e)
{
    if (isEnabled())
    {
        const juce::Point<float> at = ToValue(e.getPosition());
        int best = -1;
        float nearest = std::numeric_limits<float>::max();
        for (int k = 1; k <= 5; ++k)
        {
            // The distance is measured in axis units, not pixels. The strict comparison below lets
            // the lower-numbered handle win when two coincide, as handles 2 and 3 do with T2 at 0
            // and equal levels.
            const float d = at.getDistanceSquaredFrom(Handle(k));
            if (d < nearest)
            {
                nearest = d;
                best = k;
            }
        }
        // The limit is a squared distance, so a press within 0.1 axis units grabs the handle.
        if (nearest > 0.01f)
            selectedPoint = -1;
        else
        {
            selectedPoint = best;
            for (const size_t position : GestureParams(best))
                if (position < GetParamCount() && GetEntries()[position].controller != nullptr)
                    GetEntries()[position].controller->BeginGesture();
            // No segment ends at handle 1, so it has no duration to remember.
            durationAtPress = best == 1 ? 0.0f : t[static_cast<size_t>(best - 1)];
            levelAtPress = l[static_cast<size_t>(best - 1)];
            precisionInUse = e.mods.isCtrlDown() || e.mods.isRightButtonDown() ? attributes.finePrecision
                                                                               : attributes.mousePrecision;
            pressPosition = at;
            repaint();
        }
    }
    SmartComponent::mouseDown(e);
}

void EnvelopeEditor::mouseDrag(const juce::MouseEvent& e)
{
    // A precision of 0 switches dragging off, which also keeps the division below defined.
    if (isEnabled() && selectedPoint >= 1 && precisionInUse != 0)
    {
        const juce::Point<float> at = ToValue(e.getPosition());
        const float q = 1.0f / static_cast<float>(precisionInUse);
        // Works from the values at the press, so clamping in one event does not distort the next.
        // The offset is subtracted, hence negative precisions follow the mouse: with -5, a move of
        // 0.5 to the right takes 0.2 to 0.3.
        const float d = std::clamp(durationAtPress - (at.x - pressPosition.x) * q, 0.0f, 1.0f);
        const float level = std::clamp(levelAtPress - (at.y - pressPosition.y) * q, 0.0f, 1.0f);
        switch (selectedPoint)
        {
        case 1:
            Write(0, level);
            break;
        case 5:
            // With the alternative release shown, the drag changes the duration shown.
            Write(ReleasePosition(), d);
            // A locked end level is written back as it was at the press, so just the duration
            // changes.
            Write(8, attributes.endLevelLocked ? levelAtPress : level);
            break;
        default:
            Write(static_cast<size_t>(2 * selectedPoint - 3), d);
            Write(static_cast<size_t>(2 * selectedPoint - 2), level);
            break;
        }
        RefreshPoint(selectedPoint);
        repaint();
    }
    SmartComponent::mouseDrag(e);
}

void EnvelopeEditor::mouseUp(const juce::MouseEvent& e)
{
    if (isEnabled())
    {
        pressPosition = {};
        if (selectedPoint >= 1)
        {
            for (const size_t position : GestureParams(selectedPoint))
                if (position < GetParamCount() && GetEntries()[position].controller != nullptr)
                    GetEntries()[position].controller->EndGesture();
            selectedPoint = -1;
        }
    }
    SmartComponent::mouseUp(e);
}

void EnvelopeEditor::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const juce::Colour colour = attributes.lineColour;
    std::array<juce::Point<float>, 5> p{};
    for (int k = 1; k <= 5; ++k)
    {
        const juce::Point<float> v = Handle(k);
        p[static_cast<size_t>(k - 1)] = ToPixel(v.x, v.y).toFloat();
    }
    // The release is one quadratic curve from handle 4 to handle 5, running through the sustain
    // without a flat part. Its control point lies 30% across and 92% of the way to the end level:
    // for x from 100 to 200 and y from 50 to 150 it is (130, 142).
    const float controlX = static_cast<float>(ToPixel(xs[3], 0.0f).x) +
                           0.3f * std::abs(static_cast<float>(ToPixel(xs[5], 0.0f).x - ToPixel(xs[3], 0.0f).x));
    const float controlY = p[3].y + 0.92f * (p[4].y - p[3].y);
    juce::Path line;
    line.startNewSubPath(p[0]);
    line.lineTo(p[1]);
    line.lineTo(p[2]);
    line.lineTo(p[3]);
    line.quadraticTo(controlX, controlY, p[4].x, p[4].y);
    TLookAndFeel::GetInstance()->StrokePathWithGlow(g, line, 0.007f * h, 0.03f * h, colour);

    juce::Path fill;
    // Follows the same outline as the line, but extends it to both side edges and down to the
    // bottom so that it encloses an area.
    fill.startNewSubPath(0.0f, h);
    fill.lineTo(0.0f, p[0].y);
    fill.lineTo(p[0]);
    fill.lineTo(p[1]);
    fill.lineTo(p[2]);
    fill.lineTo(p[3]);
    fill.quadraticTo(controlX, controlY, p[4].x, p[4].y);
    fill.lineTo(w, p[4].y);
    fill.lineTo(w, h);
    fill.closeSubPath();
    g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(33)), 0.0f, 0.0f,
                                           colour.withAlpha(static_cast<juce::uint8>(0)), 0.0f, h, false));
    g.fillPath(fill);

    const float side = static_cast<float>(handleSize);
    for (const juce::Point<float>& centre : p)
    {
        const juce::Rectangle<float> square(static_cast<float>(static_cast<int>(centre.x - side / 2.0f)),
                                            static_cast<float>(static_cast<int>(centre.y - side / 2.0f)), side, side);
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(128)));
        g.fillEllipse(square.reduced(1.0f));
        g.setColour(colour);
        g.drawEllipse(square, 0.005f * h);
    }
}

} // namespace Tarvel::JuceTarvelLib

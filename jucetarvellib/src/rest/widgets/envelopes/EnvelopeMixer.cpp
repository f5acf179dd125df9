/*
 * Draws five points joined by four lines inside a turned square and lets each point be dragged in
 * two axes. Refresh loads the coordinates from the parameters into xs and ys, which the hit test
 * and the painting use. ToPixel and ToValue are inverse turns and scalings, so the mouse code
 * works in parameter units and needs no knowledge of the diamond. A drag starts from the values
 * stored at the press, writes the parameters and then refreshes from them. The highlight flags are
 * set separately, through slots registered in the constructor.
 */
#include "rest/widgets/envelopes/EnvelopeMixer.h"
#include "rest/widgets/envelopes/ParamListAccess.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/ParamTooltipManager.h"
#include "rest/widgets/envelopes/EnvelopeEditor.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The view runs from -0.08 to 1.08 on both axes, leaving a margin around the diamond for points on
// its corners.
constexpr float kViewMin = -0.08f;
constexpr float kViewSpan = 1.16f;
constexpr float kTurn = 0.785379f;
// A unit square turned by 45 degrees is 1.414 wide, so this factor fits it back into the unit
// square; kGrow undoes it.
constexpr float kShrink = 0.70710677f;
constexpr float kGrow = 1.4142135f;
// Indexed by parameter position, so the order has to match the one Refresh reads.
const char* const kRoles[] = {"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};
} // namespace

EnvelopeMixer::EnvelopeMixer(const std::string& name, const Attributes& settings,
                             IParameterControllerGenerator* generator, const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , attributes(settings)
    , precisionInUse(settings.mousePrecision)
{
    SetClickOnMouseDown(true);
    // All ten coordinates must be bound, because the mouse methods index GetEntries() at these
    // positions without a range check.
    for (size_t role = 0; role < 10; ++role)
        if (role >= paramIds.size() || paramIds[role] == -1)
            THROW_TARVEL_EXCEPTION(std::string("EnvelopeMixer::Create : unable to find parameter attached to ") +
                                   kRoles[role]);
    for (int segment = 1; segment <= 4; ++segment)
    {
        const size_t s = static_cast<size_t>(segment - 1);
        // The segment index is captured by value, since the loop variable is gone when the slot
        // runs.
        RegisterSlot<void()>("segment-" + std::to_string(segment) + "-hl", [this, s] {
            highlighted[s] = true;
            repaint();
        });
        RegisterSlot<void()>("segment-" + std::to_string(segment) + "-no-hl", [this, s] {
            highlighted[s] = false;
            repaint();
        });
    }
    Refresh();
    RepaintPaintBounds();
}

std::unique_ptr<EnvelopeMixer> EnvelopeMixer::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     SShared& context, IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style = context.GetNodeStyle(&node);
    Attributes settings;
    if (const XmlAttribute* path = GetAttribute("img-path", &node, style))
    {
        const std::string base = context.ExpandConstants(std::string(ValueOf(*path)));
        // Files are listed as 0Off, 0On, 1Off, 1On and so on, so point k (from 0) owns entries 2k
        // and 2k + 1. PaintDrawables relies on this order.
        for (int k = 0; k < 5; ++k)
            for (const char* state : {"Off.png", "On.png"})
                settings.imageFiles.push_back(base + std::to_string(k) + state);
    }
    if (const XmlAttribute* precision = GetAttribute("mouse-precision", &node, style))
        settings.mousePrecision = LeadingInteger(ValueOf(*precision));
    if (const XmlAttribute* fine = GetAttribute("mouse-precision-finetune", &node, style))
        settings.finePrecision = LeadingInteger(ValueOf(*fine));
    settings.computeCoefficients =
        GetBoolAttributeOrDefault("compute-coeff", &node, style, false, context.doubleConstants);
    settings.lineColour =
        TColour::GetColourAttributeOrDefault("line-color", &node, style, juce::Colour(0x00000000u), context);
    settings.highlightColour =
        TColour::GetColourAttributeOrDefault("hl-line-color", &node, style, juce::Colour(0x00000000u), context);
    auto mixer = std::make_unique<EnvelopeMixer>(name, settings, generator, parameters.paramIds);
    // Without "img-path" the list is empty and nothing is loaded; the lines are still drawn, but
    // the points have no picture. A named file that fails to load stops the creation.
    for (size_t i = 0; i < settings.imageFiles.size(); ++i)
        if (!mixer->SetImageAttribute("img-path" + std::to_string(i), settings.imageFiles[i], true))
            throw CException("Can't find image " + settings.imageFiles[i] + " for envelopemixer " + name,
                             "Tarvel::JuceTarvelLib::EnvelopeMixer::Create", __LINE__);
    RegisterParamTooltip(mixer.get(), *mixer, context.paramTooltipManager, parameters);
    return mixer;
}

float EnvelopeMixer::Read(size_t position) const
{
    return ReadListedParam(*this, position);
}

void EnvelopeMixer::Write(size_t position, float value)
{
    WriteListedParam(*this, position, value);
}

void EnvelopeMixer::Refresh()
{
    for (size_t k = 0; k < 5; ++k)
    {
        xs[k] = Read(2 * k);
        ys[k] = Read(2 * k + 1);
    }
}

// Turns the point about the centre (0.5, 0.5), shrinks it and maps the view onto the component. At
// 117 by 117 pixels, (0, 0) becomes (0, 0.5) in the view and lands on pixel (8, 58).
juce::Point<int> EnvelopeMixer::ToPixel(float x, float y) const
{
    const float c = std::cos(-kTurn);
    const float s = std::sin(-kTurn);
    const float tx = 0.5f + kShrink * (c * (x - 0.5f) - s * (y - 0.5f));
    const float ty = 0.5f + kShrink * (s * (x - 0.5f) + c * (y - 0.5f));
    return {static_cast<int>((tx - kViewMin) / kViewSpan * static_cast<float>(getWidth() - 1) + 0.5f),
            static_cast<int>((ty - kViewMin) / kViewSpan * static_cast<float>(getHeight() - 1) + 0.5f)};
}

// Undoes the steps of ToPixel in reverse: pixels to view, then turn back and grow. A purely
// horizontal mouse move therefore changes both x and y.
juce::Point<float> EnvelopeMixer::ToValue(juce::Point<int> mouse) const
{
    const float tx = static_cast<float>(mouse.x) / static_cast<float>(std::max(getWidth(), 1)) * kViewSpan + kViewMin;
    const float ty = static_cast<float>(mouse.y) / static_cast<float>(std::max(getHeight(), 1)) * kViewSpan + kViewMin;
    const float c = std::cos(kTurn);
    const float s = std::sin(kTurn);
    return {0.5f + kGrow * (c * (tx - 0.5f) - s * (ty - 0.5f)), 0.5f + kGrow * (s * (tx - 0.5f) + c * (ty - 0.5f))};
}

// With several flags set the lowest segment wins: while 2 is on, switching 3 on changes nothing
// visible until 2 is switched off.
int EnvelopeMixer::HighlightedSegment() const
{
    for (size_t s = 0; s < highlighted.size(); ++s)
        if (highlighted[s])
            return static_cast<int>(s) + 1;
    return 0;
}

void EnvelopeMixer::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const juce::Image first = GetImageAttribute("img-path0");
    const bool sized = first.isValid() && getWidth() > 0 && getHeight() > 0;
    // Stores the picture size relative to the component, so pictures scale with later resizing: 20
    // pixels in a width of 200 gives 0.1, drawn as 40 at a width of 400. Without a valid picture
    // or size the ratio is 0.
    imageWidthRatio = sized ? static_cast<float>(first.getWidth()) / static_cast<float>(getWidth()) : 0.0f;
    imageHeightRatio = sized ? static_cast<float>(first.getHeight()) / static_cast<float>(getHeight()) : 0.0f;
}

void EnvelopeMixer::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Refresh();
    RepaintPaintBounds();
}

void EnvelopeMixer::mouseDown(const juce::MouseEvent& e)
{
    if (isEnabled())
    {
        const juce::Point<float> at = ToValue(e.getPosition());
        int best = -1;
        float nearest = std::numeric_limits<float>::max();
        for (size_t k = 0; k < 5; ++k)
        {
            const float d = at.getDistanceSquaredFrom({xs[k], ys[k]});
            if (d < nearest)
            {
                nearest = d;
                best = static_cast<int>(k) + 1;
            }
        }
        // This is a squared distance in parameter units, so the grab radius is about 0.114.
        if (nearest > 0.013f)
            selectedPoint = -1;
        else
        {
            selectedPoint = best;
            const size_t k = static_cast<size_t>(best - 1);
            for (const size_t position : {2 * k, 2 * k + 1})
                if (IParameterController* controller = GetEntries()[position].controller.get())
                    controller->BeginGesture();
            valueAtPress = {xs[k], ys[k]};
            precisionInUse = e.mods.isCtrlDown() || e.mods.isRightButtonDown() ? attributes.finePrecision
                                                                               : attributes.mousePrecision;
            pressPosition = at;
            repaint();
        }
    }
    SmartComponent::mouseDown(e);
}

void EnvelopeMixer::mouseDrag(const juce::MouseEvent& e)
{
    if (isEnabled() && selectedPoint >= 1 && precisionInUse != 0)
    {
        const juce::Point<float> at = ToValue(e.getPosition());
        const float q = 1.0f / static_cast<float>(precisionInUse);
        // Subtracting the offset makes negative precisions follow the mouse: -1 moves the point
        // one to one, -5 a fifth as far.
        const float x = std::clamp(valueAtPress.x - (at.x - pressPosition.x) * q, 0.0f, 1.0f);
        const float y = std::clamp(valueAtPress.y - (at.y - pressPosition.y) * q, 0.0f, 1.0f);
        const size_t k = static_cast<size_t>(selectedPoint - 1);
        Write(2 * k, x);
        Write(2 * k + 1, y);
        if (attributes.computeCoefficients)
        {
            // The weights belong to the corners (0, 0), (1, 0), (1, 1) and (0, 1) in that order
            // and add up to 1. For x = 0.25 and y = 0.5 they are 0.375, 0.125, 0.125 and 0.375.
            Write(10, (1.0f - x) * (1.0f - y));
            Write(11, x * (1.0f - y));
            Write(12, x * y);
            Write(13, (1.0f - x) * y);
        }
        // Reads the coordinates back, so the picture shows what the parameters hold rather than
        // what was asked for.
        Refresh();
        repaint();
    }
    SmartComponent::mouseDrag(e);
}

void EnvelopeMixer::mouseUp(const juce::MouseEvent& e)
{
    if (isEnabled())
    {
        pressPosition = {};
        if (selectedPoint >= 1)
        {
            const size_t k = static_cast<size_t>(selectedPoint - 1);
            for (const size_t position : {2 * k, 2 * k + 1})
                if (IParameterController* controller = GetEntries()[position].controller.get())
                    controller->EndGesture();
            selectedPoint = -1;
            repaint();
        }
    }
    SmartComponent::mouseUp(e);
}

void EnvelopeMixer::PaintDrawables(juce::Graphics& g)
{
    SmartComponent::PaintDrawables(g);
    const float thickness = 0.007f * static_cast<float>(getHeight());
    std::array<juce::Point<float>, 5> p{};
    for (size_t k = 0; k < 5; ++k)
        p[k] = ToPixel(xs[k], ys[k]).toFloat();
    const int lit = HighlightedSegment();
    for (int segment = 1; segment <= 4; ++segment)
    {
        g.setColour(segment == lit ? attributes.highlightColour : attributes.lineColour);
        g.drawLine(juce::Line<float>(p[static_cast<size_t>(segment - 1)], p[static_cast<size_t>(segment)]), thickness);
    }
    // Both sizes follow the current component size through the ratios taken at load time.
    const int w = static_cast<int>(static_cast<float>(getWidth()) * imageWidthRatio);
    const int h = static_cast<int>(static_cast<float>(getHeight()) * imageHeightRatio);
    for (int k = 1; k <= 5; ++k)
    {
        // The selected point takes the even entry (Off.png), the others the odd one (On.png). With
        // selectedPoint at -1 all five use the odd entry.
        const int index = 2 * (k - 1) + (k == selectedPoint ? 0 : 1);
        const juce::Image image = GetImageAttribute("img-path" + std::to_string(index));
        if (!image.isValid())
            continue;
        const juce::Point<int> centre = ToPixel(xs[static_cast<size_t>(k - 1)], ys[static_cast<size_t>(k - 1)]);
        g.drawImage(image,
                    juce::Rectangle<float>(static_cast<float>(centre.x - w / 2), static_cast<float>(centre.y - h / 2),
                                           static_cast<float>(w), static_cast<float>(h)));
    }
}

} // namespace Tarvel::JuceTarvelLib

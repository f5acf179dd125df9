/*
 * Lets the user set a start and a stop parameter by dragging two markers laid over a child
 * keyboard, and greys out what lies outside them. Create resolves the parameter names and builds
 * the widget, and UpdateAfterChildrenLoading then finds the keyboard, whose position and width
 * turn values into pixels and back. Presses on the keyboard are forwarded here: mouseDown picks a
 * marker, mouseDrag writes its parameter and mouseUp ends the drag. The marker positions are not
 * stored; painting and hit tests read them from the parameters each time.
 */
#include "rest/widgets/selectors/RangeSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/component/IDrawableComponent.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TarvelImageManager.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

void SetDrawing(juce::Component* keyboard, bool enabled)
{
    // A null keyboard, or one that is not an IDrawableComponent, fails the cast and is left alone,
    // so callers need no check of their own.
    if (auto* drawable = dynamic_cast<DeclarativeUI::IDrawableComponent*>(keyboard))
        drawable->SetDrawingEnabled(enabled);
}

} // namespace

std::unique_ptr<RangeSelector> RangeSelector::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     DeclarativeUI::SShared& context)
{
    if (!context.parameterIdResolver)
        THROW_TARVEL_EXCEPTION(name + ": a range selector needs the builder's parameter-name resolver");
    // The attribute is read as a number after constants are expanded: "1" switches it on, while
    // "0" or a word such as "true", which atoi reads as 0, leaves it off.
    bool internal = false;
    if (const XmlAttribute* attribute = FindAttribute(node, "internal"))
        internal = std::atoi(context.ExpandConstants(std::string(ValueOf(*attribute))).c_str()) > 0;
    // A missing optional attribute yields kNoSplit, which the code below and UpdateViewFromModel
    // take as "not set".
    const auto resolve = [&](std::string_view attributeName, bool required) -> int32_t {
        const XmlAttribute* attribute = FindAttribute(node, attributeName);
        if (attribute == nullptr)
        {
            if (required)
                ThrowRequiredAttribute(attributeName, name, TARVEL_SOURCE_FILE_NAME, __LINE__);
            return kNoSplit;
        }
        // Each call passes its own copy, so nothing the resolver does to the flag can carry over
        // to the next name.
        bool isInternal = internal;
        return context.parameterIdResolver(name, context.ExpandConstants(std::string(ValueOf(*attribute))), isInternal);
    };
    const int32_t start = resolve("param-id-start", true);
    const int32_t stop = resolve("param-id-stop", true);
    std::vector<juce::Image> images;
    for (const char* attributeName : {"selector-img-path1", "selector-img-path2"})
        if (const XmlAttribute* attribute = FindAttribute(node, attributeName))
            images.push_back(TarvelImageManager::GetInstance()->LoadImage(
                context.ExpandConstants(std::string(ValueOf(*attribute)))));
    const int32_t splitStop = resolve("split-param-stop", false);
    const int32_t splitStart = resolve("split-param-start", false);
    // Start and stop come first; a split parameter joins the list only if the node names it, so
    // kNoSplit never gets in as an id.
    std::vector<int32_t> ids{start, stop};
    if (splitStop != kNoSplit)
        ids.push_back(splitStop);
    if (splitStart != kNoSplit)
        ids.push_back(splitStart);
    auto selector = std::make_unique<RangeSelector>(name, context.parameterControllerGenerator, ids, std::move(images));
    selector->SetSplitParams(splitStop, splitStart);
    if (const XmlAttribute* colour = FindAttribute(node, "selector-color"))
        selector->SetSelectorColour(TColour::GetColourAttribute(colour, context));
    return selector;
}

RangeSelector::RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<int32_t>& paramIds, std::vector<juce::Image> markerImages)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , m_images(std::move(markerImages))
{
    // Both ends of 0..1 are accepted.
    const auto checkNormalized = [](float value) {
        if (value < 0.0f || value > 1.0f)
            THROW_TARVEL_EXCEPTION("Param Value should be normalized " + SixDecimalText(value));
    };
    const float start = Value(GetStartId());
    checkNormalized(start);
    // The order is tested before the range: start 0.3 with stop 0.2 reports the wrong order, while
    // start 0.3 with stop 1.2 passes that test and is refused as not normalised.
    const float stop = Value(GetStopId());
    if (stop < start)
        THROW_TARVEL_EXCEPTION("Value param " + std::to_string(GetStopId()) + " is lower than value param " +
                               std::to_string(GetStartId()));
    checkNormalized(stop);
}

RangeSelector::~RangeSelector()
{
    // The keyboard holds a plain pointer to this listener, so it must be withdrawn before this
    // object goes away.
    if (m_keyboard != nullptr)
        m_keyboard->removeMouseListener(this);
}

float RangeSelector::Value(int32_t id)
{
    return GetParameterController(id).GetNormalizedValue();
}

int RangeSelector::MarkerPosition(float value) const
{
    if (m_keyboard == nullptr)
        return 0;
    // Spans width - 1 so that value 1 falls on the keyboard's last pixel. With a keyboard at x =
    // 20 and 101 wide, 0.5 gives 100 × 0.5 + 20 = 70; fractions are cut off.
    return static_cast<int>(static_cast<float>(m_keyboard->getWidth() - 1) * value +
                            static_cast<float>(m_keyboard->getX()));
}

void RangeSelector::UpdateAfterChildrenLoading()
{
    // The keyboard is found by name alone: a selector called "Zone" needs a child called
    // "Zone_Child".
    const std::string childName = getName().toStdString() + "_Child";
    SmartComponent* keyboard = GetFirstChildNamed(childName);
    if (keyboard == nullptr)
        THROW_TARVEL_EXCEPTION("Midi Zone should have a keyboard child name " + childName);
    m_keyboard = keyboard;
    // Presses on the keyboard reach the markers.
    keyboard->addMouseListener(this, true);
}

void RangeSelector::InitAfterAllGUILoaded()
{
    // This width is the reference for scaling the grab tolerance, which is 10 pixels at this size.
    // Loaded at 400 and resized to 800, the widget grabs within 20.
    m_initialWidth = getWidth();
    m_loaded = true;
    m_grabTolerance = 10.0f;
}

void RangeSelector::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // The tolerance follows the width from the loaded size on; layouts made while the interface
    // is being built (against the initial width of 1) would make it absurdly wide.
    if (m_loaded && m_initialWidth > 0)
        m_grabTolerance = static_cast<float>(getWidth()) * 10.0f / static_cast<float>(m_initialWidth);
}

void RangeSelector::mouseDown(const juce::MouseEvent& event)
{
    // Events from the keyboard child come in the child's coordinates.
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    m_dragging = false;
    if (m_keyboard == nullptr)
        return;
    const float x = e.position.x;
    const float y = e.position.y;
    const float span = static_cast<float>(m_keyboard->getWidth() - 1);
    const float origin = static_cast<float>(m_keyboard->getX());
    // A press counts only in the top 10 pixels, the height of the drawn triangle. Start is tested
    // first and wins when both markers are in reach; if they coincide, dragging right still works
    // because mouseDrag hands over to stop.
    for (const int32_t id : {GetStartId(), GetStopId()})
    {
        if (std::abs(x - (span * Value(id) + origin)) < m_grabTolerance && y <= 10.0f)
        {
            m_selected = id;
            m_dragging = true;
            // Stays off for the length of the drag; mouseUp turns it back on.
            SetDrawing(m_keyboard.getComponent(), false);
            return;
        }
    }
}

void RangeSelector::WriteSelected(float value)
{
    // Each write is a complete gesture of its own, so one drag produces a series of them.
    IParameterController& controller = GetParameterController(m_selected);
    controller.BeginGesture();
    SetParamValue(m_selected, value, false);
    controller.EndGesture();
}

void RangeSelector::mouseDrag(const juce::MouseEvent& event)
{
    const juce::MouseEvent e = event.getEventRelativeTo(this);
    if (m_dragging && m_keyboard != nullptr)
    {
        const int span = m_keyboard->getWidth() - 1;
        // A keyboard one pixel wide has no travel: everything reads as its start.
        float v = span > 0 ? (e.position.x - static_cast<float>(m_keyboard->getX())) / static_cast<float>(span) : 0.0f;
        // Dragging past either end of the keyboard holds the value at 0 or 1.
        v = std::clamp(v, 0.0f, 1.0f);
        // Markers swap roles instead of crossing. With start 0.2 and stop 0.6, dragging start to
        // 0.7 selects stop and writes 0.7 there; start keeps its last written value.
        if (m_selected == GetStartId() && v > Value(GetStopId()))
            m_selected = GetStopId();
        else if (m_selected == GetStopId() && v < Value(GetStartId()))
            m_selected = GetStartId();
        TLOG("gui", CLog::Notice,
             "Drag (" << getName().toStdString() << ": val = " << v << " for param " << m_selected);
        WriteSelected(v);
    }
    RepaintPaintBounds();
}

void RangeSelector::mouseUp(const juce::MouseEvent&)
{
    m_dragging = false;
    SetDrawing(m_keyboard.getComponent(), true);
}

void RangeSelector::UpdateViewFromModel(int32_t id)
{
    // A change of a split parameter is copied to the matching end of the range; other ids only
    // need the repaint. The kNoSplit test stops an unset split id from matching.
    if (id != kNoSplit && (id == m_splitStop || id == m_splitStart))
    {
        // WriteSelected acts on m_selected, so it is borrowed here and put back, leaving a drag in
        // progress on its own marker.
        const int32_t selected = m_selected;
        const float value = Value(id);
        m_selected = id == m_splitStop ? GetStopId() : GetStartId();
        WriteSelected(value);
        m_selected = selected;
    }
    repaint();
}

void RangeSelector::PaintOver(juce::Graphics& g)
{
    SmartComponent::PaintOver(g);
    if (m_keyboard == nullptr)
        return;
    const int start = MarkerPosition(Value(GetStartId()));
    const int stop = MarkerPosition(Value(GetStopId()));
    const int width = getWidth();
    const int height = getHeight();
    // Half-transparent grey, so what lies outside the range stays visible beneath it.
    g.setColour(juce::Colour(0x80555555u));
    g.fillRect(0, 0, start, height);
    g.fillRect(stop, 0, width - stop, height);
    for (size_t marker = 0; marker < 2; ++marker)
    {
        const int p = marker == 0 ? start : stop;
        // A marker without an image in the list gets the triangle and line below; one whose image
        // is invalid is not drawn at all.
        if (marker < m_images.size())
        {
            const juce::Image& image = m_images[marker];
            if (!image.isValid())
                continue;
            const int imageWidth = image.getWidth();
            // The start image begins at its position and the stop image ends there, both kept
            // inside the widget. At width 200 with a 16-pixel image, stop at 100 is drawn from 84,
            // and start at 195 is pulled back to 184. The max keeps the upper bound from going
            // below 0, which std::clamp does not allow, when the image is wider than the widget.
            const int x = std::clamp(marker == 0 ? p : p - imageWidth, 0, std::max(0, width - imageWidth));
            g.drawImage(image, x, 0, imageWidth, height, 0, 0, imageWidth, image.getHeight());
            continue;
        }
        g.setColour(m_selectorColour);
        juce::Path triangle;
        triangle.addTriangle(static_cast<float>(p - 7), 0.0f, static_cast<float>(p + 7), 0.0f, static_cast<float>(p),
                             10.0f);
        g.fillPath(triangle);
        if (height > 0)
            g.fillRect(p, 0, 1, height);
    }
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Places a marker in its parent at a height worked out from one parameter, and turns vertical
 * drags back into writes to that parameter. Create reads the attributes and builds the component;
 * UpdatePosition goes from value to top, and SnappedPositionForTop does the reverse for drags.
 * UpdatePosition also leaves the marker's level in currentLevel, which UpdateViewFromModel
 * compares with the watched levels to show a peak. Controller entry 0 is the positioned parameter
 * and the watched ones follow it. The children must be loaded before a peak can colour the first
 * of them, and a running drag keeps a shown peak until the mouse is released.
 */
#include "gui/widgets/ParameterPositioningComponent.h"

#include <algorithm>
#include <cmath>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"
#include "math/mapping/PotardMappingFactory.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// UpdatePosition looks values up here by exact float equality, so a drag must write these same
// constants and the -6 entry must stay equal to kMinus6DbPosition. If those two differed, the
// fallback value would miss the table and be written again on the next update.
const std::array<std::pair<int, float>, 9> ParameterPositioningComponent::kLevelTable = {{
    {0, 0.0f},
    {-6, 0.165374994f},
    {-12, 0.31922701f},
    {-18, 0.476922989f},
    {-24, 0.611537993f},
    {-30, 0.734615028f},
    {-36, 0.830769002f},
    {-42, 0.903859973f},
    {-60, 0.99615401f},
}};

namespace
{

constexpr const char* kPositionsAttribute = "discrete-parameter-values";

// An optionally signed run of decimal digits and nothing else.
bool ParameterPositioningComponentIsIntegerString(const std::string& text)
{
    // Skips one leading sign. A lone "-" then has no digits left and is refused, as is an empty
    // string.
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

// Reads and checks the attributes before it builds anything, then hands the caller an owning raw
// pointer. Until the release the component sits in a unique_ptr, so the exception for a wrong
// number of positions does not leak it.
ParameterPositioningComponent* ParameterPositioningComponent::Create(const XmlNode& node, const std::string& name,
                                                                     UIBuilder& builder)
{
    SShared& context = builder.GetContext();
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    const auto text = [&](const char* attributeName) -> std::optional<std::string> {
        const XmlAttribute* attribute = GetAttribute(attributeName, &node, style);
        if (attribute == nullptr)
            return std::nullopt;
        return context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    // An absent attribute gives the fallback; a present one has its constants expanded and is then
    // evaluated as an arithmetic expression.
    const auto number = [&](const char* attributeName, double fallback) {
        const std::optional<std::string> value = text(attributeName);
        return value ? ::ArithmeticExpression::Evaluate(*value, constants) : fallback;
    };

    const bool continuous = GetBoolAttributeOrDefault("continuous", &node, style, false, constants);
    MappingTools::PotardMappingHolder valueMapping;
    if (!continuous)
    {
        const auto minimum = static_cast<float>(number("mapping-min", 0.0));
        const auto maximum = static_cast<float>(number("mapping-max", 1.0));
        valueMapping.SetMapping(MappingTools::CreatePotardMappingFromName(text("mapping-type").value_or("linear")));
        valueMapping.min = minimum;
        valueMapping.max = maximum;
    }
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids{parameters.paramId};
    juce::Colour peak;
    juce::Colour disabledPeak;
    // Without a peak colour the further parameters are left out of the ids, so the marker follows
    // its own parameter alone and shows no peak.
    if (const XmlAttribute* peakAttribute = GetAttribute("peak-color", &node, style))
    {
        peak = TColour::GetColourAttribute(peakAttribute, context);
        const XmlAttribute* disabled = GetAttribute("disabled-peak-color", &node, style);
        disabledPeak = disabled != nullptr ? TColour::GetColourAttribute(disabled, context) : peak;
        ids.insert(ids.end(), parameters.paramIds.begin(), parameters.paramIds.end());
    }
    const int padding = static_cast<int>(number("start-padding", 0.0));
    const int offset = static_cast<int>(number("component-position-offset", 0.0));
    std::vector<float> positionList;
    if (!continuous)
    {
        const std::string list = text(kPositionsAttribute).value_or(std::string());
        if (list.empty())
            THROW_TARVEL_EXCEPTION(std::string("Attribute ") + kPositionsAttribute + " can't be empty");
        size_t start = 0;
        // The <= lets a trailing comma yield one last empty item, which is refused. "0,-6" gives
        // "0" and "-6", then start is 5 and the loop ends; "0," gives an empty item at start 2.
        // Spaces are refused too, as in "0, -6".
        while (start <= list.size())
        {
            const size_t end = std::min(list.find(',', start), list.size());
            const std::string item = list.substr(start, end - start);
            if (!ParameterPositioningComponentIsIntegerString(item))
                THROW_TARVEL_EXCEPTION(std::string("Each position defined in ") + kPositionsAttribute +
                                       " must be an integer");
            positionList.push_back(static_cast<float>(std::stod(item)));
            start = end + 1;
        }
    }
    const bool fromBottom = GetBoolAttributeOrDefault("bottom-to-top", &node, style, false, constants);
    const bool canDrag = GetBoolAttributeOrDefault("draggable", &node, style, false, constants);

    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
    auto component = std::make_unique<ParameterPositioningComponent>(name, generator, ids);
    component->mapping = valueMapping;
    component->positions = std::move(positionList);
    component->startPadding = padding;
    component->positionOffset = offset;
    component->bottomToTop = fromBottom;
    component->draggable = canDrag;
    // The value index of a discrete parameter picks a slot in positions, so the two counts must
    // agree. A controller that is not discrete leaves the flag false, and the marker then goes by
    // the level table even if a position list was given.
    if (component->GetParamCount() > 0 && component->GetEntries()[0].controller != nullptr &&
        component->GetEntries()[0].controller->IsDiscrete())
    {
        if (component->GetEntries()[0].controller->GetNumValues() != static_cast<int32_t>(component->positions.size()))
            THROW_TARVEL_EXCEPTION(std::string("Discrete parameter must have the same number of values than the "
                                               "positions list specified in attribute ") +
                                   kPositionsAttribute);
        component->discrete = true;
    }
    component->peakColour = peak;
    component->disabledPeakColour = disabledPeak;
    return component.release();
}

// The first id drives the position and the rest are watched. UpdateViewFromModel relies on watched
// id i having controller entry i + 1, so both lists must keep this order. An empty list gives the
// id -1 and nothing to watch.
ParameterPositioningComponent::ParameterPositioningComponent(const std::string& name,
                                                             IParameterControllerGenerator* generator,
                                                             const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds.empty() ? -1 : paramIds.front(), this)
    , ISmartComponentListener(name + "_Listener")
{
    if (paramIds.size() > 1)
        Init(std::vector<int32_t>(paramIds.begin() + 1, paramIds.end()));
    positionedId = paramIds.empty() ? -1 : paramIds.front();
    if (paramIds.size() > 1)
        watchedIds.assign(paramIds.begin() + 1, paramIds.end());
    // The component listens to itself, which is how its own mouse events reach the
    // onSmartComponent callbacks below.
    AddListener(this, this);
    RegisterSlot("PeakDetectionEnabled",
                 std::function<void(int)>([this](int value) { SetPeakDetectionEnabled(value); }));
}

ParameterPositioningComponent::~ParameterPositioningComponent() = default;

void ParameterPositioningComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    referenceChild = GetSmartChildCount() > 0 ? GetSmartChild(0) : nullptr;
    if (referenceChild == nullptr)
        THROW_TARVEL_EXCEPTION("ParameterPositioningComponent cannot find Reference Level Component child");
    // ClearPeak restores this colour, so it has to be taken before a peak can change the text.
    normalColour = referenceChild->GetTextDrawable().GetColour();
    UpdatePosition();
}

void ParameterPositioningComponent::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // The top depends on the parent's height and the render scale, so it is worked out again after
    // a layout.
    UpdatePosition();
}

int ParameterPositioningComponent::ParentHeight() const
{
    if (const juce::Component* parent = getParentComponent())
        return parent->getHeight();
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
               ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getHeight()
               : 0;
}

// The travel of the marker's top in pixels. A parent 310 high, a marker 20 high and a padding of
// 10 at scale 1 give 280. It is zero or less when the marker leaves no room in the parent.
float ParameterPositioningComponent::Span() const
{
    const float s = GetRenderScale();
    return static_cast<float>(ParentHeight() - getHeight()) - static_cast<float>(startPadding) * s;
}

// Keeps begin and end paired around a single write, so a drag makes one such pair per mouse move.
// Callers check first that entry 0 has a controller.
void ParameterPositioningComponent::WritePosition(float position)
{
    IParameterController& controller = GetParameterControllerAt(0);
    controller.BeginGesture();
    SetParamValue(positionedId, position, true);
    controller.EndGesture();
}

// Turns the value into a fraction b of the travel, records the matching level for the peak test
// and moves the marker. In the continuous case it can also write to the parameter.
void ParameterPositioningComponent::UpdatePosition()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    IParameterController& controller = GetParameterControllerAt(0);
    float b = 0.0f;
    if (discrete)
    {
        // An index outside the list is moved to the nearest end: with three positions, index 5
        // becomes 2.
        const int32_t index = std::clamp(controller.GetValueIndex(), 0, static_cast<int32_t>(positions.size()) - 1);
        const float p = positions[static_cast<size_t>(index)];
        b = mapping.ToNormalized(p);
        currentLevel = static_cast<int>(p);
    }
    else
    {
        b = controller.GetNormalizedValue();
        // 0.476922989 is found and means -18 dB; 0.5 equals no entry and takes the fallback to -6
        // dB.
        const auto found =
            std::find_if(kLevelTable.begin(), kLevelTable.end(), [&](const auto& entry) { return entry.second == b; });
        if (found != kLevelTable.end())
        {
            currentLevel = found->first;
        }
        else
        {
            // The write does not come back to the view that made it: place the marker at the
            // level just written, not at the value the device no longer holds.
            WritePosition(kMinus6DbPosition);
            b = kMinus6DbPosition;
            currentLevel = -6;
        }
    }
    const float s = GetRenderScale();
    const float span = Span();
    // With span 280, padding 10, scale 1 and b = 0.611538, g is 171.2 and the top 181; from the
    // bottom g is 108.8 and the top 118.
    const float g = bottomToTop ? span - span * b : span * b;
    const int top = static_cast<int>(static_cast<float>(startPadding + positionOffset) * s + g);
    setBounds(getX(), top, getWidth(), getHeight());
}

// Undoes the arithmetic of UpdatePosition, then picks the nearest table position. With span 280,
// padding 10, scale 1 and y = 200 the fraction is 0.679, nearest to 0.734615 (-30 dB); with
// bottomToTop it is 0.321, nearest to 0.319227 (-12 dB).
float ParameterPositioningComponent::SnappedPositionForTop(int y) const
{
    const float s = GetRenderScale();
    float e = (static_cast<float>(y) - static_cast<float>(startPadding + positionOffset) * s) / Span();
    if (bottomToTop)
        e = 1.0f - e;
    // A span of zero can give NaN, which counts as 0; infinities and points beyond the travel end
    // at 0 or 1.
    e = std::isnan(e) ? 0.0f : std::clamp(e, 0.0f, 1.0f);
    float best = kLevelTable.front().second;
    // A clamped fraction is at most 1 away from the first entry, so 1 is a large enough start. The
    // strict comparison below keeps the earlier entry on a tie.
    float distance = 1.0f;
    for (const auto& entry : kLevelTable)
        if (std::abs(e - entry.second) < distance)
        {
            distance = std::abs(e - entry.second);
            best = entry.second;
        }
    return best;
}

void ParameterPositioningComponent::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent& e)
{
    if (!draggable || GetParamCount() == 0 || GetEntries()[0].controller == nullptr)
        return;
    // Makes ClearPeak hold back, so a peak already shown stays while the marker moves.
    dragging = true;
    const int d = juce::roundToInt(e.position.y - e.mouseDownPosition.y);
    const juce::Component* parent = getParentComponent();
    const juce::Point<float> down =
        parent != nullptr ? parent->getLocalPoint(this, e.mouseDownPosition) : e.mouseDownPosition;
    // A press at 120 in the parent and a drag of 10 at scale 1.5 give y = 135.
    const int y = juce::roundToInt(down.y) + static_cast<int>(GetRenderScale() * static_cast<float>(d));
    WritePosition(SnappedPositionForTop(y));
    UpdatePosition();
}

void ParameterPositioningComponent::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == positionedId)
    {
        // The move comes first and renews currentLevel; the peak judged against the old level is
        // then dropped.
        UpdatePosition();
        ClearPeak();
        return;
    }
    const auto watched = std::find(watchedIds.begin(), watchedIds.end(), id);
    if (watched == watchedIds.end())
        return;
    // Entry 0 belongs to the positioned parameter, hence the shift by one.
    const size_t index = static_cast<size_t>(watched - watchedIds.begin()) + 1;
    if (index >= GetParamCount() || GetEntries()[index].controller == nullptr)
        return;
    // Reads the value as a linear amplitude: 0.5 is -6.02 dB and stays below a marker at -6, 0.51
    // is -5.85 dB and reaches it. A value of 0 gives minus infinity and never does.
    const float level = 20.0f * std::log10(GetEntries()[index].controller->GetNormalizedValue());
    if (peakShown || level < static_cast<float>(currentLevel))
        return;
    // Switching detection off does not suppress the peak; it changes the colour it is shown in.
    if (referenceChild != nullptr)
        referenceChild->SetTextColour(peakDetectionEnabled ? peakColour : disabledPeakColour);
    peakShown = true;
    repaint();
}

void ParameterPositioningComponent::ClearPeak()
{
    if (dragging || !peakShown || referenceChild == nullptr)
        return;
    referenceChild->SetTextColour(normalColour);
    repaint();
    peakShown = false;
}

void ParameterPositioningComponent::SetPeakDetectionEnabled(int value)
{
    // Zero and negative values switch detection off. Clearing the peak lets the next one appear in
    // the colour that now applies.
    peakDetectionEnabled = value > 0;
    ClearPeak();
}

void ParameterPositioningComponent::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&)
{
    ClearPeak();
}

void ParameterPositioningComponent::onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&)
{
    if (draggable)
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void ParameterPositioningComponent::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    if (draggable)
        setMouseCursor(juce::MouseCursor::NormalCursor);
}

void ParameterPositioningComponent::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&)
{
    // Must come before ClearPeak, which returns early while a drag is running.
    dragging = false;
    ClearPeak();
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Turns a description node into a juce::FlexBox and keeps the child components placed by it.
 * Nearly every event ends in UpdateLayout, which rebuilds the items from the children, runs JUCE's
 * engine and, when the container adapts to its content, measures the result and resizes itself, at
 * once or through timer steps. The flags initialised, inLayout and animating and the hold counter
 * decide whether a request runs, so the order in which they change matters. DeriveAdaptationFlags
 * has to run after the direction or the wrap changes, because the measuring code relies on what it
 * derives.
 */
#include "core/widgets/Flex.h"

#include <chrono>

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>
#include <cmath>
#include <limits>

#include "CException.h"
#include "XmlTools.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"
#include "core/widgets/Easing.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
using NameTable = std::initializer_list<std::pair<const char*, int>>;

// ReadAttributes casts the numbers of these four tables straight to JUCE's enums, so renumbering
// an entry changes the layout without any compile error.
const NameTable kJustification{{"flex-start", 0},    {"flex-end", 1},     {"center", 2},
                               {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
const NameTable kAlignContent{{"stretch", 0}, {"flex-start", 1},    {"flex-end", 2},
                              {"center", 3},  {"space-between", 4}, {"space-around", 5}};
const NameTable kAlignItems{{"stretch", 0}, {"flex-start", 1}, {"flex-end", 2}, {"center", 3}};
const NameTable kWrap{{"no-wrap", 0}, {"wrap", 1}, {"wrapReverse", 2}};

// The comparison is exact and an unknown value throws instead of falling back to a default:
// "wrapReverse" is found in kWrap, "wrap-reverse" is not.
int LookUp(const char* attribute, const std::string& value, const NameTable& names)
{
    for (const auto& [name, number] : names)
        if (value == name)
            return number;
    THROW_TARVEL_EXCEPTION(std::string(attribute) + ": '" + value + "' doesn't exist.");
}

// The cast keeps the low 32 bits, so the value wraps after about 49.7 days. Only differences
// between two readings are meaningful.
uint32_t SteadyMilliseconds()
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// -1 passes through unscaled, so that JUCE's "not assigned" marker for minimum and maximum sizes
// survives: at scale 1.5, 20 becomes 30 but -1 stays -1.
float Scaled(int32_t value, float scale)
{
    return value == -1 ? -1.0f : static_cast<float>(value) * scale;
}

// Counts a hold on the layout while it lives, also when a notice throws.
class LayoutHold
{
public:
    explicit LayoutHold(int& holds)
        : m_holds(holds)
    {
        ++m_holds;
    }
    ~LayoutHold() { --m_holds; }
    LayoutHold(const LayoutHold&) = delete;
    LayoutHold& operator=(const LayoutHold&) = delete;

private:
    int& m_holds;
};

using IntSignal = boost::signals2::signal<void(int)>;

// Emits a size signal of the component, when something has asked for it.
void EmitSize(SmartComponent& component, const char* name, int value)
{
    SignalSlotEntry entry;
    // The pointer form of any_cast yields null for another stored type instead of throwing, so a
    // mismatch emits nothing.
    if (component.GetSignal(name, entry) && entry.type == e_void_int)
        if (auto* const* signal = boost::any_cast<IntSignal*>(&entry.value))
            (**signal)(value);
}
} // namespace

Flex::Flex(const std::string& name)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , clock(SteadyMilliseconds)
{
}

Flex::~Flex()
{
    // The timer and the listener registrations both lead to overrides of this class, so they are
    // ended here, while the object is still a complete Flex.
    stopTimer();
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
        if (SmartComponent* child = GetSmartChild(static_cast<int>(i)))
            RemoveListener(child, this);
}

Flex* Flex::Create(const XmlNode& node, const std::string& name, SShared& context, bool horizontal)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    // The unique_ptr frees the container when ReadAttributes throws on an unknown value; release()
    // then hands ownership to the caller.
    auto flex = std::make_unique<Flex>(name);
    flex->ReadAttributes(node, context, style, horizontal);
    return flex.release();
}

// Stores the settings only. The adaptation flags that depend on direction and wrap are derived
// later, in InitAfterAllGUILoaded, and no layout is requested here.
void Flex::ReadAttributes(const XmlNode& node, SShared& context, const XmlNode* style, bool horizontal)
{
    const auto text = [&](const char* name, const char* defaultValue) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        return attribute == nullptr ? std::string(defaultValue)
                                    : context.ExpandConstants(std::string(ValueOf(*attribute)));
    };
    const auto flag = [&](const char* name, bool current) {
        const XmlAttribute* attribute = GetAttribute(name, &node, style);
        return attribute == nullptr ? current : ReadNodeAttribute(attribute, NameOf(node), context.doubleConstants);
    };
    // The attribute name follows the main axis: a horizontal container reads "horizontal-align"
    // into justifyContent, a vertical one reads "vertical-align" into the same field.
    const char* justifyName = horizontal ? "horizontal-align" : "vertical-align";
    box.justifyContent = static_cast<juce::FlexBox::JustifyContent>(
        LookUp(justifyName, text(justifyName, "flex-start"), kJustification));
    box.alignContent = static_cast<juce::FlexBox::AlignContent>(
        LookUp("align-content", text("align-content", "flex-start"), kAlignContent));
    box.alignItems =
        static_cast<juce::FlexBox::AlignItems>(LookUp("align-items", text("align-items", "stretch"), kAlignItems));
    box.flexWrap = static_cast<juce::FlexBox::Wrap>(LookUp("wrap", text("wrap", "no-wrap"), kWrap));
    ignoreChildrenVisibility = flag("ignore-visible-state", ignoreChildrenVisibility);
    ignoreOwnVisibility = flag("ignore-own-visible-state", ignoreOwnVisibility);
    containerForceScaleResize = flag("force-scale-resize", containerForceScaleResize);
    const bool reverse = flag("reverse", false);
    box.flexDirection = horizontal
                            ? (reverse ? juce::FlexBox::Direction::rowReverse : juce::FlexBox::Direction::row)
                            : (reverse ? juce::FlexBox::Direction::columnReverse : juce::FlexBox::Direction::column);
    if (const XmlAttribute* adapt = GetAttribute("adapt-to-children-length", &node, style))
    {
        // The value is evaluated as an expression: 0 and NaN switch the adaptation off, any other
        // number switches it on. Without the attribute the current setting stays.
        const double value = ArithmeticExpression::Evaluate(ValueOf(*adapt), context.doubleConstants);
        adaptToChildrenLength = !std::isnan(value) && value != 0.0;
    }
    animateResize = flag("animate-resize", animateResize);
    // A description without a duration gets 200 ms here, not the member's initial 500, and one
    // without an easing type gets "OutCubic". The frame rate falls back to the member's current
    // value.
    animationDurationMs = GetIntAttribute("animation-duration", &node, style, 200, context.doubleConstants, 2147483647);
    easingType = ParseEasingType(text("easing-type", "OutCubic"));
    animationFramesPerSecond = GetIntAttribute("animation-frames-per-second", &node, style, animationFramesPerSecond,
                                               context.doubleConstants, 2147483647);
}

// Works out which side follows the content. Without wrapping the container grows along its main
// axis, so a row adapts its width and a column its height. With wrapping it grows by whole lines
// across that axis, so a row adapts its height and a column its width.
void Flex::DeriveAdaptationFlags()
{
    using Direction = juce::FlexBox::Direction;
    using Wrap = juce::FlexBox::Wrap;
    const Direction direction = box.flexDirection;
    const Wrap wrap = box.flexWrap;
    const bool row = direction == Direction::row || direction == Direction::rowReverse;
    const bool column = direction == Direction::column || direction == Direction::columnReverse;
    // The attribute table casts plain integers to these enums, so values outside the known ones
    // can arrive; they are treated as adapting the width.
    if (!(row || column) || (wrap != Wrap::noWrap && wrap != Wrap::wrap && wrap != Wrap::wrapReverse))
    {
        lengthFromLastItem = true;
        adaptsHeight = false;
        return;
    }
    if (wrap == Wrap::noWrap)
    {
        // Without wrapping, the item that ends furthest along the axis is the last one, or the
        // first one when the direction is reversed.
        lengthFromLastItem = direction == Direction::row || direction == Direction::column;
        adaptsHeight = column;
        return;
    }
    lengthFromLastItem = wrap == Wrap::wrap;
    adaptsHeight = row;
}

// ---- Triggers -----------------------------------------------------------------------------------

void Flex::setVisible(bool visible)
{
    const bool before = m_ownVisible;
    // Set before the base call because any layout that runs inside it tests this flag; afterwards
    // it is read back, so that it holds the state the component really took.
    m_ownVisible = visible;
    SmartComponent::setVisible(visible);
    m_ownVisible = isVisible();
    if (visible != before)
        UpdateLayout();
}

void Flex::UpdateAfterChildrenLoading()
{
    UpdateLayout();
}

void Flex::InitAfterAllGUILoaded()
{
    // The flags come first, since UpdateLayout reads them, and initialised has to be true before
    // the call below: until then each UpdateLayout returns without placing anything.
    DeriveAdaptationFlags();
    initialised = true;
    // The root of the interface this container belongs to.
    view = nullptr;
    // The walk goes on to the top and overwrites view at each smart ancestor, so the outermost one
    // remains. With no smart ancestor view stays null, and UpdateLayout then resizes without
    // animation.
    for (juce::Component* up = getParentComponent(); up != nullptr; up = up->getParentComponent())
        if (dynamic_cast<SmartComponent*>(up) != nullptr)
            view = up;
    UpdateLayout();
}

void Flex::InitAsynchronouslyAtTheEnd()
{
    UpdateLayout();
}

void Flex::UpdateChildrenLayout()
{
    UpdateLayout();
}

void Flex::UpdateScaleFactor()
{
    UpdateLayout();
    SmartComponent::UpdateScaleFactor();
}

void Flex::NotifyVisibilityChanged(bool showing)
{
    const bool wasShowing = isShowing();
    {
        // The inner block releases the hold before the UpdateLayout below, which would otherwise
        // only set m_layoutAsked. If 50 children ask for a layout meanwhile, the 50 requests end
        // in one pass.
        const LayoutHold hold(m_layoutHolds);
        SmartComponent::NotifyVisibilityChanged(showing);
    }
    if (isShowing() != wasShowing || m_layoutAsked)
        UpdateLayout();
}

void Flex::AddSmartChild(SmartComponent* child)
{
    // Registered before the base call, so that a notice the child sends while it is being added
    // already arrives here.
    AddListener(child, this);
    SmartComponent::AddSmartChild(child);
}

void Flex::RemoveSmartChild(SmartComponent* child)
{
    RemoveListener(child, this);
    SmartComponent::RemoveSmartChild(child);
}

SmartComponent* Flex::ReleaseSmartChild(const std::string& name)
{
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        SmartComponent* child = GetSmartChild(static_cast<int>(i));
        if (child != nullptr && child->getName().toStdString() == name)
        {
            // The search by name exists to reach the child's pointer: the listener has to be
            // removed while the child is still known here, before the base call gives it away.
            RemoveListener(child, this);
            return SmartComponent::ReleaseSmartChild(name);
        }
    }
    return nullptr;
}

void Flex::DeleteSmartChild(SmartComponent* child)
{
    // With the listener removed first, this deletion does not come back through
    // onSmartComponentDeleted, and no layout is requested on that path. Deleting many children
    // thus does not lay out the rest after each one.
    RemoveListener(child, this);
    SmartComponent::DeleteSmartChild(child);
}

void Flex::DeleteAllSmartChildren()
{
    while (GetSmartChildCount() > 0)
    {
        SmartComponent* first = GetSmartChild(0);
        // A null entry cannot go through DeleteSmartChild, and skipping it would leave the loop at
        // index 0 for ever, so the base class clears what remains.
        if (first == nullptr)
        {
            SmartComponent::DeleteAllSmartChildren();
            return;
        }
        DeleteSmartChild(first);
    }
}

// Leaves the length where the last step put it. Callers follow with UpdateLayout, which returns at
// once while animating is set; the new pass measures again and can start a fresh animation from
// the current length.
void Flex::StopAnimation()
{
    if (!animating)
        return;
    animating = false;
    stopTimer();
}

void Flex::onSmartComponentResized(SmartComponent*)
{
    // Placing the children in UpdateLayout can resize them and bring their notices back here. The
    // nested UpdateLayout then returns because inLayout is set, which keeps the pass from
    // recursing; that request is dropped, not kept for later.
    StopAnimation();
    UpdateLayout();
}

void Flex::onSmartComponentVisibilityChanged(SmartComponent*, bool)
{
    if (ignoreChildrenVisibility)
        return;
    StopAnimation();
    UpdateLayout();
}

void Flex::onSmartComponentDeleted(SmartComponent*)
{
    StopAnimation();
    UpdateLayout();
}

// ---- Layout ---------------------------------------------------------------------------------------

bool Flex::ChildAdmitted(const SmartComponent& child) const
{
    return ignoreChildrenVisibility || child.isVisible();
}

float Flex::ItemScale(const SmartComponent& child) const
{
    // Forced scaling needs the consent of both sides, the container's flag and the child's. The
    // result applies to the limits and margins; the item's own size is scaled in ComputeItemWidth
    // and ComputeItemHeight.
    if ((containerForceScaleResize && child.forceScaleResize) || child.GetLayoutMode() == LayoutScaled)
        return GetRenderScale();
    if (child.GetLayoutMode() == LayoutOpenGLScaled)
        return static_cast<float>(getDesktopScaleFactor());
    return 1.0f;
}

// The first matching rule wins: full width for all items, the current width without a record, the
// container's width for a relative width of 1 (within 0.0001), then the scaled modes, and last a
// share of the container. Adding 0.5 before the cast rounds to the nearest pixel: 200 wide with
// relW 0.333 gives 66.6 + 0.5, cut to 67.
int Flex::ComputeItemWidth(const SmartComponent& child) const
{
    if (fullWidthItems)
        return getWidth();
    const ChildRecord* record = GetChildRecord(&child);
    if (record == nullptr)
        return child.getWidth();
    if (std::abs(record->relW - 1.0) < 0.0001)
        return getWidth();
    if ((containerForceScaleResize && child.forceScaleResize) || child.GetLayoutMode() == LayoutScaled)
        return static_cast<int>(GetRenderScale() * record->absW + 0.5);
    if (child.GetLayoutMode() == LayoutOpenGLScaled)
    {
        const RenderContext* context = GetRenderContext();
        const double d = context != nullptr ? context->desktopScale : 1.0;
        // Half of the scaled size, rounded: d = 1 and absW = 75 give 76 * 0.5 = 38. Without a
        // render context d counts as 1.
        return static_cast<int>((d * record->absW + 1.0) * 0.5);
    }
    return static_cast<int>(getWidth() * record->relW + 0.5);
}

int Flex::ComputeItemHeight(const SmartComponent& child) const
{
    // Follows the same order of rules as ComputeItemWidth, except that fullWidthItems has no
    // counterpart for heights.
    const ChildRecord* record = GetChildRecord(&child);
    if (record == nullptr)
        return child.getHeight();
    if (std::abs(record->relH - 1.0) < 0.0001)
        return getHeight();
    if ((containerForceScaleResize && child.forceScaleResize) || child.GetLayoutMode() == LayoutScaled)
        return static_cast<int>(GetRenderScale() * record->absH + 0.5);
    if (child.GetLayoutMode() == LayoutOpenGLScaled)
    {
        const RenderContext* context = GetRenderContext();
        const double d = context != nullptr ? context->desktopScale : 1.0;
        return static_cast<int>((d * record->absH + 1.0) * 0.5);
    }
    return static_cast<int>(getHeight() * record->relH + 0.5);
}

bool Flex::HasOwnAdaptedLength(const SmartComponent& child) const
{
    // A length that is a share of this container's would grow with each pass.
    if (child.flex > -1 || (!adaptsHeight && fullWidthItems))
        return false;
    const ChildRecord* record = GetChildRecord(&child);
    if (record == nullptr || std::abs((adaptsHeight ? record->relH : record->relW) - 1.0) < 0.0001)
        return false;
    // In these modes the length comes from the recorded absolute size, so it stays the same
    // whatever length this container takes, and UpdateLayout can add it up before measuring.
    return (containerForceScaleResize && child.forceScaleResize) || child.GetLayoutMode() == LayoutScaled ||
           child.GetLayoutMode() == LayoutOpenGLScaled;
}

juce::FlexItem Flex::MakeFlexItem(SmartComponent& child) const
{
    juce::FlexItem item(child);
    item.order = child.flexOrder;
    item.flexShrink = 1.0f;
    item.flexBasis = 0.0f;
    item.alignSelf = static_cast<juce::FlexItem::AlignSelf>(child.alignSelf);
    const bool row =
        box.flexDirection == juce::FlexBox::Direction::row || box.flexDirection == juce::FlexBox::Direction::rowReverse;
    if (child.flex <= -1)
    {
        item.width = static_cast<float>(ComputeItemWidth(child));
        item.height = static_cast<float>(ComputeItemHeight(child));
        item.flexGrow = 0.0f;
    }
    else
    {
        // The side along the main axis stays unassigned, so that the item gets its length from the
        // free space: with flex 1 and 3 and no limits or margins, 400 free pixels are split into
        // 100 and 300.
        item.flexGrow = static_cast<float>(child.flex);
        if (row)
            item.height = static_cast<float>(ComputeItemHeight(child));
        else
            item.width = static_cast<float>(ComputeItemWidth(child));
    }
    const float s = ItemScale(child);
    item.minWidth = Scaled(child.minWidth, s);
    item.maxWidth = Scaled(child.maxWidth, s);
    item.minHeight = Scaled(child.minHeight, s);
    item.maxHeight = Scaled(child.maxHeight, s);
    item.margin = juce::FlexItem::Margin(Scaled(child.flexMarginTop, s), Scaled(child.flexMarginRight, s),
                                         Scaled(child.flexMarginBottom, s), Scaled(child.flexMarginLeft, s));
    return item;
}

void Flex::UpdateLayout()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_layoutHolds > 0)
    {
        // A held request is remembered for NotifyVisibilityChanged. Requests turned away by the
        // conditions further down leave no trace.
        m_layoutAsked = true;
        return;
    }
    m_layoutAsked = false;
    if (!initialised || inLayout || (!m_ownVisible && !ignoreOwnVisibility) || animating)
        return;
    inLayout = true;
    box.items.clear();
    // What the items of lengths of their own need along the adapted axis: content longer than
    // the measuring length would be squeezed into it.
    float extent = 0.0f;
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
        if (SmartComponent* child = GetSmartChild(static_cast<int>(i)); child != nullptr && ChildAdmitted(*child))
        {
            box.items.add(MakeFlexItem(*child));
            if (adaptToChildrenLength && HasOwnAdaptedLength(*child))
            {
                const juce::FlexItem& item = box.items.getReference(box.items.size() - 1);
                extent += adaptsHeight ? item.height + item.margin.top + item.margin.bottom
                                       : item.width + item.margin.left + item.margin.right;
            }
        }
    juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    if (adaptToChildrenLength)
    {
        // Items that need 300 pixels are measured in 100000, items that need 120000 in 120001, so
        // flexShrink finds no shortage to distribute among them.
        const float length = std::max(static_cast<float>(kMeasuringLength), extent + 1.0f);
        if (adaptsHeight)
            area.setHeight(length);
        else
            area.setWidth(length);
    }
    box.performLayout(area);
    if (adaptToChildrenLength)
    {
        // Reads the positions that performLayout has just given the children, so it has to follow
        // that call.
        const int length = ComputeContentLength();
        const int current = adaptsHeight ? getHeight() : getWidth();
        if (length != current)
        {
            const bool canAnimate = animateResize && view != nullptr && !(resolutionChanging && resolutionChanging()) &&
                                    animationDurationMs > 0 && animationFramesPerSecond > 0;
            if (canAnimate)
            {
                // From here the timer changes the size; this pass leaves it as it is. While the
                // flag is set, layout requests return early, so the resizes made by the steps do
                // not start new measurements.
                animating = true;
                progress = 0.0;
                startLength = current;
                targetLength = length;
                lengthDifference = length - current;
                growing = length > current;
                lastStepTime = clock();
                progressPerMs = 1.0 / animationDurationMs;
                // The division is integral: 60 frames per second give 16 ms, and 2000 would give
                // 0, which is raised to 1.
                startTimer(std::max(1, 1000 / animationFramesPerSecond));
            }
            else
            {
                // A duration or a frame rate that cannot advance an animation resizes at once.
                ApplyAdaptedLength(length);
            }
        }
    }
    UpdateDrawablesBounds();
    SetRotation(GetRotation());
    // Both signals go out on each pass that gets this far, whether or not the size changed.
    // inLayout is still set, so a slot that asks this container for a layout gets none.
    EmitSize(*this, "HeightChanged", getHeight());
    EmitSize(*this, "WidthChanged", getWidth());
    inLayout = false;
}

// Gives the end of the content plus one pixel, and 1 when there is none. Without wrapping, an item
// with its bottom at 120 and a bottom margin of 5 gives 126.
int Flex::ComputeContentLength() const
{
    if (box.items.isEmpty())
        return 1;
    if (box.flexWrap == juce::FlexBox::Wrap::noWrap)
    {
        const juce::FlexItem& item =
            lengthFromLastItem ? box.items.getReference(box.items.size() - 1) : box.items.getReference(0);
        const juce::Component* child = item.associatedComponent;
        if (child == nullptr)
            return 1;
        return adaptsHeight ? child->getBottom() + static_cast<int>(item.margin.bottom) + 1
                            : child->getRight() + static_cast<int>(item.margin.right) + 1;
    }
    // With wrapping, the child that reaches furthest can be anywhere in the order, so all admitted
    // ones are compared: bottoms at 40, 90 and 70 without margins give 91. Hidden children that
    // took no part in the layout are passed over, as their bounds may be old.
    int largest = 0;
    for (size_t i = 0; i < GetSmartChildCount(); ++i)
    {
        const SmartComponent* child = GetSmartChild(static_cast<int>(i));
        if (child == nullptr || !ChildAdmitted(*child))
            continue;
        // The child's margin is taken raw here, so the -1 of an unset one has to be cut to 0.
        const int end = adaptsHeight ? child->getBottom() + std::max(0, child->flexMarginBottom)
                                     : child->getRight() + std::max(0, child->flexMarginRight);
        largest = std::max(largest, end);
    }
    return largest + 1;
}

void Flex::ApplyAdaptedLength(int length)
{
    // The parent's record is updated before the resize, so a layout of the parent set off by the
    // resize already finds the new length. Without a smart parent only the size changes.
    if (SmartComponent* parent = FindSmartParent())
    {
        const juce::Rectangle<float> area = parent->FindParentArea();
        const float reference = adaptsHeight ? area.getHeight() : area.getWidth();
        const float scale = parent->GetRenderScale();
        // An ancestor without a reference area keeps the record as it is.
        if (reference > 0.0f && scale > 0.0f && area.getWidth() > 0.0f && area.getHeight() > 0.0f)
            parent->UpdateChildRecordBounds(this, getX(), getY(), adaptsHeight ? getWidth() : length,
                                            adaptsHeight ? length : getHeight());
    }
    if (adaptsHeight)
        SetHeight(length);
    else
        SetWidth(length);
}

void Flex::timerCallback()
{
    const uint32_t now = clock();
    // Unsigned subtraction stays right across the clock's wrap: from 4294967290 to 10 it gives 16.
    const uint32_t elapsed = now - lastStepTime;
    lastStepTime = now;
    progress = std::min(1.0, progress + elapsed * progressPerMs);
    const float eased = EvaluateEasing(static_cast<float>(progress), easingType);
    // The cast cuts towards zero. With start 300, difference 100, duration 200 and easing type 5,
    // 50 ms give progress 0.25, eased 0.578, and a length of 57 + 300 = 357.
    const int length = static_cast<int>(eased * static_cast<float>(lengthDifference)) + startLength;
    ApplyAdaptedLength(length);
    // The first step that reaches or passes the target ends the animation. The flag is cleared
    // only after ApplyAdaptedLength, so layouts asked for by that last resize are still turned
    // away.
    if ((growing && length >= targetLength) || (!growing && length <= targetLength))
    {
        animating = false;
        stopTimer();
    }
}

// ---- Attribute table ----------------------------------------------------------------------------

const AttributeTable& Flex::GetAttributeDescriptors() const
{
    static const AttributeTable table = [this] {
        const bool row = box.flexDirection == juce::FlexBox::Direction::row ||
                         box.flexDirection == juce::FlexBox::Direction::rowReverse;
        AttributeTable made(SmartComponent::GetAttributeDescriptors(), row ? "flex-horizontal" : "flex-vertical");
        // The accessors work on the holder they are given, not on the captured this, because the
        // static table serves every Flex. The casts rely on that holder being a Flex.
        const auto addInt = [&made](const char* name, int32_t defaultValue, auto get, auto set) {
            made.Add(
                name,
                {AttributeType::Int,
                 int64_t{defaultValue},
                 [get](const AttributesHolder& h) { return AttributeValue(int64_t{get(static_cast<const Flex&>(h))}); },
                 [set](AttributesHolder& h, const AttributeValue& v) { set(static_cast<Flex&>(h), v.ToIntChecked()); },
                 {},
                 AttributeFlagNone});
        };
        const auto addBool = [&made](const char* name, bool defaultValue, bool Flex::*member) {
            made.Add(name, {AttributeType::Bool,
                            defaultValue,
                            [member](const AttributesHolder& h) {
                                return AttributeValue(static_cast<const Flex&>(h).*member);
                            },
                            [member](AttributesHolder& h, const AttributeValue& v) {
                                static_cast<Flex&>(h).*member = v.ToBoolChecked();
                            },
                            {},
                            AttributeFlagNone});
        };
        // The direction and wrap setters derive the adaptation flags again, or the next pass would
        // measure the wrong side. None of the setters requests a layout itself.
        addInt(
            "direction", 0, [](const Flex& f) { return static_cast<int32_t>(f.box.flexDirection); },
            [](Flex& f, int32_t v) {
                f.box.flexDirection = static_cast<juce::FlexBox::Direction>(v);
                f.DeriveAdaptationFlags();
            });
        addInt(
            "wrap", 0, [](const Flex& f) { return static_cast<int32_t>(f.box.flexWrap); },
            [](Flex& f, int32_t v) {
                f.box.flexWrap = static_cast<juce::FlexBox::Wrap>(v);
                f.DeriveAdaptationFlags();
            });
        addInt(
            "vertical-align", 0, [](const Flex& f) { return static_cast<int32_t>(f.box.alignContent); },
            [](Flex& f, int32_t v) { f.box.alignContent = static_cast<juce::FlexBox::AlignContent>(v); });
        addInt(
            "align-items", 0, [](const Flex& f) { return static_cast<int32_t>(f.box.alignItems); },
            [](Flex& f, int32_t v) { f.box.alignItems = static_cast<juce::FlexBox::AlignItems>(v); });
        addInt(
            "horizontal-align", 0, [](const Flex& f) { return static_cast<int32_t>(f.box.justifyContent); },
            [](Flex& f, int32_t v) { f.box.justifyContent = static_cast<juce::FlexBox::JustifyContent>(v); });
        addBool("ignore-visible-state", false, &Flex::ignoreChildrenVisibility);
        addBool("ignore-own-visible-state", false, &Flex::ignoreOwnVisibility);
        addBool("force-scale-resize", true, &Flex::containerForceScaleResize);
        addBool("adapt-to-children-length", false, &Flex::adaptToChildrenLength);
        addBool("animate-resize", false, &Flex::animateResize);
        // The animation defaults listed here repeat the member initialisers, not the fallbacks
        // that ReadAttributes uses.
        addInt(
            "animation-duration", 500, [](const Flex& f) { return f.animationDurationMs; },
            [](Flex& f, int32_t v) { f.animationDurationMs = v; });
        addInt(
            "easing-type", 2, [](const Flex& f) { return f.easingType; }, [](Flex& f, int32_t v) { f.easingType = v; });
        addInt(
            "animation-frames-per-second", 1000, [](const Flex& f) { return f.animationFramesPerSecond; },
            [](Flex& f, int32_t v) { f.animationFramesPerSecond = v; });
        return made;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib

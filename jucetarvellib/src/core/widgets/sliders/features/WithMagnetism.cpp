/*
 * Turns drag travel into a slider value and back through mZones, a list of stretches that either
 * spread a value range over some travel or hold one value. Init fills the list from explicit zones
 * or from a set of magnet values, sorts it by drag position and validates it; the drag code relies
 * on that order. ComputeDragValue takes the current value to a drag position, adds the movement
 * and reads the value found there. The mouse and wheel handlers feed it through a few flags that
 * decide whether a held value is left from its middle or its edge. The tooltip code looks up the
 * zone of the main value and expands that zone's template.
 */
#include "WithMagnetism.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "CException.h"
#include "CLog.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"
#include "math/mapping/ValueFormatting.h"
#include "FeatureSupport.h"
#include "core/widgets/sliders/ISlider.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
[[noreturn]] void WithMagnetismFail(const std::string& name, const std::string& rest, unsigned line)
{
    SliderFeatures::ThrowFeatureError(name, rest, TARVEL_SOURCE_FILE_NAME, line);
}

bool HasChild(const XmlNode* node, std::string_view tag)
{
    return node != nullptr && FindChildElement(*node, tag) != nullptr;
}

// Empty pieces are kept: "0.2,,0.5" gives three pieces and an empty text gives one, so the
// caller's evaluator receives the empty string too.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return pieces;
        start = comma + 1;
    }
}
} // namespace

float WithMagnetism::MainValue()
{
    ISlider& s = *GetSlider();
    return s.HasController() ? s.GetSliderValue(s.GetParamIdFromIdx(0)) : 0.f;
}

// Mapped values are converted with the mapping of the parameter at index 0; without a controller
// the slider's own mapping takes its place.
float WithMagnetism::ToNormalizedMain(float mapped)
{
    ISlider& s = *GetSlider();
    if (!s.HasController())
        return s.mMapping.ToNormalized(mapped);
    return s.GetParameterController(s.GetParamIdFromIdx(0)).GetMapping().ToNormalized(mapped);
}

// The node takes precedence over its style: magnets on the node win, and zones on the node
// override magnets in the style. Mixing both kinds within the node, or within a style that is in
// effect, throws.
void WithMagnetism::Init(const rapidxml::xml_node<>& node, const std::string& name, SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    std::vector<MagnetValue> magnets;
    const auto loadMagnets = [&](const XmlNode* from) {
        UIBuilderUtils::ExpandNode(
            from, context, "magnet-values",
            [&](const XmlNode& element) { LoadMagnetValues(element, name, context, magnets); },
            UIBuilderUtils::ExpandFlags::NoFlags);
    };
    // One Running serves both passes, so zones from the style continue at the drag position and
    // value where the node's own zones ended.
    const auto loadZones = [&] {
        Running running;
        for (const XmlNode* from : {&node, style})
            if (from != nullptr)
                UIBuilderUtils::ExpandNode(
                    from, context, "zone", [&](const XmlNode& zone) { LoadZone(zone, name, context, running); },
                    UIBuilderUtils::ExpandFlags::NoFlags);
    };
    const char* exclusive = "WithMagnetism: <zone> and <magnet-values> are exclusive.";
    if (HasChild(&node, "magnet-values"))
    {
        if (HasChild(&node, "zone"))
            WithMagnetismFail(name, exclusive, __LINE__);
        loadMagnets(&node);
        mZones = BuildMagnetZones(std::move(magnets));
    }
    else if (HasChild(style, "magnet-values"))
    {
        if (HasChild(&node, "zone"))
            loadZones();
        else
        {
            if (HasChild(style, "zone"))
                WithMagnetismFail(name, exclusive, __LINE__);
            loadMagnets(style);
            mZones = BuildMagnetZones(std::move(magnets));
        }
    }
    else
        loadZones();

    // A point zone (dragTo equal to dragFrom) sorts before a range that starts at the same
    // position. ComputeDragValue takes the first match, so with a point at 0.5 and a range 0.5..1,
    // position 0.5 gives the point's value.
    std::stable_sort(mZones.begin(), mZones.end(), [](const MagnetZone& a, const MagnetZone& b) {
        return a.dragFrom != b.dragFrom ? a.dragFrom < b.dragFrom : a.dragTo < b.dragTo;
    });
    if (mZones.empty())
        WithMagnetismFail(name, "WithMagnetism: need at least one <zone>.", __LINE__);

    // Rescaling and wrapping divide by the whole drag extent, and a magnet outside the value
    // range can never be reached: both are description errors.
    ISlider& slider = *GetSlider();
    const float normalize = GetFloatAttribute("normalize-drag", &node, style, 0.f, context.doubleConstants, FLT_MAX);
    // The last zone's end serves as the whole drag extent, which is why the sort has to come
    // first.
    const float extent = mZones.back().dragTo;
    if ((normalize != 0.f || slider.mValueWrap) && !(extent > 0.f))
        WithMagnetismFail(name, "WithMagnetism: the zones have no drag extent to normalize or wrap.", __LINE__);
    // Written as a negated range test so that NaN counts as outside as well.
    const auto outside = [](float v) { return !(v >= 0.f && v <= 1.f); };
    for (const MagnetZone& z : mZones)
        if (outside(z.valueFrom) || outside(z.valueTo))
            WithMagnetismFail(name,
                              "WithMagnetism: zone value outside 0..1: " +
                                  std::to_string(outside(z.valueFrom) ? z.valueFrom : z.valueTo),
                              __LINE__);
    // With a last end of 1.2 and normalize-drag 0.6 the factor is 0.5, so a zone at 0.4..1.2 moves
    // to 0.2..0.6. The extent was copied beforehand, so scaling the last zone does not disturb the
    // factor.
    if (normalize != 0.f)
        for (MagnetZone& z : mZones)
        {
            z.dragFrom *= normalize / extent;
            z.dragTo *= normalize / extent;
        }
    slider.mSliderTooltip =
        std::none_of(mZones.begin(), mZones.end(), [](const MagnetZone& z) { return !z.tooltip.empty(); });
}

// Reads one zone relative to the end of the one before it, held in running. The first value
// attribute present wins, in the order val, mapped-val, val-to, mapped-val-to; with none of them
// the zone holds the previous end value.
void WithMagnetism::LoadZone(const XmlNode& zone, const std::string& name, SShared& context, Running& running)
{
    const auto& c = context.doubleConstants;
    const auto has = [&](const char* a) { return GetAttribute(a, &zone, nullptr) != nullptr; };
    const auto num = [&](const char* a, float d) { return GetFloatAttribute(a, &zone, nullptr, d, c, FLT_MAX); };
    float a = running.valueTo, b = running.valueTo;
    if (has("val"))
        a = b = num("val", 0.f);
    else if (has("mapped-val"))
        a = b = ToNormalizedMain(num("mapped-val", 0.f));
    else if (has("val-to"))
    {
        a = num("val-from", running.valueTo);
        b = num("val-to", 0.f);
    }
    else if (has("mapped-val-to"))
    {
        b = ToNormalizedMain(num("mapped-val-to", 0.f));
        a = has("mapped-val-from") ? ToNormalizedMain(num("mapped-val-from", 0.f)) : running.valueTo;
    }
    // Drag space follows on from the previous zone unless "from" is given together with "to";
    // "size" takes precedence over both. A range with neither gets as much travel as its value
    // change: after drag 0.3 and value 0.25, val-to 0.75 covers drag 0.3..0.8.
    float from = running.dragTo, to = 0.f;
    if (has("size"))
        to = from + num("size", 0.f);
    else if (has("to"))
    {
        from = num("from", running.dragTo);
        to = num("to", 0.f);
    }
    else if (a == b)
        WithMagnetismFail(name, "WithMagnetism: zones with val or mapped-val must have a size or from/to attributes",
                          __LINE__);
    else
        to = from + (b - a);
    const bool skip = GetBoolAttributeOrDefault("skip-at-drag-start", &zone, nullptr, false, c);
    if (to == from && a != b)
        WithMagnetismFail(name, "WithMagnetism: punctual zone can't have a val-from and a val-to", __LINE__);
    // A range whose values fall also ends up here when it has no size or "to", since its derived
    // length is negative.
    if (to < from)
        WithMagnetismFail(name, "WithMagnetism: zone attribute 'to' must be greater than attribute 'from'.", __LINE__);
    if (a != b && skip)
        WithMagnetismFail(name, "WithMagnetism: skip-at-drag-start is only for zones with a single 'val'.", __LINE__);
    std::string tooltip;
    if (const XmlAttribute* t = GetAttribute("tooltip", &zone, nullptr))
        tooltip = context.ExpandConstants(std::string(ValueOf(*t)));
    // Must follow the computations above, which still need the previous zone's end.
    running.dragTo = to;
    running.valueTo = b;
    mZones.push_back({from, to, a, b, skip, tooltip});
}

// Appends to a list shared by several elements, so their order does not matter: BuildMagnetZones
// sorts the values afterwards.
void WithMagnetism::LoadMagnetValues(const XmlNode& element, const std::string& name, SShared& context,
                                     std::vector<MagnetValue>& magnets)
{
    const auto& c = context.doubleConstants;
    const float dead = GetFloatAttribute("dead-zone-size", &element, nullptr, 0.1f, c, FLT_MAX);
    std::string tooltip;
    if (const XmlAttribute* t = GetAttribute("tooltip", &element, nullptr))
        tooltip = context.ExpandConstants(std::string(ValueOf(*t)));
    const XmlAttribute* norm = GetAttribute("norm-values", &element, nullptr);
    const XmlAttribute* mapped = GetAttribute("mapped-values", &element, nullptr);
    // The two null tests are equal when both attributes are present or both are absent, and either
    // case is an error.
    if ((norm == nullptr) == (mapped == nullptr))
        WithMagnetismFail(name, "magnet-values: needs either norm-values or mapped-values attribute.", __LINE__);
    const bool after = GetBoolAttributeOrDefault("use-tooltip-after", &element, nullptr, false, c);
    // Constants are expanded before the split, so commas that come out of a constant separate
    // values too.
    const std::string list = context.ExpandConstants(std::string(ValueOf(norm != nullptr ? *norm : *mapped)));
    for (const std::string& piece : SplitCommas(list))
    {
        float v = static_cast<float>(ArithmeticExpression::Evaluate(piece, c));
        if (mapped != nullptr)
            v = ToNormalizedMain(v);
        magnets.push_back({v, dead, tooltip, after});
    }
}

// Lays the magnets out along the drag axis, where b is the position and c the value reached so
// far. Ranges run at slope 1 and dead zones add travel: magnets 0.25 and 0.5 with size 0.1 give
// range 0..0.25, magnet 0.25..0.35, range 0.35..0.6, magnet 0.6..0.7 and a last range 0.7..1.2 for
// values 0.5..1.
std::vector<MagnetZone> WithMagnetism::BuildMagnetZones(std::vector<MagnetValue> magnets)
{
    std::stable_sort(magnets.begin(), magnets.end(),
                     [](const MagnetValue& a, const MagnetValue& b) { return a.value < b.value; });
    // No magnet follows the last one, so its tooltip has to cover the range after it.
    if (!magnets.empty())
        magnets.back().useTooltipAfter = true;
    std::vector<MagnetZone> zones;
    float b = 0.f, c = 0.f;
    bool carry = false;
    std::string carried;
    for (const MagnetValue& m : magnets)
    {
        // c starts at 0, so this drops a magnet at 0 as well as duplicates and a magnet at 1; none
        // of them gets a dead zone.
        if (m.value == c || m.value == 1.f)
            continue;
        const float e = m.value - c + b;
        // The range leading to a magnet shows that magnet's tooltip, unless the previous magnet
        // claimed the range after itself.
        zones.push_back({b, e, c, m.value, false, carry ? carried : m.tooltip});
        zones.push_back({e, e + m.deadZoneSize, m.value, m.value, true, m.tooltip});
        b = e + m.deadZoneSize;
        c = m.value;
        carry = m.useTooltipAfter;
        if (carry)
            carried = m.tooltip;
    }
    // An empty list yields one plain range, 0..1 onto 0..1, with no tooltip.
    if (c < 1.f)
        zones.push_back({b, 1.f - c + b, c, 1.f, false, carry || magnets.empty() ? carried : magnets.back().tooltip});
    return zones;
}

// Returns a pointer into mZones, null only when there are no zones. A range owns its start but not
// its end, so at a magnet's value the range before it does not match and the magnet is found
// first.
const MagnetZone* WithMagnetism::FindZoneForValue(float x) const
{
    for (const MagnetZone& z : mZones)
        if (z.valueFrom == x || (z.valueFrom < x && x < z.valueTo))
            return &z;
    // Nothing contains x: choose the nearer of the previous zone's end and the next zone's start,
    // the earlier one on a tie. With ranges 0..0.2 and 0.6..1, 0.3 goes to the first and 0.5 to
    // the second. A value of 1 at the end of the last range is also resolved here.
    const MagnetZone* before = nullptr;
    for (const MagnetZone& z : mZones)
    {
        if (z.valueFrom < x)
        {
            before = &z;
            continue;
        }
        if (before == nullptr || std::abs(z.valueFrom - x) < std::abs(x - before->valueTo))
            return &z;
    }
    return before;
}

// With the zones traced at BuildMagnetZones, base 0.4 lies at drag 0.5; a delta of 0.15 leads to
// 0.65, inside the second magnet, so the result is 0.5.
DragValue WithMagnetism::ComputeDragValue(float base, float delta, int32_t paramId)
{
    ISlider& slider = *GetSlider();
    if (paramId != slider.GetActiveParamId())
        return {-1.f, false};
    const MagnetZone* z = FindZoneForValue(base);
    float t = base;
    if (z != nullptr)
    {
        // A magnet is normally left from the middle of its dead zone: from 0.25..0.35 a delta of
        // 0.04 reaches 0.34 and the value holds. Starting at the edge it reaches 0.39 and the
        // value becomes 0.29. The wheel flag is cleared as it is read, so it serves one
        // computation.
        if (z->DragExtent() == 0.f)
            t = z->dragFrom;
        else if (!z->IsMagnet())
            t = (base - z->valueFrom) / (z->valueTo - z->valueFrom) * z->DragExtent() + z->dragFrom;
        else if ((z->skipAtDragStart && (mAtDragStart || mLeftDragStart)) || std::exchange(mWheelLeavesMagnet, false))
            t = delta > 0.f ? z->dragTo : z->dragFrom;
        else
            t = (z->dragFrom + z->dragTo) / 2.f;
    }
    t += delta;
    const float length = mZones.empty() ? 0.f : mZones.back().dragTo;
    if (slider.mValueWrap && length > 0.f)
    {
        // fmod keeps the sign of t, hence the correction below: with length 1.2, 1.3 becomes 0.1
        // and -0.1 becomes 1.1.
        t = std::fmod(t, length);
        if (t < 0.f)
            t += length;
    }
    // A position that no zone covers is returned as it is.
    float value = t;
    for (const MagnetZone& y : mZones)
        if (y.dragFrom == t || (y.dragFrom < t && t < y.dragTo))
        {
            if (y.DragExtent() == 0.f || y.IsMagnet())
                value = y.valueFrom;
            else
                value = (t - y.dragFrom) / y.DragExtent() * (y.valueTo - y.valueFrom) + y.valueFrom;
            break;
        }
    const bool handled = z != nullptr && z->skipAtDragStart && mLeftDragStart;
    return {value, handled};
}

// Only tracks drag state and never consumes the event. mLeftDragStart is true for a single drag
// event, the first that finds the value changed since the press; the next one clears it.
bool WithMagnetism::HandleMouseEvent(int32_t kind, const juce::MouseEvent&, int32_t& paramId)
{
    ISlider& slider = *GetSlider();
    if (paramId != slider.GetActiveParamId())
    {
        mDragStartValue = -1.f;
        return false;
    }
    if (kind == ISlider::ButtonDown)
    {
        // A wheel notch still pending must not affect the new drag.
        mWheelLeavesMagnet = false;
        mDragStartValue = slider.GetSliderValue(slider.CurrentParamId());
        mAtDragStart = true;
        mLeftDragStart = false;
    }
    else if (kind == ISlider::Drag)
    {
        if (mAtDragStart && slider.GetSliderValue(slider.CurrentParamId()) == mDragStartValue)
            mLeftDragStart = false;
        else
        {
            mLeftDragStart = mAtDragStart;
            mAtDragStart = false;
        }
    }
    return false;
}

// Returning true ends the handling with the value set or deliberately left alone; false leaves the
// notch to the slider's own wheel drag.
bool WithMagnetism::HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel, int32_t&)
{
    mWheelLeavesMagnet = false;
    if (wheel.isInertial || wheel.deltaY == 0.f)
        return false;
    const bool up = (wheel.isReversed ? -wheel.deltaY : wheel.deltaY) > 0.f;
    float v = MainValue();
    const MagnetZone* z = FindZoneForValue(v);
    if (z == nullptr || z->DragExtent() == 0.f)
        return false;
    // Inside a range the wheel moves normally; a jump is considered only from the edge it is
    // heading out of.
    if (!z->IsMagnet())
    {
        if (!up && v == z->valueFrom)
            v = z->valueFrom;
        else if (up && v == z->valueTo)
            v = z->valueTo;
        else
            return false;
    }
    // Finds the closest zone in drag space on the side of the movement. The strict comparison
    // keeps the earlier zone when gaps are equal.
    const MagnetZone* neighbour = nullptr;
    float best = FLT_MAX;
    for (const MagnetZone& other : mZones)
    {
        if (&other == z)
            continue;
        if (up && other.dragFrom >= z->dragTo && other.dragFrom - z->dragTo < best)
        {
            best = other.dragFrom - z->dragTo;
            neighbour = &other;
        }
        if (!up && other.dragTo <= z->dragFrom && z->dragFrom - other.dragTo < best)
        {
            best = z->dragFrom - other.dragTo;
            neighbour = &other;
        }
    }
    // No zone lies further that way, so the notch is used up without changing the value.
    if (neighbour == nullptr)
        return true;
    const float target = up ? neighbour->valueFrom : neighbour->valueTo;
    if (up ? !(target > v) : !(target < v))
    {
        // A range that starts at the magnet's own value: the slider's wheel drag moves the
        // value into it from the magnet's edge, so that the notch counts; from the magnet's
        // middle its dead zone held the value, and the first notch off the magnet was lost.
        mWheelLeavesMagnet = z->IsMagnet();
        return false;
    }
    GetSlider()->SetNormalizedValue(target);
    return true;
}

// Replaces the braces from left to right; an unclosed "{" leaves the rest as literal text. A
// malformed precision returns none, while an exception from the evaluator passes through to
// FillTooltip, which catches it.
std::optional<std::string> WithMagnetism::ExpandTooltip(const std::string& templ, float nval, float zval, float mval)
{
    ArithmeticExpression::ConstantMap named;
    named["nval"] = nval;
    named["zval"] = zval;
    named["mval"] = mval;
    std::string text = templ;
    size_t from = 0;
    for (;;)
    {
        const size_t open = text.find('{', from);
        if (open == std::string::npos)
            break;
        const size_t close = text.find('}', open + 1);
        if (close == std::string::npos)
            break;
        std::string inner = text.substr(open + 1, close - open - 1);
        int32_t precision = -1;
        if (const size_t colon = inner.find(':'); colon != std::string::npos)
        {
            const std::string digits = inner.substr(colon + 1);
            inner.resize(colon);
            size_t used = 0;
            try
            {
                precision = std::stoi(digits, &used);
            }
            catch (const std::exception&)
            {
                used = 0;
            }
            // Only spaces may follow the number: "1 " is accepted, while "1x" and an empty
            // precision are not.
            if (used == 0 || digits.find_first_not_of(" ", used) != std::string::npos)
                return std::nullopt;
        }
        const std::string value =
            MappingTools::FormatValueText(ArithmeticExpression::Evaluate(inner, named), precision);
        text.replace(open, close - open + 1, value);
        // Scanning resumes after the inserted value, so its text is not expanded again.
        from = open + value.size();
    }
    return text;
}

void WithMagnetism::FillTooltip(std::vector<ParamTooltipInfo>& lines)
{
    ISlider& slider = *GetSlider();
    if (!slider.HasController())
        return;
    const float v = MainValue();
    const MagnetZone* z = FindZoneForValue(v);
    if (z == nullptr || z->tooltip.empty())
        return;
    // A magnet has no value width to divide by, so zval is 1 there; in a range it is the fraction
    // covered, such as 0.6 for 0.4 within 0.25..0.5.
    const float zval = z->IsMagnet() ? 1.f : (v - z->valueFrom) / (z->valueTo - z->valueFrom);
    const int32_t mainId = slider.GetParamIdFromIdx(0);
    std::optional<std::string> text;
    try
    {
        text = ExpandTooltip(z->tooltip, v, zval, slider.GetDisplayValue(mainId));
        if (!text)
            TLOG("gui", CLog::Error, "Bad precision. Failed to evaluate expression " << z->tooltip);
    }
    catch (const std::exception& e)
    {
        TLOG("gui", CLog::Error, e.what() << "Failed to evaluate expression " << z->tooltip);
    }
    // A template that fails is logged and adds no line, leaving the other tooltip lines intact.
    if (!text)
        return;
    ParamTooltipInfo info;
    info.paramId = slider.GetActiveParamId();
    info.title = slider.GetTooltipText(mainId);
    info.text = *text;
    info.colour = slider.GetTooltipColour();
    lines.push_back(std::move(info));
}

} // namespace Tarvel::JuceTarvelLib

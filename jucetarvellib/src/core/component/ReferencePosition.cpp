/*
 * Turns placement settings read from XML into a pixel position next to a reference component,
 * checks it and keeps it as fractions of the parent's size. ReadFromXML fills the settings,
 * ResolveReference sets the pointer the later steps depend on, InitRefPosition makes and checks
 * the first position, and ApplyRefPosition repeats the placement at layout. The numbers that
 * ParseAlignment builds are the ones ComputeAlignedPosition switches on, so the two must change
 * together. x and y are shared by these steps and hold pixels between a ComputeAlignedPosition
 * call and the division that follows it.
 */
#include "core/component/ReferencePosition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "core/component/SmartComponent.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

using Node = rapidxml::xml_node<>;

constexpr const char* kInitRefPosition = "Tarvel::JuceTarvelLib::ReferencePosition::InitRefPosition";

// Six decimals, so -2.5 reads "-2.500000" in the messages; the largest float takes 47 characters
// with its sign and fits the buffer.
std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

[[noreturn]] void ThrowSyntax(const std::string& shown)
{
    THROW_TARVEL_EXCEPTION("bad alignment syntax for reference position: \"" + shown + "\"");
}

// Only 'O' is tested in the second place, and any other letter means inside. T and B give 1 to 4,
// which fit bits 0..2; L and R give multiples of 8 up to 32, which fit bits 3..5, so a code from
// each axis can be combined without overlap.
int32_t PairCode(char first, char second)
{
    const bool outside = second == 'O';
    switch (first)
    {
    case 'T':
        return outside ? 1 : 2;
    case 'B':
        return outside ? 3 : 4;
    case 'L':
        return outside ? 8 : 16;
    case 'R':
        return outside ? 32 : 24;
    default:
        ThrowSyntax(std::string{first, second});
    }
}

// The attribute under its current name, else under its older one with a warning.
const XmlAttribute* CurrentOrOld(const char* name, const char* oldName, const Node& node, const Node* style,
                                 const std::string& componentName)
{
    if (const XmlAttribute* current = GetAttribute(name, &node, style))
        return current;
    // Reached only when the current name is absent: if both names are present the older one is
    // ignored, and no warning is logged.
    const XmlAttribute* old = GetAttribute(oldName, &node, style);
    if (old != nullptr)
        TLOG("gui", CLog::Warning,
             "Old xml parameter used for component " << componentName << ": replace " << oldName << " by " << name);
    return old;
}

// A padding read from an expression, rounded half away from zero.
int32_t ReadPadding(const XmlAttribute& attribute, const DeclarativeUI::SShared& context)
{
    return TruncateToInt32(std::round(ArithmeticExpression::Evaluate(ValueOf(attribute), context.doubleConstants)));
}

} // namespace

// Takes one letter group per axis. "TOLO" gives 1 for "TO" and 8 for "LO", together 9; "CRO" skips
// the C and gives 32; "TOC" and "TO" both give 1, with the other axis left at 0, centred.
int32_t ReferencePosition::ParseAlignment(const std::string& text)
{
    // Tested first, since "0" would otherwise be refused as a single letter that is not C. Free
    // lies above the six placement bits, so it cannot be mistaken for 0, which means centred on
    // both axes.
    if (text == "0")
        return Free;
    if (text.empty())
        ThrowSyntax(text);
    int32_t code = 0;
    size_t position = 0;
    if (text[0] == 'C')
    {
        position = 1;
    }
    else
    {
        if (text.size() < 2)
            ThrowSyntax(text);
        code = PairCode(text[0], text[1]);
        position = 2;
    }
    if (position == text.size() || text[position] == 'C')
        return code;
    if (text.size() - position < 2)
        ThrowSyntax(text);
    return code | PairCode(text[position], text[position + 1]);
}

void ReferencePosition::ReadFromXML(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                    const std::string& componentName, DeclarativeUI::SShared& context)
{
    const auto& k = context.doubleConstants;
    // Handles one of the older relative offsets. Setting alignment to 0 takes it out of Free, so
    // InitRefPosition goes through the aligned path; an alignment attribute read further down
    // still replaces both the alignment and the padding set here.
    const auto readRelative = [&](const char* name, int32_t& padding) {
        if (const XmlAttribute* relative = GetAttribute(name, &node, style))
        {
            padding = ReadPadding(*relative, context);
            TLOG("gui", CLog::Warning,
                 "Old xml parameter used for component " << componentName << ": replace " << name
                                                         << " by alignment and padding.");
            alignment = 0;
        }
    };
    readRelative("custom-comp-x-rel", paddingX);
    if (const XmlAttribute* ax = CurrentOrOld("rf-x", "custom-comp-x", node, style, componentName))
        x = static_cast<float>(ArithmeticExpression::Evaluate(ValueOf(*ax), k));
    readRelative("custom-comp-y-rel", paddingY);
    if (const XmlAttribute* ay = CurrentOrOld("rf-y", "custom-comp-y", node, style, componentName))
        y = static_cast<float>(ArithmeticExpression::Evaluate(ValueOf(*ay), k));

    if (const XmlAttribute* align = CurrentOrOld("rf-alignment", "custom-comp-placement", node, style, componentName))
    {
        alignment = ParseAlignment(context.ExpandConstants(std::string(ValueOf(*align))));
        // An alignment and an explicit point would both decide the position, so having both is an
        // error. An alignment of "0" is Free and may stand beside x and y.
        if (alignment != Free && (x != Unset || y != Unset))
            THROW_TARVEL_EXCEPTION(componentName + " : rf-alignment is not compatible with rf-{x|y}[-rel]");
        const XmlAttribute* padding =
            CurrentOrOld("rf-padding-alignment", "padding-around-comp", node, style, componentName);
        // One value serves both axes and overwrites what the relative offsets stored, with 0 when
        // the attribute is missing. The padding attribute is looked up only when there is an
        // alignment.
        paddingX = paddingY =
            padding != nullptr ? TruncateToInt32(ArithmeticExpression::Evaluate(ValueOf(*padding), k)) : 0;
    }
    if (const XmlAttribute* change = CurrentOrOld("rf-change-comp-pos", "change-comp-pos", node, style, componentName))
        changeComponentPosition = ReadNodeAttribute(change, NameOf(node), k);
}

void ReferencePosition::ResolveReference(DeclarativeUI::SmartComponent& root)
{
    // A missing reference has to fail here: the placement methods return silently on a null
    // pointer, and the component would just stay unplaced. The pointer does not own the reference.
    reference = root.GetChild(referenceName, true);
    if (reference == nullptr)
        THROW_TARVEL_EXCEPTION("The parent reference component " + referenceName + " has not been found.");
}

// Uses the present sizes of the component, the reference and the parent, so all three must be laid
// out first. With the reference at (100, 50) and 80 by 20, a component of 60 by 40, no padding and
// alignment 9, y is 50 - 40 = 10 and x is 100 - 60 = 40.
void ReferencePosition::ComputeAlignedPosition(DeclarativeUI::SmartComponent& component)
{
    const juce::Component* parent = component.getParentComponent();
    if (reference == nullptr || parent == nullptr)
        return;
    // The reference may sit anywhere in the interface, not just beside the component; its top left
    // corner is converted into the parent's coordinates, the ones setTopLeftPosition uses.
    const juce::Point<float> r = parent->getLocalPoint(reference, juce::Point<float>());
    const float rw = static_cast<float>(reference->getWidth()), rh = static_cast<float>(reference->getHeight());
    const float w = static_cast<float>(component.getWidth()), h = static_cast<float>(component.getHeight());
    const float scale = component.GetRenderScale();
    // Padding grows with the render scale: 4 at a scale of 1.5 shifts by 6 pixels.
    const float px = scale * static_cast<float>(paddingX), py = scale * static_cast<float>(paddingY);

    switch (alignment & 7)
    {
    case 1:
        y = r.y - h + py;
        break;
    case 2:
        y = r.y + rh - h + py;
        break;
    case 3:
        y = r.y + rh - py;
        break;
    case 4:
        y = r.y - py;
        break;
    default:
        // Middles on the same line: a reference at 50 with height 20 and a component of height 40
        // give 50 + 10 - 20 = 40.
        y = r.y + rh / 2.0f - h / 2.0f;
        break;
    }
    switch (alignment & 56)
    {
    case 8:
        x = r.x - w + px;
        break;
    case 16:
        x = r.x + rw - w + px;
        break;
    case 24:
        x = r.x - px;
        break;
    case 32:
        x = r.x + rw - px;
        break;
    default:
        x = r.x + rw / 2.0f - w / 2.0f;
        break;
    }
    const float pw = static_cast<float>(parent->getWidth()), ph = static_cast<float>(parent->getHeight());
    // Pulls the component back inside the parent. One that is larger than the parent ends up
    // negative, for example 100 - 120 = -20, and InitRefPosition then throws.
    y = y < 0.0f ? 0.0f : std::min(ph - h, y);
    x = x < 0.0f ? 0.0f : std::min(pw - w, x);
}

// Run once after the settings are read and the sizes are known. It takes x and y as pixels and
// leaves fractions, so a second run would treat the fractions of an explicit point as pixels.
void ReferencePosition::InitRefPosition(DeclarativeUI::SmartComponent& component)
{
    const juce::Component* parent = component.getParentComponent();
    if (reference == nullptr || parent == nullptr)
        return;
    const int w = component.getWidth(), h = component.getHeight();
    const int pw = parent->getWidth(), ph = parent->getHeight();
    if (alignment == Free)
    {
        // One given coordinate makes the point explicit, but both are needed: the other is still
        // -1 and the checks below throw.
        if (x != Unset || y != Unset)
        {
            explicitPosition = true;
        }
        else
        {
            // With neither an alignment nor a point, the component sits directly above the
            // reference with the left edges in line. Nothing clamps this position, so a reference
            // too near the top ends in an exception.
            const juce::Point<float> r = parent->getLocalPoint(reference, juce::Point<float>());
            x = r.x;
            y = r.y - static_cast<float>(h);
        }
    }
    else
    {
        ComputeAlignedPosition(component);
    }

    const std::string referenceTitle = reference->getName().toStdString();
    // The checks compare pixels and must come before the division. An x of 350 with a width of 60
    // reaches 410 and is refused in a parent 400 wide.
    if (x < 0.0f)
        throw CException("Component not well positionned - x:" + Fixed(x), kInitRefPosition, __LINE__);
    if (static_cast<float>(w) + x > static_cast<float>(pw))
        throw CException("Component too large - x:" + Fixed(x) + " w:" + std::to_string(w) +
                             " pw:" + std::to_string(pw) + " for component " + referenceTitle,
                         kInitRefPosition, __LINE__);
    if (y < 0.0f)
        throw CException("Component not well positionned - y:" + Fixed(y), kInitRefPosition, __LINE__);
    if (static_cast<float>(h) + y > static_cast<float>(ph))
        throw CException("Component too high - y:" + Fixed(y) + " h:" + std::to_string(h) +
                             " ph:" + std::to_string(ph) + " for component " + referenceTitle,
                         kInitRefPosition, __LINE__);

    // A parent without a size has no fractions: the position stays as it is rather than NaN.
    if (pw > 0 && ph > 0)
    {
        // In a parent of 400 by 300, the point (40, 10) becomes about (0.1, 0.033).
        x /= static_cast<float>(pw);
        y /= static_cast<float>(ph);
    }
}

void ReferencePosition::ApplyRefPosition(DeclarativeUI::SmartComponent& component)
{
    const juce::Component* parent = component.getParentComponent();
    if (reference == nullptr || parent == nullptr)
        return;
    const float pw = static_cast<float>(parent->getWidth()), ph = static_cast<float>(parent->getHeight());
    // Without a size the fractions mean nothing: the component keeps its place.
    if (!(pw > 0.0f && ph > 0.0f))
        return;
    // An explicit point keeps its stored fractions, so 0.1 lands at 80 once the parent is 800
    // wide. Otherwise the position is computed again in pixels, because the reference may have
    // moved or changed size, and is divided back into fractions.
    if (!explicitPosition)
    {
        ComputeAlignedPosition(component);
        x /= pw;
        y /= ph;
    }
    // When the move is switched off, x and y are still refreshed for whoever reads them.
    if (changeComponentPosition)
        component.setTopLeftPosition(TruncateToInt32(pw * x), TruncateToInt32(ph * y));
}

} // namespace Tarvel::JuceTarvelLib

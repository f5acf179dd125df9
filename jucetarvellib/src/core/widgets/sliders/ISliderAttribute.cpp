/*
 * Turns a slider's XML node into a filled settings record and parses a few small text vocabularies
 * used in slider descriptions. Each setting is looked up in the node together with its predefined
 * style, and numeric and boolean readers also get the context's constants. Absent settings mostly
 * keep what the record already holds, so the defaults live in the struct. The release position
 * goes through its own word parser, while the modifier and tag-name helpers work independently of
 * the record. Nothing here keeps state between calls; unknown words and an incomplete mapping
 * range end in an exception.
 */
#include "ISliderAttribute.h"

#include <cfloat>
#include <climits>

#include "BasicTools.h"
#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/mapping/PotardMappingFactory.h"
#include "core/widgets/MappingTexts.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{
// The field's current value is passed as the default, so a missing attribute leaves the setting as
// it was.
void ReadBool(const char* name, const rapidxml::xml_node<>* node, const rapidxml::xml_node<>* style,
              const SShared& context, bool& field)
{
    field = GetBoolAttributeOrDefault(name, node, style, field, context.doubleConstants);
}

// Returns nullopt when the attribute is absent and a string, possibly empty, when it is present,
// so callers can tell the two apart. The text is raw: a caller that wants constants replaced must
// expand them itself.
std::optional<std::string> ReadSliderText(const char* name, const rapidxml::xml_node<>* node,
                                          const rapidxml::xml_node<>* style)
{
    if (const auto* attribute = GetAttribute(name, node, style))
        return std::string(ValueOf(*attribute));
    return std::nullopt;
}
} // namespace

// Fields are written one by one as they are read, so an exception leaves the record partly filled.
void ReadSliderAttributes(const rapidxml::xml_node<>& xml, const SShared& context, const std::string& name,
                          ISliderAttribute& a)
{
    const rapidxml::xml_node<>* node = &xml;
    const rapidxml::xml_node<>* style = context.GetNodeStyle(node);
    const auto& constants = context.doubleConstants;

    // Seeded from the record, and the orientation is written back only if the attribute exists.
    bool horizontal = a.mOrientation == 1;
    if (GetAttribute("horizontal", node, style))
    {
        ReadBool("horizontal", node, style, context, horizontal);
        a.mOrientation = horizontal ? 1 : 0;
    }
    ReadBool("reverse", node, style, context, a.mReverse);
    ReadBool("fine-tune", node, style, context, a.mFineTune);
    ReadBool("follow-mouse", node, style, context, a.mFollowMouse);
    a.mSensitivity = GetFloatAttribute("sensitivity", node, style, 0.004f, constants, FLT_MAX);
    // Must follow the read of the normal sensitivity, because its default is a sixteenth of that:
    // 0.004 gives 0.00025, and a description that sets only sensitivity to 0.008 gets 0.0005.
    a.mFineSensitivity =
        GetFloatAttribute("fine-sensitivity", node, style, a.mSensitivity * 0.0625f, constants, FLT_MAX);
    ReadBool("discrete-auto-sensitivity", node, style, context, a.mDiscreteAutoSensitivity);
    ReadBool("value-wrap", node, style, context, a.mValueWrap);
    a.mWheelNbItemsOffset =
        GetIntAttribute("wheel-nb-items-offset", node, style, a.mWheelNbItemsOffset, constants, INT_MAX);
    ReadBool("use-wheel", node, style, context, a.mUseWheel);
    ReadBool("discrete-wheel", node, style, context, a.mDiscreteWheel);
    if (auto text = ReadSliderText("show-standard-tooltip", node, style))
        a.mStandardTooltip = context.ExpandConstants(*text);
    ReadBool("unbounded-drag", node, style, context, a.mUnboundedDrag);
    // An absent attribute becomes "click" and takes the same parsing path as a written one.
    const std::string release = ReadSliderText("drag-release-pos", node, style).value_or("click");
    a.mDragReleasePos = ParseDragReleasePos(context.ExpandConstants(release), name);
    ReadBool("move-in-parent", node, style, context, a.mMoveInParent);
    a.mDiscreteWheelStepMapped = static_cast<float>(
        GetDoubleAttribute("discrete-wheel-step-mapped", node, style, a.mDiscreteWheelStepMapped, constants, DBL_MAX));

    const auto mappingName = ReadSliderText("mapping", node, style);
    const auto mappingMin = ReadSliderText("mapping-min", node, style);
    const auto mappingMax = ReadSliderText("mapping-max", node, style);
    // Any one of the three attributes gives the slider its own mapping, and then both ends of the
    // range are required; only the name may be left out.
    if (mappingName || mappingMin || mappingMax)
    {
        a.mHasOwnMapping = true;
        if (!mappingMin)
            ThrowRequiredAttribute("mapping-min", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        if (!mappingMax)
            ThrowRequiredAttribute("mapping-max", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        // Both ends are parsed before the mapping is replaced, so text that is not a number throws
        // while the old mapping is still in place.
        const float minimum = std::stof(*mappingMin);
        const float maximum = std::stof(*mappingMax);
        a.mMapping.SetMapping(MappingTools::CreatePotardMappingFromName(mappingName.value_or(DefaultMappingName())));
        a.mMapping.min = minimum;
        a.mMapping.max = maximum;
        a.mMapping.precision = -1;
        a.mMapping.precisionFinetune = -1;
        a.mMapping.reversed = false;
    }
    const auto precision = ReadSliderText("mapping-precision", node, style);
    const auto finePrecision = ReadSliderText("mapping-precision-finetune", node, style);
    // Precision is stored beside the mapping rather than in it, so it can be given without a
    // mapping of its own. -1 stands for absent.
    a.mMappingPrecision = precision ? std::stoi(*precision) : -1;
    a.mMappingPrecisionFinetune = finePrecision ? std::stoi(*finePrecision) : -1;
    // Records that an attribute was written, which the numbers alone cannot show: an explicit -1
    // also sets this flag.
    a.mHasPrecision = precision || finePrecision;
    a.mAutomaticResetMs = GetIntAttribute("automatic-reset-ms", node, style, a.mAutomaticResetMs, constants, INT_MAX);
    // The text is evaluated as an arithmetic expression and any non-zero result turns the
    // animation on, so "2-2" turns it off.
    if (auto hover = ReadSliderText("hover-animation", node, style))
        a.mHoverAnimation = ArithmeticExpression::Evaluate(context.ExpandConstants(*hover), constants) != 0.0;
    a.mDiscreteValueOffset =
        GetIntAttribute("discrete-value-offset", node, style, a.mDiscreteValueOffset, constants, INT_MAX);
    ReadBool("slider-tooltip", node, style, context, a.mSliderTooltip);
    // Filled only when the attribute exists, so a reset value of 0 stays distinct from no custom
    // value.
    if (GetAttribute("custom-reset-value", node, style))
        a.mCustomResetValue = GetFloatAttribute("custom-reset-value", node, style, 0.f, constants, FLT_MAX);
}

// Words must match exactly, including case. The component name serves only the error message.
DragReleasePos ParseDragReleasePos(const std::string& text, const std::string& componentName)
{
    if (text == "click")
        return DragReleasePos::Click;
    if (text == "middle")
        return DragReleasePos::Middle;
    if (text == "value")
        return DragReleasePos::Value;
    if (text == "clip-to-bounds")
        return DragReleasePos::ClipToBounds;
    THROW_TARVEL_EXCEPTION(componentName + ": unknown " + "drag-release-pos" + " : '" + text + "'");
}

// Tokens are combined from left to right by OR, so repeats change nothing: "ctrl+left" gives 2 |
// 16 = 18. Order matters only around "any": "shift+any+left" gives 16, since the shift flag is
// dropped and left is added afterwards.
int ParseMouseModifiers(const std::string& text)
{
    int flags = 0;
    std::vector<std::string> tokens;
    SplitString(text, tokens, std::string("+"));
    for (const std::string& token : tokens)
    {
        if (token == "left")
            flags |= 16;
        else if (token == "right")
            flags |= 32;
        else if (token == "middle")
            flags |= 64;
        else if (token == "ctrl" || token == "cmd")
            flags |= 2;
        else if (token == "shift")
            flags |= 1;
        else if (token == "alt")
            flags |= 4;
        else if (token == "any")
            flags = 0;
        else
            THROW_TARVEL_EXCEPTION("unknown mouse modifier '" + token + "'");
    }
    return flags;
}

int GetMouseModifiersAttribute(std::string_view name, const rapidxml::xml_node<>* node,
                               const rapidxml::xml_node<>* style, int defaultValue, const SShared& context)
{
    const auto* attribute = GetAttribute(name, node, style);
    if (!attribute)
        return defaultValue;
    const std::string text = context.ExpandConstants(std::string(ValueOf(*attribute)));
    // Emptiness is tested after expansion, so a constant that expands to nothing also selects the
    // default. "any" is different: it yields 0, whatever the default is.
    return text.empty() ? defaultValue : ParseMouseModifiers(text);
}

// An exact, case-sensitive match against a fixed list; a new slider tag has to be added here to be
// recognised.
bool IsSliderTypeName(std::string_view name)
{
    static constexpr std::string_view names[] = {"slider",        "softbar",         "softknob",
                                                 "softimageknob", "slidingknob",     "imageslider",
                                                 "textslider",    "imagetextslider", "curveslopeslider"};
    for (std::string_view known : names)
        if (name == known)
            return true;
    return false;
}

} // namespace Tarvel::JuceTarvelLib

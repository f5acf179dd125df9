// Reading the settings of a plain knob or fader.
#include "core/widgets/knobs/SliderAttributes.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "CException.h"
#include "CLog.h"
#include "XmlTools.h"
#include "core/graphics/TarvelImageManager.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "math/mapping/PotardMappingFactory.h"
#include "core/widgets/MappingTexts.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// The position of a name is its SliderStyle value, so the order must match the enum:
// "kHorizontalFader" sits at index 4. Moving an entry would make descriptions select another look.
constexpr const char* kStyleNames[] = {
    "kRotaryKnob",    "kVerticalFader",         "kVerticalBar",   "kVerticalFaderAndBar", "kHorizontalFader",
    "kHorizontalBar", "kHorizontalFaderAndBar", "kDraggableText", "kDraggableIcon"};

// An absent attribute gives nullopt, while a present but empty one gives an empty string.
// ReadSliderAttributes relies on this to keep a field's default only when nothing was given.
std::optional<std::string> SliderAttributesReadText(const char* name, const XmlNode* node, const XmlNode* style)
{
    if (const XmlAttribute* attribute = GetAttribute(name, node, style))
        return std::string(ValueOf(*attribute));
    return std::nullopt;
}

} // namespace

// The match is exact, including case. On failure style is left as it was, so the caller decides on
// the fallback.
bool SliderStyleFromName(const std::string& name, int32_t& style)
{
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kStyleNames)); ++i)
        if (name == kStyleNames[i])
        {
            style = i;
            return true;
        }
    return false;
}

bool IsHorizontalStyle(int32_t style)
{
    return style == kHorizontalFader || style == kHorizontalBar || style == kHorizontalFaderAndBar;
}

bool IsVerticalFaderStyle(int32_t style)
{
    return style == kVerticalFader || style == kVerticalFaderAndBar;
}

// Trailing text is ignored, so "12.5px" gives 12.5. Text without a leading number gives 0, and so
// do "inf", "nan" and a number that overflows a double.
float LeadingFloat(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(value))
        return 0.0f;
    return static_cast<float>(value);
}

// Parsing stops at the first character that is no digit: "12px" gives 12 and "3.7" gives 3. A
// number out of range is clamped, so "3000000000" gives INT32_MAX.
int32_t LeadingInt(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's result.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin)
        return 0;
    // The comparisons with the limits matter where long is wider than 32 bits; where it is not,
    // ERANGE reports the overflow. The sign of the returned value picks the bound.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        return value < 0 ? INT32_MIN : INT32_MAX;
    return static_cast<int32_t>(value);
}

// Traced: "knob_64.png" loses ".png", the part after the last underscore is "64", and count
// becomes 64. On failure count is not touched.
bool ImageCountFromName(const std::string& imageName, int32_t& count)
{
    std::string stem = imageName;
    const size_t dot = stem.rfind('.');
    // A dot followed by a slash belongs to a folder name, as in "img.v2/knob_64", and must not cut
    // the file name off.
    if (dot != std::string::npos && stem.find_first_of("\\/", dot) == std::string::npos)
        stem.erase(dot);
    const size_t underscore = stem.rfind('_');
    // A name without an underscore is tried whole, so "64.png" also gives 64.
    const std::string suffix = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    if (!IsIntegerString(suffix))
        return false;
    errno = 0;
    const long value = std::strtol(suffix.c_str(), nullptr, 10);
    // A number that does not fit is refused rather than clamped as in LeadingInt, since a clamped
    // frame count would be meaningless.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        return false;
    count = static_cast<int32_t>(value);
    return true;
}

// Fields start at the defaults of SliderAttributes and are overwritten by the attributes found on
// the element or its style. The style has to be read before the image, because it decides whether
// a missing frame count is an error.
SliderAttributes ReadSliderAttributes(const rapidxml::xml_node<>& xml, const DeclarativeUI::SShared& context)
{
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    const auto& constants = context.doubleConstants;
    const std::string nodeName(NameOf(xml));
    SliderAttributes a;

    const auto readBool = [&](const char* name, bool& field) {
        if (const auto text = SliderAttributesReadText(name, node, style))
            field = GetBoolAttribute(*text, nodeName, name);
    };
    // Unlike readBool, this also hands over the constants table, so the text can be resolved
    // against it.
    const auto readBoolOrConstant = [&](const char* name, bool& field) {
        if (const auto text = SliderAttributesReadText(name, node, style))
            field = ResolveBoolValue(*text, nodeName, name, constants);
    };

    if (const auto text = SliderAttributesReadText("style", node, style))
        if (!SliderStyleFromName(*text, a.style))
        {
            // An unknown style is not fatal, but the element is then treated as a rotary knob,
            // including the frame count that look demands for its image.
            TLOG("description", CLog::Warning, "unknown style :" << *text << ", set it to default value kRotaryKnob");
            a.style = kRotaryKnob;
        }
    if (const auto text = SliderAttributesReadText("inner-width", node, style))
        a.innerWidth = LeadingFloat(*text);
    if (const auto text = SliderAttributesReadText("shift-px", node, style))
    {
        const float shift = LeadingFloat(*text);
        // Converting a float outside the int32_t range is undefined, so large values become 0
        // before the cast. Smaller ones lose their fraction: "-12.9" gives -12.
        a.shiftPx = std::fabs(shift) < 2.0e9f ? static_cast<int32_t>(shift) : 0;
    }
    readBool("style-reverse", a.styleReverse);
    readBool("circular", a.circular);
    readBool("fine-tune", a.fineTune);
    readBool("follow-mouse", a.followMouse);
    readBoolOrConstant("unbounded-drag", a.unboundedDrag);
    if (const auto image = SliderAttributesReadText("image", node, style))
    {
        // Constants are expanded first because the frame count may have to come from the final
        // name.
        a.imageName = context.ExpandConstants(*image);
        // An explicit "image-nb" wins over the number in the image name. Text that is not already
        // an integer has its constants expanded before it is parsed.
        if (const auto count = SliderAttributesReadText("image-nb", node, style))
            a.imageCount =
                DeclarativeUI::StandardStoi(IsIntegerString(*count) ? *count : context.ExpandConstants(*count));
        else if (!ImageCountFromName(a.imageName, a.imageCount))
        {
            // Only the rotary look needs the count. For other styles 0 stands for a single
            // picture, such as a fader cap named "cap.png".
            if (a.style == kRotaryKnob)
                ThrowRequiredAttribute("image-nb", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
            a.imageCount = 0;
        }
    }
    readBoolOrConstant("show-ghost", a.showGhost);

    const auto mappingName = SliderAttributesReadText("mapping", node, style);
    const auto mappingMin = SliderAttributesReadText("mapping-min", node, style);
    const auto mappingMax = SliderAttributesReadText("mapping-max", node, style);
    // Any one of the three attributes asks for a mapping, and then both bounds are mandatory. Only
    // the name can be left out, which selects the default mapping.
    if (mappingName || mappingMin || mappingMax)
    {
        if (!mappingMin)
            ThrowRequiredAttribute("mapping-min", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        if (!mappingMax)
            ThrowRequiredAttribute("mapping-max", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        a.mapping.SetMapping(MappingTools::CreatePotardMappingFromName(mappingName.value_or(DefaultMappingName())));
        a.mapping.min = LeadingFloat(*mappingMin);
        a.mapping.max = LeadingFloat(*mappingMax);
        // The mapping's own precisions stay at -1; the ones from the description go to
        // displayPrecision and finePrecision below.
        a.mapping.precision = -1;
        a.mapping.precisionFinetune = -1;
        a.mapping.reversed = false;
        a.mappingGiven = true;
    }
    if (const auto text = SliderAttributesReadText("mapping-precision", node, style))
    {
        a.displayPrecision = LeadingInt(*text);
        // The flag tells an explicit -1 apart from an attribute that was not given.
        a.displayPrecisionGiven = true;
    }
    if (const auto text = SliderAttributesReadText("mapping-precision-finetune", node, style))
        a.finePrecision = LeadingInt(*text);
    // Presence is tested separately because the value returned could equal the default, which
    // would hide whether the attribute was given.
    if (GetAttribute("automatic-reset-ms", node, style))
    {
        a.resetTimeMs = GetIntAttribute("automatic-reset-ms", node, style, a.resetTimeMs, constants, INT_MAX);
        a.resetTimeGiven = true;
    }
    a.faderCursorSize = GetIntAttribute("fader-cursor-size", node, style, a.faderCursorSize, constants, INT_MAX);
    a.discreteValueOffset =
        GetIntAttribute("discrete-value-offset", node, style, a.discreteValueOffset, constants, INT_MAX);
    a.origin = GetFloatAttribute("origin", node, style, a.origin, constants, FLT_MAX);
    // Both croppings take literal numbers; text without a leading integer reads as 0.
    if (const auto text = SliderAttributesReadText("cropping-min", node, style))
        a.croppingMin = LeadingInt(*text);
    if (const auto text = SliderAttributesReadText("cropping-max", node, style))
        a.croppingMax = LeadingInt(*text);
    return a;
}

} // namespace Tarvel::JuceTarvelLib

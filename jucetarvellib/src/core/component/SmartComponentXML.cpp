// Smart component: applying the attributes of its element of an interface description.

#include "core/component/SmartComponentSignals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "BasicTools.h"
#include "CException.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "language/description/AttributeIndex.h"
#include "language/description/XMLUtils.h"
#include "core/component/ComponentFXStack.h"
#include "core/graphics/TarvelImageManager.h"
#include "math/ArithmeticExpression.h"
#include "core/graphics/BaseLookAndFeel.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

using Node = rapidxml::xml_node<>;

// Where the description errors of a component say they come from.
constexpr const char* kSource = "jucetarvellib/src/DeclarativeUI/SmartComponent";
// Largest value of an int32_t, handed to the integer readers as their last argument.
constexpr int32_t kMaxInt = 2147483647;
constexpr float kMaxFloat = 3.4028234663852886e38f;
// Stands for a position or size not worked out yet.
constexpr double kUnset = -1.0;

// Never returns, so the code after a failed check can use the tested pointer or value without an
// else branch. The line is a number the caller writes by hand, so it stays the same when code
// moves.
[[noreturn]] void SmartComponentXMLFail(const std::string& message, unsigned line)
{
    throw CException(message, kSource, line);
}

// Six decimals are written, so 12.5 shows as "12.500000". A huge value is cut to the 63 characters
// the buffer has room for.
std::string SmartComponentXMLFixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// "NAME: " before a message, left out for a component without a name.
std::string Prefixed(const std::string& name, const std::string& message)
{
    return name.empty() ? message : name + ": " + message;
}

const XmlAttribute* Attr(std::string_view name, const Node& node, const Node* style)
{
    return GetAttribute(name, &node, style);
}

// The expression sees the constants as they stand at this moment, so PW, PXE, FILL and the like
// must be set before an attribute that may name them is evaluated.
double Evaluate(const XmlAttribute& attribute, const SShared& context)
{
    return ArithmeticExpression::Evaluate(ValueOf(attribute), context.doubleConstants);
}

std::string Expanded(const XmlAttribute& attribute, const SShared& context)
{
    return context.ExpandConstants(std::string(ValueOf(attribute)));
}

// "0", "false", "1", "true" only; nothing when absent.
std::optional<bool> StrictBool(std::string_view name, const Node& node, const Node* style)
{
    const XmlAttribute* attribute = Attr(name, node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return ReadBoolAttribute(attribute, NameOf(node));
}

// Also a numeric constant's name; nothing when absent.
std::optional<bool> ConstantBool(std::string_view name, const Node& node, const Node* style, const SShared& context)
{
    const XmlAttribute* attribute = Attr(name, node, style);
    if (attribute == nullptr)
        return std::nullopt;
    return ReadNodeAttribute(attribute, NameOf(node), context.doubleConstants);
}

// The leading decimal number of the text, 0 when there is none.
float LeadingNumber(std::string_view text)
{
    // The view is copied because strtod needs a terminating zero, which a view doesn't promise.
    // Text after the number is ignored: "0.5abc" gives 0.5.
    return static_cast<float>(std::strtod(std::string(text).c_str(), nullptr));
}

std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    // from_chars refuses a leading plus sign, so it is stepped over: "+12" gives 12.
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The whole text must be used up and the number must fit an int: "12a", an empty text and
    // "2147483648" all give nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A constant the reader writes for every element, its hash worked out once: the table is keyed
// by text, and hashing and building the key each time is most of a write.
class GeometryConstant
{
public:
    // m_hash is computed from m_name, so m_name must stay declared before it: members are
    // initialised in the order of their declaration. The hash has to equal the one the table
    // computes for the same key, or lookups with it would miss.
    explicit GeometryConstant(const char* name)
        : m_name(name)
        , m_hash(std::hash<std::string>{}(m_name))
    {
    }
    // Made 0 when absent, as the table's operator[] does.
    double Get(DoubleConstantMap& constants) const
    {
        // Reading an absent constant adds it to the table, so with no PXE there an offset counts
        // from 0, and later expressions can name the constant too.
        auto found = constants.find(m_name, m_hash);
        if (found == constants.end())
            found = constants.emplace(m_name, 0.0).first;
        return found->second;
    }
    void Set(DoubleConstantMap& constants, double value) const
    {
        if (auto found = constants.find(m_name, m_hash); found != constants.end())
            found.value() = value;
        else
            constants.emplace(m_name, value);
    }
    void Erase(DoubleConstantMap& constants) const { constants.erase(m_name, m_hash); }

private:
    std::string m_name;
    size_t m_hash;
};

// These hold just names and hashes; the values live in the context's table. PW and PH are the
// parent's size, PXB, PXE and PXC the previous sibling's left, right and middle, PYB, PYE and PYC
// its top, bottom and middle. FILL and the THIS pair are worked out for the element being read.
const GeometryConstant kConstantPW("PW"), kConstantPH("PH"), kConstantPXB("PXB"), kConstantPXE("PXE"),
    kConstantPXC("PXC"), kConstantPYB("PYB"), kConstantPYE("PYE"), kConstantPYC("PYC"), kConstantFILL("FILL"),
    kConstantThisW("THIS_W"), kConstantThisH("THIS_H");

} // namespace

// Reads the whole element, in an order that matters. ReadGeometry comes first because it sets the
// bounds that later readers measure against, and the constants THIS_W and THIS_H that their
// expressions may use. A description error throws from the middle, with the earlier attributes
// already applied.
void SmartComponent::GetSmartComponentAttribute(const rapidxml::xml_node<>& node, SShared& context)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const Node* style = context.GetNodeStyle(&node);
    auto& constants = context.doubleConstants;
    // The readers below ask about a great many attributes, most of them absent.
    const ScopedAttributeIndex attributes(node, style);

    ReadGeometry(node, style, context);
    ReadStateDrawables(node, style, context);
    ReadMouseAndImages(node, style, context);
    ReadStateColours(node, style, context);
    ReadTooltipAndVisibility(node, style, context);
    ReadTextFitAndPopup(node, style, context);
    ReadLookAndFeel(node, style, context);
    if (auto effects = CreateComponentFXStack(*this, node, style, context))
    {
        m_effects = std::move(*effects);
        EffectsChanged();
    }
    ReadExtraAttributes(node, style, context);
    // These two describe this component alone; left in the table, they would be seen by the
    // expressions of the next element read.
    kConstantThisW.Erase(constants);
    kConstantThisH.Erase(constants);

    // For the drawables this component plays the parent, so in one of 200 by 80 PW is 200 and PH
    // is 80. The outer parent's values are not put back here; ReadGeometry sets them anew for a
    // component that has a parent.
    if (FindChildElement(node, "graphics") != nullptr)
    {
        // The extra drawables are placed inside this component, not beside a sibling.
        constants["PW"] = getWidth();
        constants["PH"] = getHeight();
        for (const char* name : {"PXB", "PXE", "PXC", "PYB", "PYE", "PYC", "FILL"})
            constants.erase(name);
        ReadAddedDrawables(node, context);
    }
}

// Works out the position, then the size, and applies both with setBounds, since FILL depends on
// the position and a scaled side on the other side. The values stay doubles until then, and the
// rules about them are tested before they are applied.
void SmartComponent::ReadGeometry(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style, SShared& context)
{
    // Only the error messages need the name.
    const auto name = [this] { return getName().toStdString(); };
    auto& k = context.doubleConstants;

    // Parent and previous sibling.
    juce::Component* parent = getParentComponent();
    if (parent != nullptr)
    {
        kConstantPW.Set(k, parent->getWidth());
        kConstantPH.Set(k, parent->getHeight());
    }
    if (auto* smartParent = dynamic_cast<SmartComponent*>(parent);
        smartParent != nullptr && smartParent->GetSmartChildCount() > 0)
    {
        // Offsets count from the child the parent names as its last. Halves are whole-number
        // divisions: x 10 and width 25 give a PXC of 22. When the parent has no such child yet,
        // nothing is set and the table keeps what it had.
        const SmartComponent* previous = smartParent->GetChild(smartParent->GetLastChildName(), false);
        if (previous == nullptr)
            SmartComponentXMLFail("Error when getting previous component of component " + name(), 2306);
        const juce::Rectangle<int> b = previous->getBounds();
        kConstantPXB.Set(k, b.getX());
        kConstantPXE.Set(k, b.getRight());
        kConstantPXC.Set(k, b.getX() + b.getWidth() / 2);
        kConstantPYB.Set(k, b.getY());
        kConstantPYE.Set(k, b.getBottom());
        kConstantPYC.Set(k, b.getY() + b.getHeight() / 2);
    }

    // Placed after the parent and sibling constants because the flex values are read with them.
    // FILL has not been worked out for this component yet at this point.
    ReadFlexItemAttributes(node, style, context);

    // Background image, which gives the default size.
    double iw = getWidth(), ih = getHeight();
    // The image's size becomes the default width and height and the basis for "scale"; without an
    // image, the component's current size plays both parts.
    if (const XmlAttribute* image = Attr("bg-image", node, style))
    {
        const std::string text = Expanded(*image, context);
        if (!SetImageAttribute("bg-image", text, true))
            SmartComponentXMLFail(
                "Can't find background image " + std::string(ValueOf(*image)) + " for component " + name(), 2331);
        // The same image is also set for hover at first; a hover attribute read later, in
        // ReadMouseAndImages, replaces it.
        AutoSizeFromImage("bg-image");
        (void)SetImageAttribute("bg-image-hover", text, true);
        int w = -1, h = -1;
        if (text.ends_with(".svg"))
        {
            if (const juce::Drawable* svg = TarvelImageManager::GetInstance()->GetDrawable(text))
            {
                const juce::Rectangle<float> bounds = svg->getDrawableBounds();
                iw = bounds.getWidth(), ih = bounds.getHeight();
            }
            else
            {
                // With no image size known, w and h must both be given, unless an offset supplies
                // the sibling's size, and "scale" is refused.
                iw = ih = kUnset;
            }
        }
        else if (GetImageSizeFromAttribute("bg-image", w, h))
        {
            iw = w, ih = h;
        }
        else
        {
            iw = ih = kUnset;
        }
    }

    // Position and default size.
    double x = kUnset, y = kUnset, width = kUnset, height = kUnset;
    const XmlAttribute* offsetX = Attr("offset-x", node, style);
    const XmlAttribute* offsetY = Attr("offset-y", node, style);
    if (offsetX != nullptr)
        x = Evaluate(*offsetX, context) + kConstantPXE.Get(k);
    if (offsetY != nullptr)
        y = Evaluate(*offsetY, context) + kConstantPYE.Get(k);
    // An offset counts from the sibling's far edge, and an axis without one lines up with its near
    // edge. The size defaults to the sibling's. With a sibling at x 10, y 20 and width 100, an
    // offset-x of 5 gives x 115, y 20 and width 100.
    if (offsetX != nullptr || offsetY != nullptr)
    {
        if (offsetY == nullptr)
            y = kConstantPYB.Get(k);
        if (offsetX == nullptr)
            x = kConstantPXB.Get(k);
        width = kConstantPXE.Get(k) - kConstantPXB.Get(k);
        height = kConstantPYE.Get(k) - kConstantPYB.Get(k);
    }
    else
    {
        width = iw, height = ih;
    }
    const XmlAttribute* attributeX = Attr("x", node, style);
    const XmlAttribute* attributeY = Attr("y", node, style);
    bool centredX = false, centredY = false;
    // A centre is looked up only when the axis has neither an offset nor a plain coordinate. Until
    // the size is known, x and y then hold the centre point and not the corner.
    if (offsetX == nullptr && attributeX == nullptr)
        if (const XmlAttribute* centre = Attr("center-x", node, style))
            x = Evaluate(*centre, context), centredX = true;
    if (offsetY == nullptr && attributeY == nullptr)
        if (const XmlAttribute* centre = Attr("center-y", node, style))
            y = Evaluate(*centre, context), centredY = true;
    // A plain x wins over an offset, though the default size taken from the sibling stays.
    if (attributeX != nullptr)
        x = Evaluate(*attributeX, context);
    if (x == kUnset)
        SmartComponentXMLFail(Prefixed(name(), "Attribute (x) required not defined"), 2410);
    if (attributeY != nullptr)
        y = Evaluate(*attributeY, context);
    if (y == kUnset)
        SmartComponentXMLFail(Prefixed(name(), "Attribute (y) required not defined"), 2417);

    // Size; FILL is the room left in the parent.
    const double roomW = kConstantPW.Get(k);
    // A centred component can grow only until it meets the nearer edge. In a parent 400 wide, a
    // center-x of 150 gives 2 * min(150, 250) = 300, while a plain x of 150 gives 250.
    kConstantFILL.Set(k, centredX ? 2.0 * std::min(x, roomW - x) : roomW - x);
    const XmlAttribute* attributeW = Attr("w", node, style);
    if (width == kUnset && attributeW == nullptr)
        SmartComponentXMLFail(Prefixed(name(), "Attribute (w) required not defined"), 2428);
    // A scaled width needs the height, so it is only noted here and worked out after h.
    const bool scaleW = attributeW != nullptr && ValueOf(*attributeW) == "scale";
    if (attributeW != nullptr && !scaleW)
        width = Evaluate(*attributeW, context);
    const double roomH = kConstantPH.Get(k);
    // FILL changes meaning here: it was the horizontal room for w and is now the vertical room for
    // h, so w must be evaluated before this line and h after it.
    kConstantFILL.Set(k, centredY ? 2.0 * std::min(y, roomH - y) : roomH - y);
    const XmlAttribute* attributeH = Attr("h", node, style);
    if (height == kUnset && attributeH == nullptr)
        SmartComponentXMLFail(Prefixed(name(), "Attribute (h) required not defined"), 2445);
    const auto scaleOnlyWithImage = [&name] {
        return Prefixed(name(), "'scale' is available only when using an image to deduce the size.");
    };
    if (attributeH != nullptr && ValueOf(*attributeH) == "scale")
    {
        if (scaleW)
            SmartComponentXMLFail(Prefixed(name(), "can't use 'scale' for both w and h."), 2455);
        if (!(iw > 0 && ih > 0))
            SmartComponentXMLFail(scaleOnlyWithImage(), 2452);
        // Keeps the image's proportions: an image of 200 by 100 with a w of 50 gets a height of
        // 100 * 50 / 200 = 25.
        height = ih * width / iw;
    }
    else if (attributeH != nullptr)
    {
        height = Evaluate(*attributeH, context);
    }
    // The negated comparison also stops NaN, which is not above 0. A component that is still 0
    // high, with no image and no h, ends here too.
    if (!(height > 0))
        SmartComponentXMLFail(
            "Height is negative or null for component " + name() + " (h=" + SmartComponentXMLFixed(height) + ")", 2462);
    if (scaleW)
    {
        if (!(iw > 0 && ih > 0))
            SmartComponentXMLFail(scaleOnlyWithImage(), 2468);
        width = iw * height / ih;
    }
    if (!(width > 0))
        SmartComponentXMLFail(
            "Width is negative or null for component " + name() + " (w=" + SmartComponentXMLFixed(width) + ")", 2473);
    // Turns the centre point into the corner: a center-x of 150 with width 100 gives a left of
    // 100.
    const double left = centredX ? x - width / 2.0 : x;
    const double top = centredY ? y - height / 2.0 : y;

    // Changed only when the attribute is present, so an earlier setting survives. It must be read
    // before the bounds test further down, which depends on it.
    if (const auto check = StrictBool("check-bounds", node, style))
        m_checkBounds = *check;
    if (const auto save = StrictBool("should-save-bounds", node, style))
        SetShouldSaveBounds(*save);

    // Layout mode.
    const XmlAttribute* resizing = Attr("is-resizing", node, style);
    const std::optional<bool> desktopScale = StrictBool("using-desktop-scale", node, style);
    const bool usingScale = ConstantBool("using-scale", node, style, context).value_or(false);
    // With none of the three the mode stays as it was. using-scale counts only when true, but a
    // bare using-desktop-scale="0" enters the block and sets LayoutNone. is-resizing decides only
    // when neither scale is on.
    if (resizing != nullptr || desktopScale.has_value() || usingScale)
    {
        if (usingScale && desktopScale.value_or(false))
            SmartComponentXMLFail(Prefixed(name(), "Can't use both 'using-scale' and 'using-desktop-scale'"), 2498);
        if (usingScale)
            m_layoutMode = LayoutScaled;
        else if (desktopScale.value_or(false))
            m_layoutMode = LayoutOpenGLScaled;
        else if (resizing != nullptr && Evaluate(*resizing, context) > 0)
            m_layoutMode = LayoutProportional;
        else
            m_layoutMode = LayoutNone;
    }

    if (const auto buffered = StrictBool("save-buffer-to-image", node, style))
        setBufferedToImage(*buffered);
    if (const auto opaque = StrictBool("is-opaque", node, style))
        setOpaque(*opaque);

    // The test uses the exact doubles, ahead of the conversion to whole numbers: left 250.5 with
    // width 50 ends at 300.5 and fails in a parent 300 wide. Both the context and the component
    // must ask for it.
    if (context.checkBounds && m_checkBounds && parent != nullptr)
    {
        const double pw = parent->getWidth(), ph = parent->getHeight();
        const std::string parentName = parent->getName().toStdString();
        if (left < 0)
            SmartComponentXMLFail(
                "Position X is negative for component " + name() + " (x=" + SmartComponentXMLFixed(left) + ")", 2519);
        if (top < 0)
            SmartComponentXMLFail(
                "Position Y is negative for component " + name() + " (y=" + SmartComponentXMLFixed(top) + ")", 2520);
        if (left + width > pw)
            SmartComponentXMLFail("Horizontal Bounds Failure: " + name() + " (x:" + SmartComponentXMLFixed(left) +
                                      ",w:" + SmartComponentXMLFixed(width) +
                                      ",right:" + SmartComponentXMLFixed(left + width) + ") Parent : " + parentName +
                                      " (w:" + std::to_string(parent->getWidth()) + ")\n",
                                  2525);
        if (top + height > ph)
            SmartComponentXMLFail("Vertical Bounds Failure: " + name() + " (y:" + SmartComponentXMLFixed(top) + ",h:" +
                                      SmartComponentXMLFixed(height) + ",bot:" + SmartComponentXMLFixed(top + height) +
                                      ") Parent : " + parentName + " (h:" + std::to_string(parent->getHeight()) + ")\n",
                                  2531);
    }

    setBounds(TruncateToInt32(left), TruncateToInt32(top), TruncateToInt32(width), TruncateToInt32(height));
    // Taken from the component and not from the doubles above, so expressions see the whole-number
    // size in force.
    kConstantThisW.Set(k, getWidth());
    kConstantThisH.Set(k, getHeight());
}

void SmartComponent::ReadMouseAndImages(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                        SShared& context)
{
    // Only the error messages need the name.
    const auto name = [this] { return getName().toStdString(); };
    const XmlAttribute* excluded = Attr("excluded-region", node, style);
    if (excluded != nullptr)
    {
        std::vector<std::string> parts;
        SplitString(Expanded(*excluded, context), parts, ",", false);
        if (parts.size() != 4)
            SmartComponentXMLFail("Excluded region must explicit x, y, w & h coordinates for component " + name(),
                                  2559);
        const auto& k = context.doubleConstants;
        const float cw = static_cast<float>(getWidth()), ch = static_cast<float>(getHeight());
        // w and h come first because a "c" position centres the region with them. The result is
        // passed on as fractions of the component: in one of 200 by 100, "c,0,50,20" gives an x of
        // (200 - 50) * 0.5 = 75 and a clip of 0.375, 0, 0.25 and 0.2.
        const float w = static_cast<float>(ArithmeticExpression::Evaluate(parts[2], k));
        const float h = static_cast<float>(ArithmeticExpression::Evaluate(parts[3], k));
        const float x =
            parts[0] == "c" ? (cw - w) * 0.5f : static_cast<float>(ArithmeticExpression::Evaluate(parts[0], k));
        const float y =
            parts[1] == "c" ? (ch - h) * 0.5f : static_cast<float>(ArithmeticExpression::Evaluate(parts[1], k));
        SetClip(x / cw, y / ch, w / cw, h / ch);
    }

    if (const auto alphaHitTest = StrictBool("alpha-hit-test", node, style))
        m_alphaHitTestOff = !*alphaHitTest;
    // Read as a plain number: constants and expressions are not evaluated here, and text that
    // starts with no number gives 0.
    if (const XmlAttribute* threshold = Attr("alpha-hit-test-threshold", node, style))
        m_alphaHitTestThreshold = LeadingNumber(ValueOf(*threshold));

    // Only an explicit false acts. An absent or true value leaves the mouse setting alone, and
    // allow-click-on-children is then not read.
    if (ConstantBool("intercept-mouse", node, style, context) == std::optional<bool>(false))
        setInterceptsMouseClicks(false, ConstantBool("allow-click-on-children", node, style, context).value_or(false));

    // Two spellings are accepted, and hover-bg-image wins when both are present.
    const XmlAttribute* hoverImage = Attr("hover-bg-image", node, style);
    if (hoverImage == nullptr)
        hoverImage = Attr("bg-image-hover", node, style);
    if (hoverImage != nullptr && !SetImageAttribute("bg-image-hover", Expanded(*hoverImage, context), true))
        SmartComponentXMLFail("Can't find background image hover " + std::string(ValueOf(*hoverImage)) +
                                  " for component " + name(),
                              2598);

    m_backgroundImageCorners = ConstantBool("bg-image-corners", node, style, context).value_or(false);
    // A margin that reaches the component's size is ignored and the previous one kept: at width
    // 100, 99 is taken and 100 is not.
    const float marginX =
        GetFloatAttribute("bg-image-margin-x", &node, style, 0.0f, context.doubleConstants, kMaxFloat);
    if (marginX < static_cast<float>(getWidth()))
        m_backgroundImageMarginX = marginX;
    const float marginY =
        GetFloatAttribute("bg-image-margin-y", &node, style, 0.0f, context.doubleConstants, kMaxFloat);
    if (marginY < static_cast<float>(getHeight()))
        m_backgroundImageMarginY = marginY;
}

// Many of these values are written even when their attribute is absent, with the default given
// here, so reading an element resets them. The URL, the tooltip text and its container keep their
// old value instead.
void SmartComponent::ReadTooltipAndVisibility(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                              SShared& context)
{
    // Only the error messages need the name.
    const auto name = [this] { return getName().toStdString(); };
    const auto& k = context.doubleConstants;
    if (const XmlAttribute* disable = Attr("disable", node, style))
        setEnabled(!ReadExpandedBoolAttribute(disable, NameOf(node), k, context.stringConstants, context.dollarSyntax));
    if (const XmlAttribute* url = Attr("url", node, style))
        SetURL(Expanded(*url, context));
    SetRotation(GetFloatAttribute("rotate", &node, style, 0.0f, k, kMaxFloat));

    if (const XmlAttribute* tooltip = Attr("tooltip", node, style))
        m_tooltip = Expanded(*tooltip, context);
    m_tooltipDelayMs = GetIntAttribute("tooltip-delay-ms", &node, style, 350, k, kMaxInt);
    m_tooltipOffsetX = GetIntAttribute("tooltip-offset-x", &node, style, 1, k, kMaxInt);
    m_tooltipOffsetXLeft = GetIntAttribute("tooltip-offset-x-left", &node, style, 1, k, kMaxInt);
    m_tooltipOffsetY = GetIntAttribute("tooltip-offset-y", &node, style, 1, k, kMaxInt);
    m_tooltipOnLeft = ConstantBool("tooltip-on-left", node, style, context).value_or(false);
    if (const XmlAttribute* container = Attr("tooltip-container", node, style))
    {
        const std::string containerName = Expanded(*container, context);
        const auto found = context.tooltipContainers.find(containerName);
        // Looked up by its expanded name, so a container has to be in the context's table before a
        // component that names it is read.
        if (found == context.tooltipContainers.end())
            SmartComponentXMLFail("The tooltip container " + containerName + " has not been found.", 2665);
        m_tooltipContainer = found->second;
    }

    if (const XmlAttribute* hide = Attr("hide", node, style); hide != nullptr && Evaluate(*hide, context) > 0)
        Hide();

    if (StrictBool("clip-children", node, style).value_or(false))
    {
        if (Attr("excluded-region", node, style) != nullptr)
            SmartComponentXMLFail(Prefixed(name(), "excluded-region and clip-children are incompatible"), 2683);
        m_clipChildren = true;
        m_clipInsideBorders = StrictBool("clip-inside-borders", node, style).value_or(false);
    }
    else
    {
        m_clipChildren = false;
    }
    setBroughtToFrontOnMouseClick(StrictBool("bring-to-front-on-click", node, style).value_or(false));

    // Read after disable and hide, so under a host these can only add to them: neither one shows
    // or enables anything.
    if (context.hosted)
    {
        if (GetBoolAttributeOrDefault("hide-if-hosted", &node, style, false, k))
            Hide();
        if (GetBoolAttributeOrDefault("disable-if-hosted", &node, style, false, k))
            setEnabled(false);
    }

    if (ConstantBool("bg-noise", node, style, context).value_or(false))
    {
        m_backgroundNoise = true;
        (void)SetImageAttribute("bg-noise-texture",
                                context.GetRequiredStringAttribute("bg-noise-texture", &node, style, {}), true);
        m_backgroundNoiseAlpha = GetFloatAttribute("bg-noise-alpha", &node, style, 1.0f, k, kMaxFloat);
    }
}

// Uses the text drawable's layout mode and ellipsize setting as they are now, so they must be in
// place before this runs. It also comes after ReadGeometry, so a size set by fitting doesn't go
// through the bounds test there.
void SmartComponent::ReadTextFitAndPopup(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                         SShared& context)
{
    // Only the error messages need the name.
    const auto name = [this] { return getName().toStdString(); };
    const auto& k = context.doubleConstants;
    const bool fitHeight = ConstantBool("fit-height-to-text", node, style, context).value_or(false);
    const bool fitWidth = ConstantBool("fit-width-to-text", node, style, context).value_or(false);
    const TextDrawable& text = GetTextDrawable();
    const bool multiLine = text.GetLayoutMode() == 1;
    if (fitHeight)
    {
        if (fitWidth)
            SmartComponentXMLFail(Prefixed(name(), "fit-height-to-text and fit-width-to-text are incompatible"), 2718);
        if (text.GetEllipsize())
            SmartComponentXMLFail(Prefixed(name(), "fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\""),
                                  2719);
        // The setting is recorded for single-line text too, but the padding is read and the height
        // fitted at once only for multi-line text.
        SetFitHeightToText(true);
        if (multiLine)
        {
            m_paddingForFitToText = GetIntAttribute("padding-for-fit-to-text", &node, style, 0, k, kMaxInt);
            FitHeightToText(TDrawable::GetText(), 0);
        }
    }
    else if (fitWidth)
    {
        if (multiLine)
            SmartComponentXMLFail(Prefixed(name(), "fit-width-to-text and text-multiline are incompatible"), 2726);
        SetFitWidthToText(true);
        m_paddingForFitToText = GetIntAttribute("padding-for-fit-to-text", &node, style, 0, k, kMaxInt);
        FitWidthToText();
    }

    if (const XmlAttribute* popup = Attr("popup-position", node, style))
    {
        std::vector<std::string> parts;
        SplitString(Expanded(*popup, context), parts, ",", false);
        if (parts.size() != 2)
            SmartComponentXMLFail("Poupup position must be defined as a string \"x,y\" for component " + name(), 2739);
        // After expansion both parts must be plain integers, since no arithmetic is done: "10,20"
        // gives the anchor 10, 20, while "10" alone or "5+5,0" fails.
        const std::optional<int> px = IsIntegerString(parts[0]) ? ParseInt(parts[0]) : std::nullopt;
        const std::optional<int> py = IsIntegerString(parts[1]) ? ParseInt(parts[1]) : std::nullopt;
        // A number beyond 32 bits is no usable position either.
        if (!px || !py)
            SmartComponentXMLFail("x and y position for popup must be integers for component " + name(), 2742);
        m_popupAnchor = {*px, *py};
    }
}

void SmartComponent::ReadFlexItemAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                            SShared& context)
{
    const auto* parent = dynamic_cast<const SmartComponent*>(getParentComponent());
    // Under a parent that doesn't lay out flex items the attributes are not even read, so a wrong
    // align-self raises no error there.
    if (parent == nullptr || !parent->LaysOutFlexItems())
        return;
    const auto& k = context.doubleConstants;
    const auto integer = [&](const char* name, int32_t defaultValue) {
        return GetIntAttribute(name, &node, style, defaultValue, k, kMaxInt);
    };
    // Everything is read into locals and stored only after align-self has been recognised, so an
    // error leaves the members as they were. An absent flex, max-width or max-height gives -1,
    // which keeps it apart from an explicit 0.
    const int32_t order = integer("flex-order", 0);
    const int32_t grow = integer("flex", -1);
    const int32_t minW = integer("min-width", 0), maxW = integer("max-width", -1);
    const int32_t minH = integer("min-height", 0), maxH = integer("max-height", -1);
    const int32_t left = integer("flex-margin-left", 0), right = integer("flex-margin-right", 0);
    const int32_t top = integer("flex-margin-top", 0), bottom = integer("flex-margin-bottom", 0);
    const bool forceScale = ConstantBool("force-scale-resize", node, style, context).value_or(true);
    std::string keyword = "auto-align";
    if (const XmlAttribute* align = Attr("align-self", node, style))
        keyword = Expanded(*align, context);
    // Names must match exactly, after constants are expanded, and the number beside each is what
    // alignSelf stores. With no attribute the keyword is auto-align, hence 0.
    static const std::pair<const char*, int32_t> keywords[] = {
        {"auto-align", 0}, {"flex-start", 1}, {"flex-end", 2}, {"center", 3}, {"stretch", 4}};
    const auto found = std::find_if(std::begin(keywords), std::end(keywords),
                                    [&keyword](const auto& entry) { return keyword == entry.first; });
    if (found == std::end(keywords))
        SmartComponentXMLFail("align-self: '" + keyword + "' doesn't exist.", 2262);

    alignSelf = found->second;
    flexOrder = order;
    flex = grow;
    minWidth = minW, maxWidth = maxW, minHeight = minH, maxHeight = maxH;
    flexMarginLeft = left, flexMarginRight = right, flexMarginTop = top, flexMarginBottom = bottom;
    forceScaleResize = forceScale;
}

void SmartComponent::ReadLookAndFeel(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                     SShared& context)
{
    // The element's own child wins outright over the style's; the two are not merged.
    const Node* element = FindChildElement(node, "lookandfeel");
    if (element == nullptr && style != nullptr)
        element = FindChildElement(*style, "lookandfeel");
    if (element == nullptr)
        return;
    // The look in force: our own, else the nearest ancestor's, else the default one.
    auto own = std::make_unique<BaseLookAndFeel>(getName().toStdString(), getLookAndFeel());
    // The move empties own, so a plain pointer is kept to fill the look once it is installed;
    // SetOwnLookAndFeel must keep the object alive for that. The look in force is asked for before
    // the installation, so the new one is not built on itself.
    BaseLookAndFeel* created = own.get();
    SetOwnLookAndFeel(std::move(own));
    created->InitFromXML(*element, context);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI

// Button: creation from a description element and the attribute table.
#include <optional>

#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/buttons/ButtonDescriptors.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Turns a button's description element into a live Button and makes the same settings readable and
// writable by name afterwards. Creation runs in two stages: GetToggleAttribute collects the values
// into a plain ToggleAttributes record, then SetToggleAttributes applies that record to the new
// object, and ReadDecorations adds icon and switch settings. Both readers go through
// ElementReader, so element and style lookups work alike. The second half builds a table of named
// getter and setter pairs which work directly on a Button's fields or through its setters. That
// table is built once and shared by the buttons that use it.
constexpr const char* kToggleAttributeSource = "Tarvel::JuceTarvelLib::Button::GetToggleAttribute";

// Reads one element's attributes (node, then style) with the context's constants.
class ElementReader
{
public:
    // Keeps references to the node and the context, so a reader must not outlive either; it is
    // meant as a local of the function that received them. The style is looked up once here and
    // reused for each attribute.
    ElementReader(const XmlNode& node, DeclarativeUI::SShared& context)
        : m_node(node)
        , m_style(context.GetNodeStyle(&node))
        , m_context(context)
    {
    }

    const XmlAttribute* Find(const std::string& name) const { return GetAttribute(name, &m_node, m_style); }
    // An absent attribute gives nullopt, while one written as an empty string gives an empty
    // string, so callers can tell "not given" from "given but empty".
    std::optional<std::string> Text(const std::string& name) const
    {
        const XmlAttribute* attribute = Find(name);
        if (attribute == nullptr)
            return std::nullopt;
        return m_context.ExpandConstants(std::string(ValueOf(*attribute)));
    }
    bool Bool(const std::string& name, bool defaultValue) const
    {
        return GetBoolAttributeOrDefault(name, &m_node, m_style, defaultValue, m_context.doubleConstants);
    }
    // A colour the description gives; transparent white is the "not given" value and may not
    // be written.
    juce::Colour Colour(const std::string& name) const
    {
        // Absence has to be settled before the lookup below: a missing attribute and a written
        // transparent white would both come back as UnsetColour, and just the second is an error.
        if (Find(name) == nullptr)
            return UnsetColour;
        const juce::Colour colour =
            TColour::GetColourAttributeOrDefault(name, &m_node, m_style, UnsetColour, m_context);
        if (colour == UnsetColour)
            throw CException("Cannot use transparentwhite colour for attribute " + name + " on component " +
                                 std::string(NameOf(m_node)) + "as it is the default value",
                             kToggleAttributeSource, __LINE__);
        return colour;
    }

private:
    const XmlNode& m_node;
    const XmlNode* m_style;
    DeclarativeUI::SShared& m_context;
};

} // namespace

// Needs no button, because Create must know record.toggleable before it can construct one. The
// order of the reads matters: general attributes come first and more specific ones overwrite them.
// Throws CException for contradictory click settings or a colour equal to UnsetColour.
ToggleAttributes Button::GetToggleAttribute(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    const ElementReader read(node, context);
    ToggleAttributes record;
    // One prefix names four files. With "img/play" the record gets "img/playOn.png",
    // "img/playOff.png", "img/playHoverOn.png" and "img/playHoverOff.png"; with no-hover-img set,
    // the hover entries repeat the normal files. The disabled image is not derived from the
    // prefix.
    if (const std::optional<std::string> prefix = read.Text("img-path"))
    {
        const std::string hover = read.Bool("no-hover-img", false) ? "" : "Hover";
        record.imgOn = *prefix + "On.png";
        record.imgOff = *prefix + "Off.png";
        record.imgHoverOn = *prefix + hover + "On.png";
        record.imgHoverOff = *prefix + hover + "Off.png";
    }
    // Replaces the hover image too, so a button with just img-on does not switch back to the
    // prefix's file under the mouse. This is why img-hover-on and img-hover-off are read further
    // down: read earlier, they would be overwritten here.
    if (const auto on = read.Text("img-on"))
        record.imgOn = record.imgHoverOn = *on;
    if (const auto off = read.Text("img-off"))
        record.imgOff = record.imgHoverOff = *off;
    if (const auto disable = read.Text("img-disable"))
        record.imgDisable = *disable;
    if (const auto hoverOff = read.Text("img-hover-off"))
        record.imgHoverOff = *hoverOff;
    if (const auto hoverOn = read.Text("img-hover-on"))
        record.imgHoverOn = *hoverOn;
    // A monostable button does not latch, and it fires on the press unless istrigonmousedown says
    // otherwise below.
    if (read.Bool("monostable", false))
    {
        record.toggleable = false;
        record.triggerOnMouseDown = true;
    }
    record.rightClickOnly = read.Bool("right-click-only", false);
    record.leftClickOnly = read.Bool("left-click-only", false);
    // Each flag excludes the other mouse button, so both together would leave no click that
    // qualifies.
    if (record.rightClickOnly && record.leftClickOnly)
        throw CException("Does not support both left-click-only and right-click-only used together.",
                         kToggleAttributeSource, __LINE__);
    // Comes after monostable so that an explicit value wins: monostable="true" with
    // istrigonmousedown="false" gives a non-latching button that fires on release.
    if (read.Find("istrigonmousedown") != nullptr)
        record.triggerOnMouseDown = read.Bool("istrigonmousedown", record.triggerOnMouseDown);
    record.activeText = read.Text("text-active").value_or("");
    // Taken as written: unlike text-active, constants in this value are not expanded.
    if (const XmlAttribute* iconText = read.Find("icon-text-active"))
        record.activeIconText = std::string(ValueOf(*iconText));
    record.textGlowActive = read.Bool("text-glow-active", false);
    record.textColourActive = read.Colour("text-color-active");
    record.textColourHover = read.Colour("text-color-hover");
    record.textColourHoverActive = read.Colour("text-color-hover-active");
    record.hoverText = read.Text("hover-text").value_or("");
    record.backgroundActive = read.Colour("bg-active-color");
    record.borderActive = read.Colour("border-active-color");
    record.borderHover = read.Colour("border-hover-color");
    record.borderHoverActive = read.Colour("border-hover-active-color");
    record.hoverActiveColour = read.Colour("hover-active-color");

    // Effects are numbered from fx1 without gaps. The first missing or empty entry ends the list,
    // so with fx1, fx2 and fx4 given, two pairs are stored and fx4 is not read.
    for (int n = 1;; ++n)
    {
        const std::string effect = "fx" + std::to_string(n);
        const std::optional<std::string> given = read.Text(effect);
        if (!given || given->empty())
            break;
        const std::string on = effect + "-on";
        EffectStatePair pair;
        // The defaults cascade: fxN-on (true if absent) is the default for the off state, and the
        // off state's result is the default for the on state. With fx1-on="false" and
        // fx1-on-state-on="true" the pair becomes off 0, on 1; with just fx1-on-state-off="false"
        // both become 0.
        const bool value = read.Bool(on, true);
        pair.off = read.Bool(on + "-state-off", value) ? 1 : 0;
        pair.on = read.Bool(on + "-state-on", pair.off != 0) ? 1 : 0;
        record.effectStates.push_back(pair);
    }
    return record;
}

// Applies a whole record, including its unset values, so earlier settings are replaced and not
// merged. Throws when a named image can't be set; the fields further down are then left untouched.
void Button::SetToggleAttributes(const ToggleAttributes& attributes)
{
    // Pairs each attribute name with a pointer into the record, which avoids copying the file
    // names; the pointers are used just within this call.
    const std::pair<const char*, const std::string*> images[] = {{"img-on", &attributes.imgOn},
                                                                 {"img-off", &attributes.imgOff},
                                                                 {"img-hover-on", &attributes.imgHoverOn},
                                                                 {"img-hover-off", &attributes.imgHoverOff},
                                                                 {"img-disable", &attributes.imgDisable}};
    // An empty name means the image was not given and is skipped. A false result from
    // SetImageAttribute for a given name is treated as a missing image.
    for (const auto& [attribute, file] : images)
        if (!file->empty() && !SetImageAttribute(attribute, *file, true))
            throw CException("Can't find image for button " + getName().toStdString(),
                             "Tarvel::JuceTarvelLib::Button::SetToggleAttributes", __LINE__);
    // Must follow the loop above, since the size is taken from the image that the loop has set.
    AutoSizeFromImage("img-on");
    SetTriggerOnMouseDown(attributes.triggerOnMouseDown);
    m_textColoursSet = true;
    m_textColourActive = attributes.textColourActive;
    // The new active colour has to be stored before this call, which applies the text colour for
    // the current state. The border colour below follows the same pattern.
    UpdateTextColour(m_state);
    m_textColourHover = attributes.textColourHover;
    m_textColourHoverActive = attributes.textColourHoverActive;
    SetBackgroundColourActive(attributes.backgroundActive);
    m_borderColoursSet = true;
    m_borderActive = attributes.borderActive;
    UpdateBorderColour(m_state);
    m_borderHover = attributes.borderHover;
    m_borderHoverActive = attributes.borderHoverActive;
    m_activeText = attributes.activeText;
    // The active text is shown at once just when the button is already on; otherwise it is stored
    // for later.
    if (m_state)
        SetDrawableText(m_activeText);
    m_activeIconText = attributes.activeIconText;
    m_rightClickOnly = attributes.rightClickOnly;
    m_leftClickOnly = attributes.leftClickOnly;
    m_hoverActiveColour = attributes.hoverActiveColour;
    m_textGlowActive = attributes.textGlowActive;
    GetTextDrawable().SetGlow(m_state);
    m_hoverText = attributes.hoverText;
    m_effectStates = attributes.effectStates;
}

// Reads what the ToggleAttributes record does not carry. A true iconTag makes the button an icon
// button whatever is-icon says. The switch settings are read in either case and written straight
// into m_switch.
void Button::ReadDecorations(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context, bool iconTag)
{
    const ElementReader read(node, context);
    if (iconTag || read.Bool("is-icon", false))
        SetIconFont(GetIconAttribute(node, context));
    GetSwitchAttribute(node, context, m_switch);
}

// The record is read first because the constructor takes its toggleable flag. An exception from a
// later step destroys the half-configured button through the unique_ptr, so the caller gets either
// a fully set up button or none.
std::unique_ptr<Button> Button::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                       DeclarativeUI::SShared& context)
{
    const ToggleAttributes record = GetToggleAttribute(node, context);
    auto button = std::make_unique<Button>(title, record.toggleable);
    button->SetToggleAttributes(record);
    button->ReadDecorations(node, context, NameOf(node) == "icon-button");
    return button;
}

// ---- Attribute table ---------------------------------------------------------------------------

struct ButtonAttributeTable
{
    // Starts from the base class's table and adds the button's own entries under the name
    // "button". The lambdas get the button as a parameter and capture none, which is what lets one
    // table serve many buttons.
    static AttributeTable Build(const AttributeTable& base)
    {
        using namespace ButtonDescriptors;
        using B = Button;
        AttributeTable t(base, "button");
        // The lambdas outlive this loop, so they capture the name by value. It points to a string
        // literal, which lives as long as the program.
        for (const char* image : {"img-on", "img-off", "img-disable", "img-hover-on", "img-hover-off"})
            AddString<B>(
                t, image, [image](const B& b) { return b.GetStringAttribute(image); },
                [image](B& b, const std::string& file) {
                    b.SetImageAttribute(image, file, true);
                    b.repaint();
                });
        // The attribute is the negation of the stored flag. Setting it here changes just the
        // latching; the press trigger that monostable implies in GetToggleAttribute is not
        // touched.
        AddBool<B>(
            t, "monostable", false, [](const B& b) { return !b.m_toggleable; },
            [](B& b, bool on) { b.m_toggleable = !on; });
        AddBool<B>(
            t, "istrigonmousedown", false, [](const B& b) { return b.GetTriggerOnMouseDown(); },
            [](B& b, bool on) { b.SetTriggerOnMouseDown(on); });
        AddBool<B>(
            t, "right-click-only", false, [](const B& b) { return b.m_rightClickOnly; },
            [](B& b, bool on) { b.m_rightClickOnly = on; });
        AddBool<B>(
            t, "left-click-only", false, [](const B& b) { return b.m_leftClickOnly; },
            [](B& b, bool on) { b.m_leftClickOnly = on; });
        AddColour<B>(
            t, "text-color-active", UnsetColour, [](const B& b) { return b.m_textColourActive; },
            [](B& b, juce::Colour c) { b.SetTextColourActive(c); });
        AddString<B>(
            t, "text-active", [](const B& b) { return b.m_activeText; },
            [](B& b, const std::string& text) { b.SetActiveText(text); });
        AddColour<B>(
            t, "text-color-hover", UnsetColour, [](const B& b) { return b.m_textColourHover; },
            [](B& b, juce::Colour c) { b.m_textColourHover = c; });
        AddColour<B>(
            t, "text-color-hover-active", UnsetColour, [](const B& b) { return b.m_textColourHoverActive; },
            [](B& b, juce::Colour c) { b.m_textColourHoverActive = c; });
        AddColour<B>(
            t, "bg-active-color", UnsetColour, [](const B& b) { return b.m_backgroundActive; },
            [](B& b, juce::Colour c) { b.SetBackgroundColourActive(c); });
        AddColour<B>(
            t, "border-hover-color", UnsetColour, [](const B& b) { return b.m_borderHover; },
            [](B& b, juce::Colour c) { b.m_borderHover = c; });
        AddColour<B>(
            t, "border-active-color", UnsetColour, [](const B& b) { return b.m_borderActive; },
            [](B& b, juce::Colour c) { b.SetBorderColourActive(c); });
        AddColour<B>(
            t, "border-hover-active-color", UnsetColour, [](const B& b) { return b.m_borderHoverActive; },
            [](B& b, juce::Colour c) { b.m_borderHoverActive = c; });
        AddColour<B>(
            t, "hover-active-color", UnsetColour, [](const B& b) { return b.m_hoverActiveColour; },
            [](B& b, juce::Colour c) { b.m_hoverActiveColour = c; });
        AddString<B>(
            t, "hover-text", [](const B& b) { return b.m_hoverText; },
            [](B& b, const std::string& text) { b.m_hoverText = text; });
        AddBool<B>(
            t, "is-icon", false, [](const B& b) { return b.m_icon.enabled; },
            [](B& b, bool on) { b.m_icon.enabled = on; });
        AddIconAndSwitch(t);
        return t;
    }

    static void AddIconAndSwitch(AttributeTable& t)
    {
        using namespace ButtonDescriptors;
        using B = Button;
        // Evaluated at each get or set and not when the table is built, so the conversions below
        // follow the button's current width.
        const auto width = [](const B& b) { return static_cast<float>(b.getWidth()); };
        AddString<B>(
            t, "icon-text", [](const B& b) { return b.m_icon.text; },
            [](B& b, const std::string& text) { b.SetIconText(text); });
        AddString<B>(
            t, "icon-text-active", [](const B& b) { return b.m_activeIconText; },
            [](B& b, const std::string& text) { b.m_activeIconText = text; });
        AddString<B>(
            t, "icon-font", [](const B& b) { return b.m_icon.fontName; },
            [](B& b, const std::string& font) {
                b.m_icon.fontName = font;
                // Takes no argument, so the new name must already be stored. The layout is updated
                // after the reload and the repaint comes last, so that it shows the new
                // arrangement.
                b.ReloadIconFont();
                b.UpdateIconLayout();
                b.repaint();
            });
        // The size is exposed in pixels but stored as a fraction of the width. Setting 20 on a
        // button 200 wide stores 0.1, and after a resize to 300 the getter returns 30. At width 0
        // the number is stored and returned unscaled, which avoids a division by zero.
        AddFloat<B>(
            t, "icon-fontsize", 14.0f,
            [width](const B& b) { return width(b) > 0.0f ? b.m_icon.fontSize * width(b) : b.m_icon.fontSize; },
            [width](B& b, float size) {
                b.m_icon.fontSize = width(b) > 0.0f ? size / width(b) : size;
                b.UpdateIconLayout();
                b.repaint();
            });
        // One pass for each margin; "before" is captured by value because it selects the field
        // long after the loop has ended.
        for (const bool before : {true, false})
            AddFloat<B>(
                t, before ? "icon-margin-before" : "icon-margin-after", -1.0f,
                [width, before](const B& b) {
                    const float margin = before ? b.m_icon.marginBefore : b.m_icon.marginAfter;
                    return b.m_icon.marginsRelative && width(b) > 0.0f ? margin * width(b) : margin;
                },
                [width, before](B& b, float margin) {
                    // Relative margins are stored as fractions of the width: 10 on a button 200
                    // wide becomes 0.05, and the getter multiplies it back.
                    if (b.m_icon.marginsRelative && width(b) > 0.0f)
                        margin /= width(b);
                    // Without a width no fraction can be formed, so the margin is kept as an
                    // absolute number. The flag is shared, so the other margin is read as absolute
                    // from then on too.
                    if (width(b) == 0.0f)
                        b.m_icon.marginsRelative = false;
                    (before ? b.m_icon.marginBefore : b.m_icon.marginAfter) = margin;
                    b.UpdateIconLayout();
                    b.repaint();
                });
        AddBool<B>(
            t, "vertical-icon", false, [](const B& b) { return b.m_icon.verticalIcon; },
            [](B& b, bool on) {
                // Moves the icon relative to the text, so a repaint alone would draw the old
                // arrangement; the layout is redone first.
                b.m_icon.verticalIcon = on;
                b.UpdateIconLayout();
                b.repaint();
            });
        AddBool<B>(
            t, "text-before-icon", false, [](const B& b) { return b.m_icon.textBeforeIcon; },
            [](B& b, bool on) {
                b.m_icon.textBeforeIcon = on;
                b.UpdateIconLayout();
                b.repaint();
            });
        AddColour<B>(
            t, "switch-inactive-color", UnsetColour, [](const B& b) { return b.m_switch.inactiveColour; },
            [](B& b, juce::Colour c) { b.m_switch.inactiveColour = c; });
        AddFloat<B>(
            t, "switch-border-thickness", 0.0f, [](const B& b) { return b.m_switch.borderThickness; },
            [](B& b, float thickness) {
                b.m_switch.borderThickness = thickness;
                b.repaint();
            });
        AddColour<B>(
            t, "switch-border-color", UnsetColour, [](const B& b) { return b.m_switch.borderColour; },
            [](B& b, juce::Colour c) {
                b.m_switch.borderColour = c;
                b.repaint();
            });
    }
};

const AttributeTable& Button::GetAttributeDescriptors() const
{
    // Built on the first call and kept for the life of the program. The qualified call to
    // SmartComponent's version is needed: an unqualified one would come back to this function
    // while the table is still being built.
    static const AttributeTable table = ButtonAttributeTable::Build(SmartComponent::GetAttributeDescriptors());
    return table;
}

} // namespace Tarvel::JuceTarvelLib

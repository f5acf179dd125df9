/*
 * Draws JUCE's stock widgets in a style of its own, driven by JUCE colour ids plus named numbers
 * and strings. Construction fixes the set of known names with their defaults, builds the close
 * button glyphs and applies the default colours; an XML description can then override entries but
 * not add new ones. The drawing methods read these settings when they paint. Some methods depend
 * on each other's geometry: the popup item measure repeats the proportions of the popup item
 * drawing, and the combo box text starts to the right of the arrows. The glow helpers paint
 * translucent outlines first, so that the real stroke or fill lies on top.
 */
#include "core/graphics/BaseLookAndFeel.h"
#include "JuceText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "Resources.h"
#include "XmlTools.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/graphics/text/ScriptFallbackTypeface.h"

namespace Tarvel::JuceTarvelLib
{

namespace
{

// Where description errors of the look-and-feel say they come from.
constexpr const char* kBaseLookAndFeelSource = "jucetarvellib/src/TLookAndFeel";
constexpr const char* kInitFromXML = "Tarvel::JuceTarvelLib::BaseLookAndFeel::InitFromXML";

// Links one name usable in descriptions to the JUCE colour ids it drives. One name may set several
// ids, as "combobox-text" does for the text, the button and the arrow.
struct CustomisableColour
{
    const char* name;
    std::vector<int> ids;
};

// This table decides which colour names a description may set. It is built on first use and then
// shared, and its order is the order CustomisableColourNames reports.
const std::vector<CustomisableColour>& CustomisableColours()
{
    static const std::vector<CustomisableColour> table{
        {"popupmenu-bg", {juce::PopupMenu::backgroundColourId}},
        {"popupmenu-text", {juce::PopupMenu::textColourId}},
        {"popupmenu-active-bg", {juce::PopupMenu::highlightedBackgroundColourId}},
        {"popupmenu-active-text", {juce::PopupMenu::highlightedTextColourId}},
        {"popupmenu-header-color", {juce::PopupMenu::headerTextColourId}},
        {"popupmenu-separator-color", {BaseLookAndFeel::PopupMenuSeparatorColourId}},
        {"scrollbar-bg", {juce::ScrollBar::backgroundColourId}},
        {"scrollbar-thumb", {juce::ScrollBar::thumbColourId}},
        {"combobox-bg", {juce::ComboBox::backgroundColourId}},
        {"combobox-text",
         {juce::ComboBox::textColourId, juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId}},
    };
    return table;
}

// The fixed colours of the default scheme (the named ones come from TColour).
const std::vector<std::pair<int, juce::uint32>>& FixedDefaultColours()
{
    // Values are ARGB with alpha in the top byte: 0xFF111111 is an opaque dark grey, while
    // 0x00000000 is fully transparent and so hides the combo box and slider text box outlines.
    static const std::vector<std::pair<int, juce::uint32>> table{
        {juce::TextButton::buttonColourId, 0xFF111111u},
        {juce::TextButton::textColourOffId, 0xFFFFFFFFu},
        {juce::TextButton::textColourOnId, 0xFF99B9E7u},
        {juce::ComboBox::outlineColourId, 0x00000000u},
        {juce::Label::textColourId, 0xFFD3D3D3u},
        {juce::TextEditor::backgroundColourId, 0xFF000000u},
        {juce::TextEditor::outlineColourId, 0xFF808080u},
        {juce::TextEditor::focusedOutlineColourId, 0xFFD3D3D3u},
        {juce::TextEditor::shadowColourId, 0xFF555555u},
        {juce::TextEditor::highlightColourId, 0xFFFFFFFFu},
        {juce::TextEditor::highlightedTextColourId, 0xFF000000u},
        {juce::TextEditor::textColourId, 0xFFFFFFFFu},
        {juce::CaretComponent::caretColourId, 0xFFFFFFFFu},
        {juce::TooltipWindow::backgroundColourId, 0xFF103D6Au},
        {juce::TooltipWindow::textColourId, 0xFFD3D3D3u},
        {juce::TooltipWindow::outlineColourId, 0xFF9AE6FFu},
        {juce::Slider::textBoxOutlineColourId, 0x00000000u},
    };
    return table;
}

// The named colours pushed into JUCE's ids by ApplyDefaultColours.
const std::vector<std::pair<int, const char*>>& NamedDefaultColours()
{
    // The combo box background, text, button and arrow ids are not listed here, so
    // ApplyDefaultColours leaves them alone and CopySettingsFrom names them in a list of its own.
    static const std::vector<std::pair<int, const char*>> table{
        {juce::PopupMenu::backgroundColourId, "popupmenu-bg"},
        {juce::PopupMenu::headerTextColourId, "popupmenu-header-color"},
        {juce::PopupMenu::textColourId, "popupmenu-text"},
        {juce::PopupMenu::highlightedBackgroundColourId, "popupmenu-active-bg"},
        {juce::PopupMenu::highlightedTextColourId, "popupmenu-active-text"},
        {BaseLookAndFeel::PopupMenuSeparatorColourId, "popupmenu-separator-color"},
        {juce::ScrollBar::backgroundColourId, "scrollbar-bg"},
        {juce::ScrollBar::thumbColourId, "scrollbar-thumb"},
    };
    return table;
}

// Returns an owned string, so the result stays usable after the parsed document is gone. An
// attribute that is present but empty is accepted; a missing one is reported through
// ThrowRequiredAttribute.
std::string RequiredItemAttribute(const rapidxml::xml_node<>& item, std::string_view name, unsigned line)
{
    const rapidxml::xml_attribute<>* attribute = FindAttribute(item, name);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, {}, kBaseLookAndFeelSource, line);
    return std::string(ValueOf(*attribute));
}

juce::Path Triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle(x1, y1, x2, y2, x3, y3);
    return p;
}

} // namespace

// The entries listed here are the full set of legal names: GetValue and GetString throw for
// others, and InitFromXML rejects them. A new setting therefore needs its default here before a
// drawing method or a description can use it. The body does not choose the popup font;
// SetPopupMenuFont, SetScale or CopySettingsFrom does.
BaseLookAndFeel::BaseLookAndFeel(const std::string& name)
    : m_values{{"combo-roundedcorner", 5.0f},
               {"combo-two-triangles", 0.0f},
               {"combo-txt-padding", 2.0f},
               {"scrollbar-roundedcorner", 0.0f},
               {"scrollbar-thumbindent", 2.0f},
               {"popupmenu-item-height", 32.0f},
               {"popupmenu-rounded-corner-size", 0.0f}}
    , m_strings{{"popupmenu-submenu-icon", ""}, {"popupmenu-tick-icon", ""}}
    , m_name(name)
{
    // JUCE has no native alert windows on Linux: its own stand in whatever this says.
    setUsingNativeAlertWindows(true);
    BuildCloseButtonImages();
    ApplyDefaultColours();
}

BaseLookAndFeel::BaseLookAndFeel(const std::string& name, juce::LookAndFeel& other)
    : BaseLookAndFeel(name)
{
    // The delegated constructor has already filled in every default, so whatever the other object
    // cannot supply keeps a usable value.
    CopySettingsFrom(other);
}

BaseLookAndFeel::~BaseLookAndFeel() = default;

void BaseLookAndFeel::CopySettingsFrom(juce::LookAndFeel& other)
{
    for (const auto& [id, colour] : FixedDefaultColours())
        setColour(id, other.findColour(id));
    // The separator id belongs to this class. A stock JUCE look-and-feel has no colour registered
    // for it, and findColour would assert and hand back black, so this object keeps its own
    // separator colour.
    for (const auto& [id, colourName] : NamedDefaultColours())
        if (id != PopupMenuSeparatorColourId)
            setColour(id, other.findColour(id));
    for (const int id : {juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId,
                         juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId})
        setColour(id, other.findColour(id));
    // Named values, strings and the popup font exist just in this class. For a stock look-and-feel
    // the cast gives null and the current ones stay. The name and the close button images are not
    // taken over either.
    if (auto* ours = dynamic_cast<BaseLookAndFeel*>(&other))
    {
        m_useJuceTickBox = ours->m_useJuceTickBox;
        m_values = ours->m_values;
        m_strings = ours->m_strings;
        m_popupMenuFont = ours->m_popupMenuFont;
    }
}

void BaseLookAndFeel::BuildCloseButtonImages()
{
    // Stays a default font if loading the icon font throws, so the three images below are still
    // built and createDocumentWindowButton has something to hand out.
    juce::Font iconFont;
    try
    {
        iconFont = GetIconFont();
    }
    catch (const std::exception& e)
    {
        // The window still gets a close button; only its glyph is missing.
        TLOG("gui", CLog::Error, TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [BaseLookAndFeel] " << e.what());
    }
    const auto make = [&iconFont](juce::uint32 argb) {
        auto text = std::make_unique<juce::DrawableText>();
        // The code point lies in Unicode's private use area, so it shows as an icon just in a font
        // that defines a glyph there.
        text->setText(juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)));
        text->setFont(iconFont.withHeight(60.0f), true);
        text->setColour(juce::Colour(argb));
        text->setJustification(juce::Justification::centred);
        // The box is 60 by 60 to match the font height. The size is nominal, because the button
        // that shows the image fits it to its own bounds.
        text->setBoundingBox(juce::Parallelogram<float>(juce::Rectangle<float>(0.0f, 0.0f, 60.0f, 60.0f)));
        return text;
    };
    // The three states share one glyph and differ in shade: white at rest, light grey under the
    // mouse, darker grey while pressed.
    m_closeNormal = make(0xFFFFFFFFu);
    m_closeOver = make(0xFFC4C4C4u);
    m_closeDown = make(0xFF9F9F9Fu);
}

const std::vector<std::string>& BaseLookAndFeel::CustomisableColourNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const CustomisableColour& entry : CustomisableColours())
            out.emplace_back(entry.name);
        return out;
    }();
    return names;
}

// Sets every id behind the name and returns true, or returns false and changes nothing when the
// name is not in the table. For example "combobox-text" stores the same colour under three ids.
// The match is case-sensitive.
bool BaseLookAndFeel::SetCustomisableColour(const std::string& name, juce::Colour colour)
{
    for (const CustomisableColour& entry : CustomisableColours())
    {
        if (name != entry.name)
            continue;
        for (const int id : entry.ids)
            setColour(id, colour);
        return true;
    }
    return false;
}

float BaseLookAndFeel::GetValue(const std::string& name) const
{
    // An unknown name throws std::out_of_range instead of yielding a default, so a misspelt name
    // shows at once.
    return m_values.at(name);
}

const std::string& BaseLookAndFeel::GetString(const std::string& name) const
{
    return m_strings.at(name);
}

void BaseLookAndFeel::InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    // This overload stores colours in the object itself and treats an unknown colour name as an
    // error. Callers who want to handle colours differently pass their own callback to the other
    // overload.
    InitFromXML(node, context, [this](const std::string& name, juce::Colour colour) {
        if (!SetCustomisableColour(name, colour))
            throw CException("Colour " + name + " is not a part of the colors available for look'n'feel customization.",
                             "Tarvel::JuceTarvelLib::BaseLookAndFeel::InitFromXML::<lambda>", 212);
    });
}

// Applies the child elements in document order, so a later entry replaces an earlier one of the
// same name. Changes take effect one by one: when an element throws, those before it remain
// applied.
void BaseLookAndFeel::InitFromXML(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                                  const ColourCallback& colourCallback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const rapidxml::xml_node<>* item = node.first_node(); item != nullptr; item = item->next_sibling())
    {
        // Comments, text and other non-element nodes between the entries are skipped, so they do
        // not count as invalid nodes.
        if (item->type() != rapidxml::node_element)
            continue;
        const std::string_view kind = NameOf(*item);
        if (kind == "xmlfile")
        {
            // The included file is applied at this very point: entries after it override what it
            // set, and it overrides entries before it. It also reports its colours to the same
            // callback.
            LoadXMLFile(*item, context, colourCallback);
        }
        else if (kind == "user_togglebutton")
        {
            // The element's presence is enough and its attributes are not read. Nothing in this
            // loop turns JUCE's tick box back on, so one such element, even in an included file,
            // decides for the whole description.
            m_useJuceTickBox = false;
        }
        else if (kind == "colour")
        {
            const std::string name = RequiredItemAttribute(*item, "name", 178);
            // Checked here so that a missing value is reported as a missing attribute before any
            // colour conversion is tried.
            if (FindAttribute(*item, "value") == nullptr)
                ThrowRequiredAttribute("value", {}, kBaseLookAndFeelSource, 179);
            colourCallback(name, TColour::GetColourAttribute(FindAttribute(*item, "value"), context));
        }
        else if (kind == "constants")
        {
            const std::string name = RequiredItemAttribute(*item, "name", 184);
            const std::string value = RequiredItemAttribute(*item, "value", 185);
            // Uses find and not operator[], which would silently create an entry for a misspelt
            // name that no drawing method reads.
            const auto found = m_values.find(name);
            if (found == m_values.end())
                throw CException("Attribute " + name + " not initialized on lookandfeel CTOR", kInitFromXML, 188);
            // The leading decimal number, 0 when there is none.
            found->second = static_cast<float>(std::strtod(value.c_str(), nullptr));
        }
        else if (kind == "string")
        {
            const std::string name = RequiredItemAttribute(*item, "name", 192);
            const std::string value = RequiredItemAttribute(*item, "value", 193);
            const auto found = m_strings.find(name);
            if (found == m_strings.end())
                throw CException("Attribute " + name + " not initialized on lookandfeel <string>", kInitFromXML, 195);
            found->second = value;
        }
        else
        {
            // Unknown elements stop the reading, so a typing error in an element name does not
            // pass unnoticed.
            throw CException("[XML] Invalid Node in LookAndFeel: " + std::string(kind), kBaseLookAndFeelSource, 199);
        }
    }
}

void BaseLookAndFeel::LoadXMLFile(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context,
                                  const ColourCallback& colourCallback)
{
    // Resolves the name in steps: constants are expanded first, because they may contribute path
    // parts, and backslashes are turned into slashes afterwards, so that backslashes from a
    // constant are converted too. For example "skins\dark.xml" becomes "skins/dark.xml".
    const std::string written = RequiredItemAttribute(node, "filename", 144);
    std::string name = context.ExpandConstants(written);
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string folder;
    const bool found = Resources::GetInstance()->FindFile(name, folder, false);
    // Folder and name are joined as they are, with no separator added. The path is empty when
    // nothing was found.
    const std::string path = found ? folder + name : std::string();
    TLOG("gui", CLog::Info, "Read xmlfilecomponent " << path);
    // A file that cannot be found is not an error: the log line above shows an empty path and the
    // settings stay as they were. A file that is found but has no root node does throw.
    if (!found)
        return;

    // An included file may include further files; one that comes back to a file being read
    // would recurse without end.
    const DeclarativeUI::SShared::IncludeScope scope(context, path);
    // Both locals must live until the nested InitFromXML returns, since rapidxml nodes are owned
    // by the document and point into the parsed text instead of copying it.
    rapidxml::xml_document<> document;
    std::string text;
    const rapidxml::xml_node<>* root = GetRootNode(path, document, text);
    if (root == nullptr)
        throw CException("rootnode in file " + path + ": Node (rootnode) required not defined ", kBaseLookAndFeelSource,
                         152);
    // A file whose root has no lookandfeel child changes nothing.
    if (const rapidxml::xml_node<>* lookAndFeel = FindChildElement(*root, "lookandfeel"))
        InitFromXML(*lookAndFeel, context, colourCallback);
}

juce::Font BaseLookAndFeel::GetFontAwesomeFont()
{
    try
    {
        return TFont::GetInstance()->GetFont(FontAwesomeFontFile);
    }
    catch (const CException& e)
    {
        TLOG("description", CLog::Error, e.what());
        // Drawing code gets a plain font of fixed height when the icon font cannot be had, so the
        // failure costs the glyphs but not the painting.
        return juce::Font(15.0f);
    }
}

juce::Font BaseLookAndFeel::GetDefaultFont()
{
    // The size comes from a setting that a description can change, and it is read at each call. A
    // font derived earlier, such as the one SetScale stores, does not follow a later change. The
    // fallback below uses the same point height, so callers can rely on the size either way.
    const float pointHeight = m_values.at("popupmenu-item-height");
    try
    {
        return TFont::GetInstance()->GetFont(InterRegularFontFile).withPointHeight(pointHeight);
    }
    catch (const CException& e)
    {
        TLOG("description", CLog::Error, e.what());
        return juce::Font().withPointHeight(pointHeight);
    }
}

// Has no fallback font: an exception from GetFont goes on to the caller. BuildCloseButtonImages
// catches it for that reason.
juce::Font BaseLookAndFeel::GetIconFont()
{
    return TFont::GetInstance()->GetFont(TarvelIconFontFile);
}

void BaseLookAndFeel::SetPopupMenuFont(const juce::Font& font)
{
    m_popupMenuFont = font;
}

void BaseLookAndFeel::SetScale(float scale)
{
    // Starts from the default font and not from the current popup font, so scales do not compound:
    // calling with 1.5 twice still gives 1.5 times the default height. A font set earlier through
    // SetPopupMenuFont is replaced.
    juce::Font font = GetDefaultFont();
    SetPopupMenuFont(font.withHeight(font.getHeight() * scale));
}

void BaseLookAndFeel::StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, float thickness,
                                         float glowThickness, juce::Colour colour)
{
    // The glow has to come first, because its strokes cover the path itself as well and would
    // otherwise tint the finished line.
    DrawGlow(g, path, glowThickness, colour);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

void BaseLookAndFeel::StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, float thickness,
                                         float glowThickness, const juce::ColourGradient& gradient)
{
    DrawGlow(g, path, glowThickness, juce::ColourGradient(gradient));
    g.setGradientFill(gradient);
    g.strokePath(path, juce::PathStrokeType(thickness));
}

void BaseLookAndFeel::StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, float glowThickness,
                                         juce::Colour colour, const juce::PathStrokeType& strokeType)
{
    // The stroke type shapes just the line on top. The glow underneath keeps its own curved joints
    // and rounded ends whatever the caller passes.
    DrawGlow(g, path, glowThickness, colour);
    g.setColour(colour);
    g.strokePath(path, strokeType);
}

void BaseLookAndFeel::FillPathWithGlow(juce::Graphics& g, const juce::Path& path, float glowThickness,
                                       juce::Colour colour)
{
    // The glow strokes are centred on the outline, so half of their width falls inside the shape.
    // An opaque fill covers that half and leaves the outer half visible.
    DrawGlow(g, path, glowThickness, colour);
    g.setColour(colour);
    g.fillPath(path);
}

// Paints four strokes from wide and faint to narrow and stronger. They overlap near the path, so
// the glow is densest there and fades outwards. With thickness 10 and an opaque colour the widths
// are 10, 8, 6.5 and 4, and the alphas 5, 10, 15 and 26. A translucent colour gives a
// proportionally weaker glow.
void BaseLookAndFeel::DrawGlow(juce::Graphics& g, const juce::Path& path, float thickness, juce::Colour colour)
{
    static constexpr std::array<float, 4> alphas{0.02f, 0.04f, 0.06f, 0.1f};
    static constexpr std::array<float, 4> widths{1.0f, 0.8f, 0.65f, 0.4f};
    for (size_t i = 0; i < alphas.size(); ++i)
    {
        const int alpha = std::min(255, juce::roundToInt(static_cast<float>(colour.getAlpha()) * alphas[i]));
        juce::Path outline;
        juce::PathStrokeType(thickness * widths[i], juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(outline, path);
        g.setColour(colour.withAlpha(static_cast<juce::uint8>(alpha)));
        g.fillPath(outline);
    }
}

// Works from the narrowest stroke to the widest, fading the gradient further at each pass. With
// thickness 10 the widths are 4, 6.5, 8 and 10; a stop with alpha 255 goes to 51, 26, 16 and 13,
// because each pass multiplies the rounded result of the previous one. Reordering the factors
// alone would change the look.
void BaseLookAndFeel::DrawGlow(juce::Graphics& g, const juce::Path& path, float thickness,
                               const juce::ColourGradient& gradient)
{
    static constexpr std::array<float, 4> alphas{0.2f, 0.5f, 0.6f, 0.8f};
    static constexpr std::array<float, 4> widths{0.4f, 0.65f, 0.8f, 1.0f};
    // Fading happens on a copy, since the caller still strokes the path with the unfaded gradient
    // afterwards.
    juce::ColourGradient faded(gradient);
    for (size_t i = 0; i < alphas.size(); ++i)
    {
        // The factors compound from one pass to the next.
        for (int stop = 0; stop < faded.getNumColours(); ++stop)
        {
            const juce::Colour c = faded.getColour(stop);
            const int alpha = juce::roundToInt(static_cast<float>(c.getAlpha()) * alphas[i]);
            faded.setColour(stop, c.withAlpha(static_cast<juce::uint8>(std::clamp(alpha, 0, 255))));
        }
        juce::Path outline;
        juce::PathStrokeType(thickness * widths[i], juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath(outline, path);
        g.setGradientFill(faded);
        g.fillPath(outline);
    }
}

// Differs from the plain StrokePathWithGlow in the line itself, which gets curved joints and
// rounded ends like the glow beneath it.
void BaseLookAndFeel::DrawPathWithGlow(juce::Graphics& g, const juce::Path& path, float thickness, float glowWidth,
                                       juce::Colour colour)
{
    DrawGlow(g, path, glowWidth, colour);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void BaseLookAndFeel::ApplyDefaultColours()
{
    // The two tables share no id, so the order of the loops does not matter. Calling this again
    // resets customised popup menu and scrollbar colours to the defaults, but not a customised
    // combo box background or text.
    const TColour* named = TColour::GetInstance();
    for (const auto& [id, colourName] : NamedDefaultColours())
        setColour(id, named->GetColour(colourName));
    for (const auto& [id, argb] : FixedDefaultColours())
        setColour(id, juce::Colour(argb));
}

// ---- JUCE widgets -------------------------------------------------------------------------------

void BaseLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width, int height,
                                          int buttonDirection, bool, bool, bool isButtonDown)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    juce::Path p;
    // Directions run clockwise from the top: 0 points up, 1 right, 2 down, and the remaining case
    // left. Corners are given as fractions of the button's size, so the arrow stretches with it.
    switch (buttonDirection)
    {
    case 0:
        p = Triangle(0.5f * w, 0.2f * h, 0.1f * w, 0.7f * h, 0.9f * w, 0.7f * h);
        break;
    case 1:
        p = Triangle(0.8f * w, 0.5f * h, 0.3f * w, 0.1f * h, 0.3f * w, 0.9f * h);
        break;
    case 2:
        p = Triangle(0.5f * w, 0.8f * h, 0.1f * w, 0.3f * h, 0.9f * w, 0.3f * h);
        break;
    default:
        p = Triangle(0.2f * w, 0.5f * h, 0.7f * w, 0.1f * h, 0.7f * w, 0.9f * h);
        break;
    }
    const juce::Colour thumb = bar.findColour(juce::ScrollBar::thumbColourId);
    // While pressed, the arrow moves away from the thumb colour towards a contrasting one, which
    // stays visible on light and dark schemes alike.
    g.setColour(isButtonDown ? thumb.contrasting(0.2f) : thumb);
    g.fillPath(p);
    g.setColour(juce::Colour(0x80000000u));
    g.strokePath(p, juce::PathStrokeType(0.5f));
}

void BaseLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // With nothing to scroll there is no thumb, and the track is not painted either because this
    // comes before the background.
    if (thumbSize <= 0)
        return;
    // The thickness across the bar, whichever way it runs. Corner and indent are measured against
    // it, so they look alike for both orientations.
    const float t = static_cast<float>(isScrollbarVertical ? width : height);
    // The setting counts tenths of the thickness: 5 gives a radius of half the thickness, which
    // rounds the ends completely, and the default 0 gives square corners.
    const float corner = m_values.at("scrollbar-roundedcorner") * 0.1f;
    const juce::Rectangle<float> area(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                      static_cast<float>(height));
    const juce::Colour background = bar.findColour(juce::ScrollBar::backgroundColourId);
    if (background.getAlpha() != 0)
    {
        g.setColour(background);
        g.fillRoundedRectangle(area, t * corner);
    }
    // The indent counts tenths too and is taken off on all four sides. At thickness 10 the default
    // 2 insets the thumb by 2 and leaves it 6 wide; a setting of 5 would leave nothing.
    const float inset = t * m_values.at("scrollbar-thumbindent") * 0.1f;
    const juce::Rectangle<float> thumb =
        isScrollbarVertical ? juce::Rectangle<float>(area.getX(), static_cast<float>(thumbStartPosition),
                                                     area.getWidth(), static_cast<float>(thumbSize))
                            : juce::Rectangle<float>(static_cast<float>(thumbStartPosition), area.getY(),
                                                     static_cast<float>(thumbSize), area.getHeight());
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    // The radius is taken from the thickness left after the indent, so thumb and track keep the
    // same roundness in proportion.
    g.fillRoundedRectangle(thumb.reduced(inset), (t - 2.0f * inset) * corner);
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    // A vertical bar 5 wide and 200 high gets a thumb of at least 10. The height caps the result,
    // so a very short bar does not ask for a thumb longer than itself.
    return std::min(bar.getHeight(), 2 * bar.getWidth());
}

int BaseLookAndFeel::getDefaultScrollbarWidth()
{
    return 5;
}

int BaseLookAndFeel::getScrollbarButtonSize(juce::ScrollBar& bar)
{
    return (bar.isVertical() ? bar.getWidth() : bar.getHeight()) + 2;
}

// The colour passed in is ignored in favour of fixed shades, so setting TextButton::buttonColourId
// does not change buttons drawn here.
void BaseLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool isHighlighted, bool)
{
    const float w = static_cast<float>(button.getWidth());
    const float h = static_cast<float>(button.getHeight());
    g.setColour(juce::Colour(isHighlighted ? 0xFF111116u : 0xFF1B1B20u));
    // The fill stays one pixel inside the button, which leaves room for the highlight outline
    // drawn at the very edge.
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
    if (isHighlighted)
    {
        g.setColour(juce::Colour(0xFF00BCFAu));
        g.drawRoundedRectangle(0.0f, 0.0f, w, h, 1.0f, 1.0f);
    }
}

void BaseLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    juce::Colour colour;
    // Disabled buttons use a fixed grey, whatever colours were set on them. For enabled ones the
    // "on" colour follows the mouse press and not the toggle state.
    if (!button.isEnabled())
        colour = juce::Colour(0xFF808080u);
    else
        colour = button.findColour(isDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    g.setColour(colour);
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(button.getButtonText(), button.getLocalBounds().reduced(4), juce::Justification::centred, 1);
}

void BaseLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    if (m_useJuceTickBox)
    {
        // JUCE's version calls drawTickBox in turn, which checks the same flag, so box and label
        // come from the same style.
        juce::LookAndFeel_V2::drawToggleButton(g, button, isHighlighted, isDown);
        return;
    }
    const int w = button.getWidth();
    const int h = button.getHeight();
    // The box is at most 20 pixels and shrinks with lower buttons, so a height of 16 gives a box
    // of 16.
    const int side = std::min(20, h);
    drawTickBox(g, button, 0.0f, 0.0f, static_cast<float>(side), static_cast<float>(side), button.getToggleState(),
                button.isEnabled(), isHighlighted, isDown);
    g.setColour(juce::Colours::white.withAlpha(button.isEnabled() ? 1.0f : 0.5f));
    // The text height reaches its limit of 15 at a button height of 20, the same height at which
    // the box stops growing.
    g.setFont(std::min(15.0f, static_cast<float>(h) * 0.75f));
    // The label starts 8 pixels after the box and ends 2 before the right edge. With width 100 and
    // a box of 20 it runs from 28 to 98.
    g.drawFittedText(button.getButtonText(), juce::Rectangle<int>(side + 8, 0, w - side - 10, h),
                     juce::Justification::centredLeft, 1);
}

void BaseLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                  bool ticked, bool isEnabled, bool isHighlighted, bool isDown)
{
    if (m_useJuceTickBox)
    {
        juce::LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, isHighlighted, isDown);
        return;
    }
    // The enabled, highlighted and pressed states make no difference to the box painted from here
    // on; drawToggleButton shows a disabled state through its label.
    g.setColour(juce::Colour(0xFF2A2A2Au));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    if (ticked)
    {
        juce::Path tick = getTickShape(1.0f);
        // The tick has a fixed area of 13 by 11 near the middle of the box and does not scale with
        // it. In a box of 20 by 20 it covers 3 to 16 across and 5 to 16 down.
        const juce::Rectangle<float> box(x + w / 2.0f - 7.0f, y + h / 2.0f - 5.0f, 13.0f, 11.0f);
        g.setColour(TColour::GetInstance()->GetColour("orvik-blue"));
        g.fillPath(tick, tick.getTransformToScaleToFit(box, true));
    }
}

void BaseLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    const juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    // A read-only editor is drawn as unfocused even while it has the focus, since it takes no
    // typing. Focus in a child component counts as focus here.
    if (editor.hasKeyboardFocus(true) && !editor.isReadOnly())
    {
        g.setColour(editor.findColour(juce::TextEditor::focusedOutlineColourId));
        g.drawRect(0, 0, width, height, 1);
        const juce::Colour faded = shadow.withMultipliedAlpha(0.75f);
        // The bevel is made two pixels taller than the editor, so its lowest part falls beyond the
        // bottom edge. Painted after the outline, it shades over it.
        drawBevel(g, 0, 0, width, height + 2, 3, faded, faded);
    }
    else
    {
        g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
        g.drawRect(0, 0, width, height, 1);
        drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow);
    }
}

void BaseLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                               juce::Colour backgroundColour, bool isOpen, bool)
{
    const juce::Rectangle<float> box = area.translated(0.0f, (area.getHeight() - area.getWidth()) / 2.0f);
    g.setColour(backgroundColour);
    g.drawRoundedRectangle(box, 5.0f, 1.0f);
    const juce::Point<float> centre = box.getCentre();
    // The horizontal bar is drawn in both states and the vertical one is added for a closed item,
    // giving a minus when open and a plus when closed. The bars keep their size of 8 by 2 whatever
    // the box measures.
    g.fillRect(juce::Rectangle<float>(8.0f, 2.0f).withCentre(centre));
    if (!isOpen)
        g.fillRect(juce::Rectangle<float>(2.0f, 8.0f).withCentre(centre));
}

int BaseLookAndFeel::getTreeViewIndentSize(juce::TreeView&)
{
    return 20;
}

void BaseLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The arrow's base is at most 15 wide and at most 30 percent of either side of the body, so a
    // small bubble is not swallowed by its arrow: a body of 100 by 30 gets a base of 9.
    p.addBubble(body.reduced(2.0f), body, tip, 5.0f,
                std::min({15.0f, 0.3f * body.getWidth(), 0.3f * body.getHeight()}));
    g.setColour(juce::Colours::white);
    g.fillPath(p);
    g.setColour(juce::Colours::lightgrey.darker(0.4f));
    g.strokePath(p, juce::PathStrokeType(1.33f));
}

void BaseLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& layout)
{
    juce::LookAndFeel_V2::drawAlertBox(g, window, textArea, layout);
}

int BaseLookAndFeel::getAlertBoxWindowFlags()
{
    // Just the transparency flag is given, so these flags ask for neither a taskbar entry nor a
    // system drop shadow.
    return juce::ComponentPeer::windowIsSemiTransparent;
}

int BaseLookAndFeel::getAlertWindowButtonHeight()
{
    return 20;
}

juce::Font BaseLookAndFeel::getAlertWindowFont()
{
    return juce::Font(12.0f);
}

void BaseLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void BaseLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    const int w = area.getWidth();
    const int h = area.getHeight();
    // A separator is a bar over the middle 80 percent of the width, a tenth of the height thick
    // but at least one pixel. In an area of 100 by 8 it runs from 10 to 90 and is 1 thick. Text,
    // icon and state are ignored.
    if (isSeparator)
    {
        const float sw = static_cast<float>(w);
        const float sh = static_cast<float>(h);
        g.setColour(findColour(PopupMenuSeparatorColourId));
        g.fillRect(juce::Rectangle<float>(static_cast<float>(area.getX()) + 0.1f * sw,
                                          static_cast<float>(area.getY()) + sh / 2.0f, 0.8f * sw,
                                          std::max(1.0f, 0.1f * sh)));
        return;
    }

    // The row loses one pixel above and below and two in width. The limits at zero keep tiny areas
    // from producing negative sizes.
    const juce::Rectangle<int> item(area.getX(), area.getY() + 1, std::max(0, w - 2), std::max(0, h - 2));
    juce::Colour colour = textColourToUse != nullptr ? *textColourToUse : findColour(juce::PopupMenu::textColourId);
    if (isHighlighted)
    {
        // The highlight leaves about 1.5 percent free on either side, and the shift by one makes
        // up for the two pixels taken off the width. In an area 220 wide it runs from 4 to 216, so
        // both margins are 4.
        const int d = static_cast<int>(0.015 * w);
        const juce::Rectangle<float> highlight = item.reduced(d, 0).translated(1, 0).toFloat();
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        // The setting is a fraction of the highlight's height, so 0.5 gives fully rounded ends.
        const float corner = m_values.at("popupmenu-rounded-corner-size");
        if (corner > 0.0f)
            g.fillRoundedRectangle(highlight, highlight.getHeight() * corner);
        else
            g.fillRect(highlight);
        // While highlighted, the scheme's colour wins even over a text colour given by the caller.
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // Done after the highlight has picked its colour, so a disabled row is dimmed in both states,
    // together with its icon and arrow.
    if (!isActive)
        colour = colour.withMultipliedAlpha(0.3f);

    // The text is five sevenths of the row height, so a row of 28 has text of about 20. The limits
    // match the heights JUCE fonts accept. getIdealPopupMenuItemSize uses the same factor, and
    // both must change together or the text no longer fits the measured width.
    const juce::Font font = m_popupMenuFont.withHeight(std::clamp(static_cast<float>(h) * 0.7142857f, 0.1f, 10000.0f));
    g.setFont(font);
    g.setColour(colour);

    // The icon column is a quarter wider than the row is high, and the box inside it is inset by a
    // quarter of the height. With an item height of 30 the column is 37 wide and the box 22 by 15.
    const int column = std::min(item.getWidth(), item.getHeight() * 5 / 4);
    const juce::Rectangle<float> box = juce::Rectangle<int>(item.getX(), item.getY(), column, item.getHeight())
                                           .toFloat()
                                           .reduced(static_cast<float>(item.getHeight()) / 4.0f);
    // The column is reserved even without an icon or tick, so the texts of all rows start at the
    // same place.
    juce::Rectangle<int> textArea = item.withTrimmedLeft(std::min(item.getWidth(), column + 1));

    if (icon != nullptr)
    {
        // The icon is const and belongs to the menu item, so recolouring for this one painting is
        // done on a private copy.
        std::unique_ptr<juce::Drawable> copy = icon->createCopy();
        if (auto* iconText = dynamic_cast<juce::DrawableText*>(copy.get()))
        {
            iconText->setColour(colour);
            // A text glyph gets a square as wide as the box, which is taller than the box itself,
            // so it is drawn larger than a picture would be.
            const float side = box.getWidth();
            copy->drawWithin(g, juce::Rectangle<float>(side, side).withCentre(box.getCentre()),
                             juce::RectanglePlacement::centred, 1.0f);
        }
        else
        {
            // Just the black parts follow the text colour; other colours in the icon stay. A
            // picture smaller than the box is not enlarged.
            copy->replaceColour(juce::Colours::black, colour);
            copy->drawWithin(g, box, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                             1.0f);
        }
    }
    else if (isTicked)
    {
        const std::string& tickIcon = m_strings.at("popupmenu-tick-icon");
        if (!tickIcon.empty())
        {
            g.setFont(GetIconFont().withHeight(font.getHeight()));
            g.drawFittedText(Tarvel::ToJuceString(tickIcon), box.toNearestInt(), juce::Justification::centredLeft, 1);
            // The item's text is drawn further down with the current font, so the icon font must
            // not stay selected.
            g.setFont(font);
        }
        else
        {
            juce::Path tick = getTickShape(1.0f);
            g.fillPath(tick, tick.getTransformToScaleToFit(box, true));
        }
    }

    if (hasSubMenu)
    {
        const std::string& subMenuIcon = m_strings.at("popupmenu-submenu-icon");
        if (!subMenuIcon.empty())
        {
            g.setFont(GetIconFont().withHeight(font.getHeight()));
            // The glyph sits at 97 percent of the text area's width. This branch does not shorten
            // the text area, unlike the drawn arrow below.
            g.drawText(Tarvel::ToJuceString(subMenuIcon),
                       textArea.withWidth(juce::roundToInt(0.97 * textArea.getWidth())),
                       juce::Justification::centredRight, false);
            g.setFont(font);
        }
        else
        {
            // The arrow is sized from the popup font as it is set, not from the row's scaled font,
            // so it keeps its size across row heights.
            const float a = 0.6f * m_popupMenuFont.getAscent();
            const int lost = std::min(textArea.getWidth(), static_cast<int>(a));
            // Cutting the strip off the text area keeps the text and the shortcut from running
            // under the arrow.
            const juce::Rectangle<int> arrowArea = textArea.removeFromRight(lost);
            const float right = static_cast<float>(arrowArea.getRight());
            const float middle = static_cast<float>(item.getCentreY());
            g.fillPath(
                Triangle(right - 0.6f * a, middle - a / 2.0f, right, middle, right - 0.6f * a, middle + a / 2.0f));
        }
    }

    textArea.removeFromRight(std::min(3, textArea.getWidth()));
    g.drawFittedText(text, textArea, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut is smaller and slightly narrowed, and it shares the text's area from the
        // right. The measuring method is not given the shortcut and allows no width for it.
        g.setFont(font.withHeight(font.getHeight() * 0.75f).withHorizontalScale(0.95f));
        g.drawText(shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font BaseLookAndFeel::getPopupMenuFont()
{
    return m_popupMenuFont;
}

// As wide as drawPopupMenuItem lays the item out, at the font it draws with: JUCE's own measure
// takes the popup font at its own height, smaller than the items', and the text came out cut.
void BaseLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                int& idealWidth, int& idealHeight)
{
    // Separators have no text to measure, and without a standard height there is no font size to
    // derive, so both cases are left to JUCE.
    if (isSeparator || standardMenuItemHeight <= 0)
    {
        juce::LookAndFeel_V3::getIdealPopupMenuItemSize(text, isSeparator, standardMenuItemHeight, idealWidth,
                                                        idealHeight);
        return;
    }
    idealHeight = standardMenuItemHeight;
    // Takes off the same two pixels as the drawing does, so that the column below comes out with
    // the same width.
    const int itemHeight = std::max(0, idealHeight - 2);
    const juce::Font font =
        m_popupMenuFont.withHeight(std::clamp(static_cast<float>(idealHeight) * 0.7142857f, 0.1f, 10000.0f));
    // The icon's column, the text, room for a submenu's arrow (a font's height), the margin.
    const int column = itemHeight * 5 / 4 + 1;
    // Rounded up, because losing a fraction of a pixel would be enough for the text to be
    // squeezed.
    const int textWidth = static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
    // The 3 is the margin drawPopupMenuItem cuts from the text area and the 2 is what it takes off
    // the row's width; the last term is spare room. For a height of 30 this is 36 + 21 + 3 + 2 +
    // 7, so the text's width plus 69. Arrow room is counted for every item, as the method is not
    // told about submenus.
    idealWidth = column + textWidth + juce::roundToInt(font.getHeight()) + 3 + 2 + itemHeight / 4;
}

void BaseLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xFF1C1C1Cu));
}

void BaseLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                   juce::ComboBox& box)
{
    // The padding shrinks the painted background on all sides. The corner setting is a radius in
    // pixels here, unlike the scrollbar's, which counts tenths.
    const float padding = m_values.at("combo-txt-padding");
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(
        juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)).reduced(padding),
        m_values.at("combo-roundedcorner"));
    // A disabled box keeps its background but shows no arrow.
    if (!box.isEnabled())
        return;
    // The arrows are laid out from the left edge and sized by the button's height; the button's
    // own x and width are not used. With a height of 20 they span 6 to 14 across, just short of
    // the 15 where positionComboBoxText starts the label.
    const float b = static_cast<float>(buttonH);
    const float y = static_cast<float>(buttonY);
    juce::Path arrows;
    // Any value other than 0 adds an upward triangle above the downward one, which is drawn in
    // both cases.
    if (m_values.at("combo-two-triangles") != 0.0f)
        arrows.addTriangle(0.5f * b, y + 0.25f * b, 0.7f * b, y + 0.45f * b, 0.3f * b, y + 0.45f * b);
    arrows.addTriangle(0.5f * b, y + 0.75f * b, 0.7f * b, y + 0.55f * b, 0.3f * b, y + 0.55f * b);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrows);
}

juce::Font BaseLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // The limit of 17 is reached at a box height of 20; lower boxes get 85 percent of their
    // height.
    return juce::Font(std::min(17.0f, 0.85f * static_cast<float>(box.getHeight())));
}

juce::Typeface::Ptr BaseLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // Wraps whatever typeface the base class resolves, so fonts looked up through this
    // look-and-feel go through the fallback without the widgets knowing about it.
    return ScriptFallbackTypeface::Around(juce::LookAndFeel_V3::getTypefaceForFont(font));
}

void BaseLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The left offset keeps the text clear of the arrows that drawComboBox paints there. The width
    // is reduced by the same 15, so the label ends at the box's right edge.
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void BaseLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    // Just the horizontal bar style is painted here; the other styles, vertical bars included, go
    // to JUCE.
    if (style != juce::Slider::LinearBar)
    {
        juce::LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                               slider);
        return;
    }
    g.setColour(slider.findColour(juce::Slider::thumbColourId));
    // The bar fills from the left edge up to the slider position. The limit at zero covers a
    // position left of the area, which would give a negative width.
    g.fillRect(juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(y),
                                      std::max(0.0f, sliderPos - static_cast<float>(x)), static_cast<float>(height)));
}

void BaseLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    bool dark = true;
    // The offsets form three pairs of neighbouring diagonals, a dark line beside a light one,
    // which read as three grooves. At a size of 16 the first runs from 12,14 to 14,12. Starting
    // dark and flipping each time is what keeps the pairs in step.
    for (const float k : {4.0f, 5.0f, 8.0f, 9.0f, 12.0f, 13.0f})
    {
        g.setColour(juce::Colour(dark ? 0xFF555555u : 0xFFD3D3D3u));
        g.drawLine(fw - k, fh - 2.0f, fw - 2.0f, fh - k, 1.0f);
        dark = !dark;
    }
}

void BaseLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    g.fillAll(juce::Colour(0xFF111015u));
    // Icon and text share a strip 20 high, centred in the bar: a height of 30 puts it at 5.
    const int top = (h - 20) / 2;
    int textX = titleSpaceX;
    // The height check also guards the division that works out the icon's width.
    if (icon != nullptr && icon->isValid() && icon->getHeight() > 0)
    {
        // Scales the width to a height of 20 and adds 4 for spacing, so an icon of 32 by 16 takes
        // 44.
        const int iconW = 20 * icon->getWidth() / icon->getHeight() + 4;
        g.setOpacity(window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, textX, top, iconW, 20, juce::RectanglePlacement::centred, false);
        textX += iconW;
    }
    // Ends the dimming used for the icon of an inactive window, so the title keeps full strength.
    g.setOpacity(1.0f);
    g.setColour(juce::Colours::white);
    g.setFont(GetDefaultFont().boldened().withHeight(15.0f));
    // The width shrinks by what the icon took, so a long title still ends where the title space
    // does.
    g.drawText(window.getName(), textX, top, std::max(0, titleSpaceW - (textX - titleSpaceX)), 20,
               juce::Justification::centredLeft, true);
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton(int buttonType)
{
    // Other button types keep JUCE's look; the three prepared images serve the close button alone.
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
    auto* button = new juce::DrawableButton("Close", juce::DrawableButton::ImageFitted);
    button->setEdgeIndent(3);
    // DrawableButton makes its own copies of the images, so the same three can serve any number of
    // windows and need not outlive the button. The returned button belongs to the caller.
    button->setImages(m_closeNormal.get(), m_closeOver.get(), m_closeDown.get());
    return button;
}

void BaseLookAndFeel::drawTooltip(juce::Graphics&, const juce::String&, int, int)
{
    TLOG("gui", CLog::Error,
         TARVEL_SOURCE_FILE_NAME << ":" << __LINE__ << " [drawTooltip] A reactiver si c'est necessaire");
}

int BaseLookAndFeel::getCallOutBoxBorderSize(const juce::CallOutBox&)
{
    return 20;
}

} // namespace Tarvel::JuceTarvelLib

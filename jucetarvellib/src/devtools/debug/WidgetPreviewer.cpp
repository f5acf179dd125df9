/*
 * Turns a component's XML text and its style texts into a small description, parses it, and has a
 * builder from the preset manager build it inside a caller's component. Preview drives the work:
 * it clears the last result, calls ComposePreviewXml for the text, edits the parsed tree to centre
 * the widget, then builds into a new frame. ComposePreviewXml relies on ExpandStyle, which walks
 * the inheritance chain and calls StripStyleElement for each link. Failures along the way end in
 * ShowMessage, which replaces the content with plain text. Builder and built components are tied
 * together, so the order in which they are released matters.
 */
#include "devtools/debug/WidgetPreviewer.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include <juce_core/juce_core.h>

#include "CLog.h"
#include "ConstantExpansion.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "XmlTools.h"
#include "core/builder/UIBuilder.h"
#include "core/component/SmartComponent.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib::Debug
{

using namespace DeclarativeUI;

namespace
{

// The description a preview builds over (its skins, constants and styles; the components are
// the preview's): the product's interface file "<program name>_gui.xml". A program without one,
// whose interface is in descriptions of other names, previews over the widget editor's own
// description, found over the search list.
std::string WidgetPreviewerDescriptionPath(const std::string& programName)
{
    // Folder and file name are joined without a separator here and for the fallback, so both
    // folders must already end in one.
    Resources* resources = Resources::GetInstance();
    const std::string product = resources->GetResourcesFolder() + programName + "_gui.xml";
    // Passing an error_code makes an unreadable or missing path count as "not a file" instead of
    // throwing out of the preview.
    std::error_code status;
    if (std::filesystem::is_regular_file(product, status))
        return product;
    const std::string own = "gui_xml/gui-widget-editor-generated.xml";
    std::string folder;
    if (resources->FindFile(own, folder, false, true))
        return folder + own;
    // With neither file present the product's path is still returned, so the build is tried under
    // that name.
    return product;
}

// The component text goes between the opening and the closing, which makes the widget the first
// child of the components node. CentreTopElement depends on that position.
constexpr const char* kOpening = "<components title=\"GUI\" x=\"0\" y=\"0\" w=\"PW\" h=\"PH\">";
constexpr const char* kClosing =
    "<smartcomponent title=\"Toolbar_bottom_BG\" x=\"0\" y=\"0\" w=\"PW\" h=\"PH\" hide=\"1\" /> </components>";
constexpr const char* kMessageStart =
    "<smartcomponent title=\"message\" center-x=\"PW/2\" center-y=\"PH/2\" w=\"FILL\" "
    "h=\"20\" text-color=\"BABABA\" font-size=\"20\" ";
constexpr const char* kMessageText = "text=\"No widget to show\"";
constexpr const char* kMessageEnd = "/>";

// A style's name: its title up to the first colon.
std::string WidgetPreviewerStyleName(const std::string& style)
{
    return FindAttributeValueInText(style, "title", true);
}

// The part of the full title after its first colon: the style it inherits from.
std::string ParentName(const std::string& style)
{
    // The full title is needed here, not the shortened name: "button:base" gives "base". A title
    // without a colon gives an empty string, which ends the chain in ExpandStyle.
    const std::string title = FindAttributeValueInText(style, "title", false);
    const size_t colon = title.find(':');
    return colon == std::string::npos ? std::string() : title.substr(colon + 1);
}

bool IsNameCharacter(char c)
{
    // The cast is required because isalnum is undefined for negative char values, which bytes of
    // non-ASCII text can be. Digits and underscores count as part of a name, so W is not found
    // inside W2 or MAX_W.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Every whole-word occurrence of name replaced by value.
void ReplaceWord(std::string& text, const std::string& name, const std::string& value)
{
    // An empty name would match at every position.
    if (name.empty())
        return;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
    {
        // The characters on both sides decide whether this is a whole word. With name W and value
        // 10, "W+PW" becomes "10+PW", because the P before the second W makes it part of a longer
        // name.
        const bool before = at > 0 && IsNameCharacter(text[at - 1]);
        const bool after = at + name.size() < text.size() && IsNameCharacter(text[at + name.size()]);
        if (before || after)
        {
            at += name.size();
            continue;
        }
        text.replace(at, name.size(), value);
        // The search resumes after the inserted value, so a value that contains the name itself is
        // not replaced again without end.
        at += value.size();
    }
}

std::string NumberText(double value)
{
    std::ostringstream s;
    // The classic locale fixes the decimal separator to a point and leaves out digit grouping,
    // whatever the global locale is, since the result is put back into expressions. 20.0 gives
    // "20" and 0.5 gives "0.5".
    s.imbue(std::locale::classic());
    s.precision(15);
    s << value;
    return s.str();
}

// The widget's first "x" and "y" after its first attribute become its centre.
void CentreTopElement(rapidxml::xml_document<>& document, rapidxml::xml_node<>* components)
{
    rapidxml::xml_node<>* widget = components != nullptr ? components->first_node() : nullptr;
    if (widget == nullptr || widget->first_attribute() == nullptr)
        return;
    bool x = false;
    bool y = false;
    // The scan begins at the second attribute, so the first one is never renamed, even when it is
    // called x or y.
    for (rapidxml::xml_attribute<>* a = widget->first_attribute()->next_attribute(); a != nullptr;
         a = a->next_attribute())
    {
        const std::string_view name(a->name(), a->name_size());
        if (!x && name == "x")
        {
            // rapidxml stores pointers and lengths, not copies. The strings are therefore
            // allocated in the document's own pool, and the lengths 8 and 4 must match the
            // literals.
            a->name(document.allocate_string("center-x"), 8);
            a->value(document.allocate_string("PW/2"), 4);
            x = true;
        }
        else if (!y && name == "y")
        {
            a->name(document.allocate_string("center-y"), 8);
            a->value(document.allocate_string("PH/2"), 4);
            y = true;
        }
    }
}
} // namespace

TemplateTexts SplitTemplateFile(const std::string& text)
{
    TemplateTexts texts;
    // Pieces are cut after the ">" of each ">,". "<a/>,<b/>,<c/>" gives the component "<a/>" and
    // the styles "<b/>" and "<c/>". Text without a ">," is all component and has no styles.
    size_t e = text.find(">,");
    if (e == std::string::npos)
    {
        texts.component = text;
        return texts;
    }
    texts.component = text.substr(0, e + 1);
    while (true)
    {
        const size_t start = text.find('<', e + 2);
        if (start == std::string::npos)
            break;
        const size_t next = text.find(">,", e + 2);
        if (next == std::string::npos || next < start)
        {
            // The last piece runs to the end; a stray ">," before the next element ends it.
            if (next == std::string::npos)
            {
                texts.styles.push_back(text.substr(start));
                break;
            }
            e = next;
            continue;
        }
        texts.styles.push_back(text.substr(start, next + 1 - start));
        e = next;
    }
    return texts;
}

std::string ProgramName()
{
    // The executable does not change while it runs: asked once, not for every preview.
    static const std::string name =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFileNameWithoutExtension().toStdString();
    return name;
}

// Both pointers are borrowed and may be null: Preview does nothing without a preview component,
// and shows a message without a preset manager.
WidgetPreviewer::WidgetPreviewer(IPresetManager* presetManager, SmartComponent* preview)
    : m_programName(ProgramName())
    , m_presetManager(presetManager)
    , m_preview(preview)
{
}

WidgetPreviewer::~WidgetPreviewer()
{
    // What the builder made lives in the preview component, which outlives the builder.
    if (m_preview != nullptr && m_builder != nullptr)
        m_preview->DeleteAllSmartChildren();
}

// Needs a non-null m_preview, which Preview has checked before it calls this. Children are deleted
// first so that the text does not share the component with a partly built widget.
void WidgetPreviewer::ShowMessage(const std::string& text)
{
    m_preview->DeleteAllSmartChildren();
    m_preview->SetText(text);
    m_preview->repaint();
}

std::string WidgetPreviewer::StripStyleElement(const std::string& style)
{
    // The first 18 characters are dropped unread, so a style must open with a tag of exactly that
    // length, and text no longer than that gives an empty list. If ` title="red" w="5"/>` is what
    // remains, the result is `  w="5"`; the space left before w keeps joined lists apart.
    std::string text = style.size() > 18 ? style.substr(18) : std::string();
    if (const size_t at = FindAttributeAssignment(text, "title"); at != std::string::npos)
    {
        const size_t open = text.find('"', at);
        const size_t close = open == std::string::npos ? std::string::npos : text.find('"', open + 1);
        if (close != std::string::npos)
            text.erase(at, close + 1 - at);
    }
    if (const size_t end = text.find("/>"); end != std::string::npos)
        text.erase(end, 2);
    return text;
}

std::string WidgetPreviewer::ExpandStyle(const std::string& name, const std::vector<std::string>& styles)
{
    std::string result;
    std::set<std::string> met;
    // Each name is expanded once, so "a:a" or a longer cycle ends (the depth is bounded by
    // the number of distinct names).
    const std::function<void(const std::string&)> expand = [&](const std::string& current) {
        if (!met.insert(current).second)
        {
            TLOG("gui", CLog::Error, "[WidgetPreviewer] The style " << current << " inherits from itself");
            return;
        }
        for (const std::string& style : styles)
        {
            if (WidgetPreviewerStyleName(style) != current)
                continue;
            // Own attributes are appended before the parent's. An attribute set in both appears
            // twice in the result, with the child's value first, so the order here decides which
            // one a first-match lookup finds. Styles sharing one name all contribute, in list
            // order.
            result += StripStyleElement(style);
            if (const std::string parent = ParentName(style); !parent.empty())
                expand(parent);
        }
    };
    expand(name);
    return result;
}

std::string WidgetPreviewer::ComposePreviewXml(const std::string& component, const std::vector<std::string>& styles,
                                               const PreviewConstants& constants) const
{
    const UIBuilder* product = m_presetManager != nullptr ? m_presetManager->GetUIBuilder() : nullptr;
    std::string text = component;
    const size_t close = text.find('>');
    if (close != std::string::npos)
    {
        // The attribute has to land inside the opening tag, so a self-closing tag is entered
        // before its slash: `<b w="5"/>` becomes `<b w="5" check-bounds="0"/>`.
        const size_t at = close > 0 && text[close - 1] == '/' ? close - 1 : close;
        text.insert(at, " check-bounds=\"0\"");
    }
    for (const std::string& style : styles)
    {
        // The reference is matched as exact text, with double quotes and no spaces around the
        // equals sign. It is replaced in place, so attributes written before it in the component
        // stay ahead of the style's.
        const std::string reference = "predefined-style=\"" + WidgetPreviewerStyleName(style) + "\"";
        for (size_t at = text.find(reference); at != std::string::npos; at = text.find(reference, at))
        {
            const std::string expanded = ExpandStyle(WidgetPreviewerStyleName(style), styles);
            text.replace(at, reference.size(), expanded);
            at += expanded.size();
        }
    }
    int32_t syntaxVersion = 2;
    if (product != nullptr)
    {
        // These names stay symbolic because the builder must work them out from the preview frame.
        // The product's numbers for them would size the widget for the product's own window.
        static const std::set<std::string> kKept{"PW", "PH", "PXE", "PYE", "FILL"};
        for (const auto& [name, value] : product->GetContext().doubleConstants)
            if (kKept.count(name) == 0)
                ReplaceWord(text, name, NumberText(value));
        syntaxVersion = product->GetContext().syntaxVersion;
    }
    const StringConstantMap map(constants.begin(), constants.end());
    // The product's syntax version selects how the caller's constants are recognised; without a
    // product builder, version 2 is assumed.
    text = syntaxVersion >= 2 ? ExpandConstants(text, map) : ExpandConstantsByName(text, map);
    if (text.empty())
        return std::string(kOpening) + kMessageStart + kMessageText + kMessageEnd + kClosing;
    return std::string(kOpening) + text + kClosing;
}

void WidgetPreviewer::Preview(const std::string& component, const std::vector<std::string>& styles,
                              const PreviewConstants& constants)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component.empty() || m_preview == nullptr)
        return;
    // The builder goes before the components it built, as a view's does.
    m_builder.reset();
    m_preview->DeleteAllSmartChildren();
    m_preview->SetText({});
    if (component.find('>') == std::string::npos)
    {
        ShowMessage(kPreviewNotAvailable);
        return;
    }
    // The document owns the nodes that components points into, so it is declared outside the try
    // block and must live until BuildUI has returned.
    std::unique_ptr<ParsedXmlDocument> document;
    try
    {
        // Composing happens inside the try block too, so an error from expanding constants is
        // shown in the preview just like a parse error.
        document = ParseXmlString(ComposePreviewXml(component, styles, constants), false);
    }
    catch (const std::exception& error)
    {
        const std::string what = error.what();
        ShowMessage(what.empty() ? std::string(kNoWidgetText) : what);
        return;
    }
    rapidxml::xml_node<>* components = document->GetDocument().first_node();
    if (components == nullptr)
        return;
    CentreTopElement(document->GetDocument(), components);
    if (m_presetManager == nullptr)
    {
        ShowMessage(kPreviewNotAvailable);
        return;
    }
    // The components node gives its root its parent's size (PW, PH) at 0, 0: the widget is built
    // into a frame that fills the preview, so that the preview itself keeps its place.
    auto frame = std::make_unique<SmartComponent>("Widget Preview Frame");
    frame->setBounds(m_preview->getLocalBounds());
    m_preview->addAndMakeVisible(frame.get());
    // The raw pointer is taken before release(), which leaves frame empty. From then on the frame
    // belongs to the preview's smart children, and root is a plain reference for the builder.
    SmartComponent* root = frame.get();
    m_preview->AddSmartChild(frame.release());
    m_builder.reset(m_presetManager->CreateUIBuilder(0, root));
    if (m_builder == nullptr)
    {
        ShowMessage(kPreviewNotAvailable);
        return;
    }
    const std::string path = WidgetPreviewerDescriptionPath(m_programName);
    // Stays false when BuildUI throws, so an exception and a plain failure show the same message;
    // the exception's text goes to the log.
    bool built = false;
    try
    {
        built = m_builder->BuildUI(path, {}, {}, false, components);
    }
    catch (const std::exception& error)
    {
        TLOG("gui", CLog::Error, "[WidgetPreviewer] " << error.what());
    }
    if (!built)
        ShowMessage(kPreviewNotAvailable);
    m_preview->repaint();
}

} // namespace Tarvel::JuceTarvelLib::Debug

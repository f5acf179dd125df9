/*
 * Shows a catalogue of widget templates and an editor for the XML of a component and its styles,
 * in a window built from its own description. WidgetEditorWindow builds the interface, then
 * WidgetEditor finds both panels by title and initialises them; a missing component throws, which
 * BuildGUI turns into a window marked as not built. Text enters the advanced panel from a
 * catalogue card or, through LoadComponent, from the program's description, and SaveEditedNode
 * writes it back. Components found through the builder are borrowed, while templates and their
 * cards are owned here.
 */
#include "devtools/debug/WidgetEditor.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CException.h"
#include "CLog.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "XmlTools.h"
#include "core/builder/ComponentSearch.h"
#include "core/builder/UIBuilder.h"
#include "core/graphics/Gradient.h"
#include "core/graphics/TColour.h"
#include "core/graphics/TFont.h"
#include "core/presets/manager/IPresetManager.h"
#include "devtools/debug/BasicUIBuilder.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::JuceTarvelLib::Debug
{

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace
{
// Declared noreturn, so callers can go on to use the component after their null test.
[[noreturn]] void ThrowNotFound(const std::string& title)
{
    THROW_TARVEL_EXCEPTION("Component \"" + title + "\" not found.");
}

std::string Printed(const rapidxml::xml_node<>* node)
{
    std::string text;
    PrintXmlNode(text, node);
    return text;
}

// The path of one of the widget editor's own files. They are the framework's: found over the
// search list, since the resources folder is that of the description built last, which may be
// a program's own folder without them.
std::string WidgetEditorOwnFile(const std::string& name)
{
    Resources* resources = Resources::GetInstance();
    std::string folder;
    // FindFile fills in the folder in which the name was found. If the search fails, the path in
    // the resources folder is returned without a check that it exists, so callers have to cope
    // with a missing file.
    if (resources->FindFile(name, folder, false, true))
        return folder + name;
    return resources->GetResourcesFolder() + name;
}

// The cards' title font, or none where it is not shipped: the default font stands in for it.
// A miss is remembered for the search folders it was looked for in, so that a page of cards
// does not search them all again for every card (a new folder on the list tries again).
std::optional<juce::Font> WidgetEditorCardFont()
{
    static constexpr const char* kCardFont = "BarlowCondensed-Medium.ttf";
    static std::optional<std::vector<std::string>> missedIn;
    std::vector<std::string> folders = Resources::GetInstance()->GetSearchList();
    // An optional without a value never equals a folder list, so the first call always goes on to
    // try the font.
    if (missedIn == folders)
        return std::nullopt;
    try
    {
        juce::Font font = TFont::GetInstance()->GetFont(kCardFont);
        // Success forgets an earlier miss.
        missedIn.reset();
        return font;
    }
    catch (const std::exception& error)
    {
        TLOG("gui", CLog::Notice, "[WidgetTemplateComponent] " << error.what());
        missedIn = std::move(folders);
        return std::nullopt;
    }
}

// Each channel moved towards white: 255 - (255 - c) * factor.
juce::Colour Lightened(juce::Colour colour, double factor)
{
    // A factor of 1 keeps the channel and 0 gives white. With 0.5, a channel of 100 becomes 255 -
    // 155 * 0.5 = 177.5, cut to 177. Alpha is passed on unchanged.
    const auto channel = [factor](uint8_t c) { return static_cast<uint8_t>(255.0 - (255.0 - c) * factor); };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}
} // namespace

// ---- Templates -------------------------------------------------------------------------------

std::string WidgetTemplateList::Folder()
{
    return WidgetEditorOwnFile("gui_xml/widgetEditorTemplatesGenerated/");
}

// Index of a category's first entry in the flat template list, which holds the categories one
// after another. With counts {2, 3, 4}, category 0 starts at 0, category 1 at 2 and category 2 at
// 5. A category past the end gives the total, which is where new entries are appended.
int WidgetTemplateList::First(int category) const
{
    int first = 0;
    for (int c = 0; c < category && c < static_cast<int>(counts.size()); ++c)
        first += counts[static_cast<size_t>(c)];
    return first;
}

// Category 0 is the top page with one card per folder; each subfolder then gets a category of its
// own. Folder A with a.xml and b.xml gives counts {1, 2} and the list A, a, b. A folder B with
// c.xml then puts its card at index 1 and its entry at the end: counts {2, 2, 1}, list A, B, a, b,
// c.
void WidgetTemplateList::Load(const std::string& folder)
{
    templates.clear();
    // The slot of category 0 always exists, so a missing folder leaves a valid, empty top page.
    counts.assign(1, 0);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    for (const fs::directory_entry& category : fs::directory_iterator(folder, error))
    {
        std::error_code statusError;
        if (!category.is_directory(statusError))
            continue;
        const int c = static_cast<int>(counts.size());
        // Added before its files are read, because First(c + 1) below sums the counts up to and
        // including this category.
        counts.push_back(0);
        std::vector<fs::path> files;
        for (const fs::directory_entry& file : fs::directory_iterator(category.path(), statusError))
            if (file.is_regular_file(statusError) && file.path().extension() == ".xml")
                files.push_back(file.path());
        // Directory iteration has no defined order. Sorting keeps the entries stable and also
        // settles which file supplies the category's card: the first usable one.
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
        for (const fs::path& file : files)
        {
            TemplateTexts texts = SplitTemplateFile(ReadFileToString(file.string()));
            // A file without component text is skipped. A folder with no usable file keeps its
            // category number but gets no card on the top page.
            if (texts.component.empty())
                continue;
            if (counts[static_cast<size_t>(c)] == 0)
            {
                // The top card borrows the first template's texts for its preview, is named after
                // the folder and carries c as the category it opens.
                WidgetTemplate card{0, category.path().filename().string(), texts.component, texts.styles, c, nullptr};
                templates.insert(templates.begin() + counts[0], std::move(card));
                // Counted before the entry itself is inserted: the card has shifted everything
                // behind it by one, and First has to include it.
                ++counts[0];
            }
            const std::string name = file.filename().string();
            // Drops the four characters of ".xml", the extension tested above: "knob.xml" becomes
            // "knob".
            WidgetTemplate entry{c, name.substr(0, name.size() - 4), texts.component, texts.styles, 0, nullptr};
            templates.insert(templates.begin() + First(c + 1), std::move(entry));
            ++counts[static_cast<size_t>(c)];
        }
    }
}

// ---- Panels ----------------------------------------------------------------------------------

WidgetEditorPanel::WidgetEditorPanel(WidgetEditor& editor, SmartComponent* panel, IPresetManager* presetManager)
    : ISmartComponentListener("Widget Editor Catalog Listener")
    , m_programName(ProgramName())
    , m_presetManager(presetManager)
    , m_panel(panel)
    , m_editor(editor)
{
}

// Throws both without a builder and for an unknown title, so the reference returned is always
// usable. During start-up the exception ends in WidgetEditorWindow::BuildGUI.
SmartComponent& WidgetEditorPanel::GetRequiredComponent(const std::string& title) const
{
    SmartComponent* found = m_editor.GetBuilder() != nullptr ? m_editor.GetBuilder()->FindComponent(title) : nullptr;
    if (found == nullptr)
        ThrowNotFound(title);
    return *found;
}

void WidgetEditorPanel::Init()
{
    m_sidePanel = &GetRequiredComponent("side-panel");
}

// The side panel is hidden on each call, whichever way the panel itself is switched. Before Init
// its pointer may still be null, hence the test.
void WidgetEditorPanel::SetShown(bool shown)
{
    if (m_sidePanel != nullptr)
        m_sidePanel->Hide();
    if (m_panel == nullptr)
        return;
    if (shown)
        m_panel->Show();
    else
        m_panel->Hide();
}

WidgetEditorAdvancedPanel::WidgetEditorAdvancedPanel(WidgetEditor& editor, SmartComponent* panel,
                                                     IPresetManager* presetManager)
    : WidgetEditorPanel(editor, panel, presetManager)
{
}

// The null tests cover an Init that threw before all the components were found.
WidgetEditorAdvancedPanel::~WidgetEditorAdvancedPanel()
{
    for (CodeBox* box : {m_componentEditor, m_styleEditor})
        if (box != nullptr)
            box->GetEditor().removeListener(this);
    for (Button* button : {m_componentSave, m_previous, m_next, m_styleSave, m_erase})
        if (button != nullptr)
            RemoveListener(button, this);
}

Button* WidgetEditorAdvancedPanel::GetButton(const std::string& title) const
{
    for (Button* button : {m_previous, m_next, m_componentSave, m_styleSave, m_erase})
        if (button != nullptr && button->getName().toStdString() == title)
            return button;
    return nullptr;
}

// Looks up the components, checks them as a group, and only then registers listeners, so the
// handlers never run with a pointer missing.
void WidgetEditorAdvancedPanel::Init()
{
    WidgetEditorPanel::Init();
    // LoadNode builds the name of the description file to search from this.
    m_programName = ProgramName();
    m_previewComponent = &GetRequiredComponent("widget-previewer");
    m_previewer = std::make_unique<WidgetPreviewer>(m_presetManager, m_previewComponent);
    // Not null here: GetRequiredComponent above would have thrown without a builder.
    UIBuilder* builder = m_editor.GetBuilder();
    const auto find = [builder](const char* title) { return builder->FindComponent(title); };
    m_componentEditor = dynamic_cast<CodeBox*>(find("component-editor"));
    m_componentFile = find("component-editor-filename");
    m_componentSave = dynamic_cast<Button*>(find("component-editor-save"));
    m_styleEditor = dynamic_cast<CodeBox*>(find("style-editor"));
    m_styleCounter = find("style-editor-button-notifications");
    m_styleFile = find("style-editor-filename");
    m_previous = dynamic_cast<Button*>(find("style-editor-previous"));
    m_next = dynamic_cast<Button*>(find("style-editor-next"));
    m_styleSave = dynamic_cast<Button*>(find("style-editor-save"));
    m_erase = dynamic_cast<Button*>(find("erase-all-button"));
    // Holds the pointer values as they are now, so it has to follow the lookups. A component of
    // the wrong type was turned into null by dynamic_cast and is reported as not found, like a
    // missing one.
    const std::vector<std::pair<const char*, const void*>> required{
        {"component-editor", m_componentEditor},
        {"component-editor-filename", m_componentFile},
        {"component-editor-save", m_componentSave},
        {"style-editor", m_styleEditor},
        {"style-editor-button-notifications", m_styleCounter},
        {"style-editor-filename", m_styleFile},
        {"style-editor-previous", m_previous},
        {"style-editor-next", m_next},
        {"style-editor-save", m_styleSave},
        {"erase-all-button", m_erase}};
    for (const auto& [title, component] : required)
        if (component == nullptr)
            ThrowNotFound(title);
    m_previewComponent->SetTextColour(juce::Colour(0xFFD3D3D3u));
    m_componentEditor->GetEditor().addListener(this);
    m_styleEditor->GetEditor().addListener(this);
    for (Button* button : {m_componentSave, m_previous, m_next, m_styleSave, m_erase})
        AddListener(button, this);
    // Comes last, since it uses nearly all the pointers checked above.
    Clear();
}

// Looks in the description of the program being debugged, not in that of the widget editor itself.
// A result with a null node means not found, or that there is no preset manager or builder to
// search with.
LoadedNode WidgetEditorAdvancedPanel::LoadNode(const std::string& name, const std::string& section) const
{
    LoadedNode loaded;
    UIBuilder* product = m_presetManager != nullptr ? m_presetManager->GetUIBuilder() : nullptr;
    if (product == nullptr)
        return loaded;
    std::unique_ptr<ParsedXmlDocument> holder;
    const ComponentSearchResult found =
        LoadXMLFileComponent(Resources::GetInstance()->GetResourcesFolder(), m_programName + "_gui.xml", name, section,
                             holder, product->GetContext(), false, true);
    if (found.node == nullptr)
        return loaded;
    // rapidxml nodes live in their document's memory, so the record has to keep the document for
    // as long as its node is used.
    loaded.document = std::shared_ptr<ParsedXmlDocument>(std::move(holder));
    loaded.node = found.node;
    loaded.fileName = found.fileName;
    // The loop values met during the search are handed to the preview as constants.
    loaded.constants = PreviewConstants(found.loopValues.begin(), found.loopValues.end());
    return loaded;
}

// On a miss the texts stay as they were, and styles are appended to those already listed; callers
// therefore call Clear first, as DebugController::ShowInWidgetEditor does.
void WidgetEditorAdvancedPanel::LoadComponent(const std::string& title)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_loaded = LoadNode(title, "components");
    if (m_loaded.node == nullptr)
        return;
    m_componentText = Printed(m_loaded.node);
    CollectStylesOfTree(*m_loaded.node);
}

// Visits the element itself before its children, so the component's own style comes first in the
// style editor. Text and comment nodes are passed over.
void WidgetEditorAdvancedPanel::CollectStylesOfTree(const rapidxml::xml_node<>& element)
{
    CollectStyles(element);
    for (const rapidxml::xml_node<>* child = element.first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            CollectStylesOfTree(*child);
}

void WidgetEditorAdvancedPanel::CollectStyles(const rapidxml::xml_node<>& element)
{
    const std::string_view tag(element.name(), element.name_size());
    // A predefined-style element starts the walk with its own title, other elements with the style
    // they refer to. The sizes are passed explicitly because rapidxml strings are not always
    // null-terminated.
    const rapidxml::xml_attribute<>* first =
        element.first_attribute(tag == "predefined-style" ? "title" : "predefined-style");
    std::string name = first != nullptr ? std::string(first->value(), first->value_size()) : std::string();
    // A style's title may name the style it inherits from after a colon; a chain that comes
    // back to a style already met ends there.
    std::vector<std::string> met;
    // Follows the inheritance chain. If the style "red" is found with the title "red:base", its
    // text is stored, the part after the colon becomes the next name, and "base" is looked up. A
    // name without a colon, or with nothing behind it, ends the walk.
    while (!name.empty())
    {
        if (std::find(met.begin(), met.end(), name) != met.end())
        {
            TLOG("gui", CLog::Error, "[WidgetEditorAdvancedPanel] The style " << name << " inherits from itself");
            break;
        }
        met.push_back(name);
        LoadedNode style = LoadNode(name, "predefined-styles");
        if (style.node != nullptr)
        {
            // Text and record are added together, so the same index in m_styleTexts and
            // m_styleRecords means the same style. ShowStyle and SaveEditedNode depend on that.
            m_styleTexts.push_back(Printed(style.node));
            const rapidxml::xml_attribute<>* title = style.node->first_attribute("title");
            // Copied before the record is moved into the list. If the style was not found, the
            // name used for the search is split at its colon instead.
            name = title != nullptr ? std::string(title->value(), title->value_size()) : std::string();
            m_styleRecords.push_back(std::move(style));
        }
        const size_t colon = name.find(':');
        if (colon == std::string::npos)
            break;
        name = name.substr(colon + 1);
    }
}

// Shows what the texts and records hold. Buttons appear only where they can act: the arrows need
// two styles, and each save button needs a loaded record that names its file. Nothing is hidden
// again here; that is left to Clear.
void WidgetEditorAdvancedPanel::ShowLoadedComponent()
{
    m_componentEditor->SetCodeText(m_componentText);
    if (m_loaded.node != nullptr)
    {
        m_componentFile->SetText(m_loaded.fileName);
        m_componentSave->setVisible(true);
    }
    if (!m_styleTexts.empty())
    {
        // Always shows the first style, which matches the index 0 that Clear and SetTexts set.
        m_styleEditor->SetCodeText(m_styleTexts.front());
        m_styleCounter->SetText(std::to_string(m_styleTexts.size()));
        m_styleCounter->setVisible(true);
        if (m_styleTexts.size() >= 2)
        {
            m_previous->setVisible(true);
            m_next->setVisible(true);
        }
        if (!m_styleRecords.empty())
        {
            m_styleFile->SetText(m_styleRecords.front().fileName);
            m_styleSave->setVisible(true);
        }
    }
    m_erase->setVisible(true);
}

// Brings the panel back to its empty state, with the buttons hidden and the preview replaced by a
// text. Init uses it to set the starting state.
void WidgetEditorAdvancedPanel::Clear()
{
    m_componentEditor->SetCodeText({});
    m_styleEditor->SetCodeText({});
    m_componentFile->SetText({});
    m_styleFile->SetText({});
    for (juce::Component* hidden : std::initializer_list<juce::Component*>{m_styleCounter, m_previous, m_next,
                                                                           m_componentSave, m_styleSave, m_erase})
        hidden->setVisible(false);
    m_styleTexts.clear();
    m_componentText.clear();
    m_styleRecords.clear();
    // Reset along with the list, since an old index could lie past the end of the next one.
    m_currentStyle = 0;
    m_previewComponent->DeleteAllSmartChildren();
    m_previewComponent->SetText(kNoWidgetText);
}

// Takes over a catalogue template. It only stores the texts; showing them and the preview are
// separate calls by the catalogue.
void WidgetEditorAdvancedPanel::SetTexts(const std::string& component, const std::vector<std::string>& styles)
{
    m_componentText = component;
    m_styleTexts = styles;
    m_currentStyle = 0;
}

void WidgetEditorAdvancedPanel::PreviewCurrent()
{
    if (m_previewer != nullptr)
        m_previewer->Preview(m_componentText, m_styleTexts, m_loaded.constants);
}

// at() throws for an index past the end, so callers move the index only within the list. The file
// name changes only if a record exists for this style; a template's style may have none.
void WidgetEditorAdvancedPanel::ShowStyle()
{
    m_styleEditor->SetCodeText(m_styleTexts.at(m_currentStyle));
    if (m_currentStyle < m_styleRecords.size())
        m_styleFile->SetText(m_styleRecords[m_currentStyle].fileName);
}

void WidgetEditorAdvancedPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr)
        return;
    // The buttons are told apart by address. The erase button clears the panel, not any file.
    if (component == m_erase)
    {
        Clear();
        m_panel->repaint();
    }
    else if (component == m_previous)
    {
        if (m_currentStyle > 0)
        {
            --m_currentStyle;
            ShowStyle();
        }
    }
    else if (component == m_next)
    {
        // Written as an addition because the size is unsigned: size() - 1 would wrap round for an
        // empty list.
        if (m_currentStyle + 1 < m_styleTexts.size())
        {
            ++m_currentStyle;
            ShowStyle();
        }
    }
    else if (component == m_componentSave)
        SaveEditedNode(false);
    else if (component == m_styleSave)
        SaveEditedNode(true);
}

// Return in either code box takes over both texts and renews the preview. With no styles the index
// 0 is not below the size 0, so the style part is skipped.
void WidgetEditorAdvancedPanel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (m_currentStyle < m_styleTexts.size())
    {
        m_styleTexts[m_currentStyle] = m_styleEditor->GetEditor().getText().toStdString();
        m_styleEditor->SetCodeText(m_styleTexts[m_currentStyle]);
    }
    m_componentText = m_componentEditor->GetEditor().getText().toStdString();
    m_componentEditor->SetCodeText(m_componentText);
    PreviewCurrent();
}

// Saves what the code box shows now, even if Return has not yet taken it over. Returns false,
// without throwing, when there is no file, nothing to save, no matching element or a parse error.
bool WidgetEditorAdvancedPanel::SaveEditedNode(bool style)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string file =
        style ? (m_currentStyle < m_styleRecords.size() ? m_styleRecords[m_currentStyle].fileName : std::string())
              : m_loaded.fileName;
    std::string text = (style ? m_styleEditor : m_componentEditor)->GetEditor().getText().toStdString();
    // Empty when no record was loaded for this text, as for a template opened from the catalogue
    // into a fresh panel.
    if (file.empty())
        return false;
    // The file is written only once the edited text parses and its element is found.
    try
    {
        // Owns the nodes of the edited text, so it has to live until the replacement is done.
        const std::unique_ptr<ParsedXmlDocument> edited = ParseXmlString(std::move(text), false);
        const rapidxml::xml_node<>* element = edited->GetDocument().first_node();
        if (element == nullptr)
        {
            TLOG("gui", CLog::Error, "[WidgetEditorAdvancedPanel] Nothing to save into " << file);
            return false;
        }
        const std::string path = Resources::GetInstance()->GetResourcesFolder() + file;
        // A false result means that the file holds no element to replace; the edited element is
        // not added as a new one.
        if (!ReplaceNodeInFile(path, element))
        {
            TLOG("gui", CLog::Error, "[WidgetEditorAdvancedPanel] No element of that title in " << path);
            return false;
        }
        return true;
    }
    catch (const std::exception& error)
    {
        TLOG("gui", CLog::Error, "[WidgetEditorAdvancedPanel] Not saved: " << error.what());
        return false;
    }
}

// ---- Catalogue -------------------------------------------------------------------------------

WidgetTemplateComponent::WidgetTemplateComponent(WidgetTemplate& entry)
    : SmartComponent("Widget Template Component")
    , ISmartComponentListener("Widget Template Component Listener")
    , m_template(entry)
{
    // The card listens to itself for the hover effect. The catalogue registers as a further
    // listener to learn of clicks.
    AddListener(this, this);
}

// The parts leave the list of smart children before they are destroyed. The previewer goes before
// the preview component, whose address it was given.
WidgetTemplateComponent::~WidgetTemplateComponent()
{
    RemoveListener(this, this);
    if (m_title != nullptr)
        RemoveSmartChild(m_title.get());
    if (m_preview != nullptr)
        RemoveSmartChild(m_preview.get());
    m_previewer.reset();
    m_preview.reset();
    m_title.reset();
}

// Shared by the normal and the hover state, which differ only in the overlay colour.
void WidgetTemplateComponent::SetLook(juce::Colour overlay)
{
    SetBackgroundColour(juce::Colour(kBackground));
    Gradient gradient;
    gradient.colours.push_back({1.0f, overlay});
    GetBackground().SetGradient(gradient);
    GetBackground().SetGradientOn(true);
    SetBorderColour(juce::Colour(kBorder));
    repaint();
}

// Must run before SetupParts, which uses the title and preview created here without a test.
void WidgetTemplateComponent::CreateParts()
{
    m_title = std::make_unique<SmartComponent>("Widget Template Title Component");
    m_preview = std::make_unique<SmartComponent>("Widget Template Preview Component");
    SetLook(juce::Colour(kOverlay));
    SetBorderOn(true);
    GetBorder().SetThickness(1.5f);
    SetRoundedCorners(15);
    // Without a render context a scale of 1 is used, and a scale that is zero or negative is
    // replaced below before the division. At a scale of 2 the size becomes 1, so the corners keep
    // their size in physical pixels.
    const float scale = GetRenderContext() != nullptr ? GetRenderScale() : 1.0f;
    SetRoundedCornersSize(2.0f / (scale > 0.f ? scale : 1.f));
    for (SmartComponent* part : {m_title.get(), m_preview.get()})
    {
        // A part is entered twice, as a JUCE child and as a smart child; the destructor undoes the
        // second entry by hand.
        addAndMakeVisible(part);
        AddSmartChild(part);
    }
}

void WidgetTemplateComponent::SetupParts(IPresetManager* presetManager)
{
    // Title and preview let the mouse through, so that hover and clicks anywhere on the card reach
    // the card itself.
    m_preview->setInterceptsMouseClicks(false, false);
    m_previewer = std::make_unique<WidgetPreviewer>(presetManager, m_preview.get());
    m_title->SetTextColour(juce::Colour(0xFFAAAAAAu));
    const juce::Font font = WidgetEditorCardFont().value_or(m_title->GetTextDrawable().GetFont());
    m_title->SetFont(font.withHeight(16.f), true);
    m_title->GetTextDrawable().SetCaseMode(TextDrawable::CaseUpper);
    m_title->setInterceptsMouseClicks(false, false);
}

// Rebuilds the preview from the template at the card's present size, so the bounds must be set
// first, as ShowPage does. Before SetupParts it does nothing.
void WidgetTemplateComponent::Refresh()
{
    if (m_title == nullptr || m_previewer == nullptr)
        return;
    // The preview has the card's size before it builds: the widget is centred in it.
    m_preview->setBounds(0, 0, getWidth(), getHeight());
    m_previewer->Preview(m_template.component, m_template.styles, {});
    m_title->SetText(m_template.name);
    // A title 120 wide, centred at the top edge: on a card 230 wide it starts at 115 - 60 = 55.
    m_title->setBounds(getWidth() / 2 - 60, 0, 120, 30);
    m_title->repaint();
    m_preview->repaint();
    repaint();
}

void WidgetTemplateComponent::onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&)
{
    // Keeps about 71 per cent of each channel's distance from white; a channel of 0 becomes 72.
    SetLook(Lightened(juce::Colour(kOverlay), 0.71428573));
}

void WidgetTemplateComponent::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    SetLook(juce::Colour(kOverlay));
}

WidgetEditorCatalogPanel::WidgetEditorCatalogPanel(WidgetEditor& editor, SmartComponent* panel,
                                                   IPresetManager* presetManager, int cardsPerRow, int cardsPerPage,
                                                   int spacing)
    : WidgetEditorPanel(editor, panel, presetManager)
    , m_cardsPerRow(cardsPerRow)
    , m_cardsPerPage(cardsPerPage)
    , m_spacing(spacing)
{
}

// The template list owns the cards while the borrowed container shows them. They are taken out of
// both child lists before the list is destroyed, or the container would keep pointers to deleted
// cards.
WidgetEditorCatalogPanel::~WidgetEditorCatalogPanel()
{
    for (Button* button : {m_previous, m_nextButton, m_back})
        if (button != nullptr)
            RemoveListener(button, this);
    if (m_templates != nullptr && m_container != nullptr)
        for (WidgetTemplate& entry : m_templates->templates)
            if (entry.card != nullptr)
            {
                m_container->RemoveSmartChild(entry.card.get());
                m_container->removeChildComponent(entry.card.get());
            }
    m_templates.reset();
}

void WidgetEditorCatalogPanel::Init()
{
    WidgetEditorPanel::Init();
    const auto button = [this](const char* title) {
        // GetRequiredComponent handles a missing title; the test below handles a component that
        // exists but is no Button.
        auto* found = dynamic_cast<Button*>(&GetRequiredComponent(title));
        if (found == nullptr)
            ThrowNotFound(title);
        return found;
    };
    m_previous = button("catalog-templates-previous-button");
    m_nextButton = button("catalog-templates-next-button");
    m_back = button("catalog-templates-back-button");
    for (Button* b : {m_previous, m_nextButton, m_back})
        AddListener(b, this);
}

// The templates are read from disk on the first showing, when no container is known yet. Later
// showings lay out the current page again from the cards already made.
void WidgetEditorCatalogPanel::SetShown(bool shown)
{
    if (m_sidePanel != nullptr)
        m_sidePanel->Hide();
    if (!shown)
    {
        m_panel->Hide();
        return;
    }
    m_panel->Show();
    if (m_container == nullptr)
        LoadTemplates();
    else
        ShowPage();
}

void WidgetEditorCatalogPanel::LoadTemplates()
{
    // Cards of an earlier load leave the container before the list that owns them is replaced.
    if (m_templates != nullptr && m_container != nullptr)
        for (WidgetTemplate& entry : m_templates->templates)
            if (entry.card != nullptr)
                m_container->RemoveSmartChild(entry.card.get());
    m_templates = std::make_unique<WidgetTemplateList>();
    m_templates->Load(WidgetTemplateList::Folder());
    m_container = dynamic_cast<SmartComponent*>(m_panel->GetChild("catalog-templates", true));
    if (m_container == nullptr)
        ThrowNotFound("catalog-templates");
    // Cards are made only after Load has finished. Load inserts into the middle of the vector and
    // so moves its entries, while each card's constructor takes a reference to its entry.
    for (WidgetTemplate& entry : m_templates->templates)
    {
        entry.card = std::make_unique<WidgetTemplateComponent>(entry);
        entry.card->CreateParts();
        entry.card->SetupParts(m_presetManager);
        AddListener(entry.card.get(), this);
    }
    m_category = 0;
    ShowPage();
}

// Recomputes the page from m_category and m_page alone, so callers just set these two. Cards that
// are not on the page are hidden and taken out of the smart children.
void WidgetEditorCatalogPanel::ShowPage()
{
    if (m_templates == nullptr || m_container == nullptr)
        return;
    const std::vector<int>& counts = m_templates->counts;
    m_entryCount = m_category < static_cast<int>(counts.size()) ? counts[static_cast<size_t>(m_category)] : 0;
    // Rounds up: ten entries at eight per page give (10 + 7) / 8 = 2 pages, and no entries give 0.
    m_pageCount = (m_entryCount + m_cardsPerPage - 1) / m_cardsPerPage;
    // Fewer entries than a full row get larger cards. With a width of 1000, four per row and a
    // spacing of 20, a card is 1000 / 4 - 20 = 230; two entries get 480 each. The test for zero
    // avoids a division by zero.
    m_cardSize = m_entryCount == 0 ? 0 : m_container->getWidth() / std::min(m_cardsPerRow, m_entryCount) - m_spacing;
    const bool lastPage = m_pageCount == m_page + 1;
    const int first = m_templates->First(m_category) + m_cardsPerPage * m_page;
    // The last page may be partly filled: with ten entries, page 1 starts 8 after the category's
    // first entry and ends 10 - 8 = 2 cards later.
    const int end = lastPage ? first + m_entryCount - m_cardsPerPage * m_page : first + m_cardsPerPage;
    auto& templates = m_templates->templates;
    for (int i = 0; i < static_cast<int>(templates.size()); ++i)
    {
        WidgetTemplateComponent* card = templates[static_cast<size_t>(i)].card.get();
        if (card == nullptr)
            continue;
        card->setVisible(false);
        m_container->RemoveSmartChild(card);
        if (i < first || i >= end)
            continue;
        // The cards fill the container row by row, a spacing apart.
        const int slot = i - first;
        // Slot 5 with four cards per row and a size of 230 lies in column 1 of row 1, at (250,
        // 250).
        card->setBounds(slot % m_cardsPerRow * (m_cardSize + m_spacing),
                        slot / m_cardsPerRow * (m_cardSize + m_spacing), m_cardSize, m_cardSize);
        // After setBounds, because the preview is built for the card's size. Only cards on the
        // page are refreshed, which spares building previews that are not shown.
        card->Refresh();
        m_container->addAndMakeVisible(card);
        m_container->AddSmartChild(card);
    }
    m_previous->setVisible(m_page != 0);
    m_nextButton->setVisible(!lastPage);
    m_back->setVisible(m_category != 0);
    m_container->UpdateAfterChildrenLoading();
}

// Asks the cards themselves rather than repeating the page arithmetic, so the result reflects the
// last ShowPage.
std::vector<WidgetTemplateComponent*> WidgetEditorCatalogPanel::GetShownCards() const
{
    std::vector<WidgetTemplateComponent*> cards;
    if (m_templates != nullptr)
        for (const WidgetTemplate& entry : m_templates->templates)
            if (entry.card != nullptr && entry.card->isVisible() && entry.card->getParentComponent() == m_container)
                cards.push_back(entry.card.get());
    return cards;
}

// Moves between pages and categories by changing m_page and m_category, then lets ShowPage do the
// rest. Clicks on unknown components return without a new layout.
void WidgetEditorCatalogPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr)
        return;
    if (component == m_previous)
    {
        if (m_page > 0)
            --m_page;
    }
    else if (component == m_nextButton)
    {
        // The last page's next button is hidden; an empty view has no page to go to.
        if (m_page + 1 < m_pageCount)
            ++m_page;
    }
    else if (component == m_back)
    {
        // The page is reset with the category, since a page number of one category may not exist
        // in another.
        m_category = 0;
        m_page = 0;
        m_pageCount = 1;
    }
    else if (auto* card = dynamic_cast<WidgetTemplateComponent*>(component))
    {
        const WidgetTemplate& entry = card->GetTemplate();
        // Inside a category a card opens its template in the advanced panel; on the top page a
        // card opens the category it stands for.
        if (m_category != 0)
        {
            WidgetEditorAdvancedPanel* advanced = m_editor.GetAdvancedPanel();
            if (advanced != nullptr)
            {
                advanced->SetShown(true);
                SetShown(false);
                advanced->SetTexts(entry.component, entry.styles);
                advanced->ShowLoadedComponent();
                // Previewed with no constants, as a template comes with no loop values from a
                // program's description.
                if (advanced->GetPreviewer() != nullptr)
                    advanced->GetPreviewer()->Preview(entry.component, entry.styles, {});
            }
            // The catalogue is hidden now, so its page is not laid out again; SetShown does that
            // when it is next opened.
            return;
        }
        m_category = entry.openedCategory;
        m_page = 0;
    }
    else
        return;
    ShowPage();
}

// ---- Editor and window -----------------------------------------------------------------------

WidgetEditor::WidgetEditor(juce::Component* window, IPresetManager* presetManager)
    : SmartComponent("Widget Editor Panel")
    , ISmartComponentListener("Widget Editor Panel Listener")
    , m_window(window)
    , m_presetManager(presetManager)
{
}

WidgetEditor::~WidgetEditor()
{
    for (SmartComponent* button : {m_templatesButton, m_advancedButton})
        if (button != nullptr)
            RemoveListener(button, this);
    m_catalog.reset();
    m_advanced.reset();
}

// Has to run after the builder has made the interface, because it finds everything by title. A
// failure throws to BuildGUI.
void WidgetEditor::InitAfterAllGUILoaded()
{
    const auto find = [this](const char* title) {
        return m_builder != nullptr ? m_builder->FindComponent(title) : nullptr;
    };
    m_templatesButton = find("open-templates-panel-button");
    m_advancedButton = find("open-advanced-editor-panel-button");
    SmartComponent* advanced = find("advanced-editor-panel");
    SmartComponent* catalog = find("catalog-panel");
    const std::vector<std::pair<const char*, SmartComponent*>> required{
        {"open-templates-panel-button", m_templatesButton},
        {"open-advanced-editor-panel-button", m_advancedButton},
        {"advanced-editor-panel", advanced},
        {"catalog-panel", catalog}};
    for (const auto& [title, component] : required)
        if (component == nullptr)
            ThrowNotFound(title);
    // The advanced panel is complete before the catalogue exists, whose cards hand their templates
    // over to it.
    m_advanced = std::make_unique<WidgetEditorAdvancedPanel>(*this, advanced, m_presetManager);
    m_advanced->Init();
    // Four cards per row and eight per page, so two rows, with a spacing of 20.
    m_catalog = std::make_unique<WidgetEditorCatalogPanel>(*this, catalog, m_presetManager, 4, 8, 20);
    m_catalog->Init();
    AddListener(m_templatesButton, this);
    AddListener(m_advancedButton, this);
    // This first showing also loads the templates and creates their cards.
    m_catalog->SetShown(true);
    m_advanced->SetShown(false);
}

// Shows one panel and hides the other. Clicks are ignored until both panels have been made.
void WidgetEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr || m_catalog == nullptr || m_advanced == nullptr)
        return;
    if (component == m_templatesButton)
    {
        m_catalog->SetShown(true);
        m_advanced->SetShown(false);
    }
    else if (component == m_advancedButton)
    {
        m_advanced->SetShown(true);
        m_catalog->SetShown(false);
    }
}

WidgetEditorWindow::WidgetEditorWindow(bool notOnTop, IPresetManager* presetManager)
    : juce::DocumentWindow("Widget Editor", juce::Colour(0xFF1b1b20u), juce::DocumentWindow::allButtons, true)
    , mGuiFilePath(WidgetEditorOwnFile("gui_xml/gui-widget-editor-generated.xml"))
    , m_presetManager(presetManager)
{
    setAlwaysOnTop(!notOnTop);
    BuildGUI();
}

// The editor goes before the builder: its destructor removes listeners from buttons that were
// found through the builder. As the content is not owned by the window, it is detached before
// that.
WidgetEditorWindow::~WidgetEditorWindow()
{
    clearContentComponent();
    m_editor.reset();
    m_builder.reset();
}

WidgetEditorAdvancedPanel* WidgetEditorWindow::GetAdvancedPanel() const
{
    return m_editor != nullptr ? m_editor->GetAdvancedPanel() : nullptr;
}

WidgetEditorCatalogPanel* WidgetEditorWindow::GetCatalogPanel() const
{
    return m_editor != nullptr ? m_editor->GetCatalogPanel() : nullptr;
}

void WidgetEditorWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

// Runs within the constructor. An exception, a false result from BuildUI and a component missing
// in InitAfterAllGUILoaded all end in the same failure branch, so the caller needs only IsBuilt.
bool WidgetEditorWindow::BuildGUI()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_editor = std::make_unique<WidgetEditor>(this, m_presetManager);
    // The builder is given the editor to build into, and the editor needs the builder for its
    // lookups, so they are joined in two steps.
    m_builder = std::make_unique<BasicUIBuilder>(m_editor.get());
    m_editor->SetBuilder(m_builder.get());
    m_editor->setSize(1280, 800);
    bool isGuiXmlOK = false;
    try
    {
        // The window's own description must not become the resources folder of the program.
        isGuiXmlOK = m_builder->BuildUI(mGuiFilePath, {}, {}, false);
        if (isGuiXmlOK)
            m_editor->InitAfterAllGUILoaded();
    }
    catch (const std::exception& error)
    {
        TLOG("gui", CLog::Error, "[WidgetEditorWindow] " << error.what());
        isGuiXmlOK = false;
    }
    if (!isGuiXmlOK)
    {
        TLOG("gui", CLog::Error,
             "Condition failed  => isGuiXmlOK\nin file : " << TARVEL_SOURCE_FILE_NAME << ":" << __LINE__
                                                           << "\nBuild ui failed for file " << mGuiFilePath);
        m_built = false;
        // Has no effect when called from the constructor, as no handler can have been set by then.
        if (onClose)
            onClose();
        return false;
    }
    // The window becomes visible only here, so a failed build never shows an empty frame.
    AttachGUI();
    // Without a display (headless) there is nothing to centre on.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize(getWidth(), getHeight());
    m_built = true;
    return true;
}

void WidgetEditorWindow::AttachGUI()
{
    if (m_editor == nullptr)
    {
        TLOG("gui", CLog::Error, "[AttachGUI] can not attach because of nullptr");
        return;
    }
    setVisible(true);
    // The true lets the window take its size from the editor, set to 1280 by 800 before the build.
    // m_editor keeps the ownership.
    setContentNonOwned(m_editor.get(), true);
    m_editor->AttachToParentGLContext();
    m_editor->setBounds(0, 0, getWidth(), getHeight());
}

} // namespace Tarvel::JuceTarvelLib::Debug

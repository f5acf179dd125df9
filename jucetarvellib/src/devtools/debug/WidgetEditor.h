#pragma once

// The widget editor of the debug tools: a window built from "gui_xml/gui-widget-editor-
// generated.xml" by a builder of its own, with two panels, one shown at a time. The catalogue
// shows the widget templates as cards with live previews (category cards first, then the
// templates of a category, eight a page); the advanced editor shows the XML of one component
// and of its predefined styles, previews them on Return and writes them back into the
// product's interface file "<program name>_gui.xml".
//
// Thread: the message thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"
#include "devtools/debug/WidgetPreviewer.h"

class ParsedXmlDocument;

namespace Tarvel::JuceTarvelLib
{
class BasicUIBuilder;
class Button;
class CodeBox;
class IPresetManager;
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::Debug
{

class WidgetEditor;
class WidgetEditorAdvancedPanel;
class WidgetEditorCatalogPanel;
class WidgetTemplateComponent;

// A component or style found in a description file.
struct LoadedNode
{
    // Keeps the node's document alive.
    std::shared_ptr<ParsedXmlDocument> document;
    const rapidxml::xml_node<>* node = nullptr;
    // Relative to the resources folder.
    std::string fileName;
    PreviewConstants constants;
};

struct WidgetTemplate
{
    int category = 0;
    std::string name;
    std::string component;
    std::vector<std::string> styles;
    // A category card's category.
    int openedCategory = 0;
    std::unique_ptr<WidgetTemplateComponent> card;
};

struct WidgetTemplateList
{
    // Category cards first, then the templates of category 1, 2, ... (file names in byte order).
    std::vector<WidgetTemplate> templates;
    // Entry 0: the category cards; entry c: the templates of category c.
    std::vector<int> counts{0};

    // The template folder: "<resources>gui_xml/widgetEditorTemplatesGenerated/".
    static std::string Folder();
    void Load(const std::string& folder);
    int First(int category) const;
};

class WidgetEditorPanel : public DeclarativeUI::ISmartComponentListener
{
public:
    WidgetEditorPanel(WidgetEditor& editor, DeclarativeUI::SmartComponent* panel, IPresetManager* presetManager);
    ~WidgetEditorPanel() override = default;

    virtual void Init();
    virtual void SetShown(bool shown);

    // Errors (Tarvel::CException): "Component \"<title>\" not found.".
    DeclarativeUI::SmartComponent& GetRequiredComponent(const std::string& title) const;
    DeclarativeUI::SmartComponent* GetPanelComponent() const { return m_panel; }

protected:
    std::string m_programName;
    IPresetManager* m_presetManager;
    DeclarativeUI::SmartComponent* m_panel;
    WidgetEditor& m_editor;
    DeclarativeUI::SmartComponent* m_sidePanel = nullptr;
};

class WidgetEditorAdvancedPanel : public WidgetEditorPanel, public juce::TextEditor::Listener
{
public:
    WidgetEditorAdvancedPanel(WidgetEditor& editor, DeclarativeUI::SmartComponent* panel,
                              IPresetManager* presetManager);
    ~WidgetEditorAdvancedPanel() override;

    void Init() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    // The component of that title in the product's interface file and the styles it uses.
    void LoadComponent(const std::string& title);
    void CollectStylesOfTree(const rapidxml::xml_node<>& element);
    void CollectStyles(const rapidxml::xml_node<>& element);
    void ShowLoadedComponent();
    void Clear();
    // Previews the component and style texts with the loaded component's constants.
    void PreviewCurrent();
    // Writes the edited component (or the current style) over its element in its file. False,
    // leaving the file as it was, for text that is no XML or an element not found by title.
    bool SaveEditedNode(bool style);
    // As the catalogue hands over a template.
    void SetTexts(const std::string& component, const std::vector<std::string>& styles);

    const std::string& GetComponentText() const { return m_componentText; }
    const std::vector<std::string>& GetStyleTexts() const { return m_styleTexts; }
    const LoadedNode& GetLoadedComponent() const { return m_loaded; }
    const std::vector<LoadedNode>& GetStyleRecords() const { return m_styleRecords; }
    size_t GetCurrentStyle() const { return m_currentStyle; }
    WidgetPreviewer* GetPreviewer() const { return m_previewer.get(); }
    CodeBox* GetComponentEditor() const { return m_componentEditor; }
    CodeBox* GetStyleEditor() const { return m_styleEditor; }
    Button* GetButton(const std::string& title) const;
    DeclarativeUI::SmartComponent* GetStyleCounter() const { return m_styleCounter; }
    DeclarativeUI::SmartComponent* GetPreviewComponent() const { return m_previewComponent; }

private:
    // The element titled name of the product's interface file, in that section.
    LoadedNode LoadNode(const std::string& name, const std::string& section) const;
    void ShowStyle();

    DeclarativeUI::SmartComponent* m_previewComponent = nullptr;
    CodeBox* m_componentEditor = nullptr;
    CodeBox* m_styleEditor = nullptr;
    DeclarativeUI::SmartComponent* m_componentFile = nullptr;
    DeclarativeUI::SmartComponent* m_styleFile = nullptr;
    DeclarativeUI::SmartComponent* m_styleCounter = nullptr;
    Button* m_previous = nullptr;
    Button* m_next = nullptr;
    Button* m_componentSave = nullptr;
    Button* m_styleSave = nullptr;
    Button* m_erase = nullptr;
    LoadedNode m_loaded;
    std::vector<LoadedNode> m_styleRecords;
    std::string m_componentText;
    std::vector<std::string> m_styleTexts;
    size_t m_currentStyle = 0;
    std::unique_ptr<WidgetPreviewer> m_previewer;
};

class WidgetTemplateComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr uint32_t kBackground = 0x553C3A45u;
    static constexpr uint32_t kOverlay = 0x22FFFFFFu;
    static constexpr uint32_t kBorder = 0x33CCCCCCu;

    explicit WidgetTemplateComponent(WidgetTemplate& entry);
    ~WidgetTemplateComponent() override;

    void CreateParts();
    void SetupParts(IPresetManager* presetManager);
    void Refresh();
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    WidgetTemplate& GetTemplate() const { return m_template; }
    DeclarativeUI::SmartComponent* GetTitle() const { return m_title.get(); }
    DeclarativeUI::SmartComponent* GetPreview() const { return m_preview.get(); }

private:
    void SetLook(juce::Colour overlay);

    WidgetTemplate& m_template;
    std::unique_ptr<DeclarativeUI::SmartComponent> m_title;
    std::unique_ptr<DeclarativeUI::SmartComponent> m_preview;
    std::unique_ptr<WidgetPreviewer> m_previewer;
};

class WidgetEditorCatalogPanel : public WidgetEditorPanel
{
public:
    WidgetEditorCatalogPanel(WidgetEditor& editor, DeclarativeUI::SmartComponent* panel, IPresetManager* presetManager,
                             int cardsPerRow, int cardsPerPage, int spacing);
    ~WidgetEditorCatalogPanel() override;

    void Init() override;
    void SetShown(bool shown) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void LoadTemplates();
    void ShowPage();

    int GetCategory() const { return m_category; }
    int GetPage() const { return m_page; }
    int GetPageCount() const { return m_pageCount; }
    int GetCardSize() const { return m_cardSize; }
    const WidgetTemplateList* GetTemplates() const { return m_templates.get(); }
    DeclarativeUI::SmartComponent* GetContainer() const { return m_container; }
    Button* GetPrevious() const { return m_previous; }
    Button* GetNext() const { return m_nextButton; }
    Button* GetBack() const { return m_back; }
    // The cards on the current page, in order.
    std::vector<WidgetTemplateComponent*> GetShownCards() const;

private:
    int m_category = 0;
    int m_page = 0;
    int m_pageCount = 0;
    int m_cardsPerRow;
    int m_cardsPerPage;
    int m_spacing;
    int m_entryCount = 0;
    int m_cardSize = 0;
    std::unique_ptr<WidgetTemplateList> m_templates;
    DeclarativeUI::SmartComponent* m_container = nullptr;
    Button* m_previous = nullptr;
    Button* m_nextButton = nullptr;
    Button* m_back = nullptr;
};

class WidgetEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    WidgetEditor(juce::Component* window, IPresetManager* presetManager);
    ~WidgetEditor() override;

    // Errors (Tarvel::CException): a required component missing.
    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void SetBuilder(DeclarativeUI::UIBuilder* builder) { m_builder = builder; }
    DeclarativeUI::UIBuilder* GetBuilder() const { return m_builder; }
    WidgetEditorAdvancedPanel* GetAdvancedPanel() const { return m_advanced.get(); }
    WidgetEditorCatalogPanel* GetCatalogPanel() const { return m_catalog.get(); }
    DeclarativeUI::SmartComponent* GetTemplatesButton() const { return m_templatesButton; }
    DeclarativeUI::SmartComponent* GetAdvancedButton() const { return m_advancedButton; }

private:
    DeclarativeUI::SmartComponent* m_templatesButton = nullptr;
    DeclarativeUI::SmartComponent* m_advancedButton = nullptr;
    std::unique_ptr<WidgetEditorAdvancedPanel> m_advanced;
    std::unique_ptr<WidgetEditorCatalogPanel> m_catalog;
    juce::Component* m_window;
    IPresetManager* m_presetManager;
    DeclarativeUI::UIBuilder* m_builder = nullptr;
};

class WidgetEditorWindow : public juce::DocumentWindow
{
public:
    // Kept on top unless notOnTop.
    WidgetEditorWindow(bool notOnTop, IPresetManager* presetManager);
    ~WidgetEditorWindow() override;

    void closeButtonPressed() override;
    // Builds the window's interface; false (logged) when it cannot be built.
    bool BuildGUI();
    void AttachGUI();

    bool IsBuilt() const { return m_built; }
    WidgetEditor* GetEditor() const { return m_editor.get(); }
    WidgetEditorAdvancedPanel* GetAdvancedPanel() const;
    WidgetEditorCatalogPanel* GetCatalogPanel() const;
    const std::string& GetGuiFilePath() const { return mGuiFilePath; }

    std::function<void()> onClose;

private:
    std::string mGuiFilePath;
    IPresetManager* m_presetManager;
    std::unique_ptr<WidgetEditor> m_editor;
    std::unique_ptr<BasicUIBuilder> m_builder;
    bool m_built = false;
};

} // namespace Tarvel::JuceTarvelLib::Debug

#pragma once

// Turns an interface description file into a live component tree under a root component that
// its owner supplies: reads the file and its includes, runs its sections in a fixed order
// (skins, constants, look-and-feel, resolutions, predefined styles, shared components,
// templates, components, actions), and then the post-load passes over everything it built.
// The builder owns the build context and what the sections create outside the tree, so its
// owner keeps it as long as the tree lives. Components belong to their parents.
//
// Thread: the message thread only; no locks.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rapidxml.hpp>

#include "CException.h"
#include "core/actions/converters/IDiscreteConverter.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "language/description/BuilderText.h"
#include "language/description/PredefinedStyles.h"
#include "language/description/SShared.h"

class ParsedXmlDocument;

namespace juce
{
class DocumentWindow;
}

namespace Tarvel::JuceTarvelLib
{
class IPresetManager;
class BasicMidiAssignmentManager;
class IWindowResizer;
class Layout;
class Tooltip;
class TextTooltipManager;
class ParamTooltipManager;
class TutorialAction;
class TutoZoneSelection;
namespace Performance
{
class ITimerListener;
}
namespace Debug
{
class DebugWindow;
}
} // namespace Tarvel::JuceTarvelLib

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

class SmartComponent;
class ISmartComponentListener;
class AccessibilityLayersManager;
using Debug::DebugWindow;
class BaseView;
class Signals;
class Slots;
// The debug tool window as the debug tools make it: the window, and the listener that hears
// every built component while it is open.
struct DebugToolWindow
{
    std::unique_ptr<juce::DocumentWindow> window;
    ISmartComponentListener* listener = nullptr;
};
// Makes the window for a builder of that preset manager; the window calls onClose when the
// user closes it.
using DebugToolWindowMaker =
    std::function<DebugToolWindow(IPresetManager* presetManager, std::function<void()> onClose)>;

// The keyboard instrument whose descriptions, when the mode word asks for other products'
// variants, build the older equaliser and velocity-curve editors.
inline constexpr std::string_view kLegacyKeyboardInstrument = "Tamanor";

class UIBuilder : public IParameterControllerGenerator
{
public:
    using XmlNode = rapidxml::xml_node<>;
    using XmlAttribute = rapidxml::xml_attribute<>;

    // Fails when the MIDI assignment manager declines the builder's configuration.
    UIBuilder(IPresetManager* presetManager, BasicMidiAssignmentManager* midiManager, SmartComponent* root);
    ~UIBuilder() override;
    UIBuilder(const UIBuilder&) = delete;
    UIBuilder& operator=(const UIBuilder&) = delete;

    IPresetManager* GetPresetManager() const override { return m_presetManager; }
    // The part of a multi whose interface this builder builds; 0 for the whole preset.
    virtual int GetPartIndex() const { return 0; }
    BasicMidiAssignmentManager* GetMidiAssignmentManager() const { return m_midiManager; }

    // Builds the description at path into the root. False when the file cannot be opened or a
    // section reported a failure; errors in the description are DescriptionFileError. A build
    // that fails keeps what it built.
    virtual bool BuildUI(const std::string& path, const std::string& instrumentName = {},
                         const std::string& overridePath = {}, bool addResourcesPath = true,
                         const XmlNode* componentsNode = nullptr);
    virtual void UpdateRootCompSize();
    virtual void SetResolution(const std::string& name);
    virtual std::string GetSkinsFolder() const;
    virtual void UpdateImageScaleForDisplay();
    // Shared-component tags the builder does not know; true accepts the element.
    virtual bool BuildCustomSharedComponent(const XmlNode& node);
    virtual SmartComponent* CreateFallbackComponent(const XmlNode& node, const std::string& title, bool& buildChildren);
    // The program's own widget and action tags; none in the framework.
    virtual SmartComponent* CreateComponent(const XmlNode& node, const std::string& title);
    virtual ISmartComponentListener* CreateListener(const XmlNode& node, const std::string& title);
    // The parameter name read as a decimal id; programs resolve their parameters' names.
    virtual int32_t GetParameterId(const std::string& componentName, const std::string& parameterName, bool& internal);
    // Slider views come from the slider factory; true when the tag named one and it was built.
    virtual bool CreateSlider(SmartComponent*& widget, const XmlNode& node, const std::string& tag);
    virtual void PrepareBuild() {}
    virtual bool BuildUIFromXML(const std::string& path, const XmlNode* componentsNode);
    virtual void ConnectPresetBrowserToolbar() {}
    virtual bool BuildChildNodes(const XmlNode& node, SmartComponent* parent, int depth);
    virtual void BuildComponentNode(const XmlNode& node, SmartComponent* parent, int depth);
    virtual void BuildXMLFileComponentNode(SmartComponent* parent, int depth, const XmlNode& node);

    // Components whose children wait: the next BuildUI makes each of them without its
    // children and leaves out the actions that name a part inside it (a description without
    // styles, templates or shared components; otherwise everything is built). Titles that
    // the description does not have are ignored.
    void DeferChildrenOf(std::set<std::string> titles) { m_deferRequested = std::move(titles); }
    // The components BuildUI made without their children, until BuildDeferredParts.
    const std::set<std::string>& GetDeferredComponents() const { return m_deferredRoots; }
    bool HasDeferredParts() const { return !m_deferredRoots.empty(); }
    // Builds what BuildUI left for later from the description it parsed: the children of the
    // deferred components, the actions that name them, and the post-load passes over those
    // alone (the accessibility layers among them). At once true without any. Errors are
    // DescriptionFileError, as with BuildUI; nothing is left pending either way.
    bool BuildDeferredParts();

    SmartComponent* FindComponent(const std::string& name) const;
    ISmartComponentListener* FindAction(const std::string& name) const;
    // The component that an attribute names (constants expanded); none without the attribute
    // unless it is required.
    SmartComponent* GetComponentFromAttribute(const XmlAttribute* attribute, std::string_view attributeName,
                                              std::string_view nodeName, bool required) const;
    // Stores a listed skin as the user's choice; the host view copies its description files
    // and rebuilds with it.
    void SetSkin(const std::string& name);
    // The view that shows the tree (not owned): the one SetSkin rebuilds.
    void SetHostView(BaseView* view) { m_hostView = view; }
    BaseView* GetHostView() const { return m_hostView; }

    // The widget of a node: its tag's creator in the widget tag table; for a tag outside the
    // table the slider factory, then the program's tags (or, for some products, the fallback
    // creator). Clears buildChildren for widgets that read their children themselves. A known
    // tag without a registered creator is an error.
    SmartComponent* CreateWidget(const XmlNode& node, const std::string& tag, const std::string& title,
                                 bool& buildChildren);
    // Adds a created widget to its parent (which then owns it) and to the component table.
    void RegisterComponent(SmartComponent* parent, std::unique_ptr<SmartComponent> widget, const XmlNode& node);

    // Sections.
    bool BuildConstantsAndMacrosNode(const XmlNode* node, bool setMacros);
    void BuildSkins();
    bool BuildResolutionsNode(const XmlNode* node);
    bool BuildPredefinedStylesNode(XmlNode* node);
    bool BuildSharedComponentsNode(const XmlNode* node);
    void BuildSharedComponent(const XmlNode& node);
    void BuildMessageManager(const XmlNode& node);
    // The "actions" section: connections and actions, each action entered in the action table
    // under its title. Every failure is an exception.
    virtual bool BuildActionsNode(const XmlNode* node);
    // The action of an element: its tag's creator in the action tag table, else the program's
    // own listener tags. None when the creation made nothing.
    ISmartComponentListener* CreateController(const XmlNode& node, const std::string& tag, const std::string& title);
    // Wires a new converter from the element's "signal"/"src" and "slot"/"dest" pairs; returns
    // it, or none without a converter. A converter that refuses a connection is an error.
    ISmartComponentListener* ConnectDiscreteConverter(const XmlNode& node, const std::string& title,
                                                      std::unique_ptr<ISmartComponentListener> converter);
    // The pages of a tabbed group from its "controller" children, and the page shown first.
    void BuildGroupControllers(ISmartComponentListener* action, const XmlNode& node, const std::string& title);

    // Includes. Names are relative to the resource folders; "\" reads as "/".
    void LoadIncludedFile(const std::string& fileName, const std::function<void(XmlNode& root)>& callback);
    std::unique_ptr<ParsedXmlDocument> LoadIncludedDocument(const std::string& fileName);
    void IncludeStyleFile(const XmlNode& node);
    void IncludeTemplateFile(const XmlNode& node);
    void IncludeConstantsFile(const XmlNode& node);

    struct DescriptionFile
    {
        std::unique_ptr<ParsedXmlDocument> document;
        int32_t syntaxVersion = 1;
    };
    // Reads and parses one file; errors name it.
    DescriptionFile ReadDescriptionFile(const std::string& path);

    // Developer hooks.
    void SetDebugListener(ISmartComponentListener* listener);
    void SetTutorialEditor(ISmartComponentListener* editor);
    // The debug tools sit above the builder and register the maker of their window here
    // (Debug::RegisterDebugTools); without one no window opens.
    static void SetDebugToolWindowMaker(DebugToolWindowMaker maker);
    static bool HasDebugToolWindowMaker();
    void OpenDebugWindow();
    // Removes the window's listener from the components and deletes the window.
    void CloseDebugWindow();
    juce::DocumentWindow* GetDebugToolWindow() const { return m_debugToolWindow.get(); }
    // The same window as the debug tools' class (defined with it).
    DebugWindow* GetDebugWindow() const;
    // The widget families of the libraries above the framework's core: a library registers the
    // function that registers its creators once (it runs at once and again at the start of each
    // builder, as the builder's own registrations do).
    static void AddFamilyRegistration(void (*registerFamilies)());
    // How those families build a shared component of their own ("color_selector",
    // "multi_sample_memory"): the maker adds what it builds to the objects of its tag in this
    // builder, or replaces them. The builder owns them and destroys them first, while the
    // builder that made their parameter controllers is whole. An empty maker removes the tag's.
    using SharedObjectMaker =
        std::function<void(UIBuilder& builder, const XmlNode& node, std::vector<std::shared_ptr<void>>& objects)>;
    static void SetSharedObjectMaker(std::string_view tag, SharedObjectMaker maker);
    // The objects the makers of a shared tag built here, in their order (none: empty).
    const std::vector<std::shared_ptr<void>>& GetSharedObjects(std::string_view tag) const;
    // Whether the marker file "<mode>mode.txt" exists in the per-user or the system
    // configuration folder.
    static bool IsModeEnabled(const std::string& mode);

    // The tutorial action built last and the zone selection created last, for the tutorial
    // editor (not owned; the action belongs to the actions, the selection to its parent).
    TutorialAction* GetTutorialAction() const { return m_tutorialAction; }
    void SetTutorialAction(TutorialAction* action) { m_tutorialAction = action; }
    TutoZoneSelection* GetLastZoneSelection() const { return m_lastZoneSelection; }
    void SetLastZoneSelection(TutoZoneSelection* selection) { m_lastZoneSelection = selection; }

    SShared& GetContext() { return m_context; }
    const SShared& GetContext() const { return m_context; }
    SmartComponent* GetRootComponent() const { return m_root; }
    // The layouts of the build, in creation order (owned with the other actions).
    const std::vector<Layout*>& GetLayouts() const { return m_layouts; }
    void AddLayout(Layout* layout) { m_layouts.push_back(layout); }
    AccessibilityLayersManager& GetAccessibilityLayers() const { return *m_accessibilityLayers; }
    const std::string& GetLastError() const { return m_lastError; }
    const std::string& GetCurrentDocumentPath() const { return m_currentDocumentPath; }
    const std::string& GetInstrumentName() const { return m_instrumentName; }
    // True when the older keyboard instrument's widget variants are to be built.
    bool UsesLegacyKeyboardWidgets() const
    {
        return m_context.modeWord != 0 && m_instrumentName == kLegacyKeyboardInstrument;
    }
    const std::map<std::string, int64_t>& GetComponentBuildTimes() const { return m_componentBuildMicros; }
    void AddWindowResizer(IWindowResizer* resizer) { m_windowResizers.push_back(resizer); }
    void SetTimerListener(Performance::ITimerListener* listener) { m_timerListener = listener; }

protected:
    // The file name of an include checked and with "/" separators; the resource folder the
    // file is in, prefixed.
    std::string FindIncludedFile(const std::string& fileName) const;
    // Runs body with errors that leave it naming the description file.
    void InDescriptionFile(const std::string& path, const std::function<void()>& body);
    void BuildConstantNode(const XmlNode& node, bool& result);
    double GetConstantDoubleFromParam(const XmlNode& node, const std::string& constantName);
    std::string GetConstantTextFromParam(const XmlNode& node, const std::string& constantName);
    void SetPredefinedMacros();
    void SetGeometryMacrosFromLastChild(const SmartComponent& parent);
    void RunPostLoadPasses();
    void ExchangeListener(ISmartComponentListener*& current, ISmartComponentListener* replacement);
    void LogTimingSummary() const;
    void ReleaseIncludedDocuments();
    void AddResourcesPaths(const std::string& path, const std::string& instrumentName);
    void FinishBuild();
    void RecordUsedComponents() const;
    void ApplyStoredSkin(const std::string& stored);
    // "opengl-bg" of the components node (or its style), and the view's background it names.
    std::string ReadOpenGLBackgroundName(const XmlNode& components) const;
    void AttachOpenGLBackground(const std::string& name);
    std::unique_ptr<ParsedXmlDocument> LoadDocumentAt(const std::string& path);
    // A style or template include: the file named by the node's "filename", read by read
    // while it is the current document, and kept in documents.
    void IncludeDocument(const XmlNode& node, std::vector<std::unique_ptr<ParsedXmlDocument>>& documents,
                         const std::function<void(XmlNode& root)>& read);
    // The "templates" section and the "lookandfeel" element.
    void BuildTemplatesNode(const XmlNode& node);
    void BuildLookAndFeelNode(const XmlNode* node);
    void ApplyLookAndFeelScale(float scale);
    // The generic component attributes of the node, onto the widget.
    void ReadComponentAttributes(SmartComponent& widget, const XmlNode& node);
    // Whether an attribute of the node or of an element under it names a part inside a
    // deferred component.
    bool NamesDeferredPart(const XmlNode& node) const;
    // The titles of the elements under the node, constants expanded.
    void CollectTitlesUnder(const XmlNode& node, std::set<std::string>& titles) const;
    void BuildDeferredChildren(const XmlNode& components);
    void BuildActionNode(const XmlNode& node);
    void Connect(const XmlNode& node);
    void MultiConnect(const XmlNode& node);
    ISmartComponentListener* CreateTabbedGroup(const XmlNode& node, const std::string& tag, const std::string& title);
    const SkinEntry* FindSkin(const std::string& name) const;
    void BuildDefaultSkinConstant(const XmlAttribute* value);
    // The size parameter: "__SIZE__" names it, the resolutions must match its values, and a
    // change of resolution sets it.
    void BuildSizeConstant(const XmlNode& node);
    void CheckSizeParameter();
    void MirrorResolutionInSizeParameter(size_t index);
    // Created on first need and kept as long as the builder.
    IParameterController& SizeParameterController();

    uint32_t m_flags = 0;
    std::string m_descriptionPath;
    std::string m_instrumentName;
    std::string m_lastError;
    std::string m_currentDocumentPath;
    // The document of the running BuildUIFromXML, for the include version check.
    std::string m_mainDocumentPath;
    SmartComponent* m_root;
    std::unique_ptr<AccessibilityLayersManager> m_accessibilityLayers;
    SShared m_context;
    std::vector<IWindowResizer*> m_windowResizers;
    std::vector<Layout*> m_layouts;
    std::map<std::string, int64_t> m_componentBuildMicros;
    std::map<std::string, int64_t> m_actionBuildMicros;
    int32_t m_constantsTotalMicros = 0;
    Performance::ITimerListener* m_timerListener = nullptr;
    std::unique_ptr<juce::DocumentWindow> m_debugToolWindow;
    ISmartComponentListener* m_componentListener = nullptr;
    ISmartComponentListener* m_tutorialEditor = nullptr;
    // The components each of the two listeners was added to, watched so that a component
    // deleted meanwhile (a rebuilt view, a builder outliving its view) is skipped on removal.
    struct ListenedComponents;
    std::shared_ptr<ListenedComponents> m_listened;
    TutorialAction* m_tutorialAction = nullptr;
    TutoZoneSelection* m_lastZoneSelection = nullptr;
    PredefinedStyles m_styles;
    std::vector<std::unique_ptr<ParsedXmlDocument>> m_styleDocuments;
    std::vector<std::unique_ptr<ParsedXmlDocument>> m_templateDocuments;
    // Styles that style files brought in; they outlive a component include that read them.
    std::set<std::string> m_stylesFromStyleFiles;
    // The deferral: the titles asked for, the components built without their children, the
    // titles inside them, and which actions a pass of the actions section builds.
    enum class ActionPass
    {
        All,
        SkipDeferred,
        OnlyDeferred
    };
    std::set<std::string> m_deferRequested;
    std::set<std::string> m_deferredRoots;
    std::unique_ptr<ParsedXmlDocument> m_deferredDocument; // the start's, while parts wait
    std::set<std::string> m_deferredTitles;
    ActionPass m_actionPass = ActionPass::All;
    bool m_resolutionGuard = false;
    BaseView* m_hostView = nullptr;
    IPresetManager* m_presetManager;
    BasicMidiAssignmentManager* m_midiManager;
    bool m_imageScaleSwitch = true;
    std::unique_ptr<IParameterController> m_sizeParameterController;
    // Shared components: the message manager or the tooltip bubble, the text tooltip manager
    // over one of them, and the parameter tooltips over the message manager. The displays are
    // declared first, so that they outlive their managers.
    std::unique_ptr<SmartComponent> m_messageManager;
    std::unique_ptr<Tooltip> m_tooltipBubble;
    std::unique_ptr<TextTooltipManager> m_textTooltipManager;
    std::unique_ptr<ParamTooltipManager> m_paramTooltipManager;
    // The shared components of the families above (the sample memories among them), last so
    // that they go first, while the builder that made their parameter controllers is whole.
    std::map<std::string, std::vector<std::shared_ptr<void>>, std::less<>> m_sharedObjects;
};

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI

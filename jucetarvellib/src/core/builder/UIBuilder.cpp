/*
 * Turns an XML description into the widgets, shared objects and actions of a view, and owns what
 * the view's components do not. The constructor fills m_context with callbacks into the builder
 * and registers the tag creators. BuildUI then checks the file and has BuildUIFromXML go through
 * its sections in a fixed order, since later sections use what earlier ones define. When the tree
 * is complete, RunPostLoadPasses lets the components and actions initialise, and FinishBuild drops
 * the included documents. Parts set aside during a build stay with their parsed document until
 * BuildDeferredParts builds them. The main entry points expect the message thread.
 */
#include "core/builder/UIBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "BasicTools.h"
#include "CLog.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "core/binding/IParameterController.h"
#include "language/description/BuilderConstants.h"
#include "language/description/BuilderText.h"
#include "language/performance/CTiming.h"
#include "language/description/UIBuilderUtils.h"
#include "core/component/AccessibilityLayers.h"
#include "core/component/SmartComponent.h"
#include "language/description/XMLUtils.h"
#include "core/builder/ViewWidgetCreators.h"
#include "core/builder/ParameterActionCreators.h"
#include "core/builder/AnimationActionCreators.h"
#include "core/builder/KnobWidgetCreators.h"
#include "core/builder/StatusWidgetCreators.h"
#include "core/builder/BehaviourCreators.h"
#include "core/graphics/TLookAndFeel.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/widgets/MessageManager.h"
#include "core/widgets/ParamTooltipManager.h"
#include "core/widgets/TextTooltipManager.h"
#include "core/widgets/Tooltip.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/composed/Sliders.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMidiChannels = 16;
constexpr int32_t kMidiControllersPerChannel = 130;

// The caller passes its own __LINE__, so the log entry points at the place that failed and not at
// this helper.
void LogGuiError(int line, const char* operation, const std::string& text)
{
    SignalsDetail::LogLocated("gui", CLog::Error, __FILE__, line, operation, text);
}

// Gives the whole file as bytes. A file that is absent, empty or not regular yields an empty
// string, which BuildUIFromXML treats as having no document.
std::string ReadWholeFile(const std::string& path, bool& opened)
{
    // Only a regular file: a FIFO would wait for a writer for good.
    std::error_code status;
    std::ifstream stream;
    // The overload with an error code reports a bad path as false instead of throwing.
    if (std::filesystem::is_regular_file(path, status))
        stream.open(path, std::ios::binary);
    opened = static_cast<bool>(stream);
    if (!opened)
        return {};
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The list belongs to the process, not to one builder. As a local static it is created on first
// use, so it exists however early a library registers.
std::vector<void (*)()>& FamilyRegistrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}

// One table for every builder in the process. The transparent std::less<> allows a lookup by
// string_view without building a string first.
std::map<std::string, UIBuilder::SharedObjectMaker, std::less<>>& SharedObjectMakers()
{
    static std::map<std::string, UIBuilder::SharedObjectMaker, std::less<>> makers;
    return makers;
}

} // namespace

// Remembers the function for builders made later and also runs it at once. Passing the same
// function twice stores it once but still runs it each time.
void UIBuilder::AddFamilyRegistration(void (*registerFamilies)())
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<void (*)()>& registrations = FamilyRegistrations();
    if (std::find(registrations.begin(), registrations.end(), registerFamilies) == registrations.end())
        registrations.push_back(registerFamilies);
    registerFamilies();
}

// An empty maker takes the tag's entry away, and does nothing if there is none. A maker for a tag
// that already has one replaces it.
void UIBuilder::SetSharedObjectMaker(std::string_view tag, SharedObjectMaker maker)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (maker)
        SharedObjectMakers().insert_or_assign(std::string(tag), std::move(maker));
    else if (const auto found = SharedObjectMakers().find(tag); found != SharedObjectMakers().end())
        SharedObjectMakers().erase(found);
}

const std::vector<std::shared_ptr<void>>& UIBuilder::GetSharedObjects(std::string_view tag) const
{
    // An unknown tag gets this shared empty list, so the returned reference is valid even when
    // nothing was built for the tag.
    static const std::vector<std::shared_ptr<void>> none;
    const auto found = m_sharedObjects.find(tag);
    return found == m_sharedObjects.end() ? none : found->second;
}

// Several callbacks stored in m_context and m_styles capture this builder, so it has to stay at
// its address and outlive every use of them. The built-in creators are registered before those of
// the added families.
UIBuilder::UIBuilder(IPresetManager* presetManager, BasicMidiAssignmentManager* midiManager, SmartComponent* root)
    : m_root(root)
    , m_accessibilityLayers(std::make_unique<AccessibilityLayersManager>("Main Layer"))
    , m_styles(m_context, [this](rapidxml::xml_node<>& include) { IncludeStyleFile(include); })
    , m_presetManager(presetManager)
    , m_midiManager(midiManager)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const char* name : kResetGeometryMacros)
        m_context.doubleConstants[name] = 0.0;
    m_context.rootComponent = root;
    m_context.resourcesFolder = Resources::GetInstance()->GetResourcesFolder();
    // Code that is given only the context reaches the builder's parameter lookup through this
    // callback.
    m_context.parameterIdResolver = [this](const std::string& component, const std::string& parameter, bool& internal) {
        return GetParameterId(component, parameter, internal);
    };
    m_context.parameterControllerGenerator = this;
    // Makes a controller just long enough to ask for the value names and frees it on return. A
    // parameter without a controller gives an empty list.
    m_context.discreteValueNames = [this](int32_t parameterId) {
        const std::unique_ptr<IParameterController> controller(
            CreateParameterController(parameterId, nullptr, nullptr));
        return controller != nullptr ? controller->GetValueNames() : std::vector<std::string>();
    };
    m_context.strict = (m_flags & 2u) != 0;
    // JUCE sets this function pointer in application builds; in a plug-in it stays null.
    m_context.standalone = juce::JUCEApplicationBase::createInstance != nullptr;
    m_context.templateXmlFileLoader = [this](const XmlNode& include) { IncludeTemplateFile(include); };
    // The root is entered by name like any other component, so descriptions can refer to it and
    // the post-load passes visit it too.
    if (root != nullptr)
        m_context.components[kViewComponentName] = root;
    TarvelImageManager::GetInstance()->InitSharedFolder();
    RegisterViewWidgetCreators();
    RegisterStatusWidgetCreators();
    RegisterKnobWidgetCreators();
    RegisterBehaviourActionCreators();
    RegisterParameterActionCreators();
    RegisterAnimationActionCreators();
    // The families of the libraries above, each time, as the builder's own.
    for (void (*registerFamilies)() : FamilyRegistrations())
        registerFamilies();
    // Without a MIDI manager there is nothing to compare. Otherwise its tables have to match 16
    // channels of 130 controllers, or construction stops here.
    if (m_midiManager != nullptr &&
        !m_midiManager->CheckMidiAssignmentConfigSizes(kMidiChannels, kMidiControllersPerChannel))
        THROW_TARVEL_EXCEPTION("MidiAssignmentConfig NbChannels/kNbControllersPerChannel not linked to values on VST3 "
                               "side");
}

// Actions are deleted once per map entry, so an action that is not a layer must be registered
// under one name only. The components in the map are left alone here.
UIBuilder::~UIBuilder()
{
    // The context's raw pointers are cleared before the objects behind them go, so nothing that
    // runs during the teardown can follow them. The tooltip managers go before the bubble, which
    // the text one may point to.
    m_context.paramTooltipManager = nullptr;
    m_context.textTooltipManager = nullptr;
    m_paramTooltipManager.reset();
    m_textTooltipManager.reset();
    m_tooltipBubble.reset();
    m_context.messageManager = nullptr;
    m_messageManager.reset();
    SetDebugListener(nullptr);
    SetTutorialEditor(nullptr);
    m_debugToolWindow.reset();
    // Actions belong to the builder, layers to their manager; components belong to their parents.
    for (auto& [name, action] : m_context.actions)
        if (!m_accessibilityLayers->IsLayer(action))
            delete action;
    m_context.actions.clear();
    m_layouts.clear();
    m_styles.ReleaseDocuments();
}

// Returns false with a message in m_lastError when the file is absent or a section fails, and lets
// exceptions through after noting their text. FinishBuild runs on each of these paths, so no
// included document stays loaded after a failed build.
bool UIBuilder::BuildUI(const std::string& path, const std::string& instrumentName, const std::string& overridePath,
                        bool addResourcesPath, const XmlNode* componentsNode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Performance::ScopedTimer timer("UIBuilder::BuildUI", CLog::Notice, "timing", m_timerListener);
    m_descriptionPath = path;
    m_instrumentName = instrumentName;
    m_lastError.clear();

    bool result = false;
    try
    {
        std::error_code status;
        // Only a regular file: opening a FIFO would wait for a writer for good.
        if (!std::filesystem::is_regular_file(path, status) || !std::ifstream(path, std::ios::binary))
        {
            m_lastError = "[XML] File not existing " + path;
            LogGuiError(__LINE__, "BuildUI", m_lastError);
        }
        else
        {
            CLog::Log("gui", CLog::Notice, "[XML] Parse file ", path);
            if (addResourcesPath)
                AddResourcesPaths(path, instrumentName);
            PrepareBuild();
            // With an override, that file is parsed in full and componentsNode is not used, while
            // m_descriptionPath keeps naming the original path. The qualified name selects this
            // class's own BuildUIFromXML even if a derived class defines another.
            result = overridePath.empty() ? BuildUIFromXML(m_descriptionPath, componentsNode)
                                          : UIBuilder::BuildUIFromXML(overridePath, nullptr);
        }
    }
    catch (const std::exception& error)
    {
        // Kept for the view's error panel; description errors name their file.
        m_lastError = error.what();
        FinishBuild();
        throw;
    }
    catch (...)
    {
        FinishBuild();
        throw;
    }
    FinishBuild();
    // A section can fail without throwing or leaving a message; this gives such a result a text as
    // well.
    if (!result && m_lastError.empty())
        m_lastError = "Build ui failed for file " + path;
    return result;
}

// Without an instrument name, the description's own folder is the only one added.
void UIBuilder::AddResourcesPaths(const std::string& path, const std::string& instrumentName)
{
    Resources* resources = Resources::GetInstance();
    if (instrumentName.empty())
    {
        resources->AddNewResourcesPath(GetParentFolder(path));
        return;
    }
    // Three steps up from the file: for /a/b/c/view.xml the steps give /a/b/c, /a/b and then /a.
    // With an instrument named X, folderA is then /a/X/resources.
    const std::filesystem::path top = std::filesystem::path(path).parent_path().parent_path().parent_path();
    const std::string folderA = (top / instrumentName / "resources").string();
    std::string dataParent;
    const std::string folderB =
        IsDataFolderPath(top.string() + "/", dataParent)
            ? folderA
            : (std::filesystem::path(dataParent).parent_path() / instrumentName / "resources").string();
    CLog::Log("init", CLog::Notice, "[BuildUI Slot] Sorvanel : instrument_resources_path : ", folderB);
    resources->AddNewResourcesPath(folderB);
    resources->AddNewResourcesPath(folderA);
}

// The preset manager's rebuild request counts as served even when the build failed, so a broken
// description is not requested again because of the same flag.
void UIBuilder::FinishBuild()
{
    RecordUsedComponents();
    ReleaseIncludedDocuments();
    if (m_presetManager != nullptr)
        m_presetManager->rebuildRequested = false;
}

// Writes the tags on one line, each followed by a comma, next to the description; main.xml gives
// usedcomponents_main.csv. The file is overwritten by each recorded build. BuildDeferredParts does
// not write it again, so tags met only there are not added.
void UIBuilder::RecordUsedComponents() const
{
    if (!m_context.recordUsedComponents)
        return;
    const std::string path = GetParentFolder(m_descriptionPath) + "/usedcomponents_" +
                             RemoveExtension(GetFileName(m_descriptionPath)) + ".csv";
    CLog::Log("description", CLog::Notice, "Record all used components on file ", path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& tag : m_context.usedTags)
        out << tag << ',';
}

void UIBuilder::ReleaseIncludedDocuments()
{
    // Style entries point into the documents of this build, which go now: a later build must
    // not find them.
    m_context.predefinedStyles.clear();
    m_styles.ReleaseDocuments();
    m_styleDocuments.clear();
    m_templateDocuments.clear();
    m_stylesFromStyleFiles.clear();
}

// The nodes belong to the parsed document, so root and everything found through it are valid only
// while that document lives. A file without a root node throws. With a componentsNode, its
// children are built in place of the file's own "components" section and the actions are left out.
bool UIBuilder::BuildUIFromXML(const std::string& path, const XmlNode* componentsNode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_currentDocumentPath = path;
    m_mainDocumentPath = path;
    bool opened = false;
    std::string text = ReadWholeFile(path, opened);
    std::unique_ptr<ParsedXmlDocument> document;
    if (!text.empty())
        document = ParseDescription(std::move(text), path);
    XmlNode* root = document != nullptr ? document->GetRootNode() : nullptr;
    if (root == nullptr)
    {
        LogGuiError(__LINE__, "BuildUIFromXML", " Error on opening XML document " + m_descriptionPath);
        throw DescriptionFileError("Node (rootnode) required not defined \n  in description file " + path,
                                   TARVEL_SOURCE_FILE_NAME, __LINE__);
    }

    bool result = true;
    // Parts that an earlier build left pending are dropped, because they belong to a document that
    // this build replaces.
    m_deferredRoots.clear();
    m_deferredTitles.clear();
    m_deferredDocument.reset();
    // What the later build takes again is this file's document alone: nothing that an
    // include, a style or a template brings, which go with the build.
    if (componentsNode != nullptr || FindChildElement(*root, "predefined-styles") != nullptr ||
        FindChildElement(*root, "sharedcomponents") != nullptr || FindChildElement(*root, "templates") != nullptr)
        m_deferRequested.clear();
    // With requests still standing, this build's action pass leaves the requested actions for
    // BuildDeferredParts; with none, it builds them all.
    m_actionPass = m_deferRequested.empty() ? ActionPass::All : ActionPass::SkipDeferred;
    InDescriptionFile(path, [&] {
        SShared::IncludeScope scope(m_context, path);
        // Read before any section is built, since the syntax decides how their text is treated. A
        // description without the attribute counts as version 1 and has no dollar syntax; version
        // 2 turns it on.
        m_context.syntaxVersion =
            GetIntAttribute("syntax_version", root, nullptr, 1, m_context.doubleConstants, kMaxInt);
        m_context.dollarSyntax = m_context.syntaxVersion >= 2;

        BuildSkins();
        // The call stands left of && so that the section is built even after an earlier one
        // failed. Once false, the result stays false. The lines below follow the same pattern.
        result = BuildConstantsAndMacrosNode(FindChildElement(*root, "constants"), true) && result;
        // TLookAndFeel is one object for the whole process, so only the instrument with index 0
        // sets it up.
        if (m_context.instrumentIndex == 0)
            BuildLookAndFeelNode(FindChildElement(*root, "lookandfeel"));
        result = BuildResolutionsNode(FindChildElement(*root, "resolutions")) && result;
        result =
            BuildPredefinedStylesNode(const_cast<XmlNode*>(FindChildElement(*root, "predefined-styles"))) && result;
        result = BuildSharedComponentsNode(FindChildElement(*root, "sharedcomponents")) && result;
        if (const XmlNode* templates = FindChildElement(*root, "templates"))
            BuildTemplatesNode(*templates);

        {
            Performance::ScopedTimer timer("BuildComponentsNode", CLog::Info, "timing", m_timerListener);
            const XmlNode* components =
                componentsNode != nullptr ? componentsNode : FindChildElement(*root, "components");
            if (components == nullptr)
                THROW_TARVEL_EXCEPTION("Node (components) required not defined ");
            // A root without a parent stands in for the parent in size expressions. A side of 0
            // counts as not sized yet and leaves its macro as it was: a root of 800 by 0 sets the
            // width to 800 and keeps the old height. This comes before the root's attributes are
            // read, as they may use these macros.
            if (m_root->getParentComponent() == nullptr)
            {
                if (m_root->getWidth() != 0)
                    m_context.doubleConstants[kMacroParentWidth] = m_root->getWidth();
                if (m_root->getHeight() != 0)
                    m_context.doubleConstants[kMacroParentHeight] = m_root->getHeight();
            }
            ReadComponentAttributes(*m_root, *components);
            // The name is read up front, but the background is attached only once the children
            // exist.
            const std::string background = ReadOpenGLBackgroundName(*components);
            result = BuildChildNodes(*components, m_root, 0) && result;
            AttachOpenGLBackground(background);
        }
        if (componentsNode == nullptr)
            result = BuildActionsNode(FindChildElement(*root, "actions")) && result;
    });
    // Templates and deferral requests hold for one build; the next one starts without them.
    m_context.componentTemplates.clear();
    m_actionPass = ActionPass::All;
    m_deferRequested.clear();

    // The parts left for later are built from this same document, not from the file read
    // and parsed again.
    if (!m_deferredRoots.empty())
        m_deferredDocument = std::move(document);

    // The passes come after the actions section, so components and actions can find each other by
    // name. Deferred parts are not there yet and get their own passes in BuildDeferredParts.
    RunPostLoadPasses();
    LogTimingSummary();
    m_currentDocumentPath.clear();
    return result;
}

bool UIBuilder::BuildPredefinedStylesNode(XmlNode* node)
{
    return m_styles.BuildPredefinedStylesNode(node);
}

// Takes down the tooltip and message objects of an earlier build before it reads the section, and
// does so even if the description has no such section. The message manager's entry in the
// component map goes with it, or the post-load passes would call a deleted component.
bool UIBuilder::BuildSharedComponentsNode(const XmlNode* node)
{
    Performance::ScopedTimer timer("UIBuilder::BuildSharedComponentsNode", CLog::Info, "timing", m_timerListener);
    m_context.paramTooltipManager = nullptr;
    m_context.textTooltipManager = nullptr;
    m_paramTooltipManager.reset();
    m_textTooltipManager.reset();
    m_tooltipBubble.reset();
    if (m_messageManager != nullptr)
        m_context.components.erase(MessageManager::kName);
    m_context.messageManager = nullptr;
    m_messageManager.reset();
    UIBuilderUtils::ForEachChildNode(node, m_context, [this](const XmlNode& child) { BuildSharedComponent(child); });
    return true;
}

// The built-in tags are tested first, so a maker set for one of them is never reached. Next come
// the registered makers, and BuildCustomSharedComponent gets whatever is left. The
// "dialog_midi_assign" tag is accepted but creates nothing.
void UIBuilder::BuildSharedComponent(const XmlNode& node)
{
    const std::string tag(NameOf(node));
    if (m_context.recordUsedComponents)
        m_context.usedTags.insert(tag);
    if (tag == "predef-xml-file")
        IncludeStyleFile(node);
    else if (tag == "predefined-style")
        m_styles.BuildPredefinedStyle(const_cast<XmlNode&>(node));
    else if (tag == "template-xml-file")
        IncludeTemplateFile(node);
    else if (tag == "dialog_midi_assign")
        return;
    else if (tag == "text_tooltip")
    {
        // The old manager has to go first, since it points to the bubble that the next line
        // replaces.
        m_textTooltipManager.reset();
        m_tooltipBubble = std::make_unique<Tooltip>();
        m_textTooltipManager = std::make_unique<TextTooltipManager>(m_tooltipBubble.get());
        m_context.textTooltipManager = m_textTooltipManager.get();
    }
    else if (tag == "messagemanager" && m_textTooltipManager != nullptr)
        THROW_TARVEL_EXCEPTION("Can't have both \"text_tooltip\" and \"messagemanager\".");
    else if (tag == "messagemanager")
        BuildMessageManager(node);
    else if (const auto maker = SharedObjectMakers().find(tag); maker != SharedObjectMakers().end())
        maker->second(*this, node, m_sharedObjects[tag]);
    else if (!BuildCustomSharedComponent(node))
        THROW_TARVEL_EXCEPTION("sharedcomponent - Node not existing " + tag);
}

// Replaces the message manager and the two tooltip managers that work through it. Those two are
// destroyed first, because they were given a raw pointer to the manager about to be freed.
void UIBuilder::BuildMessageManager(const XmlNode& node)
{
    m_paramTooltipManager.reset();
    m_textTooltipManager.reset();
    m_context.paramTooltipManager = nullptr;
    m_context.textTooltipManager = nullptr;
    if (m_messageManager != nullptr)
        m_context.components.erase(MessageManager::kName);
    m_messageManager.reset(MessageManager::Create(node, m_context));
    auto* manager = static_cast<MessageManager*>(m_messageManager.get());
    // It lives in the root view, where the description line and the popup are.
    if (m_root != nullptr)
    {
        // A root that renders through OpenGL hands the context over to the popup on the first
        // frame.
        manager->openGLRendering = m_root->GetRenderContext() != nullptr;
        // JUCE's addChildComponent adds the manager without making it visible and does not take
        // ownership; m_messageManager keeps it alive.
        m_root->addChildComponent(manager);
        manager->UpdateAfterChildrenLoading();
    }
    // Only now, with the manager complete and placed in the root, do the context and the component
    // map learn of it. The tooltip managers are then built on top of it.
    m_context.messageManager = manager;
    m_context.components[MessageManager::kName] = manager;
    m_paramTooltipManager = std::make_unique<ParamTooltipManager>(manager);
    m_textTooltipManager = std::make_unique<TextTooltipManager>(manager);
    m_context.paramTooltipManager = m_paramTooltipManager.get();
    m_context.textTooltipManager = m_textTooltipManager.get();
}

// Runs in rounds over the whole view: each component's InitAfterAllGUILoaded, then the actions,
// then the accessibility layers, and last the second initialisation of the components. A component
// in its second round can therefore count on all listed components having finished the first.
void UIBuilder::RunPostLoadPasses()
{
    // Copies: a component may register others while it initialises.
    std::vector<SmartComponent*> components;
    // Since the lists are copies, a component registered during the passes is not visited by them,
    // and a listed one must not be deleted before they end.
    components.reserve(m_context.components.size());
    for (const auto& [name, component] : m_context.components)
        if (component != nullptr)
            components.push_back(component);
    std::vector<ISmartComponentListener*> actions;
    for (const auto& [name, action] : m_context.actions)
        if (action != nullptr)
            actions.push_back(action);
    {
        Performance::ScopedTimer timer("InitAfterAllGUILoaded", CLog::Info, "timing", m_timerListener);
        for (SmartComponent* component : components)
            component->InitAfterAllGUILoaded();
        for (ISmartComponentListener* action : actions)
            action->onAllGUILoaded();
        m_accessibilityLayers->Build(m_context);
        if (!Resources::GetInstance()->IsFrameworkTestProgram())
            ConnectPresetBrowserToolbar();
    }
    {
        Performance::ScopedTimer timer("InitAsynchronouslyAtTheEnd (not asynchronous for now)", CLog::Info, "timing",
                                       m_timerListener);
        for (SmartComponent* component : components)
            component->InitAsynchronouslyAtTheEnd();
    }
}

// Builds what the last build set aside, from the document kept for it. With nothing pending it
// returns true at once, so a repeated call does no harm. The included styles and templates are
// gone by now, which is why BuildUIFromXML defers nothing in descriptions that have such sections.
bool UIBuilder::BuildDeferredParts()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_deferredRoots.empty())
        return true;
    Performance::ScopedTimer timer("UIBuilder::BuildDeferredParts", CLog::Notice, "timing", m_timerListener);
    // Whatever happens, nothing stays pending: a second attempt would meet half a build.
    struct Done
    {
        UIBuilder& builder;
        ~Done()
        {
            builder.m_deferredRoots.clear();
            builder.m_deferredTitles.clear();
            builder.m_deferredDocument.reset();
            builder.m_actionPass = ActionPass::All;
            builder.m_context.componentTemplates.clear();
            builder.m_currentDocumentPath.clear();
        }
    } done{*this};

    const std::string& path = m_descriptionPath;
    XmlNode* root = m_deferredDocument != nullptr ? m_deferredDocument->GetRootNode() : nullptr;
    if (root == nullptr)
        throw DescriptionFileError("Node (rootnode) required not defined \n  in description file " + path,
                                   TARVEL_SOURCE_FILE_NAME, __LINE__);
    m_currentDocumentPath = path;
    m_mainDocumentPath = path;

    // The names present beforehand tell old actions from new ones. With a and b here and a, b and
    // c afterwards, only c gets onAllGUILoaded; the others had that call at the start.
    std::set<std::string> actionsBefore;
    for (const auto& [name, action] : m_context.actions)
        actionsBefore.insert(name);
    InDescriptionFile(path, [&] {
        SShared::IncludeScope scope(m_context, path);
        if (const XmlNode* components = FindChildElement(*root, "components"))
            BuildDeferredChildren(*components);
        // The pass is narrowed so that actions built at the start are not built a second time.
        m_actionPass = ActionPass::OnlyDeferred;
        BuildActionsNode(FindChildElement(*root, "actions"));
        m_actionPass = ActionPass::All;
    });

    // The start's post-load passes, over what this build made alone.
    std::vector<SmartComponent*> components;
    // A deferred title with no component to show for it is passed over.
    for (const std::string& title : m_deferredTitles)
        if (const auto found = m_context.components.find(title);
            found != m_context.components.end() && found->second != nullptr)
            components.push_back(found->second);
    std::vector<ISmartComponentListener*> actions;
    for (const auto& [name, action] : m_context.actions)
        if (action != nullptr && actionsBefore.count(name) == 0)
            actions.push_back(action);
    for (SmartComponent* component : components)
        component->InitAfterAllGUILoaded();
    for (ISmartComponentListener* action : actions)
        action->onAllGUILoaded();
    // The layers are built again over the whole context and not just the new parts.
    m_accessibilityLayers->Build(m_context);
    for (SmartComponent* component : components)
        component->InitAsynchronouslyAtTheEnd();
    return true;
}

// Adds up the component and action times in microseconds and divides only for display. Entries of
// 1500 and 1600 each show as 1 ms, while their total of 3100 shows as 3 ms, so the total can
// exceed the sum of the lines.
void UIBuilder::LogTimingSummary() const
{
    CLog* log = CLog::GetInstance();
    int64_t total = 0;
    const bool debug = log->IsEnabled("timing", CLog::Debug);
    for (const auto* times : {&m_componentBuildMicros, &m_actionBuildMicros})
    {
        for (const auto& [key, micros] : *times)
        {
            total += micros;
            if (debug)
            {
                std::ostringstream line;
                line << "[" << key << "] BuildUI Loading time : " << micros / 1000 << " ms.";
                log->Write("timing", CLog::Debug, line);
            }
        }
    }
    // The lines per entry need the debug level, the four totals below only the info level.
    if (!log->IsEnabled("timing", CLog::Info))
        return;
    std::ostringstream constants, all, images, done;
    constants << "[CONSTANTS] BuildUI Loading time : " << m_constantsTotalMicros / 1000 << " ms.";
    all << "[COMPONENTS+ACTIONS] BuildUI Loading time : " << total / 1000 << " ms.";
    images << "[IMAGES] BuildUI Loading time : " << TarvelImageManager::GetInstance()->GetLoadTimeMicroseconds() / 1000
           << " ms.";
    done << "[XML] Parse file OK. (" << m_context.components.size() << " Components)";
    for (const auto* line : {&constants, &all, &images, &done})
        log->Write("timing", CLog::Info, *line);
}

// Returns null for an unknown name, and the map keeps its size, as find adds no entry.
SmartComponent* UIBuilder::FindComponent(const std::string& name) const
{
    const auto found = m_context.components.find(name);
    return found != m_context.components.end() ? found->second : nullptr;
}

ISmartComponentListener* UIBuilder::FindAction(const std::string& name) const
{
    const auto found = m_context.actions.find(name);
    return found != m_context.actions.end() ? found->second : nullptr;
}

// An absent attribute gives null, or an error if it is required. An attribute that is present but
// names no known widget throws even when it is optional, so a misspelt name does not pass for an
// absent one.
SmartComponent* UIBuilder::GetComponentFromAttribute(const XmlAttribute* attribute, std::string_view attributeName,
                                                     std::string_view nodeName, bool required) const
{
    if (attribute == nullptr)
    {
        if (required)
            ThrowRequiredAttribute(attributeName, {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
        return nullptr;
    }
    const std::string name = m_context.BasicShared::ExpandConstants(std::string(ValueOf(*attribute)));
    SmartComponent* component = FindComponent(name);
    if (component == nullptr)
        THROW_TARVEL_EXCEPTION("Widget (" + name + ") not found on node " + std::string(nodeName));
    return component;
}

// True tells BuildSharedComponent that the tag was dealt with; false makes it throw "Node not
// existing".
bool UIBuilder::BuildCustomSharedComponent(const XmlNode&)
{
    return true;
}

// Offers no widget of its own but sets the flag for the node's children.
SmartComponent* UIBuilder::CreateFallbackComponent(const XmlNode&, const std::string&, bool& buildChildren)
{
    buildChildren = true;
    return nullptr;
}

SmartComponent* UIBuilder::CreateComponent(const XmlNode&, const std::string&)
{
    return nullptr;
}

ISmartComponentListener* UIBuilder::CreateListener(const XmlNode&, const std::string&)
{
    return nullptr;
}

// Returns false and leaves widget untouched when the tag is no slider type, so the caller can try
// something else.
bool UIBuilder::CreateSlider(SmartComponent*& widget, const XmlNode& node, const std::string& tag)
{
    if (!IsSliderTypeName(tag))
        return false;
    // The title as the component walk resolved it (it has checked that there is one).
    const XmlAttribute* title = FindAttribute(node, "title");
    const std::string name =
        title != nullptr ? m_context.BasicShared::ExpandConstants(std::string(ValueOf(*title))) : std::string();
    widget = CreateSliderComposer(node, name, m_midiManager, m_context);
    return true;
}

// Takes the parameter name itself as the number, so "12" stands for id 12. The component name and
// the flag are not used, and the flag keeps the caller's value.
int32_t UIBuilder::GetParameterId(const std::string&, const std::string& parameterName, bool&)
{
    return StandardStoi(parameterName);
}

std::string UIBuilder::GetSkinsFolder() const
{
    return kDefaultSkinsFolder;
}

// Picks the image set for the screen the root is on, so that images keep at least the current
// resolution's percentage after division by the display scale. It does nothing if the current
// resolution is not listed or its name holds no percentage.
void UIBuilder::UpdateImageScaleForDisplay()
{
    const auto current =
        std::find_if(m_context.resolutions.begin(), m_context.resolutions.end(),
                     [&](const ResolutionEntry& entry) { return entry.name == m_context.currentResolution; });
    if (current == m_context.resolutions.end() || m_root == nullptr)
        return;
    const std::optional<int32_t> percentage = ReadPercentage(current->name);
    if (!percentage)
        return;
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(m_root->getScreenPosition(), false);
    if (display == nullptr)
        return;
    const float scale = static_cast<float>(display->scale);
    // The first entry that is large enough wins, so the result depends on the list's order. With
    // entries of 100, 150 and 200, a current 100 and a scale of 2, the quotients are 50, 75 and
    // 100, which selects 200. At a scale of 3 none is enough and the last entry stays chosen.
    const ResolutionEntry* chosen = &m_context.resolutions.back();
    for (const ResolutionEntry& entry : m_context.resolutions)
    {
        const std::optional<int32_t> candidate = ReadPercentage(entry.name);
        if (candidate && static_cast<float>(*candidate) / scale >= static_cast<float>(*percentage))
        {
            chosen = &entry;
            break;
        }
    }
    if (m_imageScaleSwitch)
        TarvelImageManager::GetInstance()->SetScale(chosen->imagePath);
}

// Adds the file's path to errors raised while its content is built. An error that already carries
// a path goes on unchanged, so with nested includes the message names the innermost file.
// Exceptions of types not caught here pass through without a path.
void UIBuilder::InDescriptionFile(const std::string& path, const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const DescriptionFileError&)
    {
        throw;
    }
    catch (const CException& error)
    {
        throw DescriptionFileError(std::string(error.what()) + "\n  in description file " + path,
                                   TARVEL_SOURCE_FILE_NAME, __LINE__);
    }
}

void UIBuilder::BuildTemplatesNode(const XmlNode& node)
{
    LoadComponentTemplates(node, m_context);
}

// A description without this section leaves the process-wide look and feel as it is.
void UIBuilder::BuildLookAndFeelNode(const XmlNode* node)
{
    if (node != nullptr)
        TLookAndFeel::GetInstance()->InitFromXML(*node, m_context);
}

void UIBuilder::ApplyLookAndFeelScale(float scale)
{
    TLookAndFeel::GetInstance()->SetScale(scale);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI

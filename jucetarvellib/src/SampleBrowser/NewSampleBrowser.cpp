/*
 * Runs the sample browser: a bank list, a sample list and the parameters that hold the paths of
 * the loaded samples. What is loaded and what is being looked at are separate state: choosing a
 * bank changes only the shown folder and bank, while choosing a sample writes a parameter.
 * UpdateViewFromModel turns a parameter's path back into loaded folder, bank and selection, and
 * RefreshLists brings the lists in line with both. Imports and removals work on disk first and
 * refresh afterwards. Children must be loaded before the lists are used, and the interface calls
 * belong on the message thread.
 */
#include "SampleBrowser/NewSampleBrowser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <boost/signals2/signal.hpp>

#include "platform/AtomicFile.h"
#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "SampleBrowser/SampleBrowserNames.h"
#include "SampleBrowser/SampleFolders.h"
#include "SampleBrowser/SampleImports.h"
#include "Samples/ISamplesManager.h"
#include "binding/IParameterData.h"
#include "binding/ParametersAttributes.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"
#include "presets/manager/SoundDesignModes.h"
#include "widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;
namespace Names = SampleBrowserNames;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;
using SampleImports::PathOf;

namespace
{
// Matched as a prefix, so several parameters can each hold the path of one slot; the next two
// names are compared whole.
constexpr const char* kPathPrefix = "sample-path";
constexpr const char* kCurrentSample = "current-sample";
constexpr const char* kCuePath = "cue-sample-path";

// Folder and bank names are compared as text in this file, so paths are brought into this one form
// before they are stored or compared.
std::string Utf8(const fs::path& path)
{
    return SampleFolders::SlashPath(path);
}

void LogSampleError(const std::string& text)
{
    TLOG("sample", CLog::Error, text);
}

void LogFileError(const std::string& text)
{
    TLOG("internal", CLog::Error, text);
}

// The text is only a marker: the callers that read the folder list catch the exception and log a
// message of their own.
[[noreturn]] void ThrowCorrupt()
{
    throw std::runtime_error("corrupt");
}

// The user-folder file's document: read when it exists, else a fresh "rootnode".
std::unique_ptr<juce::XmlElement> ReadFolderList(const fs::path& file, bool mustExist)
{
    // With an error code a failed query does not throw; it counts as a file that does not exist.
    std::error_code error;
    if (!fs::exists(file, error))
    {
        // Null tells the remover that there is nothing to remove, while the adder gets an empty
        // document to fill.
        if (mustExist)
            return nullptr;
        return std::make_unique<juce::XmlElement>("rootnode");
    }
    std::ifstream stream(file, std::ios::binary);
    // A file that exists but cannot be opened counts as corrupt. Returning a fresh document
    // instead would let the next write replace the user's list.
    if (!stream)
        ThrowCorrupt();
    std::ostringstream text;
    text << stream.rdbuf();
    std::unique_ptr<juce::XmlElement> root = juce::parseXML(juce::String::fromUTF8(text.str().c_str()));
    // Also refuses well-formed XML with another root element, so a foreign document is not
    // extended and written back.
    if (root == nullptr || !root->hasTagName("rootnode"))
        ThrowCorrupt();
    return root;
}

// Returns false when the file could not be written. The atomic write is meant to leave either the
// old list or the new one, not a part of it.
bool WriteFolderList(const juce::XmlElement& root, const fs::path& file)
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "utf-8";
    const juce::String text = root.toString(format);
    return Platform::WriteFileAtomically(Utf8(file), text.toStdString());
}
} // namespace

// The signals this browser emits. The registry keeps pointers to these members, so the object must
// stay in place for as long as the browser can be connected.
struct NewSampleBrowser::OwnSignals
{
    // Carries the file name without folder and extension, or "Empty" when no sample is loaded.
    boost::signals2::signal<void(const std::string&)> fileNameChanged;
    // Carries the whole path and is not sent while that path is empty.
    boost::signals2::signal<void(const std::string&)> samplePathChanged;
    boost::signals2::signal<void()> openFolderNavigator;
    boost::signals2::signal<void()> openFileNavigator;
    boost::signals2::signal<void(const std::string&)> removedSample;
    boost::signals2::signal<void(const std::string&)> removedFolder;
    // Carries 1 for the factory area and 0 for the user area.
    boost::signals2::signal<void(int)> switchedToFactoryBankList;
    boost::signals2::signal<void()> sampleDoubleClicked;
};

// Builds a browser from its description node, with the node's style as a second source of
// attributes. The constructor checks the parameters and throws if they do not fit.
std::unique_ptr<NewSampleBrowser> NewSampleBrowser::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                           SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    NewSampleBrowserSettings settings;
    settings.defaultBank = context.GetRequiredStringAttribute(Names::kDefaultBank, &node, style, {});
    settings.defaultSample = context.GetRequiredStringAttribute(Names::kDefaultSample, &node, style, {});
    settings.defaultUserBank = context.GetRequiredStringAttribute(Names::kDefaultUserBank, &node, style, {});
    // The only optional setting; left empty, the banks lie directly in the factory and user
    // folders.
    if (const XmlAttribute* a = GetAttribute(Names::kBankSubfolder, &node, style))
        settings.bankSubfolder = context.ExpandConstants(std::string(ValueOf(*a)));
    const DeclarativeUI::ParametersAttributes attributes =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // Without a samples manager the root is empty, which the constructor refuses.
    const std::string root =
        context.samplesManager != nullptr ? context.samplesManager->GetSampleRootFolder() : std::string();
    auto browser = std::make_unique<NewSampleBrowser>(name, context.parameterControllerGenerator, attributes.paramIds,
                                                      attributes.paramNames, root, settings);
    // Set only after construction, so the constructor and what it calls cannot use m_context.
    browser->SetContext(&context);
    return browser;
}

// Sorts the given parameters by name into path slots, slot selector and cue, then refuses
// descriptions that the rest of the class could not work with.
NewSampleBrowser::NewSampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<int32_t>& ids, const std::vector<std::string>& names,
                                   const std::string& sampleRoot, const NewSampleBrowserSettings& settings)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , IViewControlled(generator, ids, this)
    , m_sampleRootFolder(sampleRoot)
    , m_signals(std::make_unique<OwnSignals>())
    , m_settings(settings)
{
    // Ids and names belong together by position; surplus entries of the longer list are ignored.
    for (size_t i = 0; i < ids.size() && i < names.size(); ++i)
    {
        // rfind with position 0 tests only the start of the name, so "sample-path" and
        // "sample-path-2" both match.
        if (names[i].rfind(kPathPrefix, 0) == 0)
            m_pathParameters.push_back(ids[i]);
        else if (names[i] == kCurrentSample)
            m_slotSelector = ids[i];
        else if (names[i] == kCuePath)
        {
            m_hasCue = true;
            m_cueParameter = ids[i];
        }
    }
    // Slot numbers follow ascending ids and not the order in the description: ids 12, 10, 11 make
    // id 10 slot 0.
    std::sort(m_pathParameters.begin(), m_pathParameters.end());
    m_slotCount = static_cast<uint32_t>(m_pathParameters.size());
    // A selector of -1 means that no parameter was named as the current slot; the first path is
    // then the current one.
    m_singleSlot = m_slotSelector == -1;
    // Without a slot there is nothing to browse for: the description is refused.
    if (m_pathParameters.empty())
        THROW_TARVEL_EXCEPTION("SampleBrowser : no sample-path parameter.");
    // CurrentPathParamId uses the selector's value index as a slot index, so there must be exactly
    // one value for each slot.
    if (!m_singleSlot && GetParameterController(m_slotSelector).GetNumValues() != static_cast<int32_t>(m_slotCount))
        THROW_TARVEL_EXCEPTION(
            "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.");
    for (const int32_t id : m_pathParameters)
    {
        // The browser reads and writes these parameters as text, so each must be a text or data
        // parameter.
        const IParameterController& path = GetParameterController(id);
        if (!path.IsTextValue() && !IsDataParameter(path))
            THROW_TARVEL_EXCEPTION("SampleBrowser : Sample path param must be a data.");
    }
    if (m_sampleRootFolder.empty())
        THROW_TARVEL_EXCEPTION("SampleBrowser : sample root folder not defined.");
}

NewSampleBrowser::~NewSampleBrowser()
{
    // The buttons would otherwise keep this object in their listener lists after it is gone.
    RemoveButtons();
}

// Stops listening to the buttons and forgets them. Null pointers are skipped, so it can run before
// the buttons are found and again after they are removed.
void NewSampleBrowser::RemoveButtons()
{
    for (SmartComponent* button : {m_closeButton, m_importFolderButton, m_importSampleButton})
        if (button != nullptr)
            DeclarativeUI::RemoveListener(button, this);
    m_closeButton = m_importFolderButton = m_importSampleButton = nullptr;
}

// For a subfolder "Drums" this is "/Drums"; without one it is empty, so no stray slash ends up in
// the folder names that are compared later.
std::string NewSampleBrowser::BankSubfolderSuffix() const
{
    return m_settings.bankSubfolder.empty() ? std::string() : "/" + m_settings.bankSubfolder;
}

// Relative to the sample root, and possibly two levels deep. m_shownFolder and m_loadedFolder hold
// the same form, which makes them comparable with this text.
std::string NewSampleBrowser::FactoryBankFolder() const
{
    return Names::kFactoryFolder + BankSubfolderSuffix();
}

std::string NewSampleBrowser::UserBankFolder() const
{
    return Names::kUserFolder + BankSubfolderSuffix();
}

std::string NewSampleBrowser::UserFolderFile() const
{
    return m_sampleRootFolder + "/" + Names::kFolderListFile;
}

// With root "/S", area "A" and bank "Bass" the result is "/S/A/Bass". The area is expected to
// include the bank subfolder already.
std::string NewSampleBrowser::BankFolderPath(const std::string& areaFolder, const std::string& bank) const
{
    return m_sampleRootFolder + "/" + areaFolder + "/" + bank;
}

// The parameter that a chosen sample is written to. It follows the slot selector at each call, so
// it should not be kept across a slot change.
int32_t NewSampleBrowser::CurrentPathParamId()
{
    if (m_singleSlot)
        return m_pathParameters.front();
    const int32_t index = GetParameterController(m_slotSelector).GetValueIndex();
    // The clamp keeps a value outside the range inside the vector: with three slots, 5 gives the
    // last slot and -1 the first.
    return m_pathParameters[static_cast<size_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(m_slotCount) - 1))];
}

std::string NewSampleBrowser::PathText(int32_t id)
{
    // The parameter's text may carry bytes behind a terminating zero; only the part before it is
    // the path. Without a zero, find gives npos and the min keeps the full length.
    const std::string_view raw = GetParameterController(id).GetTextValue();
    return std::string(raw.substr(0, std::min(raw.size(), raw.find('\0'))));
}

// ---- Building --------------------------------------------------------------------------------

SmartComponent* NewSampleBrowser::FindPart(const std::string& name)
{
    // A list inside a zoomable view is the view's content rather than one of its child
    // records: the build's table of names finds it, and it must lie inside this browser.
    if (m_context != nullptr)
    {
        // isParentOf rejects a component of the same name that belongs to another part of the
        // interface.
        const auto found = m_context->components.find(name);
        if (found != m_context->components.end() && found->second != nullptr && isParentOf(found->second))
            return found->second;
    }
    return GetChild(name, true);
}

// Finds the parts the browser cannot work without, by names derived from its own: a browser named
// "B" needs "B_SampleList", "B_Close" and so on. A missing part, or a list of another type, is an
// exception.
void NewSampleBrowser::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string n = getName().toStdString();
    m_factoryBankList = dynamic_cast<NewSampleBankList*>(FindPart(n + "_FactoryBankList"));
    if (m_factoryBankList == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find sample factory bank list component.");
    m_userBankList = dynamic_cast<NewSampleBankList*>(FindPart(n + "_UserBankList"));
    if (m_userBankList == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find sample user bank list component.");
    m_sampleList = dynamic_cast<NewSampleList*>(FindPart(n + "_SampleList"));
    if (m_sampleList == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find sample list component.");
    // Must come before the pointers are replaced, or buttons found by an earlier call would go on
    // reporting to this browser.
    RemoveButtons();
    m_closeButton = FindPart(n + "_Close");
    if (m_closeButton == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find close button.");
    m_importFolderButton = FindPart(n + "_ImportFolder");
    if (m_importFolderButton == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find import folder button.");
    m_importSampleButton = FindPart(n + "_ImportSample");
    if (m_importSampleButton == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find import sample button.");
    // The lists call back through owner, so it has to be set before they are filled for the first
    // time.
    for (NewSampleBankList* list : {m_factoryBankList, m_userBankList})
    {
        list->owner = this;
        list->defaultUserBank = m_settings.defaultUserBank;
        list->bankSubfolder = m_settings.bankSubfolder;
    }
    // Tells the two bank lists apart: the first shows factory and user banks, the second serves
    // the view of the user's own folders.
    m_factoryBankList->factoryAndUserMode = true;
    m_userBankList->factoryAndUserMode = false;
    m_sampleList->owner = this;
    m_sampleList->defaultItemName = m_settings.defaultSample;
    for (SmartComponent* button : {m_closeButton, m_importFolderButton, m_importSampleButton})
        DeclarativeUI::AddListener(button, this);
    // Matches the normal view; SelectBankList and ShowBankList switch to the other list when the
    // user-folder view is on.
    m_currentBankList = m_factoryBankList;
}

void NewSampleBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // The first fill of the lists and the first signals about the loaded sample, from whatever the
    // parameter holds now.
    UpdateViewFromModel(CurrentPathParamId());
    MessagePopup* popup = nullptr;
    if (m_context != nullptr)
    {
        const auto found = m_context->components.find("MessagePopup");
        if (found != m_context->components.end())
            popup = dynamic_cast<MessagePopup*>(found->second);
    }
    // Loading errors are shown in this popup, so an interface without it is refused at start
    // rather than at the first error.
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    m_popup = popup;
}

// ---- Signals and slots -----------------------------------------------------------------------

bool NewSampleBrowser::RegisterSignalImpl(const std::string& name)
{
    // Called by GetSignal when a name is first asked for. The addresses registered here are those
    // of members of m_signals; names that are not the browser's own go to the base class.
    OwnSignals& s = *m_signals;
    if (name == Names::kFileNameChanged)
        RegisterSignal(name, &s.fileNameChanged);
    else if (name == "SamplePathChanged")
        RegisterSignal(name, &s.samplePathChanged);
    else if (name == Names::kOpenFolderNavigator)
        RegisterSignal(name, &s.openFolderNavigator);
    else if (name == Names::kOpenFileNavigator)
        RegisterSignal(name, &s.openFileNavigator);
    else if (name == Names::kRemovedSample)
        RegisterSignal(name, &s.removedSample);
    else if (name == Names::kRemovedFolder)
        RegisterSignal(name, &s.removedFolder);
    else if (name == Names::kSwitchedToFactoryBankList)
        RegisterSignal(name, &s.switchedToFactoryBankList);
    else if (name == "SampleDoubleClicked")
        RegisterSignal(name, &s.sampleDoubleClicked);
    else
        return SmartComponent::RegisterSignalImpl(name);
    return true;
}

// Creates a slot when GetSlot first asks for it. The functions capture this, which holds because
// the slot registry belongs to the same object.
bool NewSampleBrowser::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    if (name == Names::kAddFolder)
        RegisterSlot<Text>(name, [this](const std::string& path) { ImportFolder(path, true); });
    else if (name == Names::kAddSample)
        RegisterSlot<Text>(name, [this](const std::string& path) { ImportSample(path, true, true); });
    else if (name == Names::kAddSamples)
        RegisterSlot<Text>(name, [this](const std::string& text) {
            // Several paths separated by semicolons. A single file is also loaded; of several,
            // none is loaded and the lists are refreshed once after the loop.
            std::vector<std::string> parts;
            SplitString(text, parts, ";");
            const bool only = parts.size() == 1;
            for (const std::string& part : parts)
                ImportSample(part, only, only);
            RefreshLists(false, true, true, false);
        });
    else if (name == Names::kAddMultipleSamples)
        RegisterSlot<Text>(name, [this](const std::string& text) { ImportMultiple(text); });
    else if (name == Names::kLoadPrevious)
        RegisterSlot<void()>(name, [this] { LoadRelative(-1, true); });
    else if (name == Names::kLoadNext)
        RegisterSlot<void()>(name, [this] { LoadRelative(1, true); });
    else if (name == Names::kLoadingFailed)
        RegisterSlot<void()>(name, [this] { ShowLoadingError({}); });
    else if (name == Names::kLoadInSampleRoot)
        RegisterSlot<Text>(name, [this](const std::string& text) { LoadInSampleRoot(text); });
    else if (name == Names::kViewFactoryBankList)
        RegisterSlot<void(int)>(name, [this](int value) { ViewFactoryBankList(value); });
    else if (name == "CloseBrowser")
        RegisterSlot<void()>(name, [this] { Hide(); });
    else if (name == "ClearSelection")
        RegisterSlot<void()>(name, [this] {
            // Forgets the loaded path for the display only; the parameter keeps its value, so its
            // next update can bring the selection back.
            m_loadedSamplePath.clear();
            RefreshLists(true, true, true, false);
        });
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

// Zero turns on the view of the user's own folders, a positive value shows the factory banks, and
// a negative one shows the user banks in the normal view.
void NewSampleBrowser::ViewFactoryBankList(int value)
{
    // Set before ShowBankList runs, because that picks the bank list by this flag.
    m_userFolderView = value == 0;
    if (m_sampleList != nullptr)
        m_sampleList->explorerMode = m_userFolderView;
    ShowBankList(value > 0);
}

// ---- Showing ---------------------------------------------------------------------------------

void NewSampleBrowser::TakeFocus()
{
    // True also covers the children: a list that already has the focus keeps it.
    if (hasKeyboardFocus(true))
        return;
    // Hide switches this off, so it has to be on again before the focus is requested.
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

void NewSampleBrowser::Show()
{
    // Each opening starts at the bank of the loaded sample, whatever was being browsed when the
    // window was last closed.
    JUCE_ASSERT_MESSAGE_THREAD
    m_shownFolder = m_loadedFolder;
    m_shownBank = m_loadedBank;
    RefreshLists(true, true, true, false);
    if (m_currentBankList != nullptr)
    {
        m_currentBankList->setWantsKeyboardFocus(true);
        m_currentBankList->grabKeyboardFocus();
    }
    // Comes before TakeFocus, since JUCE gives the keyboard focus only to a component that is
    // showing.
    setVisible(true);
    TakeFocus();
}

void NewSampleBrowser::Hide()
{
    // A hidden browser should not be offered the focus; Show and TakeFocus turn this on again.
    setWantsKeyboardFocus(false);
    setVisible(false);
}

// Steps through the samples by key in the normal view and leaves the keys to the sample list in
// the user-folder view. False lets JUCE offer the key to the parent.
bool NewSampleBrowser::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
        Hide();
    if (m_userFolderView && m_sampleList != nullptr)
        return m_sampleList->keyPressed(key);
    if (m_sampleList == nullptr)
        return false;
    if (code == juce::KeyPress::returnKey)
    {
        // Return takes the selected sample, or the first one if nothing is selected; Activate
        // ignores the index when the list is empty.
        int64_t index = m_sampleList->GetSelectedIndex(false);
        if (index == -1)
            index = 0;
        Activate(index, true);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
    {
        // Up gives -1, down 1 and right 0, which activates the current sample again. The false
        // marks the step as moving through the list and not as choosing.
        LoadRelative(code == juce::KeyPress::upKey ? -1 : (code == juce::KeyPress::downKey ? 1 : 0), false);
        return true;
    }
    return false;
}

void NewSampleBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The buttons are told apart by address. The import buttons only ask for a file dialog; the
    // chosen paths come in later through the import slots.
    if (component == nullptr)
        return;
    if (component == m_closeButton)
        Hide();
    else if (component == m_importFolderButton)
        m_signals->openFolderNavigator();
    else if (component == m_importSampleButton)
        m_signals->openFileNavigator();
}

// Drops the pointer to a button that is being destroyed, so that RemoveButtons does not touch it
// afterwards.
void NewSampleBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    for (SmartComponent** button : {&m_closeButton, &m_importFolderButton, &m_importSampleButton})
        if (*button == component)
            *button = nullptr;
}

// ---- The model -------------------------------------------------------------------------------

void NewSampleBrowser::UpdateViewFromModel(int32_t id)
{
    // Reacts to one parameter: the slot selector, the current path or the cue path. The paths of
    // other slots are ignored, as they are not on display.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_singleSlot && id == m_slotSelector)
    {
        m_updating = true;
        // A slot change is handled as a change of the path it now points to. This goes one level
        // deep, since a path parameter is not the selector.
        UpdateViewFromModel(CurrentPathParamId());
        m_updating = false;
        return;
    }
    const bool isPath = id == CurrentPathParamId();
    const bool isCue = m_hasCue && id == m_cueParameter;
    if (!isPath && !isCue)
        return;
    const std::string p = PathText(id);
    // An empty path stands for the default sample, which is shown as part of the default factory
    // bank. Without a default sample the folder and bank stay as they are.
    if (p.empty())
    {
        if (!m_settings.defaultSample.empty())
        {
            m_loadedFolder = FactoryBankFolder();
            m_loadedBank = m_settings.defaultBank;
        }
        if (isPath)
            m_loadedSamplePath = m_settings.defaultSample;
    }
    else
    {
        const bool inRoot = SampleImports::StartsInRoot(p, m_sampleRootFolder);
        const fs::path path = PathOf(p);
        (isPath ? m_loadedSamplePath : m_cuePath) = Utf8(path);
        // Reads bank and folder off the path. Without a subfolder, "/S/A/Bass/k.wav" gives bank
        // "Bass" and folder "A". With subfolder "Sub", "/S/A/Sub/Bass/k.wav" gives bank "Bass" and
        // folder "A/Sub".
        fs::path f = path.parent_path();
        if (m_userFolderView)
        {
            // In this view the bank is the whole path of the user's folder. A sample chosen two
            // levels below it has depth 2, so "/U/x/y/k.wav" climbs from "/U/x/y" to "/U".
            for (int64_t up = 0; up < m_folderDepth; ++up)
                f = f.parent_path();
            m_loadedBank = Utf8(f);
        }
        else
            m_loadedBank = Utf8(f.filename());
        const fs::path g = f.parent_path();
        if (m_settings.bankSubfolder.empty())
        {
            if (!m_hasCue)
                m_loadedFolder = Utf8(g.filename());
        }
        else if (m_userFolderView)
            m_loadedFolder = Utf8(g);
        else
            m_loadedFolder = Utf8(g.parent_path().filename()) + BankSubfolderSuffix();
        // A path inside the sample root that lies in neither area matches no list, so the default
        // factory bank stands in for it.
        if (inRoot && m_loadedFolder != FactoryBankFolder() && m_loadedFolder != UserBankFolder())
        {
            m_loadedBank = m_settings.defaultBank;
            m_loadedFolder = FactoryBankFolder();
        }
    }
    // A cue only moves the selection. The loaded sample has not changed, so its signals are not
    // sent.
    if (isCue && !isPath)
    {
        RefreshLists(false, false, false, true);
        return;
    }
    // Nothing is reloaded or refilled here: a model change only adjusts the selection in the lists
    // as they stand.
    RefreshLists(false, false, false, false);
    m_signals->fileNameChanged(m_loadedSamplePath.empty() ? std::string("Empty")
                                                          : Utf8(PathOf(m_loadedSamplePath).stem()));
    if (!m_loadedSamplePath.empty())
        m_signals->samplePathChanged(m_loadedSamplePath);
}

// Sets what is shown and announces the area, but leaves the lists as they are; the caller has to
// refresh them now or by message.
void NewSampleBrowser::SelectBankList(bool factory, const std::string& bank)
{
    m_shownFolder = factory ? FactoryBankFolder() : UserBankFolder();
    m_currentBankList = m_userFolderView ? m_userBankList : m_factoryBankList;
    m_shownBank = bank;
    // ShowBankList returns at once while this is set. A control that answers the signal through
    // the ViewFactoryBankList slot thus cannot override the bank just selected.
    m_switching = true;
    m_signals->switchedToFactoryBankList(factory ? 1 : 0);
    m_switching = false;
}

// Changes area or list at the user's request and keeps the selected bank name if there is one.
void NewSampleBrowser::ShowBankList(bool factory)
{
    if (m_switching)
        return;
    const std::string folder = factory ? FactoryBankFolder() : UserBankFolder();
    NewSampleBankList* list = m_userFolderView ? m_userBankList : m_factoryBankList;
    // Read before m_currentBankList is replaced, so this is the selection of the list that is
    // being left.
    std::string bank = m_currentBankList != nullptr ? m_currentBankList->GetSelectedName() : std::string();
    if (bank.empty())
        bank = factory ? m_settings.defaultBank : m_settings.defaultUserBank;
    // Avoids reloading the lists from disk when folder, list and bank are all unchanged.
    if (folder == m_shownFolder && list == m_currentBankList && bank == m_shownBank)
        return;
    m_shownFolder = folder;
    m_currentBankList = list;
    m_shownBank = bank;
    RefreshLists(true, true, true, false);
}

// Brings both lists in line with the shown bank and marks the loaded sample in it. The reload
// flags are passed on to the lists, refill gives the sample list its folder again, and forCue
// selects the cue path instead of the loaded one.
void NewSampleBrowser::RefreshLists(bool reloadBanks, bool reloadSamples, bool refill, bool forCue)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string bank = m_shownBank.empty() ? m_settings.defaultBank : m_shownBank;
    if (m_currentBankList != nullptr)
    {
        // The bank list has to come first: its selected item tells whether a factory bank is
        // shown, and the sample list is filled according to that.
        m_currentBankList->SetFolder(m_sampleRootFolder, reloadBanks, true, false);
        m_currentBankList->SelectByName(bank);
        if (const NewSampleBrowserItem* last = m_currentBankList->GetLastSelectedItem())
            m_showingFactoryBanks = last->IsProtected();
    }
    if (m_sampleList == nullptr)
        return;
    if (refill)
    {
        // In the user-folder view the bank is itself a full path; otherwise the path is put
        // together from root, area and bank.
        if (m_userFolderView)
            m_sampleList->SetFolder(bank, reloadSamples, false, false);
        else
        {
            // The entry for the default sample appears in one place only: the default bank while
            // factory banks are shown, and only if a default sample is set.
            const bool withDefault =
                m_showingFactoryBanks && bank == m_settings.defaultBank && !m_settings.defaultSample.empty();
            m_sampleList->SetFolder(BankFolderPath(m_shownFolder, bank), reloadSamples, m_showingFactoryBanks,
                                    withDefault);
        }
    }
    // If the cue's bank is not the one shown, the selection stays as it is. A normal refresh
    // clears it in that case.
    if (forCue)
    {
        if (!m_userFolderView && m_loadedFolder != m_shownFolder)
            return;
        if (m_loadedBank == bank)
            m_sampleList->SelectByName(m_cuePath, true);
        return;
    }
    // The folder is compared too, because a factory and a user bank can have the same name. In the
    // user-folder view the bank is a full path and needs no such test.
    if ((m_userFolderView || m_loadedFolder == m_shownFolder) && m_loadedBank == bank)
        m_sampleList->SelectByName(m_loadedSamplePath);
    else
        m_sampleList->ClearSelection();
}

// ---- The lists' owner side -------------------------------------------------------------------

void NewSampleBrowser::OnBankChosen(const std::string& name, bool isFactory)
{
    // Only the shown state changes. The loaded folder and bank wait until a sample of this bank is
    // chosen, so browsing does not affect the sound.
    m_shownBank = name;
    m_shownFolder = isFactory ? FactoryBankFolder() : UserBankFolder();
    RefreshLists(false, false, true, false);
}

// Forgets a folder in the user-folder view and deletes a bank in the normal view. In the latter,
// the shown and the loaded bank fall back to the default bank if they were the one removed.
void NewSampleBrowser::OnRemoveBank(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_userFolderView)
    {
        // A user folder is only forgotten: it stays on disk.
        RemoveUserFolder(name);
        if (m_shownBank.find(name) != std::string::npos)
            m_shownBank.clear();
        RefreshLists(true, true, true, false);
        if (m_currentBankList != nullptr && (m_loadedBank == name || m_currentBankList->GetItems().empty()))
            m_loadedBank.clear();
        return;
    }
    fs::path removed;
    // On false the lists and the state stay as they are; on success, removed is the path that is
    // reported to listeners.
    if (!SampleImports::RemoveUserBank(PathOf(m_sampleRootFolder + "/" + UserBankFolder()), name, removed))
        return;
    if (name == m_shownBank)
        SelectBankList(true, m_settings.defaultBank);
    // Only the browser's own record of the loaded sample is reset here; the parameter is not
    // written.
    if (name == m_loadedBank)
    {
        m_loadedFolder = FactoryBankFolder();
        m_loadedBank = m_settings.defaultBank;
        m_loadedSamplePath.clear();
    }
    // Refreshing by message lets the calling list finish first, instead of rebuilding its items in
    // the middle of its own callback. JUCE takes ownership of the message.
    postMessage(new NewSampleBrowserMessage(NewSampleBrowserMessage::BankDeleted));
    m_signals->removedFolder(Utf8(removed));
}

// Goes from the banks into the samples: takes the selected sample, or the first one if none is
// selected.
void NewSampleBrowser::OnRightKey()
{
    if (m_sampleList == nullptr)
        return;
    int64_t index = m_sampleList->GetSelectedIndex(true);
    if (index == -1)
        index = 0;
    Activate(index, true);
}

void NewSampleBrowser::OnLeftKey()
{
    // The false asks about the list itself, so focus on one of its children does not count.
    if (m_currentBankList != nullptr && !m_currentBankList->hasKeyboardFocus(false))
    {
        m_currentBankList->setWantsKeyboardFocus(true);
        m_currentBankList->grabKeyboardFocus();
    }
}

// Checks the length in bytes and not in characters; a path of exactly the limit still fits. A
// longer one is logged and reported in the popup, and the caller must not write it.
bool NewSampleBrowser::PathFits(const std::string& path)
{
    if (path.size() <= kMaxPathBytes)
        return true;
    LogSampleError("The selected sample path is too long to be loaded. (" + path + ").");
    ShowLoadingError("Sample path is too long.");
    return false;
}

void NewSampleBrowser::OnSampleChosen(const std::string& name, bool isDefaultItem, int64_t folderDepth)
{
    // Writes the path to the current slot and nothing else; the display follows when the parameter
    // reports its change. The depth is stored first, because UpdateViewFromModel uses it to get
    // from the path to the bank.
    JUCE_ASSERT_MESSAGE_THREAD
    m_folderDepth = folderDepth;
    // The default item is stored as an empty text, which UpdateViewFromModel reads as the default
    // sample.
    const std::string path = isDefaultItem ? std::string() : name;
    if (PathFits(path))
        SetParamValueFromText(CurrentPathParamId(), path, true);
}

void NewSampleBrowser::OnCueSampleChosen(const std::string& name, int64_t folderDepth)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_folderDepth = folderDepth;
    // A list that cues inside a browser without a cue parameter previews nothing.
    if (!m_hasCue || !PathFits(name))
        return;
    // Goes to the cue parameter, so the loaded sample of the slot is left alone while previewing.
    SetParamValueFromText(m_cueParameter, name, true);
    TakeFocus();
}

void NewSampleBrowser::OnRemoveSample(const std::string& name)
{
    std::error_code error;
    const fs::path file = PathOf(name);
    // symlink_status looks at the entry itself and does not follow a link: a link is removed as
    // such and its target stays. Directories and missing files are left alone.
    const fs::file_status status = fs::symlink_status(file, error);
    if (!fs::is_regular_file(status) && !fs::is_symlink(status))
        return;
    // remove also returns false when the file was already gone, so the signal goes out only for a
    // file deleted by this call.
    if (!fs::remove(file, error) || error)
        return;
    postMessage(new NewSampleBrowserMessage(NewSampleBrowserMessage::SampleDeleted));
    m_signals->removedSample(name);
}

// The sample has been chosen by an earlier call; confirming it only closes the browser and tells
// the listeners.
void NewSampleBrowser::OnSampleConfirmed(const std::string&)
{
    Hide();
    m_signals->sampleDoubleClicked();
}

// Carries out the refreshes put off by the remove methods. A deleted bank needs the banks read
// again, a deleted sample only the samples.
void NewSampleBrowser::handleMessage(const juce::Message& message)
{
    const auto* own = dynamic_cast<const NewSampleBrowserMessage*>(&message);
    if (own == nullptr)
        return;
    if (own->kind == NewSampleBrowserMessage::BankDeleted)
        RefreshLists(true, false, true, false);
    else if (own->kind == NewSampleBrowserMessage::SampleDeleted)
        RefreshLists(false, true, true, false);
}

// ---- Stepping --------------------------------------------------------------------------------

void NewSampleBrowser::Activate(int64_t index, bool choosing)
{
    // Indices outside the list are ignored, so callers can pass the -1 that "size minus one" gives
    // for an empty list.
    const auto& items = m_sampleList->GetItems();
    if (index < 0 || index >= static_cast<int64_t>(items.size()))
        return;
    m_sampleList->SelectItem(items[static_cast<size_t>(index)], choosing);
    m_sampleList->SetSelectedIndex(index, choosing);
}

// Selects the next or previous bank and goes on while the selected bank has no samples. Returns
// true only with a filled sample list, which LoadRelative relies on.
bool NewSampleBrowser::MoveBank(bool forward)
{
    const auto n = static_cast<int64_t>(m_currentBankList->GetItems().size());
    if (n == 0)
        return false;
    // The loop below looks at the sample list after each call, so it depends on the selection
    // refilling that list, as OnBankChosen does.
    const auto selectBank = [this](int64_t index) {
        NewSampleBrowserItem* item = m_currentBankList->GetItems()[static_cast<size_t>(index)];
        m_currentBankList->SelectItem(item, true);
        m_currentBankList->SelectByName(item->GetName());
    };
    // Wraps at both ends: with four banks, forward from 3 gives 0 and backward from 0 gives 3.
    // Without a selection either direction starts at bank 0.
    const int64_t e = m_currentBankList->GetSelectedIndex(true);
    int64_t target = 0;
    if (forward)
        target = e == -1 || e >= n - 1 ? 0 : e + 1;
    else
        target = e > 0 ? e - 1 : (e == -1 ? 0 : n - 1);
    selectBank(target);
    // Bounds the search when all banks are empty: after the first selection there are at most n
    // more, so three empty banks take four selections before false.
    for (int64_t moves = 1; m_sampleList->GetItems().empty(); ++moves)
    {
        if (moves >= n + 1)
            return false;
        if (forward)
            target = target >= n - 1 ? 0 : target + 1;
        else if (target > 0)
            --target;
        selectBank(target);
    }
    return true;
}

// Steps through the samples and on into the neighbouring bank at either end. Step 0 activates the
// current sample again.
void NewSampleBrowser::LoadRelative(int step, bool choosing)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_currentBankList == nullptr || m_sampleList == nullptr)
        return;
    int64_t i = m_sampleList->GetSelectedIndex(choosing);
    // No selection means that another bank is being browsed. The view goes back to the loaded
    // bank, so that the step starts from the loaded sample.
    if (i == -1)
    {
        m_shownFolder = m_loadedFolder;
        m_shownBank = m_loadedBank;
        RefreshLists(true, true, true, false);
        i = m_sampleList->GetSelectedIndex(choosing);
    }
    // With five samples, index 4 and step 1 give 5, which is past the end and moves to the next
    // bank. Index 0 and step -1 move to the previous one.
    const int64_t c = i + step;
    const auto m = static_cast<int64_t>(m_sampleList->GetItems().size());
    if (c < 0)
    {
        if (!MoveBank(false))
            return;
        // Going backward enters a bank at its last sample, unless one further down than the first
        // is already selected.
        const int64_t b = m_sampleList->GetSelectedIndex(false);
        Activate(b > 0 ? b : static_cast<int64_t>(m_sampleList->GetItems().size()) - 1, choosing);
    }
    else if (c >= m)
    {
        if (!MoveBank(true))
            return;
        const int64_t b = m_sampleList->GetSelectedIndex(choosing);
        const auto count = static_cast<int64_t>(m_sampleList->GetItems().size());
        // Going forward enters at the first sample, or behind one that is selected. The count
        // cannot be 0 here, because MoveBank returned true.
        Activate(b == -1 ? 0 : (b + 1) % count, choosing);
    }
    else
        Activate(c, choosing);
}

// ---- Imports ---------------------------------------------------------------------------------

void NewSampleBrowser::ImportFolder(const std::string& path, bool refresh)
{
    // In the user-folder view the folder is only added to the list and shown from where it lies.
    // In the normal view its accepted files are copied into a new user bank.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_userFolderView && m_sampleList != nullptr)
    {
        m_sampleList->SetFolder(path, refresh, false, false);
        AddUserFolder(path);
        m_shownBank = path;
        // Refill is off because the sample list was given this folder above.
        RefreshLists(true, true, false, false);
        return;
    }
    std::error_code error;
    const fs::path source = PathOf(path).lexically_normal();
    // A trailing slash leaves an empty file name: for "/x/Kicks/" the name comes from the parent
    // path and is "Kicks".
    const fs::path sourceName = source.has_filename() ? source.filename() : source.parent_path().filename();
    if (!fs::is_directory(source, error) || !SampleImports::IsPlainName(Utf8(sourceName)))
    {
        LogSampleError(path + " is not a valid folder path.");
        return;
    }
    const fs::path target =
        SampleImports::FreeFolderName(PathOf(m_sampleRootFolder + "/" + UserBankFolder()) / sourceName);
    // Taken from the target and not from the source, since the free name may differ from the
    // folder's own.
    const std::string bank = Utf8(target.filename());
    fs::create_directories(target, error);
    // A failure is only logged; the copies that follow then fail and are logged one by one.
    if (error)
        LogSampleError("Cannot create directory " + SampleImports::Quoted(Utf8(target)) + ": " + error.message());
    const std::vector<std::string> extensions =
        m_sampleList != nullptr ? m_sampleList->extensions : SampleFolders::ParseWildcard(Names::kDefaultWildcard);
    // A file that cannot be copied does not stop the rest, so a bank can end up with part of the
    // folder.
    for (const fs::path& file : SampleImports::AcceptedFilesIn(source, extensions))
    {
        const fs::path copy = target / file.filename();
        std::string reason;
        if (!SampleImports::CopyFileWhole(file, copy, reason))
            LogSampleError("Cannot copy " + SampleImports::Quoted(Utf8(file)) + " to " +
                           SampleImports::Quoted(Utf8(copy)) + ": " + reason);
    }
    // Makes the new bank the shown one. Without refresh the lists still show the old state, and
    // the caller has to refresh them.
    SelectBankList(false, bank);
    if (refresh)
        RefreshLists(true, true, true, false);
}

void NewSampleBrowser::ImportSample(const std::string& path, bool refresh, bool select)
{
    // Outside sound design mode nothing is imported into the factory area: the view moves to the
    // default user bank first. This must precede the folder below, which is built from the shown
    // state.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!GetSoundDesignModes().soundDesignEnabled && m_shownFolder == FactoryBankFolder())
        SelectBankList(false, m_settings.defaultUserBank);
    const fs::path folder = PathOf(BankFolderPath(m_shownFolder, m_shownBank));
    std::error_code error;
    if (!fs::exists(folder, error))
    {
        fs::create_directories(folder, error);
        if (error)
            LogSampleError("Cannot create directory " + SampleImports::Quoted(Utf8(folder)) + ": " + error.message());
    }
    const fs::path source = PathOf(path);
    const fs::path target = SampleImports::FreeFileName(folder, source.filename());
    std::string reason;
    // The sample is loaded only if its copy succeeded, and it is the copy that is loaded, not the
    // source. The depth is 0 because the copy lies directly in the bank.
    if (!SampleImports::CopyFileWhole(source, target, reason))
        LogSampleError("Cannot copy file " + SampleImports::Quoted(Utf8(source)) + " to " + Utf8(target) + ": " +
                       reason);
    else if (select)
        OnSampleChosen(Utf8(target), false, 0);
    if (refresh)
        RefreshLists(false, true, true, false);
}

// Imports a mixed list of files and folders separated by semicolons. In the normal view an
// imported folder becomes the shown bank, so files later in the list are copied into it.
void NewSampleBrowser::ImportMultiple(const std::string& paths)
{
    std::vector<std::string> parts;
    SplitString(paths, parts, ";");
    const std::vector<std::string> extensions =
        m_sampleList != nullptr ? m_sampleList->extensions : SampleFolders::ParseWildcard(Names::kDefaultWildcard);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        std::error_code error;
        const fs::path part = PathOf(parts[i]);
        // Other entries, such as missing paths and files with an extension that is not accepted,
        // are skipped without a message.
        if (fs::is_directory(part, error))
            ImportFolder(parts[i], false);
        else if (fs::is_regular_file(part, error) && std::find(extensions.begin(), extensions.end(),
                                                               SampleFolders::LowerExtension(part)) != extensions.end())
            ImportSample(parts[i], false, i + 1 == parts.size());
    }
    // The single imports ran without refreshing, so that the lists are rebuilt once for the whole
    // batch.
    RefreshLists(true, true, true, false);
}

void NewSampleBrowser::LoadInSampleRoot(const std::string& text)
{
    // Expects "bank/sample" in the factory area: "Bass/k.wav" shows bank "Bass" and chooses
    // "k.wav". Text with another number of parts is ignored.
    std::vector<std::string> parts;
    SplitString(text, parts, "/");
    if (parts.size() != 2)
        return;
    OnBankChosen(parts[0], true);
    // The name of the default sample is passed as the default item and so ends up as an empty
    // parameter.
    OnSampleChosen(parts[1], parts[1] == m_settings.defaultSample, 0);
}

void NewSampleBrowser::ShowLoadingError(const std::string& reason)
{
    // The popup is known only after InitAfterAllGUILoaded; an error before that is not shown.
    if (m_popup == nullptr)
        return;
    m_popup->Reset();
    m_popup->IMessagePopup::SetTitle("Loading failed");
    // Without a reason the message is "Failed to load sample."; with one it ends in ": " and the
    // reason.
    m_popup->IMessagePopup::SetMessage("Failed to load sample" + (reason.empty() ? std::string(".") : ": " + reason));
    m_popup->IMessagePopup::SetButton(
        0, "OK", [] { return true; }, true, true);
    m_popup->Show();
}

// ---- The user-folder file ----------------------------------------------------------------------

void NewSampleBrowser::AddUserFolder(const std::string& path)
{
    // Adds a folder to the list on disk; the file is created if there is none yet.
    const fs::path file = PathOf(UserFolderFile());
    try
    {
        std::unique_ptr<juce::XmlElement> root = ReadFolderList(file, false);
        // A path already listed ends the method without a write. The comparison is exact, so other
        // spellings of one folder count as different.
        for (const juce::XmlElement* entry : root->getChildWithTagNameIterator("folderpath"))
            if (entry->hasAttribute("path") && entry->getStringAttribute("path").toStdString() == path)
                return;
        // The path is UTF-8, as is what toStdString returns above; reading it in another encoding
        // would break the comparison for names outside ASCII.
        root->createNewChildElement("folderpath")->setAttribute("path", juce::String::fromUTF8(path.c_str()));
        if (!WriteFolderList(*root, file))
            LogFileError(std::string("Cannot write ") + Names::kFolderListFile + " file.");
    }
    catch (const std::exception&)
    {
        // The exception came before the write, so the unreadable file stays on disk unchanged.
        LogFileError(std::string("Cannot parse ") + Names::kFolderListFile + " file. File is corupted.");
    }
}

// Takes one folder out of the list on disk; the folder itself is not touched.
void NewSampleBrowser::RemoveUserFolder(const std::string& path)
{
    const fs::path file = PathOf(UserFolderFile());
    try
    {
        std::unique_ptr<juce::XmlElement> root = ReadFolderList(file, true);
        // No list file means that no folder was ever stored, so none is created here.
        if (root == nullptr)
            return;
        for (juce::XmlElement* entry : root->getChildWithTagNameIterator("folderpath"))
        {
            if (!entry->hasAttribute("path") || entry->getStringAttribute("path").toStdString() != path)
                continue;
            root->removeChildElement(entry, true);
            m_signals->removedFolder(path);
            // Leaving the loop is required: the entry has just been deleted and the iterator
            // cannot go on from it. One pass is enough, as AddUserFolder stores a path once.
            break;
        }
        if (!WriteFolderList(*root, file))
            LogFileError(std::string("Cannot write ") + Names::kFolderListFile + " file.");
    }
    catch (const std::exception&)
    {
        LogFileError(std::string("Cannot parse ") + Names::kFolderListFile + " file. File is corupted.");
    }
}

} // namespace Tarvel::JuceTarvelLib

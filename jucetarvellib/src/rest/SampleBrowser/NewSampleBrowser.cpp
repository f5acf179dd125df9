/*
 * Keeps the sample path parameters and the bank and sample lists in step. A parameter change
 * enters through UpdateViewFromModel, which splits the path into loaded folder, bank and sample
 * and lets RefreshLists mark them; a choice in a list goes the other way, through the owner
 * callbacks into the parameter. The loaded state is kept apart from the shown state, so browsing
 * another bank does not change what is loaded. UpdateAfterChildrenLoading has to find the lists
 * before InitAfterAllGUILoaded shows the first state. Imports and removals change the disk or the
 * folder-list file first and refresh the lists afterwards.
 */
#include "rest/SampleBrowser/NewSampleBrowser.h"
#include "JuceText.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/AtomicFile.h"
#include "BasicTools.h"
#include "CException.h"
#include "CLog.h"
#include "rest/SampleBrowser/SampleBrowserCommon.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleBrowserSignals.h"
#include "rest/SampleBrowser/SampleImports.h"
#include "core/binding/ISamplesManager.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "core/presets/manager/SoundDesignModes.h"
#include "language/description/UserXml.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;
namespace Names = SampleBrowserNames;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;
namespace Common = SampleBrowserCommon;
using Common::Utf8;
using SampleImports::PathOf;

namespace
{
constexpr const char* kPathPrefix = "sample-path";
constexpr const char* kCurrentSample = "current-sample";
constexpr const char* kCuePath = "cue-sample-path";

void LogFileError(const std::string& text)
{
    TLOG("internal", CLog::Error, text);
}

// AddUserFolder and RemoveUserFolder catch this, log it and leave the file as it was.
[[noreturn]] void ThrowCorrupt()
{
    throw std::runtime_error("corrupt");
}

// The user-folder file's document: read when it exists, else a fresh "rootnode".
std::unique_ptr<juce::XmlElement> ReadFolderList(const fs::path& file, bool mustExist)
{
    std::error_code error;
    if (!fs::exists(file, error))
    {
        // Null tells the remover that there is nothing to remove; the adder passes false and
        // starts a new document instead.
        if (mustExist)
            return nullptr;
        return std::make_unique<juce::XmlElement>("rootnode");
    }
    std::unique_ptr<juce::XmlElement> root = ReadUserXmlFile(file);
    // An existing file with another root is refused rather than replaced, so a later write cannot
    // overwrite content that was not understood.
    if (root == nullptr || !root->hasTagName("rootnode"))
        ThrowCorrupt();
    return root;
}

// The atomic write keeps a failure halfway from leaving a truncated folder list. The callers log a
// false result.
bool WriteFolderList(const juce::XmlElement& root, const fs::path& file)
{
    juce::XmlElement::TextFormat format;
    format.customEncoding = "utf-8";
    const juce::String text = root.toString(format);
    return Platform::WriteFileAtomically(Utf8(file), text.toStdString());
}
} // namespace

// Adds this browser's two signals to the shared set; the browser holds it through a unique_ptr.
struct NewSampleBrowser::OwnSignals : Common::SharedSignals
{
    boost::signals2::signal<void(const std::string&)> samplePathChanged;
    boost::signals2::signal<void()> sampleDoubleClicked;
};

std::unique_ptr<NewSampleBrowser> NewSampleBrowser::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                           SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    NewSampleBrowserSettings settings;
    Common::ReadBankSettings(node, style, context, settings);
    const DeclarativeUI::ParametersAttributes attributes =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // Without a samples manager the root is empty; the constructor's parameter check receives it
    // in that form.
    const std::string root =
        context.samplesManager != nullptr ? context.samplesManager->GetSampleRootFolder() : std::string();
    auto browser = std::make_unique<NewSampleBrowser>(name, context.parameterControllerGenerator, attributes.paramIds,
                                                      attributes.paramNames, root, settings);
    // The context is set only after construction, so the constructor cannot use m_context.
    browser->SetContext(&context);
    return browser;
}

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
    // Ids and names are paired by position, and a surplus on either side is ignored. Path
    // parameters match by prefix, so "sample-path1" and "sample-path2" both become slots, while
    // the selector and cue names must match exactly.
    for (size_t i = 0; i < ids.size() && i < names.size(); ++i)
    {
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
    // The selector's value indexes this sorted list, so slots follow ascending ids and not the
    // order of declaration: ids 12, 10, 11 make slot 0 id 10.
    std::sort(m_pathParameters.begin(), m_pathParameters.end());
    m_slotCount = static_cast<uint32_t>(m_pathParameters.size());
    // A selector still at -1 means that no current-sample parameter was given; the first path
    // parameter is then used throughout.
    m_singleSlot = m_slotSelector == -1;
    // Without a slot there is nothing to browse for: the description is refused.
    if (m_pathParameters.empty())
        THROW_TARVEL_EXCEPTION("SampleBrowser : no sample-path parameter.");
    if (const char* fault =
            Common::SlotParameterFault(*this, m_slotSelector, m_slotCount, m_pathParameters, m_sampleRootFolder))
        THROW_TARVEL_EXCEPTION(fault);
}

NewSampleBrowser::~NewSampleBrowser()
{
    // The list holds a plain pointer to this browser as its key listener, so the registration has
    // to end before the browser does.
    if (m_keySource != nullptr)
        m_keySource->removeKeyListener(this);
    RemoveButtons();
}

// Ends the listening and forgets the buttons, both on destruction and before they are looked up
// again, so that a repeated load does not leave old registrations behind.
void NewSampleBrowser::RemoveButtons()
{
    Common::StopListening(this, {m_closeButton, m_importFolderButton, m_importSampleButton});
    m_closeButton = m_importFolderButton = m_importSampleButton = nullptr;
}

std::string NewSampleBrowser::BankSubfolderSuffix() const
{
    return Common::BankSubfolderSuffix(m_settings.bankSubfolder);
}

std::string NewSampleBrowser::FactoryBankFolder() const
{
    return Common::FactoryBankFolder(m_settings.bankSubfolder);
}

std::string NewSampleBrowser::UserBankFolder() const
{
    return Common::UserBankFolder(m_settings.bankSubfolder);
}

// The same file the bank list reads in folder-list mode, so both sides must agree on its place and
// format.
std::string NewSampleBrowser::UserFolderFile() const
{
    return m_sampleRootFolder + "/" + Names::kFolderListFile;
}

std::string NewSampleBrowser::BankFolderPath(const std::string& areaFolder, const std::string& bank) const
{
    return Common::BankFolderPath(m_sampleRootFolder, areaFolder, bank);
}

// The index is clamped before use: with 4 slots, 7 gives the last slot and -2 the first. The
// constructor refuses an empty parameter list, so front() and the clamp's upper bound are valid.
int32_t NewSampleBrowser::CurrentPathParamId()
{
    if (m_singleSlot)
        return m_pathParameters.front();
    const int32_t index = GetParameterController(m_slotSelector).GetValueIndex();
    return m_pathParameters[static_cast<size_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(m_slotCount) - 1))];
}

std::string NewSampleBrowser::PathText(int32_t id)
{
    return Common::TextBeforeNul(GetParameterController(id).GetTextValue());
}

// ---- Building --------------------------------------------------------------------------------

SmartComponent* NewSampleBrowser::FindPart(const std::string& name)
{
    return Common::FindPart(*this, m_context, name);
}

// Parts are found by the browser's own name plus a suffix: a browser called "B" needs
// "B_FactoryBankList", "B_SampleList" and so on. A part of the wrong type fails the cast and is
// reported like a missing one.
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
    // The lists call back through owner, and they need the bank settings before their first fill.
    for (NewSampleBankList* list : {m_factoryBankList, m_userBankList})
    {
        list->owner = this;
        list->defaultUserBank = m_settings.defaultUserBank;
        list->bankSubfolder = m_settings.bankSubfolder;
    }
    // The mode, not the list's name, decides the content: the factory list shows the factory and
    // user bank folders together, the user list the paths from the folder-list file.
    m_factoryBankList->factoryAndUserMode = true;
    m_userBankList->factoryAndUserMode = false;
    m_sampleList->owner = this;
    m_sampleList->defaultItemName = m_settings.defaultSample;
    // A click on a row gives the list the focus: the browser's keys (Return loads the cued
    // sample, the arrows step across banks) must still reach the browser first.
    if (m_keySource != nullptr)
        m_keySource->removeKeyListener(this);
    // Remembers which component got the listener, so that a reload or the destructor takes it off
    // the same one.
    m_keySource = m_sampleList;
    m_sampleList->addKeyListener(this);
    for (SmartComponent* button : {m_closeButton, m_importFolderButton, m_importSampleButton})
        DeclarativeUI::AddListener(button, this);
    m_currentBankList = m_factoryBankList;
}

void NewSampleBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Runs first because it derives the loaded folder and bank that the visible case below copies
    // into the shown state.
    UpdateViewFromModel(CurrentPathParamId());
    m_popup = Common::RequireMessagePopup(m_context);
    // A browser shown from the start (not one opened later, as a popup is) lists the bank of
    // the loaded sample, or the default bank, at once: its bank shows selected, and an empty
    // list beside it would say the bank holds nothing.
    if (isVisible())
    {
        // With nothing loaded, the ordinary view falls back to the factory folder; the empty bank
        // name is replaced by the default bank in RefreshLists.
        m_shownFolder = m_loadedFolder.empty() && !m_userFolderView ? FactoryBankFolder() : m_loadedFolder;
        m_shownBank = m_loadedBank;
        RefreshLists(true, true, true, false);
    }
}

// ---- Signals and slots -----------------------------------------------------------------------

bool NewSampleBrowser::RegisterSignalImpl(const std::string& name)
{
    // Names are tried in order: the shared signals, the two added here, then the base class, whose
    // result is returned for unknown names.
    OwnSignals& s = *m_signals;
    if (s.Register(*this, name))
        return true;
    if (name == "SamplePathChanged")
        RegisterSignal(name, &s.samplePathChanged);
    else if (name == "SampleDoubleClicked")
        RegisterSignal(name, &s.sampleDoubleClicked);
    else
        return SmartComponent::RegisterSignalImpl(name);
    return true;
}

bool NewSampleBrowser::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    if (Common::RegisterSharedSlot(*this, name))
        return true;
    if (name == Names::kAddSamples)
        RegisterSlot<Text>(name, [this](const std::string& text) {
            std::vector<std::string> parts;
            SplitString(text, parts, ";");
            // A single path is imported with selection; with several, none is selected.
            // "a.wav;b.wav" therefore adds two files and leaves the loaded sample alone, and the
            // refresh after the loop shows both.
            const bool only = parts.size() == 1;
            for (const std::string& part : parts)
                ImportSample(part, only, only);
            RefreshLists(false, true, true, false);
        });
    else if (name == Names::kLoadPrevious)
        RegisterSlot<void()>(name, [this] { LoadRelative(-1, true); });
    else if (name == Names::kLoadNext)
        RegisterSlot<void()>(name, [this] { LoadRelative(1, true); });
    else if (name == Names::kViewFactoryBankList)
        RegisterSlot<void(int)>(name, [this](int value) { ViewFactoryBankList(value); });
    else if (name == "CloseBrowser")
        RegisterSlot<void()>(name, [this] { Hide(); });
    else if (name == "ClearSelection")
        RegisterSlot<void()>(name, [this] {
            // Clears only the browser's own record of the sample; the parameter is not written.
            m_loadedSamplePath.clear();
            RefreshLists(true, true, true, false);
        });
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

void NewSampleBrowser::ViewFactoryBankList(int value)
{
    // The value has three cases: 0 switches to the user-folder view, a positive value shows the
    // factory folder, and a negative one shows the user bank folder within the ordinary view.
    m_userFolderView = value == 0;
    if (m_sampleList != nullptr)
        m_sampleList->explorerMode = m_userFolderView;
    ShowBankList(value > 0);
}

// ---- Showing ---------------------------------------------------------------------------------

void NewSampleBrowser::TakeFocus()
{
    Common::TakeFocus(*this);
}

// Sets the shown state back to the loaded one, so a bank that was only browsed is forgotten on
// reopening. The lists are refreshed before the browser becomes visible.
void NewSampleBrowser::Show()
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_shownFolder = m_loadedFolder;
    m_shownBank = m_loadedBank;
    RefreshLists(true, true, true, false);
    if (m_currentBankList != nullptr)
    {
        m_currentBankList->setWantsKeyboardFocus(true);
        m_currentBankList->grabKeyboardFocus();
    }
    setVisible(true);
    TakeFocus();
}

void NewSampleBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    setVisible(false);
}

bool NewSampleBrowser::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Escape hides the browser but does not end the handling: the sample list still gets the key
    // in the user-folder view, and otherwise false is returned.
    if (code == juce::KeyPress::escapeKey)
        Hide();
    if (m_userFolderView && m_sampleList != nullptr)
        return m_sampleList->keyPressed(key);
    if (m_sampleList == nullptr)
        return false;
    if (code == juce::KeyPress::returnKey)
    {
        int64_t index = m_sampleList->GetSelectedIndex(false);
        // With no row selected, Return takes the first one; on an empty list Activate ignores the
        // index.
        if (index == -1)
            index = 0;
        Activate(index, true);
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey)
    {
        // Up steps by -1, down by 1 and right by 0, which activates the selected row again.
        // Passing false keeps these keys apart from Return, which chooses.
        LoadRelative(code == juce::KeyPress::upKey ? -1 : (code == juce::KeyPress::downKey ? 1 : 0), false);
        return true;
    }
    return false;
}

// The KeyListener form, reached through the registration on the sample list; both forms share one
// handling.
bool NewSampleBrowser::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return keyPressed(key);
}

void NewSampleBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    // The import buttons only emit signals; opening a navigator is left to whatever is connected
    // to them.
    if (component == m_closeButton)
        Hide();
    else if (component == m_importFolderButton)
        m_signals->openFolderNavigator();
    else if (component == m_importSampleButton)
        m_signals->openFileNavigator();
}

void NewSampleBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    // The addresses of the members are passed, not their values, so that the matching pointer can
    // be cleared and RemoveButtons does not touch a deleted button.
    Common::ForgetDeleted(component, {&m_closeButton, &m_importFolderButton, &m_importSampleButton});
}

// ---- The model -------------------------------------------------------------------------------

void NewSampleBrowser::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_singleSlot && id == m_slotSelector)
    {
        // A change of slot is treated as a change of the path parameter that the selector now
        // points to.
        m_updating = true;
        UpdateViewFromModel(CurrentPathParamId());
        m_updating = false;
        return;
    }
    // Path parameters of slots that are not selected are ignored here; they are read when their
    // slot is selected.
    const bool isPath = id == CurrentPathParamId();
    const bool isCue = m_hasCue && id == m_cueParameter;
    if (!isPath && !isCue)
        return;
    const std::string p = PathText(id);
    if (p.empty())
    {
        // An empty path stands for the default sample, which belongs to the default factory bank.
        // Without a default sample the loaded folder and bank stay as they are.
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
        // In the ordinary view without a bank subfolder, root/F/Drums/kick.wav gives bank "Drums"
        // and folder "F". With a subfolder, root/F/Sub/Drums/kick.wav has one level more, so the
        // folder is "F" plus the subfolder suffix.
        fs::path f = path.parent_path();
        if (m_userFolderView)
        {
            // A sample may lie below its user folder, so the walk climbs the depth reported with
            // the choice: /a/b/c/kick.wav at depth 1 gives the bank /a/b. User banks are known by
            // their full path, not by a folder name.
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
        // A path within the root but outside both bank areas has no bank row to mark, so it is
        // shown under the default factory bank.
        if (inRoot && m_loadedFolder != FactoryBankFolder() && m_loadedFolder != UserBankFolder())
        {
            m_loadedBank = m_settings.defaultBank;
            m_loadedFolder = FactoryBankFolder();
        }
    }
    // A cued sample only moves the mark in the list; the name and path signals below are kept for
    // the loaded sample.
    if (isCue && !isPath)
    {
        RefreshLists(false, false, false, true);
        return;
    }
    RefreshLists(false, false, false, false);
    // The display name has no extension, "kick.wav" becoming "kick". "Empty" is sent when there is
    // neither a path nor a default sample, and the path signal is then left out.
    m_signals->fileNameChanged(m_loadedSamplePath.empty() ? std::string("Empty")
                                                          : Utf8(PathOf(m_loadedSamplePath).stem()));
    if (!m_loadedSamplePath.empty())
        m_signals->samplePathChanged(m_loadedSamplePath);
}

// Changes the shown state without refreshing, so callers arrange the refresh themselves.
void NewSampleBrowser::SelectBankList(bool factory, const std::string& bank)
{
    m_shownFolder = factory ? FactoryBankFolder() : UserBankFolder();
    m_currentBankList = m_userFolderView ? m_userBankList : m_factoryBankList;
    m_shownBank = bank;
    // A receiver of the signal may switch the view and so come back to ShowBankList. The flag
    // makes that call return at once; otherwise it would replace the bank just set with the one
    // still selected in the list.
    m_switching = true;
    m_signals->switchedToFactoryBankList(factory ? 1 : 0);
    m_switching = false;
}

void NewSampleBrowser::ShowBankList(bool factory)
{
    if (m_switching)
        return;
    const std::string folder = factory ? FactoryBankFolder() : UserBankFolder();
    NewSampleBankList* list = m_userFolderView ? m_userBankList : m_factoryBankList;
    // Read from the old list before the current list changes, so the selected bank name carries
    // over to the other folder; the defaults step in when nothing is selected.
    std::string bank = m_currentBankList != nullptr ? m_currentBankList->GetSelectedName() : std::string();
    if (bank.empty())
        bank = factory ? m_settings.defaultBank : m_settings.defaultUserBank;
    // Repeating the current view skips the refresh and with it the reload of both lists.
    if (folder == m_shownFolder && list == m_currentBankList && bank == m_shownBank)
        return;
    m_shownFolder = folder;
    m_currentBankList = list;
    m_shownBank = bank;
    RefreshLists(true, true, true, false);
}

// The flags are separate: reloadBanks and reloadSamples are passed on to the lists, refill decides
// whether the sample list gets its folder again, and forCue marks the cued sample instead of the
// loaded one.
void NewSampleBrowser::RefreshLists(bool reloadBanks, bool reloadSamples, bool refill, bool forCue)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string bank = m_shownBank.empty() ? m_settings.defaultBank : m_shownBank;
    if (m_currentBankList != nullptr)
    {
        // The bank list goes first because its selected row decides m_showingFactoryBanks, which
        // the sample list's folder call uses. If no row is selected, the flag keeps its previous
        // value.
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
        // together from the root, the area folder and the bank name.
        if (m_userFolderView)
            m_sampleList->SetFolder(bank, reloadSamples, false, false);
        else
        {
            // The extra default row appears only in the default bank among the factory banks, and
            // only if a default sample is configured.
            const bool withDefault =
                m_showingFactoryBanks && bank == m_settings.defaultBank && !m_settings.defaultSample.empty();
            m_sampleList->SetFolder(BankFolderPath(m_shownFolder, bank), reloadSamples, m_showingFactoryBanks,
                                    withDefault);
        }
    }
    if (forCue)
    {
        // The area is compared as well as the bank, since factory and user folders can hold banks
        // of the same name. User folders need no such check, being full paths.
        if (!m_userFolderView && m_loadedFolder != m_shownFolder)
            return;
        if (m_loadedBank == bank)
            m_sampleList->SelectByName(m_cuePath, true);
        return;
    }
    // The mark is set only while the loaded sample's own bank is on display; in another bank the
    // selection is cleared.
    if ((m_userFolderView || m_loadedFolder == m_shownFolder) && m_loadedBank == bank)
        m_sampleList->SelectByName(m_loadedSamplePath);
    else
        m_sampleList->ClearSelection();
}

// ---- The lists' owner side -------------------------------------------------------------------

void NewSampleBrowser::OnBankChosen(const std::string& name, bool isFactory)
{
    // Only the shown state changes and the sample list is refilled. No parameter is written, so
    // the loaded sample stays until a row is chosen.
    m_shownBank = name;
    m_shownFolder = isFactory ? FactoryBankFolder() : UserBankFolder();
    RefreshLists(false, false, true, false);
}

void NewSampleBrowser::OnRemoveBank(const std::string& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_userFolderView)
    {
        // A user folder is only forgotten: it stays on disk.
        RemoveUserFolder(name);
        // A substring test, so removing /a/b also resets the view when the shown path is /a/b/c.
        // The cleared name makes RefreshLists use the default bank.
        if (m_shownBank.find(name) != std::string::npos)
            m_shownBank.clear();
        // Has to come before the check below, which looks at the rows left after the removal.
        RefreshLists(true, true, true, false);
        if (m_currentBankList != nullptr && (m_loadedBank == name || m_currentBankList->GetItems().empty()))
            m_loadedBank.clear();
        return;
    }
    fs::path removed;
    // If the bank is not removed, the shown and loaded states stay untouched and no signal is
    // sent.
    if (!SampleImports::RemoveUserBank(PathOf(m_sampleRootFolder + "/" + UserBankFolder()), name, removed))
        return;
    if (name == m_shownBank)
        SelectBankList(true, m_settings.defaultBank);
    if (name == m_loadedBank)
    {
        // The loaded sample went with its bank, so the record returns to the default bank without
        // a sample; the parameter itself is not written here.
        m_loadedFolder = FactoryBankFolder();
        m_loadedBank = m_settings.defaultBank;
        m_loadedSamplePath.clear();
    }
    // Posting delays the rebuild of the rows until the list's own removal call has returned.
    postMessage(new NewSampleBrowserMessage(NewSampleBrowserMessage::BankDeleted));
    m_signals->removedFolder(Utf8(removed));
}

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
    Common::FocusList(m_currentBankList);
}

// Both the loading and the cueing path pass this check before writing a parameter; a path over the
// limit is reported and the old value stays.
bool NewSampleBrowser::PathFits(const std::string& path)
{
    if (Common::PathFits(path, kMaxPathBytes))
        return true;
    ShowLoadingError("Sample path is too long.");
    return false;
}

// The depth is stored before the parameter is written, because UpdateViewFromModel uses it to find
// the user folder of the new path. The default row writes an empty text, which that method reads
// back as the default sample.
void NewSampleBrowser::OnSampleChosen(const std::string& name, bool isDefaultItem, int64_t folderDepth)
{
    JUCE_ASSERT_MESSAGE_THREAD
    m_folderDepth = folderDepth;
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
    SetParamValueFromText(m_cueParameter, name, true);
    // Brings the focus back to the browser after a preview, so its keys go on working.
    TakeFocus();
}

void NewSampleBrowser::OnRemoveSample(const std::string& name)
{
    if (!Common::DeleteSampleFile(name))
        return;
    // As with a bank, the list is rebuilt from a message, after the row's removal call has ended.
    // A failed deletion changes nothing.
    postMessage(new NewSampleBrowserMessage(NewSampleBrowserMessage::SampleDeleted));
    m_signals->removedSample(name);
}

void NewSampleBrowser::OnSampleConfirmed(const std::string&)
{
    Hide();
    m_signals->sampleDoubleClicked();
}

// A deleted bank reloads the bank list, a deleted sample the sample list; both refill the samples.
// Other messages are ignored.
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
    // Lets callers pass an index without checking it: -1 or the first row of an empty list does
    // nothing.
    if (index < 0 || index >= static_cast<int64_t>(m_sampleList->GetRowCount()))
        return;
    m_sampleList->SelectItem(m_sampleList->GetRow(static_cast<size_t>(index)), choosing);
    // Set after the selection, so the index holds even if choosing the item has refreshed the list
    // meanwhile.
    m_sampleList->SetSelectedIndex(index, choosing);
}

bool NewSampleBrowser::MoveBank(bool forward)
{
    const auto n = static_cast<int64_t>(m_currentBankList->GetItems().size());
    // SelectItem reports the bank to this browser, which refills the sample list; the row count
    // read below therefore belongs to the new bank.
    const auto selectBank = [this](int64_t index) {
        NewSampleBrowserItem* item = m_currentBankList->GetItems()[static_cast<size_t>(index)];
        m_currentBankList->SelectItem(item, true);
        m_currentBankList->SelectByName(item->GetName());
    };
    // With no banks the current index is passed as -1 without asking the list. The last argument
    // tells the stepping whether the bank just selected is empty.
    return Common::StepBank(n, n == 0 ? -1 : m_currentBankList->GetSelectedIndex(true), forward, selectBank,
                            [this] { return m_sampleList->GetRowCount() == 0; });
}

void NewSampleBrowser::LoadRelative(int step, bool choosing)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_currentBankList == nullptr || m_sampleList == nullptr)
        return;
    int64_t i = m_sampleList->GetSelectedIndex(choosing);
    // Without a selection the view first returns to the loaded bank, so that stepping starts from
    // the loaded sample. If there is still none, i stays -1: a step of 1 then gives row 0, a step
    // of -1 the previous bank.
    if (i == -1)
    {
        m_shownFolder = m_loadedFolder;
        m_shownBank = m_loadedBank;
        RefreshLists(true, true, true, false);
        i = m_sampleList->GetSelectedIndex(choosing);
    }
    // With 5 rows and row 4 selected, a step of 1 gives 5 and moves on to the next bank; from row
    // 0 a step of -1 gives -1 and moves to the previous one.
    const int64_t c = i + step;
    const auto m = static_cast<int64_t>(m_sampleList->GetRowCount());
    if (c < 0)
    {
        if (!MoveBank(false))
            return;
        const int64_t b = m_sampleList->GetSelectedIndex(false);
        // Going backwards enters a bank at its end: 8 rows without a selection give row 7. An
        // empty bank gives -1, which Activate ignores.
        Activate(b > 0 ? b : static_cast<int64_t>(m_sampleList->GetRowCount()) - 1, choosing);
    }
    else if (c >= m)
    {
        if (!MoveBank(true))
            return;
        const int64_t b = m_sampleList->GetSelectedIndex(choosing);
        const auto count = static_cast<int64_t>(m_sampleList->GetRowCount());
        // Going forwards enters at row 0, or just after a row already marked there, wrapping at
        // the end: with 3 rows and row 2 marked, (2 + 1) % 3 gives row 0.
        Activate(b == -1 ? 0 : (b + 1) % count, choosing);
    }
    else
        Activate(c, choosing);
}

// ---- Imports ---------------------------------------------------------------------------------

void NewSampleBrowser::ImportFolder(const std::string& path, bool refresh)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_userFolderView && m_sampleList != nullptr)
    {
        m_sampleList->SetFolder(path, refresh, false, false);
        // The user-folder view copies nothing; it only records the path. The entry must be in the
        // file before the refresh reloads the banks, and that refresh does not refill the samples
        // because SetFolder has already been called for this path.
        AddUserFolder(path);
        m_shownBank = path;
        RefreshLists(true, true, false, false);
        return;
    }
    std::string bank;
    if (!Common::ImportFolderInto(
            path, PathOf(m_sampleRootFolder + "/" + UserBankFolder()),
            Common::ImportExtensions(m_sampleList != nullptr ? &m_sampleList->extensions : nullptr), bank))
        return;
    // Turns to the imported bank in the user area even without a refresh, so that a caller
    // importing several folders can refresh once at the end.
    SelectBankList(false, bank);
    if (refresh)
        RefreshLists(true, true, true, false);
}

void NewSampleBrowser::ImportSample(const std::string& path, bool refresh, bool select)
{
    // With sound design mode off, nothing is imported into the factory folder: the view turns to
    // the default user bank first, and the target path is built from that.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!GetSoundDesignModes().soundDesignEnabled && m_shownFolder == FactoryBankFolder())
        SelectBankList(false, m_settings.defaultUserBank);
    fs::path target;
    // The depth is 0 because the file is placed directly in the bank's folder. A failed import
    // selects nothing.
    if (Common::ImportSampleInto(path, PathOf(BankFolderPath(m_shownFolder, m_shownBank)), target) && select)
        OnSampleChosen(Utf8(target), false, 0);
    if (refresh)
        RefreshLists(false, true, true, false);
}

void NewSampleBrowser::ImportMultiple(const std::string& paths)
{
    // Each item is imported without a refresh, and only the file flagged as last is selected; the
    // one refresh after the loop covers them all.
    Common::ForEachImport(
        paths, Common::ImportExtensions(m_sampleList != nullptr ? &m_sampleList->extensions : nullptr),
        [this](const std::string& folder) { ImportFolder(folder, false); },
        [this](const std::string& file, bool last) { ImportSample(file, false, last); });
    RefreshLists(true, true, true, false);
}

void NewSampleBrowser::LoadInSampleRoot(const std::string& text)
{
    std::string bank;
    std::string sample;
    if (!Common::SplitBankAndSample(text, bank, sample))
        return;
    // The bank is opened as a factory bank first, so the shown state is in place before the
    // parameter changes. A sample equal to the default is passed on as the default row and written
    // as empty text.
    OnBankChosen(bank, true);
    OnSampleChosen(sample, sample == m_settings.defaultSample, 0);
}

void NewSampleBrowser::ShowLoadingError(const std::string& reason)
{
    Common::ShowLoadingError(m_popup, reason);
}

// ---- The user-folder file ----------------------------------------------------------------------

void NewSampleBrowser::AddUserFolder(const std::string& path)
{
    const fs::path file = PathOf(UserFolderFile());
    try
    {
        std::unique_ptr<juce::XmlElement> root = ReadFolderList(file, false);
        // Paths are compared as exact text. A folder already listed returns before the write, so
        // the file gets no duplicate entry.
        for (const juce::XmlElement* entry : root->getChildWithTagNameIterator("folderpath"))
            if (entry->hasAttribute("path") && entry->getStringAttribute("path").toStdString() == path)
                return;
        root->createNewChildElement("folderpath")->setAttribute("path", Tarvel::ToJuceString(path));
        if (!WriteFolderList(*root, file))
            LogFileError(std::string("Cannot write ") + Names::kFolderListFile + " file.");
    }
    catch (const std::exception&)
    {
        // A file that cannot be read or has another root is kept as it is; the new folder is then
        // not recorded.
        LogFileError(std::string("Cannot parse ") + Names::kFolderListFile + " file. File is corupted.");
    }
}

void NewSampleBrowser::RemoveUserFolder(const std::string& path)
{
    const fs::path file = PathOf(UserFolderFile());
    try
    {
        std::unique_ptr<juce::XmlElement> root = ReadFolderList(file, true);
        // No folder-list file means no entry to forget, and none is created.
        if (root == nullptr)
            return;
        for (juce::XmlElement* entry : root->getChildWithTagNameIterator("folderpath"))
        {
            if (!entry->hasAttribute("path") || entry->getStringAttribute("path").toStdString() != path)
                continue;
            // Deletes the element the loop is standing on, so the loop has to end here: the
            // iterator may not advance from it. Only the first matching entry is removed.
            root->removeChildElement(entry, true);
            m_signals->removedFolder(path);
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

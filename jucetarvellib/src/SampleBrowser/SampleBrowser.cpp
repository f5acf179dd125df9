/*
 * Runs a popup that lists banks and their samples and writes the chosen one to the current slot's
 * path parameter. The loaded folder and bank follow that parameter, the shown pair follows what
 * the user is looking at, and the two may differ. UpdateViewFromModel splits a path into the
 * loaded pair, SelectBankList sets the shown pair, and RefreshLists then pushes the shown pair
 * into the lists. Imports copy files below the sample root, and deletions post a message so that
 * the lists reload later. UpdateAfterChildrenLoading must find the child parts before
 * InitAfterAllGUILoaded draws the first state.
 */
#include "SampleBrowser/SampleBrowser.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <boost/signals2/signal.hpp>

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

namespace
{
void LogSampleError(const std::string& text)
{
    TLOG("sample", CLog::Error, text);
}

// Path parts go through this one conversion before they are compared with bank and folder names,
// so both sides of a comparison have the same form.
std::string Utf8(const fs::path& path)
{
    return SampleFolders::SlashPath(path);
}

using SampleImports::PathOf;
using SampleImports::StartsInRoot;
} // namespace

// The signals live behind a pointer and are handed out by name in RegisterSignalImpl, which gives
// out their addresses; this object must therefore stay in place for as long as the browser does.
struct SampleBrowser::OwnSignals
{
    // Carries the current slot's sample name without its extension, or the word Empty when there
    // is none.
    boost::signals2::signal<void(const std::string&)> fileNameChanged;
    // The int is the zero-based slot, and this one also fires for slots other than the current
    // one.
    boost::signals2::signal<void(const std::string&, int)> fileNameChangedOnIdx;
    boost::signals2::signal<void()> openFolderNavigator;
    boost::signals2::signal<void()> openFileNavigator;
    // Carries the text that OnRemoveSample was given, sent only once the file is gone.
    boost::signals2::signal<void(const std::string&)> removedSample;
    boost::signals2::signal<void(const std::string&)> removedFolder;
    // Sends 1 for the factory list and 0 for the user list.
    boost::signals2::signal<void(int)> switchedToFactoryBankList;
    // Sends 1 when the current slot's additional parameter is not zero, otherwise 0; RefreshLists
    // repeats it on every call while additional parameters are enabled.
    boost::signals2::signal<void(int)> additionalDisplaySelected;
};

// Reads the settings from the node or its style and builds the browser. The three defaults are
// required attributes, while the bank subfolder and the additional parameters flag may be left
// out.
std::unique_ptr<SampleBrowser> SampleBrowser::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    SampleBrowserSettings settings;
    settings.defaultBank = context.GetRequiredStringAttribute(Names::kDefaultBank, &node, style, {});
    settings.defaultSample = context.GetRequiredStringAttribute(Names::kDefaultSample, &node, style, {});
    settings.defaultUserBank = context.GetRequiredStringAttribute(Names::kDefaultUserBank, &node, style, {});
    if (const XmlAttribute* a = GetAttribute(Names::kBankSubfolder, &node, style))
        settings.bankSubfolder = context.ExpandConstants(std::string(ValueOf(*a)));
    settings.additionalParameters =
        GetBoolAttributeOrDefault(Names::kAdditionalParameters, &node, style, false, context.doubleConstants);
    const DeclarativeUI::ParametersAttributes attributes =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // A node may name a list of parameters or a single one; the single id becomes a list of one,
    // so the constructor has one form to handle.
    const std::vector<int32_t> ids =
        attributes.paramIds.empty() ? std::vector<int32_t>{attributes.paramId} : attributes.paramIds;
    // Without a samples manager the root stays empty, and the constructor then throws.
    const std::string root =
        context.samplesManager != nullptr ? context.samplesManager->GetSampleRootFolder() : std::string();
    auto browser = std::make_unique<SampleBrowser>(name, context.parameterControllerGenerator, ids, root, settings);
    // The context arrives only after construction, so code that looks up components by name cannot
    // run from the constructor.
    browser->SetContext(&context);
    return browser;
}

// The order of ids is a contract: a lone slot has its path first and its optional additional
// parameter second. With several slots the slot selector comes first, then one path per slot, then
// one additional parameter per slot if these are enabled.
SampleBrowser::SampleBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<int32_t>& ids, const std::string& sampleRoot,
                             const SampleBrowserSettings& settings)
    : TTopLevelComponent(name, CenterOnOpening)
    , IViewControlled(generator, ids, this)
    , m_ids(ids)
    , m_sampleRootFolder(sampleRoot)
    , m_signals(std::make_unique<OwnSignals>())
    , m_settings(settings)
{
    const auto n = static_cast<uint32_t>(ids.size());
    // With additional parameters, 9 ids are 1 selector, 4 paths and 4 additional ones, and 9 / 2
    // rounds down to 4 slots. Without them, 5 ids are 1 selector and 4 paths, so 5 - 1 also gives
    // 4. Two ids give one slot either way.
    m_slotCount = n <= 1 ? 1u : (settings.additionalParameters ? n / 2 : n - 1);
    m_singleSlot = m_slotCount == 1;
    // The selector must have exactly one discrete value per slot, otherwise its value index could
    // not be used as a slot number.
    if (!m_singleSlot && GetParameterController(m_ids[0]).GetNumValues() != static_cast<int32_t>(m_slotCount))
        THROW_TARVEL_EXCEPTION(
            "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples.");
    for (uint32_t k = 0; k < m_slotCount; ++k)
    {
        // Paths are read and written as text, so a plain numeric parameter in a path position is
        // rejected here rather than at the first load.
        const IParameterController& path = GetParameterController(PathParamId(k));
        if (!path.IsTextValue() && !IsDataParameter(path))
            THROW_TARVEL_EXCEPTION("SampleBrowser : Sample path param must be a data.");
    }
    if (m_sampleRootFolder.empty())
        THROW_TARVEL_EXCEPTION("SampleBrowser : sample root folder not defined.");
}

SampleBrowser::~SampleBrowser()
{
    // The buttons hold this object as a listener, so it has to be taken off them before it goes
    // away.
    RemoveButtons();
}

// Also run at the start of each button lookup, so loading the children again does not leave the
// browser registered on the former buttons.
void SampleBrowser::RemoveButtons()
{
    for (SmartComponent* button : {m_closeButton, m_importFolderButton, m_importSampleButton})
        if (button != nullptr)
            DeclarativeUI::RemoveListener(button, this);
    m_closeButton = m_importFolderButton = m_importSampleButton = nullptr;
}

// The slash is part of the suffix, so an unset subfolder adds nothing and a subfolder Sub adds
// /Sub to the area name.
std::string SampleBrowser::BankSubfolderSuffix() const
{
    return m_settings.bankSubfolder.empty() ? std::string() : "/" + m_settings.bankSubfolder;
}

std::string SampleBrowser::FactoryBankFolder() const
{
    return Names::kFactoryFolder + BankSubfolderSuffix();
}

std::string SampleBrowser::UserBankFolder() const
{
    return Names::kUserFolder + BankSubfolderSuffix();
}

// With root /S, area folder A/Sub and bank Pads the result is /S/A/Sub/Pads. The area folder must
// already include the subfolder, as the two functions above return it.
std::string SampleBrowser::BankFolderPath(const std::string& areaFolder, const std::string& bank) const
{
    return m_sampleRootFolder + "/" + areaFolder + "/" + bank;
}

int32_t SampleBrowser::PathParamId(uint32_t slot) const
{
    // Index 0 is the selector when there are several slots, so slot 2 has its path at index 3. An
    // index past the end yields -1.
    const size_t index = m_singleSlot ? 0 : slot + 1;
    return index < m_ids.size() ? m_ids[index] : -1;
}

int32_t SampleBrowser::AdditionalParamId(uint32_t slot) const
{
    // The additional ids follow the selector and all the paths: with 4 slots, slot 2 is at 4 + 1 +
    // 2 = 7. Callers must expect -1, since a lone slot may have been given a path only.
    const size_t index = m_singleSlot ? 1 : m_slotCount + 1 + slot;
    return index < m_ids.size() ? m_ids[index] : -1;
}

uint32_t SampleBrowser::CurrentSlot()
{
    if (m_singleSlot)
        return 0;
    const int32_t index = GetParameterController(m_ids[0]).GetValueIndex();
    // Clamping keeps the slot within 0 and m_slotCount - 1 whatever index the controller reports,
    // so the id lookups that follow stay in range.
    return static_cast<uint32_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(m_slotCount) - 1));
}

std::string SampleBrowser::PathText(int32_t id)
{
    // When there is no NUL, find returns npos, the largest size value, and the min then keeps the
    // whole text.
    const std::string_view raw = GetParameterController(id).GetTextValue();
    // A fixed-size data parameter pads its text with NULs.
    return std::string(raw.substr(0, std::min(raw.size(), raw.find('\0'))));
}

// ---- Building --------------------------------------------------------------------------------

SmartComponent* SampleBrowser::FindPart(const std::string& name)
{
    // A list inside a zoomable view is the view's content rather than one of its child
    // records: the build's table of names finds it, and it must lie inside this browser.
    if (m_context != nullptr)
    {
        // The table covers components outside this browser too, hence the isParentOf test, which
        // accepts a descendant at any depth. Names that are not found here fall through to the
        // search among the children.
        const auto found = m_context->components.find(name);
        if (found != m_context->components.end() && found->second != nullptr && isParentOf(found->second))
            return found->second;
    }
    return GetChild(name, true);
}

// Wires up the parts by name, each being the browser's own name plus a fixed ending. The factory
// list, the sample list and the close button are mandatory, and a missing one throws.
void SampleBrowser::UpdateAfterChildrenLoading()
{
    // The popup places and shows itself: the top-level base's panel and parent hooks stay unused.
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string n = getName().toStdString();
    m_factoryBankList = dynamic_cast<SampleBankList*>(FindPart(n + "_FactoryBankList"));
    if (m_factoryBankList == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find sample factory bank list component.");
    // Both bank lists share one class and differ only in which area they show; setting the two
    // flags as opposites keeps each list to a single area.
    const auto setUpBanks = [this](SampleBankList& list, bool factory) {
        list.owner = this;
        list.defaultUserBank = m_settings.defaultUserBank;
        list.bankSubfolder = m_settings.bankSubfolder;
        list.showFactoryBanks = factory;
        list.showUserBanks = !factory;
    };
    setUpBanks(*m_factoryBankList, true);
    m_userBankList = dynamic_cast<SampleBankList*>(FindPart(n + "_UserBankList"));
    if (m_userBankList != nullptr)
        setUpBanks(*m_userBankList, false);
    m_sampleList = dynamic_cast<SampleList*>(FindPart(n + "_SampleList"));
    if (m_sampleList == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find sample list component.");
    m_sampleList->owner = this;
    m_sampleList->defaultItemName = m_settings.defaultSample;
    // Old registrations must go before the pointers are overwritten below, as afterwards nothing
    // would know which buttons to unhook.
    RemoveButtons();
    m_closeButton = FindPart(n + "_Close");
    if (m_closeButton == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find close button.");
    DeclarativeUI::AddListener(m_closeButton, this);
    m_importFolderButton = FindPart(n + "_ImportFolder");
    m_importSampleButton = FindPart(n + "_ImportSample");
    for (SmartComponent* button : {m_importFolderButton, m_importSampleButton})
        if (button != nullptr)
            DeclarativeUI::AddListener(button, this);
    // User samples are supported as a whole or not at all: the three pointer tests add up to 0 or
    // 3 in a valid layout, and a sum of 1 or 2 throws.
    const int present =
        (m_userBankList != nullptr) + (m_importFolderButton != nullptr) + (m_importSampleButton != nullptr);
    if (present != 0 && present != 3)
        THROW_TARVEL_EXCEPTION("SampleBrowser : To support user sample, define all children " + n + "_UserBankList, " +
                               n + "_ImportFolder, " + n + "_ImportSample" +
                               ". Define none of them to support only Factory samples");
    // The factory list is the only bank list sure to exist here, so it serves as the current one
    // until a bank is selected.
    m_currentBankList = m_factoryBankList;
}

void SampleBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Fills the lists from the current slot's parameter before the popup is looked up; a loading
    // error raised at this point would show nothing, because m_popup is not yet set.
    UpdateViewFromModel(PathParamId(CurrentSlot()));
    MessagePopup* popup = nullptr;
    if (m_context != nullptr)
    {
        // The message popup is shared and lies outside this browser, so it is taken from the
        // component table without the descendant test that FindPart makes.
        const auto found = m_context->components.find("MessagePopup");
        if (found != m_context->components.end())
            popup = dynamic_cast<MessagePopup*>(found->second);
    }
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
    m_popup = popup;
}

// ---- Signals and slots -----------------------------------------------------------------------

bool SampleBrowser::RegisterSignalImpl(const std::string& name)
{
    // Names that are not among the browser's own go to the base class, whose answer is returned; a
    // new signal therefore needs both a field in OwnSignals and a branch here.
    OwnSignals& s = *m_signals;
    if (name == Names::kFileNameChanged)
        RegisterSignal(name, &s.fileNameChanged);
    else if (name == Names::kFileNameChangedOnIdx)
        RegisterSignal(name, &s.fileNameChangedOnIdx);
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
    else if (name == Names::kAdditionalDisplaySelected)
        RegisterSignal(name, &s.additionalDisplaySelected);
    else
        return TTopLevelComponent::RegisterSignalImpl(name);
    return true;
}

bool SampleBrowser::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    if (name == Names::kAddFolder)
        RegisterSlot<Text>(name, [this](const std::string& path) { ImportFolder(path, true); });
    else if (name == Names::kAddSample)
        RegisterSlot<Text>(name, [this](const std::string& path) { ImportSample(path, true, true); });
    else if (name == Names::kAddSamples)
        RegisterSlot<Text>(name, [this](const std::string& text) {
            std::vector<std::string> parts;
            SplitString(text, parts, ";");
            // A single file is loaded and the list refreshed at once. With several, none of them
            // is loaded, and the one refresh after the loop serves them all.
            const bool only = parts.size() == 1;
            for (const std::string& part : parts)
                ImportSample(part, only, only);
            RefreshLists(false, true);
        });
    else if (name == Names::kAddMultipleSamples)
        RegisterSlot<Text>(name, [this](const std::string& text) { ImportMultiple(text); });
    else if (name == Names::kLoadPrevious)
        RegisterSlot<void()>(name, [this] { LoadRelative(-1); });
    else if (name == Names::kLoadNext)
        RegisterSlot<void()>(name, [this] { LoadRelative(1); });
    else if (name == Names::kLoadingFailed)
        RegisterSlot<void()>(name, [this] { ShowLoadingError({}); });
    else if (name == Names::kLoadInSampleRoot)
        RegisterSlot<Text>(name, [this](const std::string& text) { LoadInSampleRoot(text); });
    else if (name == Names::kViewFactoryBankList)
        RegisterSlot<void(int)>(name, [this](int value) { ShowBankList(value > 0); });
    else if (name == Names::kAdditionalParamTrigger)
        RegisterSlot<void(int)>(name, [this](int value) {
            if (!m_settings.additionalParameters)
                return;
            // The condition groups as (value != 0 and factory banks showing): only then is 0
            // written, and any other case writes 1. UpdateViewFromModel takes a value below 0.5 to
            // mean the default bank.
            SetParamValue(AdditionalParamId(CurrentSlot()), value != 0 && m_showingFactoryBanks ? 0.0f : 1.0f, true);
        });
    else if (name == Names::kFactoryButtonClicked)
        RegisterSlot<void()>(name, [this] {
            if (!m_settings.additionalParameters)
                return;
            // Writes 0 when the default bank is the selected factory bank and 1 for any other
            // selection, the same meaning of 0 as in the trigger slot above.
            const bool isDefault =
                m_factoryBankList != nullptr && m_factoryBankList->GetSelectedName() == m_settings.defaultBank;
            SetParamValue(AdditionalParamId(CurrentSlot()), isDefault ? 0.0f : 1.0f, true);
        });
    else
        return TTopLevelComponent::RegisterSlotImpl(name);
    return true;
}

// ---- Showing ---------------------------------------------------------------------------------

void SampleBrowser::TakeFocus()
{
    // Passing true counts focus held by a child as well, so a list that already has the keyboard
    // is not robbed of it.
    if (hasKeyboardFocus(true))
        return;
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

void SampleBrowser::Show()
{
    // A bank already being shown is kept when the popup opens again; the loaded bank is used only
    // if no complete choice has been made. Both lists are reloaded before the popup becomes
    // visible, which picks up files changed on disk meanwhile.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_shownFolder.empty() || m_shownBank.empty())
        ShowBankOf(m_loadedFolder, m_loadedBank);
    RefreshLists(true, true);
    setVisible(true);
    if (m_currentBankList != nullptr && !m_currentBankList->hasKeyboardFocus(false))
    {
        m_currentBankList->setWantsKeyboardFocus(true);
        m_currentBankList->grabKeyboardFocus();
    }
}

void SampleBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    setVisible(false);
}

bool SampleBrowser::keyPressed(const juce::KeyPress& key)
{
    // Returning true marks the key as used, so JUCE does not offer it to a parent. Up and down
    // load a sample straight away through LoadRelative rather than just moving a highlight.
    if (key.getKeyCode() == juce::KeyPress::upKey)
    {
        LoadRelative(-1);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::downKey)
    {
        LoadRelative(1);
        return true;
    }
    return false;
}

void SampleBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component != nullptr && component == m_closeButton)
        Hide();
    else if (component != nullptr && component == m_importFolderButton)
        m_signals->openFolderNavigator();
    else if (component != nullptr && component == m_importSampleButton)
        m_signals->openFileNavigator();
    else
        TTopLevelComponent::onSmartComponentClicked(component, e);
}

void SampleBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    // Forgets a button that is going away, so that RemoveButtons does not later call into a
    // deleted component.
    for (SmartComponent** button : {&m_closeButton, &m_importFolderButton, &m_importSampleButton})
        if (*button == component)
            *button = nullptr;
    TTopLevelComponent::onSmartComponentDeleted(component);
}

// ---- The model -------------------------------------------------------------------------------

void SampleBrowser::UpdateViewFromModel(int32_t id)
{
    // Takes a changed parameter id and handles three cases: the slot selector, the current slot's
    // path, and another slot's path. An additional parameter matches none of these and changes
    // nothing here.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_singleSlot && id == m_ids[0])
    {
        // Tells the nested call below that the change came from the slot selector, so it updates
        // the loaded names without moving the user to another bank.
        m_updating = true;
        if (m_settings.additionalParameters)
        {
            const int32_t additional = AdditionalParamId(CurrentSlot());
            // A slot without an additional parameter counts as 0 and so takes the default bank
            // branch.
            const float v = additional != -1 ? GetParameterController(additional).GetNormalizedValue() : 0.0f;
            if (v < 0.5f)
            {
                m_loadedFolder = FactoryBankFolder();
                m_loadedBank = m_settings.defaultBank;
                SelectBankList(true, m_settings.defaultBank);
                RefreshLists(true, true);
                m_updating = false;
                return;
            }
            // An additional value of 0.5 or more means the slot is not on the default bank, so a
            // default bank left over from the previous slot is replaced before the path is read.
            if (m_loadedBank == m_settings.defaultBank && m_loadedFolder == FactoryBankFolder())
            {
                m_loadedBank = Names::kFactoryFolder;
                SelectBankList(true, Names::kFactoryFolder);
            }
        }
        UpdateViewFromModel(PathParamId(CurrentSlot()));
        m_updating = false;
        return;
    }
    const uint32_t slot = CurrentSlot();
    if (id == PathParamId(slot))
    {
        const std::string p = PathText(id);
        if (p.empty())
        {
            // An empty path stands for the default sample, the same convention OnSampleChosen
            // writes. With no default sample set, the loaded folder and bank keep their values and
            // the name reported further down is Empty.
            if (!m_settings.defaultSample.empty())
            {
                m_loadedFolder = FactoryBankFolder();
                m_loadedBank = m_settings.defaultBank;
            }
            m_loadedSampleName = m_settings.defaultSample;
        }
        else if (!StartsInRoot(p, m_sampleRootFolder))
        {
            // A path outside the sample root belongs to no listed bank, so only its file name is
            // kept and the default factory bank stands in for its location.
            m_loadedSampleName = Utf8(PathOf(p).stem());
            m_loadedBank = m_settings.defaultBank;
            m_loadedFolder = FactoryBankFolder();
        }
        else
        {
            // With root /S and subfolder Sub, /S/A/Sub/Pads/Warm.wav is cut to
            // /A/Sub/Pads/Warm.wav. That gives sample Warm, bank Pads and, after the subfolder is
            // stepped over, area A, so the loaded folder becomes A/Sub.
            const fs::path q = PathOf(p.substr(m_sampleRootFolder.size()));
            m_loadedSampleName = Utf8(q.stem());
            m_loadedBank = Utf8(q.parent_path().filename());
            fs::path area = q.parent_path().parent_path();
            // Exactly one level is stepped over, so the subfolder must be a single folder name.
            if (!m_settings.bankSubfolder.empty())
                area = area.parent_path();
            m_loadedFolder = Utf8(area.filename()) + BankSubfolderSuffix();
            // A file below the root but in neither area cannot be shown by the lists, so its
            // location also falls back to the default factory bank, while its name is kept.
            if (m_loadedFolder != FactoryBankFolder() && m_loadedFolder != UserBankFolder())
            {
                m_loadedBank = m_settings.defaultBank;
                m_loadedFolder = FactoryBankFolder();
            }
        }
        // Skipped only during a slot change with several slots; a path change on its own brings
        // its bank into view.
        if (!(m_updating && !m_singleSlot))
            ShowBankOf(m_loadedFolder, m_loadedBank);
        RefreshLists(false, false);
        const std::string name = m_loadedSampleName.empty() ? std::string("Empty") : m_loadedSampleName;
        m_signals->fileNameChanged(name);
        m_signals->fileNameChangedOnIdx(name, static_cast<int>(slot));
        return;
    }
    if (m_singleSlot)
        return;
    // Index 0 is the selector, so path index i belongs to slot i - 1: a match at 3 is reported as
    // slot 2. The lists stay as they are, since they show the current slot only.
    for (uint32_t i = 1; i <= m_slotCount && i < m_ids.size(); ++i)
    {
        if (m_ids[i] != id)
            continue;
        const std::string p = PathText(id);
        m_signals->fileNameChangedOnIdx(p.empty() ? std::string("Empty") : Utf8(PathOf(p).stem()),
                                        static_cast<int>(i - 1));
        return;
    }
}

void SampleBrowser::SelectBankList(bool factory, const std::string& bank)
{
    // Changes only the shown state and announces it; nothing appears in the lists until
    // RefreshLists runs, so callers have to follow up with it.
    m_shownFolder = factory ? FactoryBankFolder() : UserBankFolder();
    // A layout with factory samples only has no user list, and the factory list then stands in so
    // the pointer remains usable.
    m_currentBankList = factory || m_userBankList == nullptr ? m_factoryBankList : m_userBankList;
    m_shownBank = bank;
    // A receiver of the signal may answer at once through the slot that calls ShowBankList. The
    // flag makes that call return, which would otherwise replace the bank just set with the list's
    // old selection.
    m_switching = true;
    m_signals->switchedToFactoryBankList(factory ? 1 : 0);
    m_switching = false;
}

void SampleBrowser::ShowBankOf(const std::string& folder, const std::string& bank)
{
    // With additional parameters, an empty folder and bank mean that nothing has been loaded yet,
    // and the default factory bank is shown.
    if (!m_settings.additionalParameters || !folder.empty() || !bank.empty())
        SelectBankList(folder == FactoryBankFolder(), bank);
    else
        SelectBankList(true, m_settings.defaultBank);
}

void SampleBrowser::ShowBankList(bool factory)
{
    if (m_switching)
        return;
    m_shownFolder = factory ? FactoryBankFolder() : UserBankFolder();
    m_currentBankList = factory || m_userBankList == nullptr ? m_factoryBankList : m_userBankList;
    // Returns to the bank last selected in that list, and uses the area's default only when
    // nothing is selected there.
    const std::string selected = m_currentBankList != nullptr ? m_currentBankList->GetSelectedName() : std::string();
    m_shownBank = !selected.empty() ? selected : (factory ? m_settings.defaultBank : m_settings.defaultUserBank);
    RefreshLists(true, true);
}

// Pushes the shown folder and bank into the lists; these and m_currentBankList must be set
// beforehand. The two flags are passed on to the lists as their reload requests.
void SampleBrowser::RefreshLists(bool reloadBanks, bool reloadSamples)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_settings.additionalParameters)
    {
        const int32_t additional = AdditionalParamId(CurrentSlot());
        const bool on = additional != -1 && GetParameterController(additional).GetNormalizedValue() != 0.0f;
        m_signals->additionalDisplaySelected(on ? 1 : 0);
    }
    if (m_currentBankList != nullptr)
    {
        // The folder is set first because the selection by name needs the rows of that folder to
        // be there.
        m_currentBankList->SetFolder(m_sampleRootFolder, reloadBanks, true, false);
        m_currentBankList->SelectByName(m_shownBank);
    }
    m_showingFactoryBanks = m_currentBankList == m_factoryBankList;
    if (m_sampleList == nullptr)
        return;
    // The default sample is a row of its own, offered only in the default factory bank and only
    // when a default name is configured.
    const bool withDefault =
        m_showingFactoryBanks && m_shownBank == m_settings.defaultBank && !m_settings.defaultSample.empty();
    m_sampleList->SetFolder(BankFolderPath(m_shownFolder, m_shownBank), reloadSamples, m_showingFactoryBanks,
                            withDefault);
    // A sample is highlighted only when the shown bank is the loaded one; otherwise a file of the
    // same name in another bank would look loaded.
    if (m_shownFolder == m_loadedFolder && m_shownBank == m_loadedBank)
        m_sampleList->SelectByName(m_loadedSampleName);
    else
        m_sampleList->ClearSelection();
}

// ---- The lists' owner side -------------------------------------------------------------------

void SampleBrowser::OnBankChosen(const std::string& name, bool)
{
    // Browsing to a bank changes only the shown side. The parameter, and with it the loaded
    // sample, stays as it is until a sample is chosen.
    m_shownBank = name;
    RefreshLists(false, false);
}

void SampleBrowser::OnRemoveBank(const std::string& name)
{
    // Factory banks cannot be removed through here: the call does nothing unless the user list is
    // the current one.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_currentBankList == nullptr || m_currentBankList != m_userBankList)
        return;
    // The row's name is used as one folder name directly in the user area, nothing else.
    fs::path removed;
    if (!SampleImports::RemoveUserBank(PathOf(m_sampleRootFolder + "/" + UserBankFolder()), name, removed))
        return;
    // The removed bank must not stay selected, as the later refresh would ask for a folder that no
    // longer exists.
    if (name == m_shownBank)
    {
        SelectBankList(false, m_settings.defaultUserBank);
        m_currentBankList->SelectByName(m_settings.defaultUserBank);
    }
    if (name == m_loadedBank)
    {
        m_loadedFolder = FactoryBankFolder();
        m_loadedBank = m_settings.defaultBank;
        m_loadedSampleName.clear();
    }
    // Posting delays the reload until this callback has returned, so the list is not rebuilt while
    // it may still be handling the row that asked for removal. JUCE takes ownership of the
    // message.
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::BankDeleted));
    m_signals->removedFolder(Utf8(removed));
}

void SampleBrowser::OnRightKey()
{
    if (m_sampleList == nullptr)
        return;
    // With nothing selected, -1 becomes 0 and the first sample is taken; an empty list fails the
    // bounds test and nothing happens.
    int64_t index = m_sampleList->GetSelectedIndex();
    if (index == -1)
        index = 0;
    const auto& items = m_sampleList->GetItems();
    if (index < static_cast<int64_t>(items.size()))
        m_sampleList->SelectItem(items[static_cast<size_t>(index)]);
}

void SampleBrowser::OnLeftKey()
{
    if (m_currentBankList != nullptr && !m_currentBankList->hasKeyboardFocus(false))
    {
        m_currentBankList->setWantsKeyboardFocus(true);
        m_currentBankList->grabKeyboardFocus();
    }
}

void SampleBrowser::OnSampleChosen(const std::string& name, bool isDefaultItem)
{
    // Writes the choice to the current slot's parameter. The default item is written as an empty
    // text, which UpdateViewFromModel reads back as the default sample.
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string path = isDefaultItem ? std::string() : name;
    // The limit counts bytes, not characters, so a name with accented letters reaches it sooner. A
    // path that is too long leaves the parameter unchanged.
    if (path.size() > kMaxPathBytes)
    {
        LogSampleError("The selected sample path is too long to be loaded. (" + path + ").");
        ShowLoadingError("Sample path is too long.");
        return;
    }
    SetParamValueFromText(PathParamId(CurrentSlot()), path, true);
    // Takes the keyboard back after a choice, so that the up and down keys go on stepping through
    // samples.
    TakeFocus();
}

void SampleBrowser::OnRemoveSample(const std::string& name)
{
    std::error_code error;
    const fs::path file = PathOf(name);
    // symlink_status looks at the link itself, so a link is removed without touching the file it
    // points to. Directories are turned away here because fs::remove would delete an empty one.
    if (!fs::is_regular_file(fs::symlink_status(file, error)) && !fs::is_symlink(fs::symlink_status(file, error)))
        return;
    if (!fs::remove(file, error) || error)
        return;
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::SampleDeleted));
    m_signals->removedSample(name);
}

void SampleBrowser::OnSampleConfirmed(const std::string&)
{
    Hide();
}

void SampleBrowser::handleMessage(const juce::Message& message)
{
    const auto* own = dynamic_cast<const SampleBrowserMessage*>(&message);
    if (own == nullptr)
        return;
    // A deleted bank needs the user bank list reloaded as well, whereas a deleted sample affects
    // only the sample list.
    if (own->kind == SampleBrowserMessage::BankDeleted)
        ShowBankList(false);
    else if (own->kind == SampleBrowserMessage::SampleDeleted)
        RefreshLists(false, true);
}

// ---- Stepping --------------------------------------------------------------------------------

void SampleBrowser::ChooseSampleAt(int64_t index)
{
    // An index outside the list, such as -1 from an empty one, is ignored.
    const auto& items = m_sampleList->GetItems();
    if (index >= 0 && index < static_cast<int64_t>(items.size()))
        m_sampleList->SelectItem(items[static_cast<size_t>(index)]);
}

// Selects the next or previous bank that has samples and returns false if none is found. Both
// lists must exist, which LoadRelative checks first, and selecting a bank has to refill the sample
// list, as the loop reads it straight afterwards.
bool SampleBrowser::MoveBank(bool forward)
{
    const auto n = static_cast<int64_t>(m_currentBankList->GetItems().size());
    if (n == 0)
        return false;
    const auto selectBank = [this](int64_t index) {
        m_currentBankList->SelectItem(m_currentBankList->GetItems()[static_cast<size_t>(index)]);
    };
    int64_t e = m_currentBankList->GetSelectedIndex();
    int64_t target = 0;
    // With 3 banks, going forward from index 2 wraps to 0 and going back from 0 wraps to 2. With
    // no selection, both directions start at 0.
    if (forward)
        target = e == -1 || e >= n - 1 ? 0 : e + 1;
    else
        target = e > 0 ? e - 1 : (e == -1 ? 0 : n - 1);
    selectBank(target);
    // Empty banks are skipped; after as many moves as there are banks, and one, it gives up.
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

void SampleBrowser::LoadRelative(int step)
{
    // Loads the sample one step away and moves on to another bank at either end of the list. If
    // the user has browsed elsewhere, the view first returns to the loaded bank, because the step
    // is counted from the loaded sample.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_shownFolder != m_loadedFolder || m_shownBank != m_loadedBank)
    {
        ShowBankOf(m_loadedFolder, m_loadedBank);
        RefreshLists(false, false);
    }
    if (m_sampleList == nullptr || m_currentBankList == nullptr)
        return;
    const int64_t i = m_sampleList->GetSelectedIndex();
    // With 5 samples and index 4, a step of 1 gives 5 and leads to the next bank. With no
    // selection, index -1 plus 1 gives 0, the first sample, while -1 minus 1 gives -2 and leads to
    // the previous bank.
    const int64_t c = i + step;
    const auto m = static_cast<int64_t>(m_sampleList->GetItems().size());
    if (c < 0)
    {
        if (!MoveBank(false))
            return;
        // Going back enters a bank at its last sample. Index 0 counts like no selection, so a lone
        // bank that comes round to itself goes from its first sample to its last.
        const int64_t b = m_sampleList->GetSelectedIndex();
        ChooseSampleAt(b > 0 ? b : static_cast<int64_t>(m_sampleList->GetItems().size()) - 1);
    }
    else if (c >= m)
    {
        if (!MoveBank(true))
            return;
        const int64_t b = m_sampleList->GetSelectedIndex();
        const auto count = static_cast<int64_t>(m_sampleList->GetItems().size());
        // The count is not zero, since MoveBank returned true only with samples listed. If a lone
        // bank of 5 comes round with index 4 still selected, (4 + 1) % 5 gives 0.
        ChooseSampleAt(b == -1 ? 0 : (b + 1) % count);
    }
    else
        ChooseSampleAt(c);
}

// ---- Imports ---------------------------------------------------------------------------------

void SampleBrowser::ImportFolder(const std::string& path, bool refresh)
{
    // Copies a folder's accepted files into a new user bank and makes that bank the shown one.
    // Only the files that AcceptedFilesIn returns are copied, and nothing is loaded.
    JUCE_ASSERT_MESSAGE_THREAD
    std::error_code error;
    const fs::path source = PathOf(path).lexically_normal();
    // A path ending in a slash has no file name part, so for /a/Pads/ the name Pads is taken from
    // the parent path.
    const fs::path sourceName = source.has_filename() ? source.filename() : source.parent_path().filename();
    if (!fs::is_directory(source, error) || !SampleImports::IsPlainName(Utf8(sourceName)))
    {
        LogSampleError(path + " is not a valid folder path.");
        return;
    }
    const fs::path target =
        SampleImports::FreeFolderName(PathOf(m_sampleRootFolder + "/" + UserBankFolder()) / sourceName);
    // The bank name is read from the target, not the source, so it stays right if FreeFolderName
    // had to pick a different name.
    const std::string bank = Utf8(target.filename());
    fs::create_directories(target, error);
    if (error)
        LogSampleError("Cannot create directory " + SampleImports::Quoted(Utf8(target)) + ": " + error.message());
    const std::vector<std::string> extensions =
        m_sampleList != nullptr ? m_sampleList->extensions : SampleFolders::ParseWildcard(Names::kDefaultWildcard);
    for (const fs::path& file : SampleImports::AcceptedFilesIn(source, extensions))
    {
        const fs::path copy = target / file.filename();
        std::string reason;
        // One failed copy is logged and the loop carries on, so a bank may end up with only some
        // of the files.
        if (!SampleImports::CopyFileWhole(file, copy, reason))
            LogSampleError("Cannot copy " + SampleImports::Quoted(Utf8(file)) + " to " +
                           SampleImports::Quoted(Utf8(copy)) + ": " + reason);
    }
    // Runs even without a refresh, so in a batch a file listed after this folder is copied into
    // the bank selected here.
    SelectBankList(false, bank);
    if (refresh)
        RefreshLists(true, true);
}

void SampleBrowser::ImportSample(const std::string& path, bool refresh, bool select)
{
    // Copies one file into the shown bank. Outside sound design mode the factory area is not
    // written to, and the default user bank becomes the shown one instead.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!GetSoundDesignModes().soundDesignEnabled && m_shownFolder == FactoryBankFolder())
        SelectBankList(false, m_settings.defaultUserBank);
    const fs::path folder = PathOf(BankFolderPath(m_shownFolder, m_shownBank));
    std::error_code error;
    // The default user bank may not exist on disk before the first import, so its folder is made
    // on demand.
    if (!fs::exists(folder, error))
    {
        fs::create_directories(folder, error);
        if (error)
            LogSampleError("Cannot create directory " + SampleImports::Quoted(Utf8(folder)) + ": " + error.message());
    }
    const fs::path source = PathOf(path);
    // The target name comes from FreeFileName, so the copy may be called something other than the
    // source, and the later choice must use the target's path.
    const fs::path target = SampleImports::FreeFileName(folder, source.filename());
    std::string reason;
    if (!SampleImports::CopyFileWhole(source, target, reason))
        LogSampleError("Cannot copy file " + SampleImports::Quoted(Utf8(source)) + " to " + Utf8(target) + ": " +
                       reason);
    else if (select)
        OnSampleChosen(Utf8(target), false);
    // Only the sample list is reloaded, as bank rows are left to the caller.
    if (refresh)
        RefreshLists(false, true);
}

void SampleBrowser::ImportMultiple(const std::string& paths)
{
    std::vector<std::string> parts;
    SplitString(paths, parts, ";");
    const std::vector<std::string> extensions =
        m_sampleList != nullptr ? m_sampleList->extensions : SampleFolders::ParseWildcard(Names::kDefaultWildcard);
    // Folders become banks, files with an accepted extension go into the shown bank, and anything
    // else is passed over. Only the last entry can be loaded, so a batch ending in a folder loads
    // nothing.
    for (size_t i = 0; i < parts.size(); ++i)
    {
        std::error_code error;
        const fs::path part = PathOf(parts[i]);
        if (fs::is_directory(part, error))
            ImportFolder(parts[i], false);
        else if (fs::is_regular_file(part, error) && std::find(extensions.begin(), extensions.end(),
                                                               SampleFolders::LowerExtension(part)) != extensions.end())
            ImportSample(parts[i], false, i + 1 == parts.size());
    }
    // One refresh for the whole batch, because each import above was told not to do its own; the
    // bank list is included since folders may have added banks.
    RefreshLists(true, true);
}

void SampleBrowser::LoadInSampleRoot(const std::string& text)
{
    std::vector<std::string> parts;
    SplitString(text, parts, "/");
    // Expects a bank and a sample: Pads/Warm is accepted, while A/Pads/Warm splits into three
    // parts and is ignored.
    if (parts.size() != 2)
        return;
    // The bank has to be chosen first, so that the lists already show it when the sample is
    // chosen.
    OnBankChosen(parts[0], true);
    OnSampleChosen(parts[1], parts[1] == m_settings.defaultSample);
}

void SampleBrowser::ShowLoadingError(const std::string& reason)
{
    if (m_popup == nullptr)
        return;
    // The popup is shared, so it is reset before the new text and button are put in.
    m_popup->Reset();
    m_popup->IMessagePopup::SetTitle("Loading failed");
    // An empty reason gives "Failed to load sample." and any other is added after a colon, so a
    // reason should bring its own full stop.
    m_popup->IMessagePopup::SetMessage("Failed to load sample" + (reason.empty() ? std::string(".") : ": " + reason));
    m_popup->IMessagePopup::SetButton(
        0, "OK", [] { return true; }, true, true);
    m_popup->Show();
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Keeps two positions side by side: the loaded sample, read from a path parameter, and the bank
 * being shown, which the user can change without loading anything. Choosing a sample only writes
 * the parameter; UpdateViewFromModel later turns that text back into the loaded folder, bank and
 * name. RefreshLists then brings both lists in line with the shown bank and marks the loaded
 * sample if it lives there. UpdateAfterChildrenLoading has to find the child components before
 * InitAfterAllGUILoaded makes the first update. Deletions post a message, so the lists are rebuilt
 * after the callback has returned.
 */
#include "rest/SampleBrowser/SampleBrowser.h"

#include <algorithm>
#include <filesystem>

#include "BasicTools.h"
#include "CException.h"
#include "rest/SampleBrowser/SampleBrowserCommon.h"
#include "rest/SampleBrowser/SampleBrowserNames.h"
#include "rest/SampleBrowser/SampleBrowserSignals.h"
#include "rest/SampleBrowser/SampleImports.h"
#include "core/binding/ISamplesManager.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/presets/manager/SoundDesignModes.h"

namespace Tarvel::JuceTarvelLib
{

namespace fs = std::filesystem;
namespace Names = SampleBrowserNames;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace Common = SampleBrowserCommon;
using Common::Utf8;
using SampleImports::PathOf;
using SampleImports::StartsInRoot;

struct SampleBrowser::OwnSignals : Common::SharedSignals
{
    // Carries the name to display and the zero-based slot; fileNameChanged, by contrast, is sent
    // only for the current slot.
    boost::signals2::signal<void(const std::string&, int)> fileNameChangedOnIdx;
    boost::signals2::signal<void(int)> additionalDisplaySelected;
};

std::unique_ptr<SampleBrowser> SampleBrowser::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                     SShared& context)
{
    const rapidxml::xml_node<>* style = context.GetNodeStyle(&node);
    SampleBrowserSettings settings;
    Common::ReadBankSettings(node, style, context, settings);
    settings.additionalParameters =
        GetBoolAttributeOrDefault(Names::kAdditionalParameters, &node, style, false, context.doubleConstants);
    const DeclarativeUI::ParametersAttributes attributes =
        DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    // A node that names one parameter instead of a list becomes a one-element list, so the
    // constructor handles a single form.
    const std::vector<int32_t> ids =
        attributes.paramIds.empty() ? std::vector<int32_t>{attributes.paramId} : attributes.paramIds;
    // Without a samples manager the root is empty; the constructor passes it to the parameter
    // check along with the ids.
    const std::string root =
        context.samplesManager != nullptr ? context.samplesManager->GetSampleRootFolder() : std::string();
    auto browser = std::make_unique<SampleBrowser>(name, context.parameterControllerGenerator, ids, root, settings);
    browser->SetContext(&context);
    return browser;
}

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
    // With several slots, ids holds the slot selector, then the paths, then the additional
    // parameters. Nine ids with additional parameters give 9 / 2 = 4 slots: selector 0, paths 1 to
    // 4, additional 5 to 8. Five ids without them also give 4. When the result is 1 there is no
    // selector and ids[0] is the path itself.
    m_slotCount = n <= 1 ? 1u : (settings.additionalParameters ? n / 2 : n - 1);
    m_singleSlot = m_slotCount == 1;
    std::vector<int32_t> pathIds;
    for (uint32_t k = 0; k < m_slotCount; ++k)
        pathIds.push_back(PathParamId(k));
    // The selector is passed as -1 for a single slot, since ids[0] is then a path. A returned text
    // means the parameters do not fit, and construction fails with it.
    if (const char* fault =
            Common::SlotParameterFault(*this, m_singleSlot ? -1 : m_ids[0], m_slotCount, pathIds, m_sampleRootFolder))
        THROW_TARVEL_EXCEPTION(fault);
}

SampleBrowser::~SampleBrowser()
{
    RemoveButtons();
}

// Called from the destructor and again before the buttons are looked up, so a repeated child
// loading does not leave this object listening to earlier buttons.
void SampleBrowser::RemoveButtons()
{
    Common::StopListening(this, {m_closeButton, m_importFolderButton, m_importSampleButton});
    m_closeButton = m_importFolderButton = m_importSampleButton = nullptr;
}

std::string SampleBrowser::BankSubfolderSuffix() const
{
    return Common::BankSubfolderSuffix(m_settings.bankSubfolder);
}

std::string SampleBrowser::FactoryBankFolder() const
{
    return Common::FactoryBankFolder(m_settings.bankSubfolder);
}

std::string SampleBrowser::UserBankFolder() const
{
    return Common::UserBankFolder(m_settings.bankSubfolder);
}

std::string SampleBrowser::BankFolderPath(const std::string& areaFolder, const std::string& bank) const
{
    return Common::BankFolderPath(m_sampleRootFolder, areaFolder, bank);
}

// Slot 2 is ids[3] when there is a selector in front. An index past the end gives -1, which
// callers treat as no parameter.
int32_t SampleBrowser::PathParamId(uint32_t slot) const
{
    const size_t index = m_singleSlot ? 0 : slot + 1;
    return index < m_ids.size() ? m_ids[index] : -1;
}

int32_t SampleBrowser::AdditionalParamId(uint32_t slot) const
{
    // The additional ids start after the selector and all paths: with 4 slots, slot 2 is at 4 + 1
    // + 2 = 7. A single slot has its path at 0 and this one at 1.
    const size_t index = m_singleSlot ? 1 : m_slotCount + 1 + slot;
    return index < m_ids.size() ? m_ids[index] : -1;
}

uint32_t SampleBrowser::CurrentSlot()
{
    if (m_singleSlot)
        return 0;
    const int32_t index = GetParameterController(m_ids[0]).GetValueIndex();
    // The clamp keeps a selector with more steps than slots usable: index 7 with 4 slots becomes
    // slot 3, and a negative index becomes 0.
    return static_cast<uint32_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(m_slotCount) - 1));
}

std::string SampleBrowser::PathText(int32_t id)
{
    return Common::TextBeforeNul(GetParameterController(id).GetTextValue());
}

// ---- Building --------------------------------------------------------------------------------

SmartComponent* SampleBrowser::FindPart(const std::string& name)
{
    return Common::FindPart(*this, m_context, name);
}

void SampleBrowser::UpdateAfterChildrenLoading()
{
    // The popup places and shows itself: the top-level base's panel and parent hooks stay unused.
    SmartComponent::UpdateAfterChildrenLoading();
    const std::string n = getName().toStdString();
    m_factoryBankList = dynamic_cast<SampleBankList*>(FindPart(n + "_FactoryBankList"));
    if (m_factoryBankList == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find sample factory bank list component.");
    const auto setUpBanks = [this](SampleBankList& list, bool factory) {
        list.owner = this;
        list.defaultUserBank = m_settings.defaultUserBank;
        list.bankSubfolder = m_settings.bankSubfolder;
        list.showFactoryBanks = factory;
        list.showUserBanks = !factory;
    };
    // One list class serves both areas; the flag decides which half of its rows FillItems creates.
    setUpBanks(*m_factoryBankList, true);
    m_userBankList = dynamic_cast<SampleBankList*>(FindPart(n + "_UserBankList"));
    if (m_userBankList != nullptr)
        setUpBanks(*m_userBankList, false);
    m_sampleList = dynamic_cast<SampleList*>(FindPart(n + "_SampleList"));
    if (m_sampleList == nullptr)
        THROW_TARVEL_EXCEPTION("SampleBrowser : couldn't find sample list component.");
    m_sampleList->owner = this;
    m_sampleList->defaultItemName = m_settings.defaultSample;
    // Has to come before the pointers are overwritten, because it needs the old ones to stop
    // listening.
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
    // User samples need the user bank list and both import buttons together, so only a count of 0
    // or 3 passes. Two of the three, for instance, throw.
    const int present =
        (m_userBankList != nullptr) + (m_importFolderButton != nullptr) + (m_importSampleButton != nullptr);
    if (present != 0 && present != 3)
        THROW_TARVEL_EXCEPTION("SampleBrowser : To support user sample, define all children " + n + "_UserBankList, " +
                               n + "_ImportFolder, " + n + "_ImportSample" +
                               ". Define none of them to support only Factory samples");
    m_currentBankList = m_factoryBankList;
}

void SampleBrowser::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Reads the current path once at start, so names and lists reflect the model before any
    // parameter change arrives.
    UpdateViewFromModel(PathParamId(CurrentSlot()));
    m_popup = Common::RequireMessagePopup(m_context);
}

// ---- Signals and slots -----------------------------------------------------------------------

bool SampleBrowser::RegisterSignalImpl(const std::string& name)
{
    OwnSignals& s = *m_signals;
    // Shared signals are tried first, then the two declared here; any other name goes to the base
    // class.
    if (s.Register(*this, name))
        return true;
    if (name == Names::kFileNameChangedOnIdx)
        RegisterSignal(name, &s.fileNameChangedOnIdx);
    else if (name == Names::kAdditionalDisplaySelected)
        RegisterSignal(name, &s.additionalDisplaySelected);
    else
        return TTopLevelComponent::RegisterSignalImpl(name);
    return true;
}

bool SampleBrowser::RegisterSlotImpl(const std::string& name)
{
    using Text = void(const std::string&);
    if (Common::RegisterSharedSlot(*this, name))
        return true;
    if (name == Names::kAddSamples)
        RegisterSlot<Text>(name, [this](const std::string& text) {
            std::vector<std::string> parts;
            SplitString(text, parts, ";");
            // A single path is imported and chosen at once. For two paths such as a.wav;b.wav both
            // flags are false: both are imported, neither is chosen, and the one refresh after the
            // loop shows them.
            const bool only = parts.size() == 1;
            for (const std::string& part : parts)
                ImportSample(part, only, only);
            RefreshLists(false, true);
        });
    else if (name == Names::kLoadPrevious)
        RegisterSlot<void()>(name, [this] { LoadRelative(-1); });
    else if (name == Names::kLoadNext)
        RegisterSlot<void()>(name, [this] { LoadRelative(1); });
    else if (name == Names::kViewFactoryBankList)
        RegisterSlot<void(int)>(name, [this](int value) { ShowBankList(value > 0); });
    else if (name == Names::kAdditionalParamTrigger)
        RegisterSlot<void(int)>(name, [this](int value) {
            if (!m_settings.additionalParameters)
                return;
            // Writes 0 only when the trigger is nonzero while the factory list is showing; a
            // trigger of 1 over the user list writes 1. UpdateViewFromModel reads a value below
            // 0.5 as the default factory bank.
            SetParamValue(AdditionalParamId(CurrentSlot()), value != 0 && m_showingFactoryBanks ? 0.0f : 1.0f, true);
        });
    else if (name == Names::kFactoryButtonClicked)
        RegisterSlot<void()>(name, [this] {
            if (!m_settings.additionalParameters)
                return;
            // Here the selected row decides instead of the trigger value: the default bank writes
            // 0, another bank writes 1.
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
    Common::TakeFocus(*this);
}

void SampleBrowser::Show()
{
    // The first opening has no shown bank yet and starts from the loaded one; later openings keep
    // the bank last browsed. Both lists are reloaded each time, and the browser is made visible
    // before a list gets the focus, since JUCE gives keyboard focus only to a showing component.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_shownFolder.empty() || m_shownBank.empty())
        ShowBankOf(m_loadedFolder, m_loadedBank);
    RefreshLists(true, true);
    setVisible(true);
    Common::FocusList(m_currentBankList);
}

void SampleBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    setVisible(false);
}

bool SampleBrowser::keyPressed(const juce::KeyPress& key)
{
    // Up and down step through the samples as the previous and next slots do, so they also cross
    // from one bank into another.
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
    // The null checks matter because the import buttons are null in a factory-only browser, and a
    // null component would otherwise match them.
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
    // The addresses are passed so that the pointer to a deleted button can be cleared;
    // RemoveButtons would otherwise use it later.
    Common::ForgetDeleted(component, {&m_closeButton, &m_importFolderButton, &m_importSampleButton});
    TTopLevelComponent::onSmartComponentDeleted(component);
}

// ---- The model -------------------------------------------------------------------------------

void SampleBrowser::UpdateViewFromModel(int32_t id)
{
    // Three kinds of id are told apart: the slot selector, the current slot's path, and another
    // slot's path, which only changes that slot's displayed name.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!m_singleSlot && id == m_ids[0])
    {
        // Set during a slot change so that the nested path update does not move the view to the
        // sample's bank.
        m_updating = true;
        if (m_settings.additionalParameters)
        {
            const int32_t additional = AdditionalParamId(CurrentSlot());
            const float v = additional != -1 ? GetParameterController(additional).GetNormalizedValue() : 0.0f;
            // The lower half stands for the default factory bank, so the slot's path is not read
            // and no name signal is sent on this route.
            if (v < 0.5f)
            {
                m_loadedFolder = FactoryBankFolder();
                m_loadedBank = m_settings.defaultBank;
                SelectBankList(true, m_settings.defaultBank);
                RefreshLists(true, true);
                m_updating = false;
                return;
            }
            // The loaded bank is still the default one although the additional parameter is now in
            // the upper half, so the view leaves that bank before the path is read. An empty path
            // with no default sample then keeps this bank.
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
            // An empty path means the default sample. Without one, the loaded folder and bank stay
            // as they were and only the name becomes empty.
            if (!m_settings.defaultSample.empty())
            {
                m_loadedFolder = FactoryBankFolder();
                m_loadedBank = m_settings.defaultBank;
            }
            m_loadedSampleName = m_settings.defaultSample;
        }
        else if (!StartsInRoot(p, m_sampleRootFolder))
        {
            // A file outside the sample root still shows its name, but it has no bank here, so the
            // default factory bank stands in.
            m_loadedSampleName = Utf8(PathOf(p).stem());
            m_loadedBank = m_settings.defaultBank;
            m_loadedFolder = FactoryBankFolder();
        }
        else
        {
            // The path is taken apart from the end. With root /s and no bank subfolder,
            // /s/Area/Drums/kick.wav gives the name kick, the bank Drums and the folder Area.
            const fs::path q = PathOf(p.substr(m_sampleRootFolder.size()));
            m_loadedSampleName = Utf8(q.stem());
            m_loadedBank = Utf8(q.parent_path().filename());
            fs::path area = q.parent_path().parent_path();
            // With a bank subfolder the area lies one level higher, as in
            // /s/Area/Sub/Drums/kick.wav; the suffix is added again below so the result compares
            // with the area folders.
            if (!m_settings.bankSubfolder.empty())
                area = area.parent_path();
            m_loadedFolder = Utf8(area.filename()) + BankSubfolderSuffix();
            // A file nested at another depth yields a folder that is neither area; it keeps its
            // name but is filed under the default factory bank.
            if (m_loadedFolder != FactoryBankFolder() && m_loadedFolder != UserBankFolder())
            {
                m_loadedBank = m_settings.defaultBank;
                m_loadedFolder = FactoryBankFolder();
            }
        }
        // A path change on its own moves the view to the sample's bank. During a slot change the
        // shown bank stays, and RefreshLists marks the sample only if it belongs there.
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
    for (uint32_t i = 1; i <= m_slotCount && i < m_ids.size(); ++i)
    {
        if (m_ids[i] != id)
            continue;
        const std::string p = PathText(id);
        // Path ids start at index 1, so ids[3] is reported as slot 2. The lists and the loaded
        // position belong to the current slot and stay untouched.
        m_signals->fileNameChangedOnIdx(p.empty() ? std::string("Empty") : Utf8(PathOf(p).stem()),
                                        static_cast<int>(i - 1));
        return;
    }
}

void SampleBrowser::SelectBankList(bool factory, const std::string& bank)
{
    m_shownFolder = factory ? FactoryBankFolder() : UserBankFolder();
    m_currentBankList = factory || m_userBankList == nullptr ? m_factoryBankList : m_userBankList;
    m_shownBank = bank;
    // A listener to this signal may set the bank view slot in turn, which ends in ShowBankList.
    // The flag stops that call, which would replace the bank just set with the list's own
    // selection. The lists themselves change at the next RefreshLists.
    m_switching = true;
    m_signals->switchedToFactoryBankList(factory ? 1 : 0);
    m_switching = false;
}

void SampleBrowser::ShowBankOf(const std::string& folder, const std::string& bank)
{
    // Any folder other than the factory one counts as the user area. With additional parameters
    // and nothing loaded yet, the default factory bank is shown.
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
    // Switching areas returns to the row that list had selected, or to the area's default bank if
    // there is none. The loaded position does not change.
    const std::string selected = m_currentBankList != nullptr ? m_currentBankList->GetSelectedName() : std::string();
    m_shownBank = !selected.empty() ? selected : (factory ? m_settings.defaultBank : m_settings.defaultUserBank);
    RefreshLists(true, true);
}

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
        m_currentBankList->SetFolder(m_sampleRootFolder, reloadBanks, true, false);
        // SelectItem would not do here: it calls OnBankChosen, which calls this method again.
        m_currentBankList->SelectByName(m_shownBank);
    }
    m_showingFactoryBanks = m_currentBankList == m_factoryBankList;
    if (m_sampleList == nullptr)
        return;
    // The default row belongs to the default factory bank alone, and only if a default sample is
    // named.
    const bool withDefault =
        m_showingFactoryBanks && m_shownBank == m_settings.defaultBank && !m_settings.defaultSample.empty();
    m_sampleList->SetFolder(BankFolderPath(m_shownFolder, m_shownBank), reloadSamples, m_showingFactoryBanks,
                            withDefault);
    // Both folder and bank have to match, otherwise a file of the same name in another bank would
    // be marked as loaded.
    if (m_shownFolder == m_loadedFolder && m_shownBank == m_loadedBank)
        m_sampleList->SelectByName(m_loadedSampleName);
    else
        m_sampleList->ClearSelection();
}

// ---- The lists' owner side -------------------------------------------------------------------

void SampleBrowser::OnBankChosen(const std::string& name, bool)
{
    // Browsing only: neither the parameter nor the loaded position changes until a sample is
    // chosen.
    m_shownBank = name;
    RefreshLists(false, false);
}

void SampleBrowser::OnRemoveBank(const std::string& name)
{
    // Only rows of the user list can be removed; a call while the factory list is current does
    // nothing.
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_currentBankList == nullptr || m_currentBankList != m_userBankList)
        return;
    // The row's name is used as one folder name directly in the user area, nothing else.
    fs::path removed;
    if (!SampleImports::RemoveUserBank(PathOf(m_sampleRootFolder + "/" + UserBankFolder()), name, removed))
        return;
    if (name == m_shownBank)
    {
        SelectBankList(false, m_settings.defaultUserBank);
        // The list's selection has to move now, because the posted message leads to ShowBankList,
        // which reads the selected name and would otherwise return to the removed bank.
        m_currentBankList->SelectByName(m_settings.defaultUserBank);
    }
    if (name == m_loadedBank)
    {
        m_loadedFolder = FactoryBankFolder();
        m_loadedBank = m_settings.defaultBank;
        m_loadedSampleName.clear();
    }
    // Handled later from the message loop, so the list is not rebuilt inside its own removal
    // callback. The removedFolder signal below is therefore sent before the reload.
    postMessage(new SampleBrowserMessage(SampleBrowserMessage::BankDeleted));
    m_signals->removedFolder(Utf8(removed));
}

void SampleBrowser::OnRightKey()
{
    if (m_sampleList == nullptr)
        return;
    int64_t index = m_sampleList->GetSelectedIndex();
    // With nothing selected the first sample is taken; an empty list fails the size check and
    // nothing happens.
    if (index == -1)
        index = 0;
    const auto& items = m_sampleList->GetItems();
    if (index < static_cast<int64_t>(items.size()))
        m_sampleList->SelectItem(items[static_cast<size_t>(index)]);
}

void SampleBrowser::OnLeftKey()
{
    Common::FocusList(m_currentBankList);
}

void SampleBrowser::OnSampleChosen(const std::string& name, bool isDefaultItem)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string path = isDefaultItem ? std::string() : name;
    // A path over the limit is reported and the parameter keeps its value.
    if (!Common::PathFits(path, kMaxPathBytes))
    {
        ShowLoadingError("Sample path is too long.");
        return;
    }
    SetParamValueFromText(PathParamId(CurrentSlot()), path, true);
    TakeFocus();
}

void SampleBrowser::OnRemoveSample(const std::string& name)
{
    // If the file could not be deleted, the lists stay as they are and no signal is sent.
    if (!Common::DeleteSampleFile(name))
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
    // Messages of other types reach this handler as well and are ignored. A deleted bank reloads
    // both lists on the user side, a deleted sample only the sample list.
    const auto* own = dynamic_cast<const SampleBrowserMessage*>(&message);
    if (own == nullptr)
        return;
    if (own->kind == SampleBrowserMessage::BankDeleted)
        ShowBankList(false);
    else if (own->kind == SampleBrowserMessage::SampleDeleted)
        RefreshLists(false, true);
}

// ---- Stepping --------------------------------------------------------------------------------

void SampleBrowser::ChooseSampleAt(int64_t index)
{
    const auto& items = m_sampleList->GetItems();
    // Indexes out of range are ignored, including the -1 that LoadRelative computes for an empty
    // list.
    if (index >= 0 && index < static_cast<int64_t>(items.size()))
        m_sampleList->SelectItem(items[static_cast<size_t>(index)]);
}

bool SampleBrowser::MoveBank(bool forward)
{
    const auto n = static_cast<int64_t>(m_currentBankList->GetItems().size());
    const auto selectBank = [this](int64_t index) {
        // SelectItem reaches OnBankChosen, which points the sample list at the new bank before
        // returning, so the emptiness test below looks at that bank's samples.
        m_currentBankList->SelectItem(m_currentBankList->GetItems()[static_cast<size_t>(index)]);
    };
    return Common::StepBank(n, n == 0 ? -1 : m_currentBankList->GetSelectedIndex(), forward, selectBank,
                            [this] { return m_sampleList->GetItems().empty(); });
}

void SampleBrowser::LoadRelative(int step)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_shownFolder != m_loadedFolder || m_shownBank != m_loadedBank)
    {
        // Stepping starts from the loaded sample, so a view that was browsed elsewhere first goes
        // back to the loaded bank.
        ShowBankOf(m_loadedFolder, m_loadedBank);
        RefreshLists(false, false);
    }
    if (m_sampleList == nullptr || m_currentBankList == nullptr)
        return;
    const int64_t i = m_sampleList->GetSelectedIndex();
    // With no selection the index is -1: a step of 1 gives 0, the first sample, while a step of -1
    // gives -2 and goes to the previous bank.
    const int64_t c = i + step;
    const auto m = static_cast<int64_t>(m_sampleList->GetItems().size());
    if (c < 0)
    {
        if (!MoveBank(false))
            return;
        const int64_t b = m_sampleList->GetSelectedIndex();
        // A newly entered bank of 6 samples has no selection, so its last one, index 5, is chosen.
        ChooseSampleAt(b > 0 ? b : static_cast<int64_t>(m_sampleList->GetItems().size()) - 1);
    }
    else if (c >= m)
    {
        if (!MoveBank(true))
            return;
        const int64_t b = m_sampleList->GetSelectedIndex();
        const auto count = static_cast<int64_t>(m_sampleList->GetItems().size());
        // A new bank starts at 0. If stepping came back to the same bank with sample 4 of 5 still
        // selected, (4 + 1) % 5 wraps to 0.
        ChooseSampleAt(b == -1 ? 0 : (b + 1) % count);
    }
    else
        ChooseSampleAt(c);
}

// ---- Imports ---------------------------------------------------------------------------------

void SampleBrowser::ImportFolder(const std::string& path, bool refresh)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::string bank;
    if (!Common::ImportFolderInto(
            path, PathOf(m_sampleRootFolder + "/" + UserBankFolder()),
            Common::ImportExtensions(m_sampleList != nullptr ? &m_sampleList->extensions : nullptr), bank))
        return;
    // The imported bank becomes the shown one even without a refresh; ImportMultiple relies on its
    // own final refresh to display it.
    SelectBankList(false, bank);
    if (refresh)
        RefreshLists(true, true);
}

void SampleBrowser::ImportSample(const std::string& path, bool refresh, bool select)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!GetSoundDesignModes().soundDesignEnabled && m_shownFolder == FactoryBankFolder())
        SelectBankList(false, m_settings.defaultUserBank);
    fs::path target;
    if (Common::ImportSampleInto(path, PathOf(BankFolderPath(m_shownFolder, m_shownBank)), target) && select)
        OnSampleChosen(Utf8(target), false);
    if (refresh)
        RefreshLists(false, true);
}

void SampleBrowser::ImportMultiple(const std::string& paths)
{
    // Folders become banks and files go into the shown bank. Only the file flagged as last is
    // chosen, and the lists are reloaded once after the whole batch.
    Common::ForEachImport(
        paths, Common::ImportExtensions(m_sampleList != nullptr ? &m_sampleList->extensions : nullptr),
        [this](const std::string& folder) { ImportFolder(folder, false); },
        [this](const std::string& file, bool last) { ImportSample(file, false, last); });
    RefreshLists(true, true);
}

void SampleBrowser::LoadInSampleRoot(const std::string& text)
{
    std::string bank;
    std::string sample;
    if (!Common::SplitBankAndSample(text, bank, sample))
        return;
    OnBankChosen(bank, true);
    // A sample text equal to the default sample's name is treated as the default row and so writes
    // an empty path.
    OnSampleChosen(sample, sample == m_settings.defaultSample);
}

void SampleBrowser::ShowLoadingError(const std::string& reason)
{
    // The popup is looked up in InitAfterAllGUILoaded, after the first view update.
    Common::ShowLoadingError(m_popup, reason);
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Drives a toolbar widget for whole MIDI configurations: its menu, save popup and confirmations
 * all act on the configuration manager, which holds the data. Initialisation looks up child
 * widgets first and shared popups later, then publishes the current assignments. A click or timer
 * leads to a menu item or popup button, which changes the manager and refreshes the label.
 * Assignments reach the bound parameter as packed 24-byte records, so a switch withdraws the old
 * ones while they are still current, then selects, then publishes. Steps that would lose unsaved
 * changes pass through a shared confirmation popup, whose buttons carry the rest of the work.
 */
#include "core/midi/TarvelToolbarMidiConfig.h"
#include "core/dialogs/FileDialog.h"
#include "JuceText.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "language/description/SShared.h"
#include "core/midi/BasicMidiAssignmentManager.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/combobox/Combobox.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
constexpr int kTarvelToolbarMidiConfigChannels = 16;
// Controller indexes run from 0 to 129, two more than the 128 control change numbers of MIDI. Each
// full scan below therefore visits 130 * 16 = 2080 controller and channel pairs.
constexpr int kTarvelToolbarMidiConfigControllers = 130;

// Installed as chooseFile by the constructor; as that member is public, another chooser can take
// its place. Import and Export read an empty result as no choice.
std::string ChooseFileOnDesktop(const std::string& title, const std::string& pattern, const std::string& initialFile,
                                bool save)
{
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.startFolder = initialFile; // a folder, or a file in it
    request.wildcard = pattern;
    request.mode = save ? JuceTarvelLib::FileDialogMode::Save : JuceTarvelLib::FileDialogMode::Open;
    return JuceTarvelLib::ChooseFile(request);
}

// Calls mouseExit directly with a made-up event: position, pressure and click count are zero, and
// only the component and the time are real. A null component is accepted because the menu button
// may be gone when the timer fires.
void SendMouseExit(SmartComponent* component)
{
    if (component == nullptr)
        return;
    const juce::Time now = juce::Time::getCurrentTime();
    component->mouseExit(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                          0.0f, 0.0f, component, component, now, {}, now, 0, false));
}

// Shifting rather than copying memory gives the same byte order on any host: 0x01020304 is stored
// as 04 03 02 01, and -1 cast to unsigned as four FF bytes. The caller must keep at + 4 within the
// 24 bytes, as there is no check here.
void PutLE(std::array<uint8_t, 24>& record, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        record[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

// Defined here so that the header needs only a forward declaration and no Boost include. The
// destructor of the widget must stay in this file too, because unique_ptr needs the complete type
// to delete it.
struct TarvelToolbarMidiConfig::OwnSignals
{
    boost::signals2::signal<void(int)> showHideFader; // 0 or 1
    boost::signals2::signal<void(int)> showHideMidiAssign;
};

// Layout by byte offset: paramId at 0, cc at 4, channel at 8, min at 12, max at 16, the relative
// flag at 20, and zeros from 21 to 23. For example, a max of 1.0f has the bits 0x3F800000 and is
// stored at 16 as 00 00 80 3F.
std::array<uint8_t, 24> TarvelToolbarMidiConfig::PackRecord(int32_t paramId, int32_t cc, int32_t channel, float min,
                                                            float max, bool relative)
{
    std::array<uint8_t, 24> record{};
    uint32_t bits = 0;
    PutLE(record, 0, static_cast<uint32_t>(paramId));
    PutLE(record, 4, static_cast<uint32_t>(cc));
    PutLE(record, 8, static_cast<uint32_t>(channel));
    // Copies the bit pattern of the float into an integer so that PutLE can order its bytes; a
    // cast would convert the value instead.
    std::memcpy(&bits, &min, 4);
    PutLE(record, 12, bits);
    std::memcpy(&bits, &max, 4);
    PutLE(record, 16, bits);
    record[20] = relative ? 1 : 0;
    record[21] = 0;
    return record;
}

// The manager must not be null and must outlive this object, since both constructor and destructor
// call it. The learn manager may be null: then, or when its parameter id is negative, the widget
// binds no parameter and no records are sent.
TarvelToolbarMidiConfig::TarvelToolbarMidiConfig(const std::string& name, MidiConfigManager* manager,
                                                 IMidiAssignmentManager* learn, const std::string& extension,
                                                 IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , IViewControlled(generator,
                      learn != nullptr && learn->GetMidiAssignmentParamId() >= 0
                          ? std::vector<int32_t>{learn->GetMidiAssignmentParamId()}
                          : std::vector<int32_t>{},
                      this)
    , ISmartComponentListener(name + "_Listener")
    , chooseFile(&ChooseFileOnDesktop)
    , m_manager(manager)
    , m_learn(learn)
    , m_extension(extension)
    , m_signals(std::make_unique<OwnSignals>())
{
    m_manager->AddListener(this);
    // The signals are registered by address. They live in a heap block owned by m_signals, so
    // these addresses hold for the life of the widget.
    RegisterSignal("ShowHideFader", &m_signals->showHideFader);
    RegisterSignal("ShowHideMidiAssign", &m_signals->showHideMidiAssign);
}

// Timers stop first so that no callback runs during teardown. The widget pointers may be null,
// either because a lookup failed or because onSmartComponentDeleted cleared them, so each is
// tested before this listener is removed.
TarvelToolbarMidiConfig::~TarvelToolbarMidiConfig()
{
    stopTimer(kEditTimer);
    stopTimer(kMouseExitTimer);
    m_manager->RemoveListener(this);
    for (SmartComponent* component :
         {static_cast<SmartComponent*>(m_menuButton), static_cast<SmartComponent*>(m_okButton),
          static_cast<SmartComponent*>(m_cancelButton), static_cast<SmartComponent*>(m_discardButton),
          static_cast<SmartComponent*>(m_combobox)})
        if (component != nullptr)
            DeclarativeUI::RemoveListener(component, this);
    if (m_nameEditor != nullptr)
        m_nameEditor->GetEditor().removeListener(this);
}

// With the extension "abc" this gives "*.abc"; without one, "*" matches all files. The extension
// is held without its dot, which is added here and in Export.
std::string TarvelToolbarMidiConfig::Pattern() const
{
    return m_extension.empty() ? std::string("*") : "*." + m_extension;
}

// The menu button is required and its absence throws. The label is optional: RefreshLabel does
// nothing when it was not found.
void TarvelToolbarMidiConfig::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    m_menuButton = dynamic_cast<Button*>(GetChild("Toolbar_MidiConfig_MidiMenu", true));
    if (m_menuButton == nullptr)
        THROW_TARVEL_EXCEPTION("Mandatory component Toolbar_MidiConfig_MidiMenu not found in " +
                               getName().toStdString());
    DeclarativeUI::AddListener(m_menuButton, this);
    m_label = GetChild("Toolbar_MidiConfig_ConfigName", true);
}

// Looks up widgets that lie outside this one, so it must run once the whole interface exists.
// Without a context the popups and combo box stay null, and the other methods test for that, but
// the label, records and fader signal are still brought up to date.
void TarvelToolbarMidiConfig::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (context != nullptr)
    {
        m_savePopup = context->GetRequiredComponent("MidiSavePopup", getName().toStdString(), {});
        m_nameEditor = dynamic_cast<TextBox*>(m_savePopup->GetChild("Save MidiConfig Name Editor", true));
        if (m_nameEditor != nullptr)
            m_nameEditor->GetEditor().addListener(this);
        // A missing button is left null rather than treated as an error, and the listener is
        // attached only to those found. The click handler can then never match it.
        const auto button = [this](const char* name) {
            auto* found = dynamic_cast<Button*>(m_savePopup->GetChild(name, true));
            if (found != nullptr)
                DeclarativeUI::AddListener(found, this);
            return found;
        };
        m_okButton = button("MidiConfig Save Buttons Ok");
        m_cancelButton = button("MidiConfig Save Buttons Cancel");
        m_discardButton = button("MidiConfig Save Buttons Discard");
        m_prompt = m_savePopup->GetChild("Save MidiConfig Name Label", true);
        // The original text is kept because CheckSaveAs overwrites the prompt when the name is
        // empty; OpenSavePopup puts it back.
        m_promptText = m_prompt != nullptr ? m_prompt->GetText() : std::string();
        m_title = m_savePopup->GetChild("MidiConfig_Save_Title", true);
        m_titleText = m_title != nullptr ? m_title->GetText() : std::string();

        const auto combo = context->components.find("Midi_Settings_Select_MidiController");
        m_combobox = combo != context->components.end() ? dynamic_cast<Combobox*>(combo->second) : nullptr;
        if (m_combobox != nullptr)
        {
            DeclarativeUI::AddListener(m_combobox, this);
            // The toolbar opens the menu itself, after asking about unsaved changes.
            m_combobox->SetAttributeValue("show-popup", AttributeValue(false));
            // The names come from the controller of the first entry in the combo box. With no
            // entry or no controller the list is empty and the display order is left alone.
            const std::vector<std::string> names =
                m_combobox->GetEntries().empty() || m_combobox->GetEntries().front().controller == nullptr
                    ? std::vector<std::string>()
                    : m_combobox->GetEntries().front().controller->GetValueNames();
            if (names.size() >= 2)
            {
                std::vector<int32_t> order;
                const auto& models = MidiConfigManager::ControllerModels();
                // Fixes the display order by rows of the model table, leaving out rows 1 to 4.
                // Each number pushed is a position in names: if models[0] is found at names[3],
                // the order starts with 3. Reordering the table means revising these row numbers,
                // and those in OnFallbackMidiConfigChanged.
                for (const size_t row : {0, 5, 6, 7, 8, 9, 10, 11, 12, 13})
                {
                    const auto found = std::find(names.begin(), names.end(), models[row]);
                    if (found == names.end())
                        THROW_TARVEL_EXCEPTION(std::string("The MIDI Controller expected name ") + models[row] +
                                               " defined in MidiAssignmentManager has not been found on "
                                               "controllers.pref.xml");
                    order.push_back(static_cast<int32_t>(found - names.begin()));
                }
                // Every listed row was found, so order holds ten numbers here. A different count
                // means the combo box has a name outside the list, which would have no place in
                // the display order.
                if (order.size() != names.size())
                    THROW_TARVEL_EXCEPTION("error on controller parsing");
                m_combobox->SetDisplayOrder(order);
            }
        }
        m_messagePopup = context->GetRequiredComponentAs<MessagePopup>("MessagePopup", getName().toStdString());
    }
    RefreshLabel();
    Publish();
    // No change of model has been announced yet, so the handler is called by hand to give the
    // fader signal its first value.
    OnFallbackMidiConfigChanged();
}

// A configuration named "Live" shows as "Live*" while modified and as "Live" once saved. Most
// manager callbacks end here, so it must stay cheap and must not change the manager.
void TarvelToolbarMidiConfig::RefreshLabel()
{
    if (m_label == nullptr)
        return;
    const bool modified = m_manager->GetCurrentMidiConfig(false).IsModified();
    m_label->SetText(m_manager->GetCurrentMidiConfigName() + (modified ? "*" : ""));
    m_label->repaint();
}

// Call this before the current configuration changes, because the parameters to release are read
// from it. A parameter 12 assigned to controller 7 on channel 0 is sent as id 12 with controller
// and channel -1 and the range 0 to 1. A parameter assigned to several pairs is sent once for
// each.
void TarvelToolbarMidiConfig::Withdraw()
{
    IParameterController* bound = GetParamCount() != 0 ? GetEntries().front().controller.get() : nullptr;
    const auto send = [bound](const std::array<uint8_t, 24>& record) {
        // The view is given its size explicitly because records contain zero bytes, at which a
        // plain C string would end.
        if (bound != nullptr)
            bound->SetValueText(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()), true);
    };
    for (int cc = 0; cc < kTarvelToolbarMidiConfigControllers; ++cc)
        for (int channel = 0; channel < kTarvelToolbarMidiConfigChannels; ++channel)
        {
            const MidiAssignmentInfo info = m_manager->GetMidiAssignmentInfo(cc, channel, false);
            if (info.assigned && info.paramId != -1)
                send(PackRecord(info.paramId, -1, -1, 0.0f, 1.0f, false));
        }
    // One closing record with parameter id -1 follows, even when nothing was assigned.
    send(PackRecord(-1, -1, -1, 0.0f, 1.0f, false));
}

// Sends one record per assigned pair, with its real controller, channel and range. The manager is
// notified at the end even when no parameter is bound, so its listeners do not depend on the
// binding.
void TarvelToolbarMidiConfig::Publish()
{
    IParameterController* bound = GetParamCount() != 0 ? GetEntries().front().controller.get() : nullptr;
    if (bound != nullptr)
        for (int cc = 0; cc < kTarvelToolbarMidiConfigControllers; ++cc)
            for (int channel = 0; channel < kTarvelToolbarMidiConfigChannels; ++channel)
            {
                const MidiAssignmentInfo info = m_manager->GetMidiAssignmentInfo(cc, channel, false);
                if (!info.assigned || info.paramId == -1)
                    continue;
                const auto record = PackRecord(info.paramId, cc, channel, info.min, info.max, info.relative);
                bound->SetValueText(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()),
                                    true);
            }
    m_manager->NotifyMidiConfigChanged();
}

juce::PopupMenu TarvelToolbarMidiConfig::BuildMenu()
{
    const MidiAssignmentConfig& current = m_manager->GetCurrentMidiConfig(false);
    const std::string& name = m_manager->GetCurrentMidiConfigName();
    const bool factory = current.IsFactory();
    // A user configuration is unsaved when the manager stores none under its name. The flag false
    // in the key means user, so a factory configuration of the same name does not count.
    const bool unsaved = !factory && !m_manager->HasMidiConfig({name, false});
    const std::string model = m_manager->GetCurrentFallbackMidiConfigName();
    const int32_t row = m_manager->GetMidiControllerIndex(model);
    const std::string remembered = row >= 0 ? m_manager->GetRememberedConfig(row) : std::string();
    const int32_t family = m_manager->GetMidiControllerFamily(model);
    // The range test protects the array index. An unknown family gives an empty word.
    const std::string familyWord = family >= 0 && family < MidiConfigManager::kNbFamilies
                                       ? MidiConfigManager::Families()[static_cast<size_t>(family)]
                                       : std::string();
    const bool saved = !factory && !unsaved;
    juce::PopupMenu menu;
    menu.addSectionHeader("MIDI Controller Configs");
    menu.addItem(kSaveAs, "Save Current Config As... ", true, false);
    // Saving in place needs changes and a stored user configuration. A factory one, or one never
    // stored, can only go through "Save As".
    menu.addItem(kSave, "Save Current Config", current.IsModified() && saved, false);
    menu.addItem(kDelete, "Delete Current Config", m_manager->GetMidiConfigCount() >= 1 && saved, false);
    menu.addSeparator();
    menu.addItem(kSetDefault, "Set User Config As Default", saved && name != remembered, false);
    menu.addItem(kResetDefault, "Reset Factory Default Config", !remembered.empty(), false);
    menu.addSeparator();
    menu.addItem(kImport, "Import Config", true, false);
    menu.addItem(kExport, "Export Current Config", m_manager->GetMidiConfigCount() > 0, false);
    menu.addSeparator();
    // Rebuilt with each menu, since RunMenuItem turns an id into an index of this list. An id is
    // therefore valid only for the menu built last.
    m_menuConfigs.clear();
    for (const bool sectionFactory : {true, false})
    {
        const std::vector<std::string> names = m_manager->GetMidiConfigNames(sectionFactory);
        std::vector<std::string> listed;
        // User configurations are all listed, but factory ones only if they match the family of
        // the current controller model or are "Generic" or "Empty".
        for (const std::string& configName : names)
            if (!sectionFactory || configName == familyWord || configName == "Generic" || configName == "Empty")
                listed.push_back(configName);
        if (names.empty())
            continue;
        menu.addSectionHeader(sectionFactory ? "Factory" : "User");
        for (const std::string& configName : listed)
        {
            // A remembered user configuration takes the default mark from the factory one. With
            // "Live" remembered, the user entry "Live" is marked; with nothing remembered, the
            // factory entry named after the family is.
            const bool isDefault =
                sectionFactory ? (configName == familyWord && remembered.empty()) : configName == remembered;
            m_menuConfigs.push_back({configName, sectionFactory});
            // The entry was pushed just before, so the size less one is its index: the first
            // configuration gets id 100, the second 101, counting on across both sections.
            menu.addItem(kFirstConfig + static_cast<int>(m_menuConfigs.size()) - 1,
                         Tarvel::ToJuceString((configName + (isDefault ? " (default)" : ""))), true,
                         configName == name && factory == sectionFactory);
        }
    }
    return menu;
}

// BuildMenu must come before RunMenuItem, as it fills the list that configuration ids refer to.
// Without a runner the choice is 0, which matches no item and does nothing.
void TarvelToolbarMidiConfig::OpenMenu()
{
    for (int cc = 0; cc < kTarvelToolbarMidiConfigControllers; ++cc)
        for (int channel = 0; channel < kTarvelToolbarMidiConfigChannels; ++channel)
        {
            const MidiAssignmentInfo info = m_manager->GetMidiAssignmentInfo(cc, channel, false);
            if (info.assigned && info.paramId != -1)
                TLOG("midi", CLog::Notice,
                     "[Current midi config] CC" << cc << "-Ch" << channel << ":"
                                                << (m_learn != nullptr ? m_learn->GetParamName(info.paramId) : ""));
        }
    const juce::PopupMenu menu = BuildMenu();
    const int chosen = runMenu ? runMenu(menu, m_menuButton) : 0;
    // Started before the item runs, so the button gets its mouse exit whichever item was chosen,
    // or none.
    startTimer(kMouseExitTimer, 200);
    RunMenuItem(chosen);
}

// A negative row means that the current controller model is not in the table; the two default
// items then do nothing, as there is no slot to write.
void TarvelToolbarMidiConfig::RunMenuItem(int id)
{
    const std::string model = m_manager->GetCurrentFallbackMidiConfigName();
    const int32_t row = m_manager->GetMidiControllerIndex(model);
    switch (id)
    {
    case kSaveAs:
        OpenSavePopup();
        break;
    case kSave:
    {
        MidiAssignmentConfig copy = m_manager->GetCurrentMidiConfig(false);
        m_manager->SaveMidiConfigOnDefaultFile(copy, false);
        // Success is read from the modified flag: if it is still set after the save, the write is
        // reported as failed.
        if (m_manager->GetCurrentMidiConfig(false).IsModified())
            TellWriteFailure("Save Current Config");
        RefreshLabel();
        break;
    }
    case kDelete:
        if (m_messagePopup == nullptr)
            break;
        m_messagePopup->Reset();
        m_messagePopup->SetTitle("Delete Current Config");
        m_messagePopup->SetMessage("Are you sure you want to delete this config?");
        m_messagePopup->SetButton(
            0, "Ok",
            [this] {
                // The first withdrawal must precede the deletion, while the assignments can still
                // be read. The second covers whatever the manager made current afterwards, before
                // the selection for the model replaces it. The write result is kept so that label
                // and records are updated even on failure.
                Withdraw();
                m_manager->DeleteMidiConfig({m_manager->GetCurrentMidiConfigName(), false});
                const bool written = m_manager->SaveAllMIDIConfigs();
                Withdraw();
                m_manager->SelectMidiConfigForController(m_manager->GetCurrentFallbackMidiConfigName());
                RefreshLabel();
                Publish();
                if (!written)
                {
                    // The message goes into the same popup whose button is running, so this path
                    // returns false instead of true.
                    TellWriteFailure("Delete Current Config");
                    return false;
                }
                return true;
            },
            true, true);
        m_messagePopup->SetButton(
            1, "Cancel", [] { return true; }, true, true);
        m_messagePopup->GetComponent().Show();
        break;
    case kSetDefault:
        if (row >= 0)
        {
            m_manager->SetRememberedConfig(row, m_manager->GetCurrentMidiConfigName());
            if (!m_manager->SaveAllMIDIConfigs())
                TellWriteFailure("Set User Config As Default");
        }
        break;
    case kResetDefault:
        if (row >= 0)
        {
            // An empty name clears the slot, after which BuildMenu marks the factory entry of the
            // family as the default again.
            m_manager->SetRememberedConfig(row, {});
            if (!m_manager->SaveAllMIDIConfigs())
                TellWriteFailure("Reset Factory Default Config");
        }
        break;
    case kImport:
        // Import can replace the current configuration, so it asks about unsaved changes first;
        // Export does not switch and runs directly.
        RunUnlessUnsaved([this] { Import(); });
        break;
    case kExport:
        Export();
        break;
    default:
        // Id 102 gives index 2. The test rejects 0 and any id past the end of the list. The key is
        // copied because the action may run from a dialog button, when the list could have been
        // rebuilt.
        if (id >= kFirstConfig && id - kFirstConfig < static_cast<int>(m_menuConfigs.size()))
        {
            const MidiConfigKey key = m_menuConfigs[static_cast<size_t>(id - kFirstConfig)];
            RunUnlessUnsaved([this, key] { SwitchTo(key); });
        }
        break;
    }
}

void TarvelToolbarMidiConfig::SwitchTo(const MidiConfigKey& key)
{
    Withdraw();
    m_manager->SetCurrentMidiConfigName(key);
    RefreshLabel();
    Publish();
}

// The action may be stored in the "Discard" button and run later, or never, so callers must not
// rely on it having run, and its captures must hold copies. When there is no message popup to ask
// with, it runs at once.
void TarvelToolbarMidiConfig::RunUnlessUnsaved(std::function<void()> action)
{
    if (!m_manager->GetCurrentMidiConfig(false).IsModified() || m_messagePopup == nullptr)
    {
        action();
        return;
    }
    m_messagePopup->Reset();
    m_messagePopup->SetTitle("Unsaved changes on the current MIDI config will be lost.");
    m_messagePopup->SetMessage("Would you like to save your current MIDI config ?");
    // "Save As" drops the pending action: the user saves, then chooses again.
    m_messagePopup->SetButton(
        0, "Save As",
        [this] {
            OpenSavePopup();
            return true;
        },
        true, true);
    m_messagePopup->SetButton(
        1, "Discard",
        [action] {
            action();
            return true;
        },
        true, true);
    m_messagePopup->SetButton(
        2, "Cancel", [] { return true; }, true, true);
    m_messagePopup->GetComponent().Show();
}

// The popup is shared and keeps its state, so texts and editor are reset before it is shown. The
// current name is filled in after Show, and the timer gives the editor focus half a second later.
void TarvelToolbarMidiConfig::OpenSavePopup()
{
    if (m_savePopup == nullptr)
        return;
    if (m_title != nullptr)
        m_title->SetText(m_titleText);
    if (m_prompt != nullptr)
        m_prompt->SetText(m_promptText);
    if (m_nameEditor != nullptr)
        m_nameEditor->SetText({});
    if (m_discardButton != nullptr)
        m_discardButton->setVisible(false);
    m_savePopup->Show();
    if (m_nameEditor != nullptr)
    {
        m_nameEditor->SetText(m_manager->GetCurrentMidiConfigName());
        // The inner editor is set as well, because CheckSaveAs reads the name from there. The
        // false keeps JUCE from sending a text change message.
        m_nameEditor->GetEditor().setText(Tarvel::ToJuceString(m_manager->GetCurrentMidiConfigName()), false);
    }
    startTimer(kEditTimer, 500);
}

// Reached from the Ok button and the Return key. The pending focus timer is stopped first so that
// it cannot pull focus back to the editor during a confirmation. An empty name keeps the popup
// open with a changed prompt.
void TarvelToolbarMidiConfig::CheckSaveAs()
{
    stopTimer(kEditTimer);
    const std::string name =
        m_nameEditor != nullptr ? m_nameEditor->GetEditor().getText().toStdString() : std::string();
    if (name.empty())
    {
        if (m_prompt != nullptr)
        {
            m_prompt->SetText("Please enter a name for this config");
            m_prompt->repaint();
        }
        if (m_nameEditor != nullptr)
            m_nameEditor->grabKeyboardFocus();
        startTimer(kEditTimer, 200);
        return;
    }
    // Only user configurations are checked, so a name used by a factory one raises no question.
    // The name is captured by value for the button, which may run after this method has returned.
    if (m_manager->HasMidiConfig({name, false}) && m_messagePopup != nullptr)
    {
        m_messagePopup->Reset();
        m_messagePopup->SetTitle("Save Current Config As... ");
        m_messagePopup->SetMessage("This config name is already in use. Overwrite ?");
        m_messagePopup->SetButton(
            0, "Overwrite",
            [this, name] {
                if (m_savePopup != nullptr)
                    m_savePopup->Hide();
                SaveAs(name);
                return true;
            },
            true, true);
        m_messagePopup->SetButton(
            1, "Cancel",
            [this] {
                if (m_nameEditor != nullptr)
                    m_nameEditor->grabKeyboardFocus();
                startTimer(kEditTimer, 200);
                return true;
            },
            true, true);
        m_messagePopup->GetComponent().Show();
        return;
    }
    if (m_savePopup != nullptr)
        m_savePopup->Hide();
    SaveAs(name);
}

// The model and a copy of the configuration are taken before the reload, which may change what is
// current. The copy becomes a user configuration even if it came from a factory one: "Generic"
// saved as "Live" is stored under {"Live", false}. The model is then set again so that saving does
// not alter the chosen controller.
void TarvelToolbarMidiConfig::SaveAs(const std::string& name)
{
    const std::string model = m_manager->GetCurrentFallbackMidiConfigName();
    MidiAssignmentConfig copy = m_manager->GetCurrentMidiConfig(false);
    m_manager->LoadAllMIDIConfigs(false);
    // The stored name is cut to 127 bytes at a whole character.
    const std::string cut = MidiAssignmentConfig::CutName(name);
    copy.SetName(cut);
    copy.SetFactory(false);
    m_manager->StoreMidiConfig({cut, false}, copy, false);
    m_manager->SetCurrentMidiConfigName({cut, false});
    m_manager->SetCurrentFallbackMidiConfigName(model);
    if (!m_manager->SaveAllMIDIConfigs())
    {
        // Only the window holds it: the mark says so, and the popup why.
        m_manager->GetCurrentMidiConfig(false).SetModified(true);
        TellWriteFailure("Save Current Config As... ");
    }
    RefreshLabel();
}

void TarvelToolbarMidiConfig::TellWriteFailure(const std::string& title)
{
    const std::string& cause = m_manager->LastWriteError();
    // Logged before the popup is tested, so the cause is recorded even when there is nothing to
    // show it in.
    TLOG("gui", CLog::Error, "Cannot save MIDI configs: " << cause);
    if (m_messagePopup == nullptr)
        return;
    m_messagePopup->Reset();
    m_messagePopup->SetTitle(title);
    m_messagePopup->SetMessage("The MIDI configurations could not be saved. " + cause);
    m_messagePopup->GetComponent().Show();
}

void TarvelToolbarMidiConfig::Import()
{
    const MidiConfigKey before{m_manager->GetCurrentMidiConfigName(),
                               m_manager->GetCurrentMidiConfig(false).IsFactory()};
    m_manager->LoadAllMIDIConfigs(false);
    // Reading the user file again may have made another configuration current.
    const MidiConfigKey after{m_manager->GetCurrentMidiConfigName(),
                              m_manager->GetCurrentMidiConfig(false).IsFactory()};
    // Label and records are brought up to date before the file dialog opens, so they match the
    // manager even if the user dismisses it.
    if (after.name != before.name || after.factory != before.factory)
    {
        RefreshLabel();
        Publish();
    }
    const std::string path = chooseFile ? chooseFile("Import MIDI Configuration File ", Pattern(), {}, false) : "";
    if (path.empty())
        return;
    std::string name;
    m_manager->ImportMIDIConfigFromFile(path, name);
    // The name is filled in by the import; if it is still empty, there is nothing to switch to and
    // the current configuration stays.
    if (name.empty())
        return;
    SwitchTo({name, false});
}

void TarvelToolbarMidiConfig::Export()
{
    // Suggests a file named after the configuration. "Live" with the extension "abc" gives
    // "Live.abc", placed in the last export folder once there is one.
    const std::string file = m_manager->GetCurrentMidiConfigName() + (m_extension.empty() ? "" : "." + m_extension);
    const std::string initial =
        m_lastExportFolder.empty() ? file : (std::filesystem::u8path(m_lastExportFolder) / file).string();
    const std::string path = chooseFile ? chooseFile("Export MIDI Configuration", Pattern(), initial, true) : "";
    if (path.empty())
        return;
    // The file is replaced once the new one is written: a failed export keeps the old one.
    const std::filesystem::path chosen = std::filesystem::u8path(path);
    // The chosen file name without folder and extension is passed as the name: "/tmp/Set.abc"
    // gives "Set", whatever the current configuration is called.
    if (!m_manager->ExportCurrentMIDIConfigOnFile(path, chosen.stem().string()))
        TLOG("gui", CLog::Error, "Cannot export MIDI config to " << path);
    // Remembered after a failed export too, so the next dialog opens in the folder the user
    // picked.
    m_lastExportFolder = chosen.parent_path().string();
}

void TarvelToolbarMidiConfig::OnFallbackMidiConfigChanged()
{
    const std::string name = m_manager->GetCurrentFallbackMidiConfigName();
    TLOG("midi", CLog::Notice, "FallbackConfigLoaded " << name);
    const auto& models = MidiConfigManager::ControllerModels();
    // Sends 0 for the models in rows 11 to 13 of the table and 1 for the rest. The rows are fixed
    // numbers, so the order of the table matters here.
    const bool hidden = name == models[11] || name == models[12] || name == models[13];
    m_signals->showHideFader(hidden ? 0 : 1);
}

void TarvelToolbarMidiConfig::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test matters because the members may be null as well: a null component would
    // otherwise match the first missing widget.
    if (component != nullptr && component == m_menuButton)
        OpenMenu();
    else if (component != nullptr && component == m_okButton)
        CheckSaveAs();
    else if (component != nullptr && component == m_cancelButton)
    {
        stopTimer(kEditTimer);
        if (m_nameEditor != nullptr)
            m_nameEditor->SetText({});
        if (m_savePopup != nullptr)
            m_savePopup->Hide();
    }
    else if (component != nullptr && component == m_discardButton)
    {
        stopTimer(kEditTimer);
        if (m_savePopup != nullptr)
            m_savePopup->Hide();
    }
    else if (component != nullptr && component == m_combobox)
    {
        // The combo box does not open its own popup, so it is opened here once unsaved changes are
        // dealt with. The pointer is tested again because the action may run later, after
        // onSmartComponentDeleted has cleared it.
        RunUnlessUnsaved([this] {
            if (m_combobox != nullptr && m_combobox->ShowPopup() > 0)
                m_manager->SelectMidiConfigForController(m_combobox->GetText());
        });
    }
    else
    {
        TLOG("gui", CLog::Error, "Condition failed  => false");
        TLOG("gui", CLog::Error, "in file : TarvelToolbarMidiConfig:279");
        TLOG("gui", CLog::Error, "TarvelToolbarMidiConfig:279 [onSmartComponentClicked] No widgets contains the event");
    }
}

// The deletion of any observed widget clears all these pointers, whichever one it was, so later
// clicks, timers and the destructor skip them. The editor listener is removed first, while its
// pointer is still at hand.
void TarvelToolbarMidiConfig::onSmartComponentDeleted(SmartComponent*)
{
    if (m_nameEditor != nullptr)
        m_nameEditor->GetEditor().removeListener(this);
    m_menuButton = nullptr;
    m_title = nullptr;
    m_prompt = nullptr;
    m_okButton = nullptr;
    m_cancelButton = nullptr;
    m_discardButton = nullptr;
    m_nameEditor = nullptr;
    m_combobox = nullptr;
}

void TarvelToolbarMidiConfig::textEditorReturnKeyPressed(juce::TextEditor&)
{
    CheckSaveAs();
}

void TarvelToolbarMidiConfig::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (m_nameEditor != nullptr)
        m_nameEditor->SetText({});
    if (m_savePopup != nullptr)
        m_savePopup->Hide();
}

void TarvelToolbarMidiConfig::timerCallback(int timerId)
{
    // A JUCE timer repeats until stopped, so stopping it here makes both timers fire once per
    // start.
    stopTimer(timerId);
    if (timerId == kEditTimer && m_nameEditor != nullptr)
    {
        m_nameEditor->StartEditing();
        m_nameEditor->GetEditor().grabKeyboardFocus();
    }
    else if (timerId == kMouseExitTimer)
        SendMouseExit(m_menuButton);
}

} // namespace Tarvel::JuceTarvelLib

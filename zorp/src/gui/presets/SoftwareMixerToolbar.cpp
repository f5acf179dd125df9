#include "gui/presets/SoftwareMixerToolbar.h"
#include "JuceText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "CException.h"
#include "CLog.h"
#include "Controller/App/IBaltaroWindowHost.h"
#include "Controller/Preferences.h"
#include "Controller/Presets/PresetFileCommands.h"
#include "Resources.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "core/dialogs/NestedLoop.h"
#include "core/graphics/AttributesHolder.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "platform/PlatformFolders.h"
#include "core/widgets/Flex.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/buttons/IButton.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "core/widgets/textbox/TextBox.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/TTopLevelComponent.h"
#include "gui/toolbar/ChooserFolders.h"
#include "core/dialogs/FileDialog.h"

namespace Tarvel::Baltaro
{

using JuceTarvelLib::Flex;
using JuceTarvelLib::IButton;
using JuceTarvelLib::TextBox;
using JuceTarvelLib::TTopLevelComponent;
using JuceTarvelLib::ZoomableComponent;
using JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator;
using JuceTarvelLib::DeclarativeUI::SmartComponent;
using JuceTarvelLib::DeclarativeUI::SShared;
using JuceTarvelLib::DeclarativeUI::UIBuilder;

namespace
{

constexpr const char* kSoftwareMixerToolbarCategory = "preset";

int RunMenuModally(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu shown(menu);
    return shown.showMenu(options);
#else
    (void)menu;
    (void)options;
    return 0;
#endif
}

// Depth-first, the component itself excluded.
template <class T>
T* FindFirst(SmartComponent& parent)
{
    for (size_t i = 0; i < parent.GetSmartChildCount(); ++i)
    {
        SmartComponent* child = parent.GetSmartChild(static_cast<int>(i));
        if (child == nullptr)
            continue;
        if (auto* typed = dynamic_cast<T*>(child))
            return typed;
        if (T* found = FindFirst<T>(*child))
            return found;
    }
    return nullptr;
}

template <class T>
T* RequiredAs(UIBuilder& builder, const std::string& name, const char* kind)
{
    SmartComponent* found = builder.GetContext().GetRequiredComponent(name, kind, {});
    auto* typed = dynamic_cast<T*>(found);
    if (typed == nullptr)
        throw CException(std::string("[") + kind + "] Mandatory component " + name + " has wrong type.",
                         TARVEL_SOURCE_FILE_NAME, __LINE__);
    return typed;
}

// The bounds the description gave the child, before any scaling: its parent lays a hidden
// template out in proportion to itself, so its current bounds follow the drop-down's height.
juce::Rectangle<int> DeclaredBounds(SmartComponent& child)
{
    if (SmartComponent* parent = child.FindSmartParent())
        if (const auto* record = parent->GetChildRecord(&child))
            return juce::Rectangle<double>(record->absX, record->absY, record->absW, record->absH).toNearestInt();
    return child.getBounds();
}

int DeclaredHeight(SmartComponent& child)
{
    return DeclaredBounds(child).getHeight();
}

// What CopyAttributesFrom would write from a template into a fresh object of its class, found
// once and then written into each of many fresh objects: comparing every attribute for each
// of hundreds of entries costs far more than the few writes.
class TemplateAttributes
{
public:
    TemplateAttributes(const JuceTarvelLib::AttributesHolder& source, const JuceTarvelLib::AttributesHolder& fresh)
    {
        const JuceTarvelLib::AttributeTable& mine = fresh.GetAttributeDescriptors();
        const JuceTarvelLib::AttributeTable& theirs = source.GetAttributeDescriptors();
        for (const auto& [name, entry] : mine.descriptors)
        {
            if ((entry.flags & JuceTarvelLib::AttributeFlagNotCopied) != 0)
                continue;
            const JuceTarvelLib::AttributeDescriptor* from = &entry;
            if (&mine != &theirs)
            {
                const auto found = theirs.descriptors.find(name);
                if (found == theirs.descriptors.end() || found->second.type != entry.type)
                    continue;
                from = &found->second;
            }
            JuceTarvelLib::AttributeValue wanted = from->getter(source);
            const JuceTarvelLib::AttributeValue current = entry.getter(fresh);
            if (!(current.IsSameKind(wanted) && current == wanted))
                m_writes.emplace_back(&entry, std::move(wanted));
        }
    }
    size_t Count() const { return m_writes.size(); }
    void WriteInto(JuceTarvelLib::AttributesHolder& target) const
    {
        for (const auto& [descriptor, value] : m_writes)
            descriptor->setter(target, value);
    }
    // The same into an object written before: a value it still holds is left alone, as writing
    // it again would change nothing but costs its setter's work.
    void RewriteInto(JuceTarvelLib::AttributesHolder& target) const
    {
        for (const auto& [descriptor, value] : m_writes)
        {
            const JuceTarvelLib::AttributeValue current = descriptor->getter(target);
            if (!(current.IsSameKind(value) && current == value))
                descriptor->setter(target, value);
        }
    }

private:
    std::vector<std::pair<const JuceTarvelLib::AttributeDescriptor*, JuceTarvelLib::AttributeValue>> m_writes;
};

juce::Rectangle<int> Scaled(const juce::Rectangle<int>& bounds, float scale)
{
    return bounds.toFloat().transformedBy(juce::AffineTransform::scale(scale)).toNearestInt();
}

} // namespace

struct SoftwareMixerToolbar::EntryPrototype
{
    EntryPrototype(IButton& entryTemplate, SmartComponent* iconTemplate)
        : entry(entryTemplate, IButton(""))
        , active(entryTemplate.GetActiveDrawable(), IButton("").GetActiveDrawable())
        , hoverActive(entryTemplate.GetHoverActiveDrawable(), IButton("").GetHoverActiveDrawable())
    {
        if (iconTemplate != nullptr)
            icon.emplace(*iconTemplate, SmartComponent(""));
    }
    TemplateAttributes entry;
    TemplateAttributes active;
    TemplateAttributes hoverActive;
    std::optional<TemplateAttributes> icon;
};

SoftwareMixerToolbar::SoftwareMixerToolbar(const std::string& name, IBaltaroWindowHost* controller,
                                           IParameterControllerGenerator* generator,
                                           const std::vector<int32_t>& paramIds, UIBuilder* builder)
    : SmartComponent(name)
    , ISmartComponentListener(name + "_Listener")
    , IViewControlled(generator, paramIds, this)
    , m_controller(controller)
    , m_builder(builder)
    , m_menuRunner(&RunMenuModally)
{
    // The resources folder is the device description's own while it is built: the presets are
    // found over the search list, as the maps are.
    std::string resources;
    if (!Resources::GetInstance()->FindFile("preset", resources, false, true))
        resources = Resources::GetInstance()->GetResourcesFolder();
    while (!resources.empty() && (resources.back() == '/' || resources.back() == '\\'))
        resources.pop_back();
    std::string data;
    if (!Platform::GetDataHome(data))
        data = ".";
    SetPresetRoots(resources + "/preset", data + "/Tarvel/" + Preferences::kDefaultProduct + "/preset");
    m_fileChooser = [this](const std::string& title, const std::string& pattern, bool save) {
        return DefaultChooser(title, pattern, save);
    };
}

SoftwareMixerToolbar::~SoftwareMixerToolbar()
{
    m_focusRetry.reset();
    *m_alive = false;
    Detach();
    DeleteEntries();
}

SoftwareMixerToolbar* SoftwareMixerToolbar::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                   UIBuilder& builder, IBaltaroWindowHost* controller)
{
    SShared& context = builder.GetContext();
    const JuceTarvelLib::DeclarativeUI::ParametersAttributes parameters =
        JuceTarvelLib::DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids{parameters.paramId};
    ids.insert(ids.end(), parameters.paramIds.begin(), parameters.paramIds.end());
    ids.resize(4, -1);
    return new SoftwareMixerToolbar(name, controller, context.parameterControllerGenerator, ids, &builder);
}

void SoftwareMixerToolbar::SetPresetRoots(std::string factoryRoot, std::string userRoot)
{
    m_factoryRoot = std::move(factoryRoot);
    m_userRoot = std::move(userRoot);
}

void SoftwareMixerToolbar::ReadExtraAttributes(const rapidxml::xml_node<>& node, const rapidxml::xml_node<>* style,
                                               SShared& context)
{
    m_maxNameLength = JuceTarvelLib::GetIntAttribute("preset-max-length", &node, style, m_maxNameLength,
                                                     context.doubleConstants, 2147483647);
}

// ---- Binding --------------------------------------------------------------------------------

void SoftwareMixerToolbar::InitAfterAllGUILoaded()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Once: a build that failed may leave the toolbar in the tree after its builder has gone.
    if (m_builder == nullptr)
        return;
    UIBuilder& builder = *std::exchange(m_builder, nullptr);
    FindPopups(builder);
    m_settingsButton = RequiredAs<IButton>(builder, BaltaroToolbar::kSettingsButtonName, "ibutton");
    m_nameButton = RequiredAs<IButton>(builder, "Toolbar_Preset_Name", "ibutton");
    m_saveAsPopup = RequiredAs<TTopLevelComponent>(builder, kSaveAsPopup, "toplevel");
    m_renamePopup = RequiredAs<TTopLevelComponent>(builder, kRenamePopup, "toplevel");
    m_newPopup = RequiredAs<TTopLevelComponent>(builder, kNewPopup, "toplevel");
    m_listDropdown = RequiredAs<TTopLevelComponent>(builder, kListDropdown, "toplevel");
    m_previousButton = dynamic_cast<IButton*>(builder.FindComponent("Toolbar_Preset_Previous"));
    m_nextButton = dynamic_cast<IButton*>(builder.FindComponent("Toolbar_Preset_Next"));

    const auto field = [](TTopLevelComponent* popup) {
        auto* found = FindFirst<TextBox>(*popup);
        if (found == nullptr)
            throw CException("Popup " + popup->getName().toStdString() + " has no text field.", TARVEL_SOURCE_FILE_NAME,
                             __LINE__);
        return found;
    };
    const auto button = [](TTopLevelComponent* popup, const char* suffix) {
        const std::string name = popup->getName().toStdString() + suffix;
        auto* found = dynamic_cast<IButton*>(popup->GetChild(name, true));
        if (found == nullptr)
            throw CException("Popup " + popup->getName().toStdString() + " has no button " + name + ".",
                             TARVEL_SOURCE_FILE_NAME, __LINE__);
        return found;
    };
    m_saveAsField = field(m_saveAsPopup);
    m_renameField = field(m_renamePopup);
    m_newField = field(m_newPopup);
    m_saveAsOk = button(m_saveAsPopup, " Ok Button");
    m_saveAsCancel = button(m_saveAsPopup, " Cancel Button");
    m_renameOk = button(m_renamePopup, " Ok Button");
    m_newOk = button(m_newPopup, " Ok Button");

    Detach();
    m_observed = {m_settingsButton, m_nameButton, m_previousButton, m_nextButton,   m_saveAsOk,
                  m_saveAsCancel,   m_renameOk,   m_newOk,          m_listDropdown, m_saveAsField,
                  m_renameField,    m_newField,   m_saveAsPopup,    m_renamePopup,  m_newPopup};
    if (messagePopup != nullptr)
        m_observed.push_back(messagePopup);
    m_observed.erase(std::remove(m_observed.begin(), m_observed.end(), nullptr), m_observed.end());
    for (SmartComponent* component : m_observed)
        AddListener(component, this);

    // What the parameters hold already, and a default-preset request made before the
    // interface was there.
    for (size_t i = 0; i < 3; ++i)
        if (const int32_t id = GetParamIdFromIdx(i); id >= 0)
            UpdateViewFromModel(id);
    if (const int32_t trigger = GetParamIdFromIdx(size_t{3}); trigger >= 0)
    {
        std::weak_ptr<bool> alive = m_alive;
        juce::MessageManager::callAsync([this, alive, trigger] {
            if (const auto a = alive.lock(); a && *a)
                UpdateViewFromModel(trigger);
        });
    }
    RefreshPresetNameDisplay();
}

void SoftwareMixerToolbar::Detach()
{
    for (SmartComponent* component : m_observed)
        RemoveListener(component, this);
    m_observed.clear();
}

void SoftwareMixerToolbar::onSmartComponentDeleted(SmartComponent* component)
{
    m_observed.erase(std::remove(m_observed.begin(), m_observed.end(), component), m_observed.end());
    for (TTopLevelComponent** popup : {&m_saveAsPopup, &m_renamePopup, &m_newPopup})
        if (*popup != nullptr && static_cast<SmartComponent*>(*popup) == component)
            *popup = nullptr;
    for (IButton*& entry : m_entryButtons)
        if (entry != nullptr && static_cast<SmartComponent*>(entry) == component)
            entry = nullptr;
}

void SoftwareMixerToolbar::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // A list left open where the toolbar was would point at the wrong place; a layout that
    // leaves the toolbar where it is (the list opening lays its parent out) keeps it.
    const juce::Rectangle<int> bounds = getScreenBounds();
    if (bounds != m_laidOutBounds && m_listDropdown != nullptr && m_listDropdown->isVisible())
        m_listDropdown->Hide();
    m_laidOutBounds = bounds;
}

// ---- Parameters -------------------------------------------------------------------------------

void SoftwareMixerToolbar::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int32_t index = GetParamIdxFromId(id);
    if (index < 0)
        return;
    Guarded([&] {
        auto& parameter = GetParameterController(id);
        switch (index)
        {
        case 0:
        {
            const std::string_view text = parameter.GetTextValue();
            m_currentName = std::string(text.substr(0, text.find('\0')));
            break;
        }
        case 1:
            m_modified = parameter.GetNormalizedValue() > 0.5f;
            break;
        case 2:
            m_factory = parameter.GetNormalizedValue() > 0.5f;
            break;
        case 3:
            if (parameter.GetNormalizedValue() > 0.5f)
            {
                m_modified = false;
                LoadPreset(kDefaultPreset, true);
                SetParamValue(id, 0.f, true);
            }
            break;
        default:
            break;
        }
    });
    RefreshPresetNameDisplay();
}

void SoftwareMixerToolbar::PushPresetStateToParameters()
{
    const int32_t name = GetParamIdFromIdx(size_t{0});
    const int32_t modified = GetParamIdFromIdx(size_t{1});
    const int32_t factory = GetParamIdFromIdx(size_t{2});
    // Copies: the writes notify this view, which reads the parameters back.
    const std::string current = m_currentName;
    const bool isModified = m_modified;
    const bool isFactory = m_factory;
    if (name >= 0)
        SetParamTextValue(name, current, false);
    if (modified >= 0)
        SetParamValue(modified, isModified ? 1.f : 0.f, true);
    if (factory >= 0)
        SetParamValue(factory, isFactory ? 1.f : 0.f, true);
}

void SoftwareMixerToolbar::RefreshPresetNameDisplay()
{
    if (m_nameButton != nullptr)
    {
        const std::string text = m_modified ? m_currentName + " *" : m_currentName;
        m_nameButton->SetText(text);
        m_nameButton->GetActiveDrawable().SetText(text);
        m_nameButton->repaint();
    }
    if (m_listDropdown != nullptr && m_listDropdown->isVisible())
        m_listDropdown->Hide();
}

// ---- Events -----------------------------------------------------------------------------------

void SoftwareMixerToolbar::onSmartComponentMouseDown(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == m_saveAsOk)
        m_saveAsOkPressed = true;
}

void SoftwareMixerToolbar::onSmartComponentVisibilityChanged(SmartComponent* component, bool)
{
    UpdatePopupHold();
    // Whether it is on screen does not matter: only a hidden popup counts.
    if (component == nullptr || component->isVisible())
        return;
    if (component == m_listDropdown && m_nameButton != nullptr && m_nameButton->GetToggleState())
        m_nameButton->SetToggleState(false);
    std::weak_ptr<bool> alive = m_alive;
    if (component == m_saveAsPopup && m_busy)
    {
        // Closed without its buttons (Escape, a click beside it): nothing will be saved. A press
        // on OK hides it too; its click then decides, unless it never comes.
        if (!m_saveAsOkPressed)
        {
            SetBusy(false);
            return;
        }
        juce::MessageManager::callAsync([this, alive] {
            const auto a = alive.lock();
            if (a && *a && m_saveAsOkPressed && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            {
                m_saveAsOkPressed = false;
                if (!m_saveQuestionOpen)
                    SetBusy(false);
            }
        });
    }
    else if (messagePopup != nullptr && component == messagePopup && m_saveQuestionOpen)
    {
        // The overwrite question closed without an answer: the save will not happen.
        juce::MessageManager::callAsync([this, alive] {
            const auto a = alive.lock();
            if (a && *a && m_saveQuestionOpen && !messagePopup->isVisible())
            {
                m_saveQuestionOpen = false;
                SetBusy(false);
            }
        });
    }
}

void SoftwareMixerToolbar::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Guarded([&] {
        if (component == nullptr)
            return;
        if (component == m_settingsButton)
        {
            if (m_settingsButton->GetToggleState())
                ShowPresetMenu();
            return;
        }
        if (component == m_nameButton)
        {
            if (m_nameButton->GetToggleState())
                BuildPresetListDropdown();
            return;
        }
        if (component == m_previousButton)
            return SelectPreviousPreset();
        if (component == m_nextButton)
            return SelectNextPreset();
        if (component == m_saveAsCancel)
        {
            SetBusy(false);
            return;
        }
        if (component == m_saveAsOk)
        {
            m_saveAsOkPressed = false;
            return EnteredName(m_saveAsPopup, m_saveAsField, [this](const std::string& name) { SavePresetAs(name); });
        }
        if (component == m_renameOk)
            return EnteredName(m_renamePopup, m_renameField, [this](const std::string& name) { RenamePreset(name); });
        if (component == m_newOk)
            return EnteredName(m_newPopup, m_newField, [this](const std::string& name) { SavePresetAs(name); });
        const auto entry = std::find(m_entryButtons.begin(), m_entryButtons.end(), component);
        if (entry != m_entryButtons.end())
        {
            const size_t index = static_cast<size_t>(entry - m_entryButtons.begin());
            const PresetListEntry chosen{component->getName().toStdString(),
                                         index < m_entryFactory.size() && m_entryFactory[index]};
            if (m_listDropdown != nullptr)
                m_listDropdown->Hide();
            LoadPreset(chosen.name, chosen.factory);
        }
    });
}

void SoftwareMixerToolbar::onSmartComponentReturnKeyPressed(SmartComponent* component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    IButton* ok = nullptr;
    if (component != nullptr && component == m_saveAsField)
        ok = m_saveAsOk;
    else if (component != nullptr && component == m_renameField)
        ok = m_renameOk;
    else if (component != nullptr && component == m_newField)
        ok = m_newOk;
    if (ok == nullptr || !ok->isEnabled())
        return;
    if (juce::Component* parent = ok->getParentComponent(); parent != nullptr && !parent->isEnabled())
        return;
    ClickOk(ok);
}

void SoftwareMixerToolbar::ClickOk(IButton* ok)
{
    const juce::Point<float> at(1.f, 1.f);
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.f, 0.f, 0.f, 0.f, 0.f, ok,
                                 ok, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    // The pointer may be anywhere: the button is told that it is over it.
    juce::Component::SafePointer<IButton> button(ok);
    ok->SetForcedHover(true);
    ok->mouseDown(event);
    if (button != nullptr)
        ok->mouseUp(event);
    if (button != nullptr)
        ok->SetForcedHover(false);
}

// ---- Failures and questions -------------------------------------------------------------------

void SoftwareMixerToolbar::Guarded(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        TLOG(kSoftwareMixerToolbarCategory, CLog::Error, e.what());
        ShowFailure("Preset Error", e.what());
    }
}

void SoftwareMixerToolbar::ShowFailure(const std::string& title, const std::string& text)
{
    if (messagePopup == nullptr)
        return;
    Ask(title, text, {{"Ok", nullptr}});
}

void SoftwareMixerToolbar::ShowImportFailed(const std::string& message)
{
    ShowFailure("Import Preset Failed", message);
}

void SoftwareMixerToolbar::Ask(const std::string& title, const std::string& message, std::vector<Choice> choices,
                               const char* checkboxPreference)
{
    if (messagePopup == nullptr)
        return;
    JuceTarvelLib::MessagePopup& popup = *messagePopup;
    popup.Reset();
    popup.IMessagePopup::SetTitle(title);
    popup.IMessagePopup::SetMessage(message);
    std::weak_ptr<bool> alive = m_alive;
    for (size_t i = 0; i < choices.size() && i < JuceTarvelLib::IMessagePopup::kButtonCount; ++i)
    {
        std::function<void()> action = std::move(choices[i].action);
        const bool first = i == 0;
        popup.IMessagePopup::SetButton(
            static_cast<int>(i), choices[i].text,
            [this, alive, action, first, checkboxPreference] {
                const auto a = alive.lock();
                if (!a || !*a)
                    return true;
                JuceTarvelLib::MessagePopup& shown = *messagePopup;
                const bool ticked =
                    shown.checkboxActive && shown.checkbox != nullptr && shown.checkbox->GetToggleState();
                // The popup goes first: the action may ask again in it.
                shown.Hide();
                Guarded([&] {
                    if (first && ticked && checkboxPreference != nullptr && m_controller != nullptr)
                    {
                        char zero[32];
                        std::snprintf(zero, sizeof zero, "%f", 0.0);
                        m_controller->GetPreferences().SetPref(checkboxPreference, zero);
                        m_controller->GetPreferences().Save();
                    }
                    if (action)
                        action();
                });
                return false;
            },
            true, true);
    }
    if (checkboxPreference != nullptr)
        popup.IMessagePopup::SetCheckbox("Don't show this again", [] { return true; }, {0});
    popup.Show();
}

bool SoftwareMixerToolbar::WarnsAbout(const char* preference)
{
    if (m_controller == nullptr)
        return true;
    const std::string stored = m_controller->GetPreferenceValue(preference);
    if (stored.empty())
        return true;
    // A stored text that is not a number keeps the question.
    char* end = nullptr;
    const double number = std::strtod(stored.c_str(), &end);
    return end == stored.c_str() || number > 0.0;
}

void SoftwareMixerToolbar::EnteredName(TTopLevelComponent*, TextBox* field,
                                       const std::function<void(const std::string&)>& action)
{
    const std::string entered = field->GetText();
    if (messagePopup == nullptr || !WarnsAbout(kWarnOverwrite))
        return action(entered);
    // The name as it would be saved: a longer one would otherwise replace a preset unasked.
    const std::string saved = CutName(entered, static_cast<size_t>(std::max(m_maxNameLength, 0)));
    RefreshPresetList();
    const bool taken = std::any_of(m_presetList.begin(), m_presetList.end(),
                                   [&](const PresetListEntry& e) { return !e.factory && e.name == saved; });
    if (!taken)
        return action(entered);
    const char* title = field == m_saveAsField   ? "Save Preset"
                        : field == m_renameField ? "Rename Preset"
                                                 : "New Preset";
    const bool fromSaveAs = field == m_saveAsField;
    m_saveQuestionOpen = fromSaveAs && m_busy;
    Ask(title, "A preset with the name " + saved + " already exists. Do you want to overwrite it?",
        {{"Ok",
          [this, action, entered] {
              m_saveQuestionOpen = false;
              action(entered);
          }},
         {"Cancel",
          [this, fromSaveAs] {
              m_saveQuestionOpen = false;
              if (fromSaveAs)
                  SetBusy(false);
          }}},
        kWarnOverwrite);
}

// ---- Menu -------------------------------------------------------------------------------------

void SoftwareMixerToolbar::ShowPresetMenu()
{
    juce::PopupMenu menu;
    menu.addItem(NewPreset, "New Preset...");
    menu.addSeparator();
    menu.addItem(Save, "Save");
    menu.addItem(SaveAs, "Save Preset As...");
    menu.addItem(Import, "Import preset...");
    menu.addItem(Export, "Export preset...");
    menu.addItem(Rename, "Rename Preset");
    menu.addItem(Delete, "Delete Preset");
    juce::PopupMenu::Options options;
    if (m_settingsButton != nullptr)
        options = options.withTargetComponent(m_settingsButton).withMinimumWidth(m_settingsButton->getWidth());
    std::weak_ptr<bool> alive = m_alive;
    const int chosen = m_menuRunner ? m_menuRunner(menu, options) : 0;
    if (const auto a = alive.lock(); !a || !*a)
        return;
    if (m_settingsButton != nullptr)
        m_settingsButton->SetToggleState(false);
    RunMenuItem(chosen);
}

void SoftwareMixerToolbar::RunMenuItem(int id)
{
    switch (id)
    {
    case NewPreset:
        return AskNewPreset();
    case Save:
        return SaveCurrentPreset();
    case SaveAs:
        SetBusy(true);
        return ShowSaveAsPopup();
    case Import:
        if (m_modified && messagePopup != nullptr)
            return Ask("Import Preset", "Save changes to " + m_currentName + " before importing?",
                       {{"Save", [this] { SaveBefore([this] { ImportPreset(); }); }},
                        {"Discard", [this] { ImportPreset(); }},
                        {"Cancel", nullptr}});
        return ImportPreset();
    case Export:
        return ExportPreset();
    case Rename:
        return AskRename();
    case Delete:
        return AskDelete();
    default:
        return;
    }
}

void SoftwareMixerToolbar::AskNewPreset()
{
    if (m_modified && messagePopup != nullptr)
        return Ask("New Preset", "Save changes to " + m_currentName + " before loading?",
                   {{"Save", [this] { SaveBefore([this] { StartNewPreset(); }); }},
                    {"Discard", [this] { StartNewPreset(); }},
                    {"Cancel", nullptr}});
    StartNewPreset();
}

void SoftwareMixerToolbar::StartNewPreset()
{
    m_modified = false;
    LoadPreset(kDefaultPreset, true);
    ShowNewPresetPopup();
}

void SoftwareMixerToolbar::AskRename()
{
    if (m_factory && messagePopup != nullptr)
        return ShowFailure("Rename Preset", "You cannot rename factory presets.");
    ShowRenamePopup();
}

void SoftwareMixerToolbar::AskDelete()
{
    if (m_factory && messagePopup != nullptr)
        return ShowFailure("Delete Preset", "You cannot delete factory presets.");
    if (messagePopup != nullptr && WarnsAbout(kWarnDelete))
        return Ask("Delete Preset", "Are you sure you want to delete preset " + m_currentName + "?",
                   {{"Ok", [this] { DeletePreset(); }}, {"Cancel", nullptr}}, kWarnDelete);
    DeletePreset();
}

void SoftwareMixerToolbar::ExportPreset()
{
    if (!m_fileChooser)
        return;
    std::string path = m_fileChooser("Export preset to file", std::string("*") + kExtension, true);
    if (path.empty() || m_controller == nullptr)
        return;
    // Import lists ".qlp" files only: a name typed without it gets it.
    if (!juce::File(Tarvel::ToJuceString(path)).hasFileExtension(kExtension))
        path += kExtension;
    ExportPresetFile(m_controller->GetPresetFileHost(), path);
}

void SoftwareMixerToolbar::ImportPreset()
{
    if (!m_fileChooser)
        return;
    const std::string path = m_fileChooser("Import preset from file", std::string("*") + kExtension, false);
    if (path.empty())
        return;
    try
    {
        ImportPresetFromFile(path);
    }
    catch (const std::exception& e)
    {
        TLOG(kSoftwareMixerToolbarCategory, CLog::Error, e.what());
        ShowImportFailed(e.what());
    }
}

std::string SoftwareMixerToolbar::DefaultChooser(const std::string& title, const std::string& pattern, bool save) const
{
    // The folder last chosen for a preset (a mix's or the unit's), else Documents.
    JuceTarvelLib::FileDialogRequest request;
    request.title = title;
    request.startFolder = ChooserStartFolder(ChooserKind::Presets);
    request.startName = save ? m_currentName + kExtension : std::string();
    request.wildcard = pattern;
    request.mode = save ? JuceTarvelLib::FileDialogMode::Save : JuceTarvelLib::FileDialogMode::Open;
    request.over = getTopLevelComponent();
    const std::string path = JuceTarvelLib::ChooseFile(request);
    if (!path.empty())
        RememberChooserFolder(ChooserKind::Presets, path);
    return path;
}

// ---- Loading and saving flows -----------------------------------------------------------------

void SoftwareMixerToolbar::LoadPreset(const std::string& name, bool factory, int step)
{
    if (m_modified && messagePopup != nullptr)
        return Ask("Load Preset", "Save changes to " + m_currentName + " before loading?",
                   {{"Save", [this, name, factory,
                              step] { SaveBefore([this, name, factory, step] { ApplyOrSkip(name, factory, step); }); }},
                    {"Discard", [this, name, factory, step] { ApplyOrSkip(name, factory, step); }},
                    {"Cancel", nullptr}});
    ApplyOrSkip(name, factory, step);
}

void SoftwareMixerToolbar::ApplyOrSkip(const std::string& name, bool factory, int step)
{
    PresetListEntry entry{name, factory};
    std::vector<std::string> unread;
    while (!ApplyPreset(entry.name, entry.factory))
    {
        unread.push_back(entry.name);
        const auto at = std::find(m_presetList.begin(), m_presetList.end(), entry);
        if (step == 0 || at == m_presetList.end())
            break;
        const auto index = (at - m_presetList.begin()) + step;
        if (index < 0 || index >= static_cast<std::ptrdiff_t>(m_presetList.size()))
            break;
        entry = m_presetList[static_cast<size_t>(index)];
    }
    if (unread.empty())
        return;
    std::string names;
    for (const std::string& one : unread)
        names += (names.empty() ? "" : ", ") + one;
    ShowFailure("Load Preset", (unread.size() == 1 ? "The preset " + names + " cannot be read"
                                                   : "The presets " + names + " cannot be read") +
                                   (step == 0 ? std::string(": it was not loaded.") : std::string(": skipped.")));
}

void SoftwareMixerToolbar::SaveCurrentPreset()
{
    if (m_modified && !m_currentName.empty() && !m_factory)
    {
        SetBusy(true);
        return SavePresetAs(m_currentName);
    }
    if (m_modified || m_factory)
        return ShowSaveAsPopup();
    // A name with no file of its own (taken from a loaded whole-unit preset): saved under it.
    std::error_code error;
    if (!m_currentName.empty() && IsSafeName(m_currentName) &&
        !std::filesystem::exists(PresetPath(m_currentName, false), error))
    {
        SetBusy(true);
        SavePresetAs(m_currentName);
    }
}

void SoftwareMixerToolbar::SaveBefore(const std::function<void()>& then)
{
    m_saveFailed = false;
    SaveCurrentPreset();
    const std::shared_ptr<bool> alive = m_alive;
    auto* manager = juce::MessageManager::getInstance();
    // The user may be filling in the save-as popup meanwhile; a quit ends the wait.
    const JuceTarvelLib::NestedLoop::Scope loop;
    while (*alive && m_busy && !manager->hasStopMessageBeenSent())
        manager->runDispatchLoopUntil(50);
    if (!*alive || manager->hasStopMessageBeenSent() || m_saveFailed)
        return;
    then();
}

void SoftwareMixerToolbar::OpenEntryPopup(TTopLevelComponent* popup, TextBox* field, const std::string& text)
{
    if (popup == nullptr || field == nullptr)
        return;
    popup->Show();
    UpdatePopupHold();
    field->SetText(text);
    field->StartEditing();
    // Opened from the preset menu, the popup shows while the menu's window still has the
    // keyboard: the field's grab does not take, and the window, focused again once the menu
    // is gone, gives its focus back to the view. The field takes it once the window has it.
    FocusFieldWhenActive(popup, field, kFocusTries);
}

class SoftwareMixerToolbar::FocusRetry : public juce::Timer
{
public:
    FocusRetry(TTopLevelComponent* popup, TextBox* field, int tries)
        : m_popup(popup)
        , m_field(field)
        , m_tries(tries)
    {
    }

private:
    void timerCallback() override
    {
        if (m_popup == nullptr || m_field == nullptr || !m_popup->isVisible() || m_tries-- <= 0)
        {
            stopTimer();
            return;
        }
        if (!m_field->hasKeyboardFocus(true))
        {
            juce::ComponentPeer* peer = m_field->getPeer();
            if (peer == nullptr || !peer->isFocused())
                return;
            m_field->StartEditing();
            if (!m_field->hasKeyboardFocus(true))
                return;
        }
        stopTimer();
        // Until here the keys went to the view.
        TLOG("gui", CLog::Info, "The field of " << m_popup->getName().toStdString() << " takes the keys");
    }

    juce::Component::SafePointer<TTopLevelComponent> m_popup;
    juce::Component::SafePointer<TextBox> m_field;
    int m_tries;
};

void SoftwareMixerToolbar::FocusFieldWhenActive(TTopLevelComponent* popup, TextBox* field, int tries)
{
    m_focusRetry = std::make_unique<FocusRetry>(popup, field, tries);
    m_focusRetry->startTimer(kFocusRetryMs);
}

void SoftwareMixerToolbar::SetBusy(bool busy)
{
    m_busy = busy;
    UpdatePopupHold();
}

void SoftwareMixerToolbar::UpdatePopupHold()
{
    const auto shown = [](const SmartComponent* popup) { return popup != nullptr && popup->isVisible(); };
    const bool open = m_busy || shown(m_saveAsPopup) || shown(m_renamePopup) || shown(m_newPopup);
    if (open && m_popupHold == nullptr)
        m_popupHold = std::make_unique<JuceTarvelLib::NestedLoop::Scope>();
    else if (!open)
        m_popupHold.reset();
}

void SoftwareMixerToolbar::ShowSaveAsPopup()
{
    SetBusy(true);
    m_saveAsOkPressed = false;
    OpenEntryPopup(m_saveAsPopup, m_saveAsField, m_currentName);
}

void SoftwareMixerToolbar::ShowRenamePopup()
{
    OpenEntryPopup(m_renamePopup, m_renameField, m_currentName);
}

void SoftwareMixerToolbar::ShowNewPresetPopup()
{
    OpenEntryPopup(m_newPopup, m_newField, std::string());
}

// ---- The list drop-down and stepping ----------------------------------------------------------

void SoftwareMixerToolbar::DeleteEntries(size_t from)
{
    while (m_entryButtons.size() > from)
    {
        IButton* entry = m_entryButtons.back();
        SmartComponent* icon = m_entryIcons.back();
        m_entryButtons.pop_back();
        m_entryIcons.pop_back();
        m_entryFactory.pop_back();
        if (entry == nullptr)
            continue;
        RemoveListener(entry, this);
        if (icon != nullptr)
            entry->DeleteSmartChild(icon);
        if (SmartComponent* container = entry->FindSmartParent())
            container->DeleteSmartChild(entry);
        else
            delete entry;
    }
}

void SoftwareMixerToolbar::BuildPresetListDropdown()
{
    RefreshPresetList();
    if (m_listDropdown == nullptr)
        return;
    IButton* entryTemplate = FindFirst<IButton>(*m_listDropdown);
    ZoomableComponent* scroll = FindFirst<ZoomableComponent>(*m_listDropdown);
    Flex* container = FindFirst<Flex>(*m_listDropdown);
    // The scroll view holds its content in its viewport, outside its own children.
    if (container == nullptr && scroll != nullptr)
    {
        auto* content = dynamic_cast<SmartComponent*>(scroll->GetViewport().getViewedComponent());
        container = dynamic_cast<Flex*>(content);
        if (container == nullptr && content != nullptr)
            container = FindFirst<Flex>(*content);
    }
    if (container == nullptr || entryTemplate == nullptr)
        throw CException(std::string(kListDropdown) + " needs an entry container and an entry template.",
                         TARVEL_SOURCE_FILE_NAME, __LINE__);
    SmartComponent* iconTemplate = entryTemplate->GetSmartChildCount() > 0 ? entryTemplate->GetSmartChild(0) : nullptr;

    const float scale = GetRenderScale();
    const juce::Rectangle<int> entryBounds = Scaled(DeclaredBounds(*entryTemplate), scale);
    // Its drawables' settings are copied: they must be those of an entry's size, not of the size
    // the last drop-down height left the hidden template with.
    entryTemplate->setBounds(entryBounds);
    if (iconTemplate != nullptr)
        iconTemplate->setBounds(Scaled(DeclaredBounds(*iconTemplate), scale));
    if (m_prototype == nullptr)
        m_prototype = std::make_unique<EntryPrototype>(*entryTemplate, iconTemplate);
    const EntryPrototype& prototype = *m_prototype;
    // The entries that already list the first presets, in order, stay and are set up again as
    // new ones would be; the others are made anew after them. A refill of the same names makes
    // and deletes no button.
    size_t kept = 0;
    while (kept < m_entryButtons.size() && kept < m_presetList.size() && m_entryButtons[kept] != nullptr &&
           m_entryButtons[kept]->getName().toStdString() == m_presetList[kept].name &&
           m_entryFactory[kept] == m_presetList[kept].factory &&
           (m_entryIcons[kept] != nullptr) ==
               (m_presetList[kept].factory && iconTemplate != nullptr && prototype.icon.has_value()))
        ++kept;
    DeleteEntries(kept);
    for (size_t i = 0; i < kept; ++i)
    {
        const PresetListEntry& preset = m_presetList[i];
        IButton* entry = m_entryButtons[i];
        prototype.entry.RewriteInto(*entry);
        prototype.active.RewriteInto(entry->GetActiveDrawable());
        prototype.hoverActive.RewriteInto(entry->GetHoverActiveDrawable());
        entry->SetText(preset.name);
        entry->GetActiveDrawable().SetText(preset.name);
        entry->GetHoverActiveDrawable().SetText(preset.name);
        entry->GetHoverDrawable().SetText(preset.name);
        entry->setBounds(entryBounds);
        if (SmartComponent* icon = m_entryIcons[i])
        {
            prototype.icon->RewriteInto(*icon);
            icon->setBounds(iconTemplate->getBounds());
            const juce::Rectangle<int> b = icon->getBounds();
            entry->UpdateChildRecordBounds(icon, b.getX(), b.getY(), b.getWidth(), b.getHeight());
        }
        const bool current = preset.name == m_currentName && preset.factory == m_factory;
        if (entry->GetToggleState() != current)
            entry->SetToggleState(current);
        container->UpdateChildRecordBounds(entry, entryBounds.getX(), entryBounds.getY(), entryBounds.getWidth(),
                                           entryBounds.getHeight());
    }
    for (size_t i = kept; i < m_presetList.size(); ++i)
    {
        const PresetListEntry& preset = m_presetList[i];
        auto* entry = new IButton(preset.name);
        // Built by code, not read from a description: no flex margins of its own.
        entry->flexMarginLeft = entry->flexMarginRight = entry->flexMarginTop = entry->flexMarginBottom = 0;
        prototype.entry.WriteInto(*entry);
        prototype.active.WriteInto(entry->GetActiveDrawable());
        prototype.hoverActive.WriteInto(entry->GetHoverActiveDrawable());
        entry->SetText(preset.name);
        entry->GetActiveDrawable().SetText(preset.name);
        entry->GetHoverActiveDrawable().SetText(preset.name);
        entry->GetHoverDrawable().SetText(preset.name);
        entry->setBounds(entryBounds);
        SmartComponent* icon = nullptr;
        if (preset.factory && iconTemplate != nullptr && prototype.icon)
        {
            icon = new SmartComponent(preset.name + "Icon");
            prototype.icon->WriteInto(*icon);
            icon->setBounds(iconTemplate->getBounds());
            icon->setInterceptsMouseClicks(false, false);
            entry->addAndMakeVisible(icon);
            entry->AddSmartChild(icon);
            // Child records hold the description's units, as if the icon had been described.
            const juce::Rectangle<int> b = icon->getBounds();
            entry->UpdateChildRecordBounds(icon, b.getX(), b.getY(), b.getWidth(), b.getHeight());
        }
        // A new button is off: only the current preset's is switched.
        if (preset.name == m_currentName && preset.factory == m_factory)
            entry->SetToggleState(true);
        AddListener(entry, this);
        container->addAndMakeVisible(entry);
        container->AddSmartChild(entry);
        container->UpdateChildRecordBounds(entry, entryBounds.getX(), entryBounds.getY(), entryBounds.getWidth(),
                                           entryBounds.getHeight());
        m_entryButtons.push_back(entry);
        m_entryIcons.push_back(icon);
        m_entryFactory.push_back(preset.factory);
    }

    // Capped at the drop-down's own height, with a vertical bar once the list reaches it.
    if (m_declaredDropdownHeight < 0)
        m_declaredDropdownHeight = DeclaredHeight(*m_listDropdown);
    const float maximum = scale * static_cast<float>(m_declaredDropdownHeight);
    const float list =
        scale * static_cast<float>(m_presetList.size()) * static_cast<float>(DeclaredHeight(*entryTemplate));
    const int height = static_cast<int>(std::min(maximum, list));
    m_listDropdown->SetHeight(height);
    if (scroll != nullptr)
    {
        scroll->SetHeight(height);
        const bool bar = height == static_cast<int>(maximum);
        scroll->GetViewport().setScrollBarsShown(bar, false, false, false);
    }
    container->UpdateLayout();
    if (scroll != nullptr)
        scroll->UpdateChildrenLayout();
    m_listDropdown->repaint();
}

void SoftwareMixerToolbar::SelectPreviousPreset()
{
    RefreshPresetList();
    if (m_presetList.empty())
        return;
    const auto current = std::find(m_presetList.begin(), m_presetList.end(), PresetListEntry{m_currentName, m_factory});
    auto chosen = m_presetList.begin();
    if (current != m_presetList.end())
        chosen = current == m_presetList.begin() ? current : current - 1;
    const PresetListEntry entry = *chosen;
    LoadPreset(entry.name, entry.factory, -1);
}

void SoftwareMixerToolbar::SelectNextPreset()
{
    RefreshPresetList();
    if (m_presetList.empty())
        return;
    const auto current = std::find(m_presetList.begin(), m_presetList.end(), PresetListEntry{m_currentName, m_factory});
    auto chosen = m_presetList.begin();
    if (current != m_presetList.end())
        chosen = current + 1 == m_presetList.end() ? current : current + 1;
    const PresetListEntry entry = *chosen;
    LoadPreset(entry.name, entry.factory, 1);
}

} // namespace Tarvel::Baltaro

/*
 * Runs a preset toolbar: a menu, previous and next buttons, a drop-down list and popups for typed
 * names, which lead to loading, saving, renaming, deleting, importing and exporting preset files.
 * Clicks arrive in onSmartComponentClicked; where unsaved changes would be lost, Ask puts a
 * question first and the flow goes on in the chosen button's action. The current name, modified
 * flag and factory flag are shared by these flows and travel both ways between the toolbar and its
 * parameters. SaveBefore waits in a nested message loop until m_busy drops, so a path that ends a
 * save must call SetBusy(false). The drop-down makes buttons just for the presets near the view
 * and lets two spacers stand for the rest.
 */
#include "gui/presets/SoftwareMixerToolbar.h"
#include "core/widgets/windows/ModalMenu.h"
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

// Default for m_menuRunner: blocks until the menu closes and returns the chosen item's id. Where
// JUCE is built without modal loops it returns 0, which RunMenuItem takes as nothing chosen.
int RunMenuModally(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu shown(menu);
    return JuceTarvelLib::ShowMenuModally(shown, options);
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
        // A child is tested before its own children, and its whole subtree before the next
        // sibling, so the order in the description decides which match is returned.
        if (auto* typed = dynamic_cast<T*>(child))
            return typed;
        if (T* found = FindFirst<T>(*child))
            return found;
    }
    return nullptr;
}

// The cast gives null for a missing component as well as for one of another class, so the pointer
// returned is not null.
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
    // Without a smart parent, or without a record in it, the current bounds are returned instead.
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
    // Walks the fresh object's attribute table and keeps each copyable attribute whose value in
    // the source differs from the fresh one. The stored pointers lead into that table, so it has
    // to outlive the fresh object, which EntryPrototype passes as a temporary.
    TemplateAttributes(const JuceTarvelLib::AttributesHolder& source, const JuceTarvelLib::AttributesHolder& fresh)
    {
        const JuceTarvelLib::AttributeTable& mine = fresh.GetAttributeDescriptors();
        const JuceTarvelLib::AttributeTable& theirs = source.GetAttributeDescriptors();
        for (const auto& [name, entry] : mine.descriptors)
        {
            if ((entry.flags & JuceTarvelLib::AttributeFlagNotCopied) != 0)
                continue;
            const JuceTarvelLib::AttributeDescriptor* from = &entry;
            // Two objects with the same table can share the descriptor. Otherwise the source's
            // attribute is matched by name and type, and one that it lacks or holds as another
            // type keeps its default.
            if (&mine != &theirs)
            {
                const auto found = theirs.descriptors.find(name);
                if (found == theirs.descriptors.end() || found->second.type != entry.type)
                    continue;
                from = &found->second;
            }
            JuceTarvelLib::AttributeValue wanted = from->getter(source);
            const JuceTarvelLib::AttributeValue current = entry.getter(fresh);
            // The kind is compared first, so values of different kinds are not compared with each
            // other and count as different.
            if (!(current.IsSameKind(wanted) && current == wanted))
                m_writes.emplace_back(&entry, std::move(wanted));
        }
    }
    size_t Count() const { return m_writes.size(); }
    // Only differences from a fresh object are stored, so the target must be newly made and of
    // that same class; an attribute changed earlier would keep its changed value.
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

// Position and size are both multiplied, then rounded: at a scale of 1.5 an entry 22 high at y 10
// becomes 33 high at y 15.
juce::Rectangle<int> Scaled(const juce::Rectangle<int>& bounds, float scale)
{
    return bounds.toFloat().transformedBy(juce::AffineTransform::scale(scale)).toNearestInt();
}

} // namespace

// The settings shared by all list entries, read from the template once. The two drawables have
// attributes of their own, which are compared and written apart from the button's; icon stays
// empty when the template has no child.
struct SoftwareMixerToolbar::EntryPrototype
{
    // Each temporary button lives until its initializer ends, which is long enough because the
    // comparison is done inside the TemplateAttributes constructor.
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
    // Trailing separators go so that adding "/preset" gives a single slash: "/opt/res/" becomes
    // "/opt/res" and then "/opt/res/preset".
    while (!resources.empty() && (resources.back() == '/' || resources.back() == '\\'))
        resources.pop_back();
    std::string data;
    // With no data home the user's presets live below the current working directory.
    if (!Platform::GetDataHome(data))
        data = ".";
    SetPresetRoots(resources + "/preset", data + "/Tarvel/" + Preferences::kDefaultProduct + "/preset");
    // Import and export both ask for their path through this function; an empty result means that
    // nothing was chosen.
    m_fileChooser = [this](const std::string& title, const std::string& pattern, bool save) {
        return DefaultChooser(title, pattern, save);
    };
}

// The order matters. The focus timer goes first so that it cannot fire again, then the shared flag
// tells queued callbacks and a waiting SaveBefore that the toolbar is gone. The entry watcher goes
// before the entries, because deleting them could otherwise make it place new ones.
SoftwareMixerToolbar::~SoftwareMixerToolbar()
{
    m_focusRetry.reset();
    *m_alive = false;
    Detach();
    m_entryWatcher.reset();
    DeleteEntries();
}

// Brings the ids to exactly four, with -1 for those not given: name, modified flag, factory flag
// and the trigger that loads the default preset. A single id 5 becomes {5, -1, -1, -1}.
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

// Replaces the two folders only; the list keeps its entries until the next RefreshPresetList.
void SoftwareMixerToolbar::SetPresetRoots(std::string factoryRoot, std::string userRoot)
{
    m_factoryRoot = std::move(factoryRoot);
    m_userRoot = std::move(userRoot);
}

// The limit read here counts bytes where CutName applies it. With a limit of 4, "abcé" has 5 bytes
// in UTF-8, and the cut would fall inside the last letter, so "abc" is left.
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
    // The pointer is cleared before the lookups, so an attempt that throws is not repeated by a
    // later call.
    UIBuilder& builder = *std::exchange(m_builder, nullptr);
    FindPopups(builder);
    m_settingsButton = RequiredAs<IButton>(builder, BaltaroToolbar::kSettingsButtonName, "ibutton");
    m_nameButton = RequiredAs<IButton>(builder, "Toolbar_Preset_Name", "ibutton");
    m_saveAsPopup = RequiredAs<TTopLevelComponent>(builder, kSaveAsPopup, "toplevel");
    m_renamePopup = RequiredAs<TTopLevelComponent>(builder, kRenamePopup, "toplevel");
    m_newPopup = RequiredAs<TTopLevelComponent>(builder, kNewPopup, "toplevel");
    m_listDropdown = RequiredAs<TTopLevelComponent>(builder, kListDropdown, "toplevel");
    // The two step buttons are optional: a null is dropped from m_observed below, whereas the
    // widgets fetched through RequiredAs have to exist.
    m_previousButton = dynamic_cast<IButton*>(builder.FindComponent("Toolbar_Preset_Previous"));
    m_nextButton = dynamic_cast<IButton*>(builder.FindComponent("Toolbar_Preset_Next"));

    // Takes the first text field found depth-first in the popup, so a popup with several is read
    // through that one.
    const auto field = [](TTopLevelComponent* popup) {
        auto* found = FindFirst<TextBox>(*popup);
        if (found == nullptr)
            throw CException("Popup " + popup->getName().toStdString() + " has no text field.", TARVEL_SOURCE_FILE_NAME,
                             __LINE__);
        return found;
    };
    // The button's name is the popup's name with the suffix added: a popup called "Rename" would
    // need a child called "Rename Ok Button".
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
    // Detach walks this list to remove the listeners. The list entries are kept out of it, as they
    // come and go while the toolbar lives, and DeleteEntry takes their listener off.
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
        // A set trigger loads the default preset, which may show a message. Queued like this, it
        // runs after the call that builds the interface has returned, and it does nothing if the
        // toolbar has gone by then.
        juce::MessageManager::callAsync([this, alive, trigger] {
            if (const auto a = alive.lock(); a && *a)
                UpdateViewFromModel(trigger);
        });
    }
    RefreshPresetNameDisplay();
}

// Clearing the list makes a second call do nothing, so both InitAfterAllGUILoaded and the
// destructor can call it.
void SoftwareMixerToolbar::Detach()
{
    for (SmartComponent* component : m_observed)
        RemoveListener(component, this);
    m_observed.clear();
}

// Forgets a component that is deleted elsewhere. The popups become null because UpdatePopupHold
// and OpenEntryPopup look at them at any later time.
void SoftwareMixerToolbar::onSmartComponentDeleted(SmartComponent* component)
{
    m_observed.erase(std::remove(m_observed.begin(), m_observed.end(), component), m_observed.end());
    for (TTopLevelComponent** popup : {&m_saveAsPopup, &m_renamePopup, &m_newPopup})
        if (*popup != nullptr && static_cast<SmartComponent*>(*popup) == component)
            *popup = nullptr;
    // The slot is set to null, not erased: position k has to go on standing for preset
    // m_firstEntry + k in all three entry vectors. UpdateEntriesInView sees the null and places
    // the entries again.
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
    // Takes over one changed parameter by its position. An id that is not the toolbar's own has a
    // negative index and is ignored. Guarded turns a failing load into a message, so that no
    // standard exception reaches the code that sent the notification.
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
            // Flags count as set above one half, so exactly 0.5 is off.
            m_modified = parameter.GetNormalizedValue() > 0.5f;
            break;
        case 2:
            m_factory = parameter.GetNormalizedValue() > 0.5f;
            break;
        case 3:
            if (parameter.GetNormalizedValue() > 0.5f)
            {
                // Cleared first, as LoadPreset would otherwise ask about unsaved changes. The
                // trigger then returns to 0 so that the next request is a change again; the
                // notification for that 0 fails the test above and loads nothing.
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
    // A parameter that the description does not name has the id -1 and is left out of the writes.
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

// The button and its active drawable carry separate texts, so both are set. An open list is closed
// too, which means that a change of one of the toolbar's parameters closes it.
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
    // Pressing OK hides the popup before the click arrives. This mark lets
    // onSmartComponentVisibilityChanged tell that case from a popup closed without its buttons;
    // the click clears it.
    if (component == m_saveAsOk)
        m_saveAsOkPressed = true;
}

void SoftwareMixerToolbar::onSmartComponentVisibilityChanged(SmartComponent* component, bool)
{
    // Runs for showing as well as hiding, ahead of the early return, because the hold depends on
    // which popups are open now.
    UpdatePopupHold();
    // Whether it is on screen does not matter: only a hidden popup counts.
    if (component == nullptr || component->isVisible())
        return;
    // A click opens the list when it leaves this button switched on. If the list closes in another
    // way and the button stayed on, the next click would switch it off and open nothing.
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
            // While a mouse button is still down the click may yet come, so nothing is decided.
            // Otherwise a mark that is still set means that the click did not arrive.
            if (a && *a && m_saveAsOkPressed && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            {
                m_saveAsOkPressed = false;
                // An overwrite question that is open now decides about the save, so the waiting
                // flow has to go on waiting for its answer.
                if (!m_saveQuestionOpen)
                    SetBusy(false);
            }
        });
    }
    else if (messagePopup != nullptr && component == messagePopup && m_saveQuestionOpen)
    {
        // The overwrite question closed without an answer: the save will not happen.
        juce::MessageManager::callAsync([this, alive] {
            // Ask hides the popup before it runs the chosen action, so the flag is still set
            // during that hide even when the question was answered. Looked at in a later message,
            // it remains set only if neither action has run; a popup that is visible again is left
            // alone.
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
    // Finds out what was clicked by comparing pointers and starts the matching flow. The handler
    // as a whole runs inside Guarded, so a standard exception from a file operation ends as a
    // logged message in the popup.
    JUCE_ASSERT_MESSAGE_THREAD
    Guarded([&] {
        // Has to come first: the step buttons may be null, and a null component would match a
        // missing one.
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
            // Ends the wait in SaveBefore, if there is one.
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
            // Name and factory flag are copied out before the list is hidden and the preset
            // loaded, so neither the button nor its index is needed afterwards. The flag tells a
            // factory preset from a user preset of the same name.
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
    // Return in a name field acts as a click on that popup's OK button. Nothing happens while the
    // button or its direct parent is disabled, so the key cannot do more than the mouse.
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

// Plays a press and a release near the button's corner, so Return takes the same path as the
// mouse, including the mark set on mouse down. The press may delete the button, hence the weak
// pointer that is tested before each later use.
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
    // Logs a standard exception and shows its text; anything thrown that does not derive from
    // std::exception passes through. Without a message popup the log line is all that remains.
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
    // The null action makes the button close the popup and do nothing more.
    Ask(title, text, {{"Ok", nullptr}});
}

void SoftwareMixerToolbar::ShowImportFailed(const std::string& message)
{
    ShowFailure("Import Preset Failed", message);
}

// Returns at once; the answer arrives later through the chosen button's action. There is one
// popup, so a new question replaces the one before. Choices beyond the popup's number of buttons
// are dropped. The preference name is kept as a bare pointer until the answer, so it must be a
// string that lasts, such as a constant.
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
                // The popup may outlive the toolbar, so this is tested before any member is read.
                const auto a = alive.lock();
                if (!a || !*a)
                    return true;
                JuceTarvelLib::MessagePopup& shown = *messagePopup;
                // Read while the question still stands: an action that asks again resets the popup
                // and its checkbox.
                const bool ticked =
                    shown.checkboxActive && shown.checkbox != nullptr && shown.checkbox->GetToggleState();
                // The popup goes first: the action may ask again in it.
                shown.Hide();
                Guarded([&] {
                    // The first choice alone stores the preference, so ticking the box and then
                    // cancelling keeps the question for the next time.
                    if (first && ticked && checkboxPreference != nullptr && m_controller != nullptr)
                    {
                        char zero[32];
                        // Stored as decimal text with a zero value, which WarnsAbout reads back as
                        // a number not above 0, so the question is no longer asked.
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

// Answers whether to ask, with yes as the default: no controller and no stored value both give
// true.
bool SoftwareMixerToolbar::WarnsAbout(const char* preference)
{
    if (m_controller == nullptr)
        return true;
    const std::string stored = m_controller->StoredValues().GetPreferenceValue(preference);
    if (stored.empty())
        return true;
    // A stored text that is not a number keeps the question.
    char* end = nullptr;
    const double number = std::strtod(stored.c_str(), &end);
    // When strtod reads no digits, end stays at the start: "abc" gives true. "1" gives true as
    // well, while "0.000000" and "-1" give false.
    return end == stored.c_str() || number > 0.0;
}

// The shared path of the three popups' OK buttons. The action runs at once unless the warning is
// wanted and a user preset already has the resulting name; then it waits for the answer.
void SoftwareMixerToolbar::EnteredName(TTopLevelComponent*, TextBox* field,
                                       const std::function<void(const std::string&)>& action)
{
    // The action receives the text as typed. SavePresetAs and RenamePreset cut it with the same
    // CutName and limit as the comparison below, so the name checked is the name written.
    const std::string entered = field->GetText();
    if (messagePopup == nullptr || !WarnsAbout(kWarnOverwrite))
        return action(entered);
    // The name as it would be saved: a longer one would otherwise replace a preset unasked.
    const std::string saved = CutName(entered, static_cast<size_t>(std::max(m_maxNameLength, 0)));
    RefreshPresetList();
    // Factory presets do not count, since these actions write to the user's folder. The comparison
    // is exact, so "Lead" and "lead" are different names here.
    const bool taken = std::any_of(m_presetList.begin(), m_presetList.end(),
                                   [&](const PresetListEntry& e) { return !e.factory && e.name == saved; });
    if (!taken)
        return action(entered);
    const char* title = field == m_saveAsField   ? "Save Preset"
                        : field == m_renameField ? "Rename Preset"
                                                 : "New Preset";
    const bool fromSaveAs = field == m_saveAsField;
    // Marks a question that a waiting save depends on, so that closing it unanswered ends the wait
    // as well.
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
    // The menu runs a message loop of its own, in which the toolbar may be destroyed. The local
    // weak pointer is tested before any member is touched again. An empty runner counts as nothing
    // chosen.
    const int chosen = m_menuRunner ? m_menuRunner(menu, options) : 0;
    if (const auto a = alive.lock(); !a || !*a)
        return;
    // Switched off before the item runs, so the button is already up when a popup or a file dialog
    // opens.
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
        // "Save" goes through SaveBefore, which does not import after a failed save, while
        // "Discard" imports straight away. Without a message popup the import starts unasked.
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

// With the modified flag cleared, LoadPreset does not ask a second time and finishes before it
// returns, so the load has been dealt with when the name popup opens.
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
    // "Ok" with the box ticked stores the preference, and the next call then goes straight to
    // DeletePreset.
    if (messagePopup != nullptr && WarnsAbout(kWarnDelete))
        return Ask("Delete Preset", "Are you sure you want to delete preset " + m_currentName + "?",
                   {{"Ok", [this] { DeletePreset(); }}, {"Cancel", nullptr}}, kWarnDelete);
    DeletePreset();
}

// Writes the present state to a file of the user's choice. The current name and the modified flag
// stay as they are, so an export does not count as a save.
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
    // Caught here and not left to Guarded, so that a failure appears under the import's own title.
    // That includes a failure to save the imported preset.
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

// Lets the user pick a file, offering the current name when saving. The folder is remembered only
// after a choice, so a cancelled dialog leaves the last one in place.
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
    // The actions copy name, factory flag and step, because the answer comes after this call has
    // returned. The step is handed on to ApplyOrSkip, which uses it to pass over presets that
    // cannot be read.
    if (m_modified && messagePopup != nullptr)
        return Ask("Load Preset", "Save changes to " + m_currentName + " before loading?",
                   {{"Save", [this, name, factory,
                              step] { SaveBefore([this, name, factory, step] { ApplyOrSkip(name, factory, step); }); }},
                    {"Discard", [this, name, factory, step] { ApplyOrSkip(name, factory, step); }},
                    {"Cancel", nullptr}});
    ApplyOrSkip(name, factory, step);
}

// Tries the preset and, while it cannot be read, moves on by step through the list. With A, B, C,
// a step of 1 and B unreadable, C is loaded and the message says that B was skipped. With a step
// of 0 it stops at the first failure.
void SoftwareMixerToolbar::ApplyOrSkip(const std::string& name, bool factory, int step)
{
    PresetListEntry entry{name, factory};
    std::vector<std::string> unread;
    while (!ApplyPreset(entry.name, entry.factory))
    {
        unread.push_back(entry.name);
        // Searched for again on each pass, since a failed ApplyPreset has just read the list anew
        // and the positions may have moved.
        const auto at = std::find(m_presetList.begin(), m_presetList.end(), entry);
        if (step == 0 || at == m_presetList.end())
            break;
        const auto index = (at - m_presetList.begin()) + step;
        // Computed as a signed number: one step back from the first entry gives -1 and ends the
        // search instead of wrapping to a huge index.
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

// A changed user preset with a name is written over itself. A factory preset, or changed settings
// without a name, opens the save-as popup. An unchanged user preset is written only if it has no
// file yet; otherwise nothing happens and m_busy is not raised.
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
    // The name is tested first because PresetPath throws for one that cannot be a file name.
    if (!m_currentName.empty() && IsSafeName(m_currentName) &&
        !std::filesystem::exists(PresetPath(m_currentName, false), error))
    {
        SetBusy(true);
        SavePresetAs(m_currentName);
    }
}

// Runs then once the save is over, unless it failed. A direct save has ended when
// SaveCurrentPreset returns; the save-as popup leaves m_busy set, and the loop handles messages in
// slices of 50 ms until it drops.
void SoftwareMixerToolbar::SaveBefore(const std::function<void()>& then)
{
    m_saveFailed = false;
    SaveCurrentPreset();
    // A shared copy keeps the flag readable after the toolbar is destroyed inside the loop. It is
    // tested first in both conditions, so no member is read once it is false.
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
    // A popup deleted meanwhile was set to null by onSmartComponentDeleted, and the request is
    // then dropped.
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

// Checks on a timer whether the field has the keyboard and stops when it has, when the popup
// closes or when the tries run out. The weak pointers allow popup and field to be deleted while it
// runs.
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
        // The count is tested last and so drops only while the popup is showing. With 3 tries,
        // three ticks do their work and the fourth stops the timer.
        if (m_popup == nullptr || m_field == nullptr || !m_popup->isVisible() || m_tries-- <= 0)
        {
            stopTimer();
            return;
        }
        if (!m_field->hasKeyboardFocus(true))
        {
            juce::ComponentPeer* peer = m_field->getPeer();
            // The window does not have the keyboard yet, so a grab now would be lost; the next
            // tick looks again.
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

// Replacing the object destroys the earlier timer, so two popups opened in turn do not compete for
// the focus.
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

// Keeps a single scope object for as long as a save is pending or a name popup is open. Calls that
// change nothing leave it as it is, so this can run after any change of visibility or of m_busy.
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
    // Cleared so that a press left over from an earlier popup cannot pass for one in this popup.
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

class SoftwareMixerToolbar::EntryWatcher : public juce::ComponentListener, private juce::AsyncUpdater
{
public:
    explicit EntryWatcher(SoftwareMixerToolbar& owner)
        : m_owner(owner)
    {
    }
    // Takes this object off both components' listener lists, which would otherwise keep a pointer
    // to it after it is destroyed.
    ~EntryWatcher() override { Watch(nullptr); }
    EntryWatcher(const EntryWatcher&) = delete;
    EntryWatcher& operator=(const EntryWatcher&) = delete;

    // Follows the container and its parent: scrolling moves the one, and a new size of the other
    // changes how much shows. Null stops the watching.
    void Watch(juce::Component* container)
    {
        juce::Component* parent = container != nullptr ? container->getParentComponent() : nullptr;
        // The parent is compared too, so a container moved to another parent is watched afresh.
        if (container == m_container.getComponent() && parent == m_parent.getComponent())
            return;
        for (juce::Component* watched : {m_container.getComponent(), m_parent.getComponent()})
            if (watched != nullptr)
                watched->removeComponentListener(this);
        m_container = container;
        m_parent = parent;
        for (juce::Component* watched : {container, parent})
            if (watched != nullptr)
                watched->addComponentListener(this);
    }
    // Once the layout that moved the view is over: the container cannot be laid out inside it.
    void Later() { triggerAsyncUpdate(); }

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override { m_owner.UpdateEntriesInView(); }
    void handleAsyncUpdate() override { m_owner.UpdateEntriesInView(); }

    SoftwareMixerToolbar& m_owner;
    juce::Component::SafePointer<juce::Component> m_container;
    juce::Component::SafePointer<juce::Component> m_parent;
};

// The listener comes off first, so the toolbar is not told of a deletion that it makes itself. An
// entry without a container has no parent to delete it through and is deleted directly.
void SoftwareMixerToolbar::DeleteEntry(IButton* entry, SmartComponent* icon)
{
    if (entry == nullptr)
        return;
    RemoveListener(entry, this);
    if (icon != nullptr)
        entry->DeleteSmartChild(icon);
    if (SmartComponent* container = entry->FindSmartParent())
        container->DeleteSmartChild(entry);
    else
        delete entry;
}

void SoftwareMixerToolbar::DeleteEntries()
{
    while (!m_entryButtons.empty())
    {
        IButton* entry = m_entryButtons.back();
        SmartComponent* icon = m_entryIcons.back();
        // All three vectors shrink before the deletion, so code that runs during it finds them
        // equally long and without the dying entry.
        m_entryButtons.pop_back();
        m_entryIcons.pop_back();
        m_entryFactory.pop_back();
        DeleteEntry(entry, icon);
    }
    m_firstEntry = 0;
    for (juce::Component::SafePointer<SmartComponent>* spacer : {&m_spacerAbove, &m_spacerBelow})
    {
        // The spacers are held by weak pointers, so one already deleted along with its container
        // reads as null and is passed over.
        if (SmartComponent* made = spacer->getComponent())
        {
            if (SmartComponent* container = made->FindSmartParent())
                container->DeleteSmartChild(made);
            else
                delete made;
        }
        *spacer = nullptr;
    }
}

namespace
{

// The entry's name in each of its states' drawings.
void ShowEntryName(IButton& entry, const std::string& name)
{
    entry.SetText(name);
    entry.GetActiveDrawable().SetText(name);
    entry.GetHoverActiveDrawable().SetText(name);
    entry.GetHoverDrawable().SetText(name);
}

} // namespace

// Builds a button for one preset and returns it, with its icon or null in the second argument. The
// caller adds the button to the container.
IButton* SoftwareMixerToolbar::MakeEntry(const PresetListEntry& preset, SmartComponent*& icon)
{
    const EntryPrototype& prototype = *m_prototype;
    auto* entry = new IButton(preset.name);
    // Built by code, not read from a description: no flex margins of its own.
    entry->flexMarginLeft = entry->flexMarginRight = entry->flexMarginTop = entry->flexMarginBottom = 0;
    // The button is fresh, as WriteInto requires. The name is written after the settings, since
    // those may include the template's own text.
    prototype.entry.WriteInto(*entry);
    prototype.active.WriteInto(entry->GetActiveDrawable());
    prototype.hoverActive.WriteInto(entry->GetHoverActiveDrawable());
    ShowEntryName(*entry, preset.name);
    entry->setBounds(m_entryBounds);
    icon = nullptr;
    // Icon bounds are set only when the prototype has an icon, as BuildPresetListDropdown sees to,
    // so this test also covers the use of prototype.icon below.
    if (preset.factory && m_iconBounds.has_value())
    {
        icon = new SmartComponent(preset.name + "Icon");
        prototype.icon->WriteInto(*icon);
        icon->setBounds(*m_iconBounds);
        // Clicks pass through the icon to the entry beneath it.
        icon->setInterceptsMouseClicks(false, false);
        entry->addAndMakeVisible(icon);
        entry->AddSmartChild(icon);
        PlaceIcon(*entry, *icon);
    }
    // A new button is off: only the current preset's is switched.
    if (preset.name == m_currentName && preset.factory == m_factory)
        entry->SetToggleState(true);
    // Attached after the switch is set, so the toolbar does not hear about its own change.
    AddListener(entry, this);
    return entry;
}

void SoftwareMixerToolbar::PlaceIcon(IButton& entry, SmartComponent& icon) const
{
    // Child records hold the description's units, as if the icon had been described, in an
    // entry of its own size: one laid out to another width by its container just before must
    // not move the icon along when it gets its size back.
    const juce::Rectangle<int> b = icon.getBounds();
    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(m_entryBounds.getWidth()),
                                      static_cast<float>(m_entryBounds.getHeight()));
    entry.UpdateChildRecordBounds(&icon, b.getX(), b.getY(), b.getWidth(), b.getHeight(), area, entry.GetRenderScale());
}

// Returns the presets that should have buttons as a range from first up to but not including last:
// the visible rows with kEntryMargin more on both sides. An empty list or a missing container
// gives {0, 0}.
std::pair<size_t, size_t> SoftwareMixerToolbar::EntriesInView() const
{
    const size_t n = m_presetList.size();
    const int pitch = m_entryBounds.getHeight();
    const Flex* container = m_entryContainer.getComponent();
    if (n == 0 || container == nullptr)
        return {0, 0};
    // A row height of 0 would be a division by zero further down, so a fixed number from the top
    // is taken.
    if (pitch <= 0)
        return {0, std::min(n, 2 * kEntryMargin + 1)};
    // The entries lie one under the other from the container's top: only the vertical extent
    // of the clips up to the drop-down matters.
    juce::Range<int> rows(0, static_cast<int>(std::min<size_t>(n, INT32_MAX / pitch)) * pitch);
    // Every ancestor up to and including the drop-down may clip the list, so each one's area is
    // converted to the container's coordinates and intersected.
    for (const juce::Component* up = container->getParentComponent(); up != nullptr; up = up->getParentComponent())
    {
        rows = rows.getIntersectionWith(container->getLocalArea(up, up->getLocalBounds()).getVerticalRange());
        if (up == m_listDropdown)
            break;
    }
    if (rows.getLength() <= 0)
    {
        // Nothing of the list shows: the entries stay about where they are.
        const size_t first = std::min(m_firstEntry, n - 1);
        return {first, std::min(n, first + 2 * kEntryMargin + 1)};
    }
    // The end of the pixel range is exclusive, hence the - 1. With rows 20 high and pixels 100 to
    // 300 in view, first is 5 and last is 14 + 1 = 15, which covers rows 5 to 14.
    size_t first = static_cast<size_t>(rows.getStart() / pitch);
    size_t last = static_cast<size_t>((rows.getEnd() - 1) / pitch) + 1;
    // These are unsigned numbers, so the margin is compared before it is subtracted; 2 - 5 would
    // wrap round.
    first = first > kEntryMargin ? first - kEntryMargin : 0;
    last = std::min(n, last + kEntryMargin);
    return {std::min(first, last), last};
}

// Makes the container hold buttons for the presets from first up to last: it keeps those that
// still fit, deletes the others, makes the missing ones, sizes the spacers, repairs the child
// order and lays out. With rewrite, kept entries get settings and bounds again, as an opening at
// another scale needs; scrolling passes false.
void SoftwareMixerToolbar::PlaceEntries(size_t first, size_t last, bool rewrite)
{
    Flex* container = m_entryContainer.getComponent();
    if (container == nullptr || m_prototype == nullptr)
        return;
    // Moves and size changes made here come back through the watcher; the flag makes
    // UpdateEntriesInView ignore them, so this method is not entered again halfway.
    const juce::ScopedValueSetter<bool> placing(m_placingEntries, true);
    const EntryPrototype& prototype = *m_prototype;
    const size_t n = m_presetList.size();
    // Last is limited first and first is then limited to it, so the difference below cannot wrap
    // under zero.
    last = std::min(last, n);
    first = std::min(first, last);

    // The entries that still list their presets stay; the others go.
    std::vector<IButton*> entries(last - first, nullptr);
    std::vector<SmartComponent*> icons(last - first, nullptr);
    for (size_t k = 0; k < m_entryButtons.size(); ++k)
    {
        IButton* entry = m_entryButtons[k];
        SmartComponent* icon = m_entryIcons[k];
        const size_t index = m_firstEntry + k;
        if (entry != nullptr && index >= first && index < last)
        {
            const PresetListEntry& preset = m_presetList[index];
            // The list may have been read again since, so position alone is not enough: name,
            // factory flag and presence of an icon must match too. With m_firstEntry 10, entry k =
            // 3 stands for preset 13 and goes to slot 1 when first is 12.
            if (entry->getName().toStdString() == preset.name && m_entryFactory[k] == preset.factory &&
                (icon != nullptr) == (preset.factory && m_iconBounds.has_value()))
            {
                entries[index - first] = entry;
                icons[index - first] = icon;
                continue;
            }
        }
        DeleteEntry(entry, icon);
    }

    // The spacers stand for the entries above and below that are not made.
    const int pitch = m_entryBounds.getHeight();
    // Spacers and entries together keep the full length of the list. For 200 presets 20 high with
    // 50 to 79 made, above is 1000, the entries take 600 and below is 2400, together 4000.
    const int above = static_cast<int>(first) * pitch;
    const int below = static_cast<int>(n - last) * pitch;
    // A height of 0 deletes the spacer, and one that exists is reused. Its new height reaches it
    // through the child records written further down.
    const auto spacer = [&](juce::Component::SafePointer<SmartComponent>& made, int height, const char* name) {
        if (height <= 0)
        {
            if (made != nullptr)
                container->DeleteSmartChild(made.getComponent());
            made = nullptr;
            return;
        }
        if (made == nullptr)
        {
            auto* space = new SmartComponent(std::string(kListDropdown) + name);
            space->flexMarginLeft = space->flexMarginRight = space->flexMarginTop = space->flexMarginBottom = 0;
            space->setInterceptsMouseClicks(false, false);
            space->setBounds(m_entryBounds.getX(), 0, m_entryBounds.getWidth(), height);
            container->addAndMakeVisible(space);
            made = space;
        }
    };
    spacer(m_spacerAbove, above, " Above");
    spacer(m_spacerBelow, below, " Below");

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const PresetListEntry& preset = m_presetList[first + i];
        if (entries[i] == nullptr)
        {
            entries[i] = MakeEntry(preset, icons[i]);
            container->addAndMakeVisible(entries[i]);
            continue;
        }
        IButton* entry = entries[i];
        if (rewrite)
        {
            prototype.entry.RewriteInto(*entry);
            prototype.active.RewriteInto(entry->GetActiveDrawable());
            prototype.hoverActive.RewriteInto(entry->GetHoverActiveDrawable());
            ShowEntryName(*entry, preset.name);
            entry->setBounds(m_entryBounds);
            if (SmartComponent* icon = icons[i])
            {
                prototype.icon->RewriteInto(*icon);
                icon->setBounds(*m_iconBounds);
                PlaceIcon(*entry, *icon);
            }
        }
        // The current preset may have changed since a kept entry was made, so its switch is
        // brought in line.
        const bool current = preset.name == m_currentName && preset.factory == m_factory;
        if (entry->GetToggleState() != current)
            entry->SetToggleState(current);
    }

    // The container lays its children out in the order of its records: spacer, entries,
    // spacer. Those already in that order keep their records; the rest are added again after
    // them (a scroll down adds at the end, one up re-adds the entries).
    std::vector<SmartComponent*> wanted;
    wanted.reserve(entries.size() + 2);
    if (m_spacerAbove != nullptr)
        wanted.push_back(m_spacerAbove.getComponent());
    wanted.insert(wanted.end(), entries.begin(), entries.end());
    if (m_spacerBelow != nullptr)
        wanted.push_back(m_spacerBelow.getComponent());
    std::vector<SmartComponent*> standing;
    for (size_t i = 0; i < container->GetSmartChildCount(); ++i)
        if (SmartComponent* child = container->GetSmartChild(static_cast<int>(i)))
            if (std::find(wanted.begin(), wanted.end(), child) != wanted.end())
                standing.push_back(child);
    // Counts how many children already stand in the wanted order. With above, 5, 6, below standing
    // and above, 5, 6, 7, below wanted, three stay, below is removed, and then 7 and below are
    // added.
    size_t inOrder = 0;
    while (inOrder < standing.size() && inOrder < wanted.size() && standing[inOrder] == wanted[inOrder])
        ++inOrder;
    for (size_t i = inOrder; i < standing.size(); ++i)
        container->RemoveSmartChild(standing[i]);
    for (size_t i = inOrder; i < wanted.size(); ++i)
        container->AddSmartChild(wanted[i]);

    // Records in the units of the container's length once laid out (the whole list's): a
    // spacer is then never taken for one as long as the container.
    juce::Rectangle<float> area = container->FindParentArea();
    // The extra 1 keeps this length above any spacer's: 200 entries of 20 give 4001.
    area.setHeight(static_cast<float>(n) * static_cast<float>(pitch) + 1.0f);
    const float scale = container->GetRenderScale();
    const juce::Rectangle<int> b = m_entryBounds;
    for (SmartComponent* child : wanted)
    {
        const int height = child == m_spacerAbove.getComponent()   ? above
                           : child == m_spacerBelow.getComponent() ? below
                                                                   : b.getHeight();
        container->UpdateChildRecordBounds(child, b.getX(), b.getY(), b.getWidth(), height, area, scale);
    }

    // The three vectors and m_firstEntry change together, as other methods use them in pairs. The
    // layout comes last because it works from the child order and records set above.
    m_entryButtons = std::move(entries);
    m_entryIcons = std::move(icons);
    m_entryFactory.assign(m_entryButtons.size(), false);
    for (size_t i = 0; i < m_entryButtons.size(); ++i)
        m_entryFactory[i] = m_presetList[first + i].factory;
    m_firstEntry = first;
    container->UpdateLayout();
}

void SoftwareMixerToolbar::UpdateEntriesInView()
{
    JUCE_ASSERT_MESSAGE_THREAD
    Flex* container = m_entryContainer.getComponent();
    // The entries' own layout moves and sizes things too: the caller looks again afterwards.
    if (container == nullptr || m_placingEntries)
        return;
    // The container is in the middle of its own layout, so the work is queued with the watcher and
    // done in a later message.
    if (container->inLayout)
    {
        if (m_entryWatcher != nullptr)
            m_entryWatcher->Later();
        return;
    }
    // Laying out may move the view again (a shorter list scrolls back): a few passes settle it.
    for (int pass = 0; pass < 3; ++pass)
    {
        const auto [first, last] = EntriesInView();
        // A null among the buttons marks an entry deleted elsewhere, which makes the range count
        // as changed even when its limits are the same.
        const bool same = first == m_firstEntry && last == m_firstEntry + m_entryButtons.size() &&
                          std::find(m_entryButtons.begin(), m_entryButtons.end(), nullptr) == m_entryButtons.end();
        if (same)
            return;
        PlaceEntries(first, last, false);
    }
}

void SoftwareMixerToolbar::BuildPresetListDropdown()
{
    // Read at each opening, so files added or removed since then appear.
    RefreshPresetList();
    if (m_listDropdown == nullptr)
        return;
    // The first button found depth-first serves as the template, so it has to stand ahead of the
    // entries made by code.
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
    // The template's first child serves as the icon of factory presets; without one the list has
    // no icons.
    SmartComponent* iconTemplate = entryTemplate->GetSmartChildCount() > 0 ? entryTemplate->GetSmartChild(0) : nullptr;

    const float scale = GetRenderScale();
    const juce::Rectangle<int> entryBounds = Scaled(DeclaredBounds(*entryTemplate), scale);
    // Its drawables' settings are copied: they must be those of an entry's size, not of the size
    // the last drop-down height left the hidden template with.
    entryTemplate->setBounds(entryBounds);
    if (iconTemplate != nullptr)
        iconTemplate->setBounds(Scaled(DeclaredBounds(*iconTemplate), scale));
    // Built at the first opening and reused afterwards; later openings change the bounds and not
    // these stored settings.
    if (m_prototype == nullptr)
        m_prototype = std::make_unique<EntryPrototype>(*entryTemplate, iconTemplate);
    // The old entries and spacers belong to the old container, so they are deleted before the
    // pointer moves to the new one.
    if (container != m_entryContainer.getComponent())
    {
        DeleteEntries();
        m_entryContainer = container;
    }
    if (m_entryWatcher == nullptr)
        m_entryWatcher = std::make_unique<EntryWatcher>(*this);
    m_entryWatcher->Watch(container);
    m_entryBounds = entryBounds;
    m_iconBounds.reset();
    if (iconTemplate != nullptr && m_prototype->icon.has_value())
        m_iconBounds = iconTemplate->getBounds();

    // Capped at the drop-down's own height, with a vertical bar once the list reaches it.
    if (m_declaredDropdownHeight < 0)
        m_declaredDropdownHeight = DeclaredHeight(*m_listDropdown);
    // The declared height is read once, before SetHeight below changes the drop-down for the first
    // time, and scaled anew at each opening.
    const float maximum = scale * static_cast<float>(m_declaredDropdownHeight);
    const float list =
        scale * static_cast<float>(m_presetList.size()) * static_cast<float>(DeclaredHeight(*entryTemplate));
    // With a declared height of 400 and entries of 20 at scale 1, 5 presets give 100 and no bar,
    // while 30 would need 600 and are held to 400 with a bar. Exactly 20 presets also give 400, so
    // the bar shows there too.
    const int height = static_cast<int>(std::min(maximum, list));
    {
        // The new heights move the view: its entries are placed once they are all set.
        const juce::ScopedValueSetter<bool> placing(m_placingEntries, true);
        m_listDropdown->SetHeight(height);
        if (scroll != nullptr)
        {
            scroll->SetHeight(height);
            const bool bar = height == static_cast<int>(maximum);
            scroll->GetViewport().setScrollBarsShown(bar, false, false, false);
        }
        // The entries of the view as it stands, then of the view once the new length has moved it.
        const auto [first, last] = EntriesInView();
        // Kept entries are rewritten because the scale may differ from that of the last opening.
        PlaceEntries(first, last, true);
        if (scroll != nullptr)
            scroll->UpdateChildrenLayout();
    }
    // Placed after the block because UpdateEntriesInView returns at once while the placing flag is
    // set; it corrects the range if the layout has moved the view.
    UpdateEntriesInView();
    m_listDropdown->repaint();
}

void SoftwareMixerToolbar::SelectPreviousPreset()
{
    RefreshPresetList();
    if (m_presetList.empty())
        return;
    // Name and factory flag both have to match. If the current preset is not in the list, the
    // first entry is chosen; at the start of the list the current one is loaded again.
    const auto current = std::find(m_presetList.begin(), m_presetList.end(), PresetListEntry{m_currentName, m_factory});
    auto chosen = m_presetList.begin();
    if (current != m_presetList.end())
        chosen = current == m_presetList.begin() ? current : current - 1;
    // A copy, because loading reads the list anew and would leave the iterator pointing into the
    // old one. The step of -1 makes the search go on backwards past unreadable files.
    const PresetListEntry entry = *chosen;
    LoadPreset(entry.name, entry.factory, -1);
}

// Mirrors SelectPreviousPreset without wrapping round: in A, B, C with C current, C is loaded
// again. A current preset that is not listed leads to A.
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

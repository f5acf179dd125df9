/*
 * Connects a preset bar's child widgets, found by name suffix, to three parameters and keeps what
 * they show in line with a few state fields. UpdateAfterChildrenLoading looks the children up and
 * attaches small listeners; their callbacks and UpdateViewFromModel end in RefreshView, which
 * writes visibility, name text and the save button. Until the children are bound RefreshView
 * returns early, so parameter values that arrive sooner are stored and appear with the refresh
 * that ends the binding.
 */
#include "gui/presets/BaltaroPresetComponent.h"

#include <cmath>
#include <utility>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/SShared.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/textbox/TextBox.h"

namespace Tarvel::Baltaro
{

using JuceTarvelLib::Button;
using JuceTarvelLib::TextBox;
using JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator;
using JuceTarvelLib::DeclarativeUI::ISmartComponentListener;
using JuceTarvelLib::DeclarativeUI::SmartComponent;
using JuceTarvelLib::DeclarativeUI::SShared;

namespace
{

constexpr const char* kCategory = "BaltaroPresetComponent";

// A click on the name or the field opens the field; a toggle or the end of an edit closes it.
class EditNameListener : public ISmartComponentListener
{
public:
    EditNameListener(const std::string& name, std::function<void(bool)> action)
        : ISmartComponentListener(name)
        , m_action(std::move(action))
    {
    }
    // Attached to both the name and the field, so a click inside an open field asks to open it
    // again; RefreshView ignores that because the field is already visible.
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { m_action(true); }
    void onSmartComponentToggleStateChanged(SmartComponent*) override { m_action(false); }
    void onSmartComponentTextEditEnded(SmartComponent*, bool) override { m_action(false); }

private:
    std::function<void(bool)> m_action;
};

// "Load as" and "save as" open their own panel and close the other one.
class PresetButtonListener : public ISmartComponentListener
{
public:
    // The two flags are references to the component's fields, so this object must not outlive the
    // component. The buttons are used without a null check: binding throws before any listener is
    // made when one is missing.
    PresetButtonListener(const std::string& name, std::function<void()> action, Button* own, Button* other,
                         bool& ownShown, bool& otherShown)
        : ISmartComponentListener(name)
        , m_action(std::move(action))
        , m_own(own)
        , m_other(other)
        , m_ownShown(ownShown)
        , m_otherShown(otherShown)
    {
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override
    {
        // With the load-as panel open, a click that switches save-as on sets its flag to true,
        // clears the load-as flag and switches that button off, so the refresh at the end shows
        // one panel.
        m_ownShown = m_own->GetToggleState();
        if (m_other->GetToggleState())
        {
            m_otherShown = false;
            m_other->SetToggleState(false);
        }
        m_action();
    }

private:
    std::function<void()> m_action;
    Button* m_own;
    Button* m_other;
    bool& m_ownShown;
    bool& m_otherShown;
};

// A click on an entry closes its panel.
class PresetDropdownListener : public ISmartComponentListener
{
public:
    PresetDropdownListener(const std::string& name, std::function<void()> action, Button* button, bool& shown)
        : ISmartComponentListener(name)
        , m_action(std::move(action))
        , m_button(button)
        , m_shown(shown)
    {
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override
    {
        // Flag and button change before the action, since RefreshView copies the flag to the
        // panel's visibility; a refresh run first would leave the panel up.
        m_shown = false;
        m_button->SetToggleState(false);
        m_action();
    }

private:
    std::function<void()> m_action;
    Button* m_button;
    bool& m_shown;
};

[[noreturn]] void BaltaroPresetComponentFail(const std::string& text)
{
    TLOG(kCategory, CLog::Error, text);
    throw CException("BaltaroPresetComponent: " + text, TARVEL_SOURCE_FILE_NAME, __LINE__);
}

// Picks the ids to watch with the constructor's size rule: {7, 8, 9, 10} gives {7, 8, 9}, {7, 8}
// gives {7}, and an empty list gives {-1}.
std::vector<int32_t> BoundIds(const std::vector<int32_t>& ids)
{
    if (ids.size() >= 3)
        return {ids[0], ids[1], ids[2]};
    return {ids.empty() ? -1 : ids[0]};
}

} // namespace

BaltaroPresetComponent::BaltaroPresetComponent(const std::string& name, IParameterControllerGenerator* generator,
                                               const std::vector<int32_t>& paramIds)
    : SmartComponent(name)
    , IViewControlled(generator, BoundIds(paramIds), this)
{
    // Must agree with BoundIds: an id watched there but not stored here would reach
    // UpdateViewFromModel and match no branch.
    if (paramIds.size() >= 3)
    {
        modifiedId = paramIds[0];
        editableId = paramIds[1];
        nameId = paramIds[2];
    }
    else if (!paramIds.empty())
    {
        modifiedId = paramIds[0];
    }
}

// Popping from the back fixes the order of destruction, which the vector's own destructor leaves
// open.
BaltaroPresetComponent::~BaltaroPresetComponent()
{
    // The panels' listeners first, the edit-name listener last.
    while (!listeners.empty())
        listeners.pop_back();
}

// The single id comes first and at most two of the listed ids follow, which gives the order
// modified, editable, name that the constructor expects.
BaltaroPresetComponent* BaltaroPresetComponent::Create(const rapidxml::xml_node<>& node, SShared& context,
                                                       const std::string& name)
{
    const JuceTarvelLib::DeclarativeUI::ParametersAttributes parameters =
        JuceTarvelLib::DeclarativeUI::GetParametersAttributes(node, name, context, "param");
    std::vector<int32_t> ids{parameters.paramId};
    for (size_t i = 0; i < parameters.paramIds.size() && i < 2; ++i)
        ids.push_back(parameters.paramIds[i]);
    return new BaltaroPresetComponent(name, context.parameterControllerGenerator, ids);
}

// Finds every child before it touches a listener, so a missing child throws with the earlier
// listeners still in place.
void BaltaroPresetComponent::UpdateAfterChildrenLoading()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const std::string base = getName().toStdString();
    const auto child = [&](const char* suffix, const char* failure) {
        SmartComponent* found = GetChild(base + suffix, true);
        if (found == nullptr)
            BaltaroPresetComponentFail(failure);
        return found;
    };
    // A child that is absent and one of another class end in the same message: the first fails
    // inside child, the second at the cast.
    const auto button = [&](const char* suffix, const char* failure) {
        auto* found = dynamic_cast<Button*>(child(suffix, failure));
        if (found == nullptr)
            BaltaroPresetComponentFail(failure);
        return found;
    };
    nameDisplay = child("_Name", "Failed to get preset name component");
    nameField = dynamic_cast<TextBox*>(child("_EditName", "Failed to get edit name component"));
    if (nameField == nullptr)
        BaltaroPresetComponentFail("Failed to get edit name component");
    loadAsButton = button("_LoadAs", "Failed to get load as button component");
    saveAsButton = button("_SaveAs", "Failed to get save as button component");
    loadAsPanel = child("_LoadAsCombo", "Failed to get load as dropdown component");
    saveAsPanel = child("_SaveAsCombo", "Failed to get save as dropdown component");
    saveButton = button("_Save", "Failed to get save button component");

    // The vector owns the listeners while AddListener gets raw pointers, so an object has to stay
    // in it for as long as its widget may call it.
    listeners.clear();
    auto editName = std::make_unique<EditNameListener>(base, [this](bool editing) { RefreshView(editing); });
    AddListener(nameDisplay, editName.get());

    nameField->SetInputRestrictions(kMaxNameLength, kAllowedCharacters);
    auto& editor = nameField->GetEditor();
    const int32_t justification = nameField->GetTextDrawable().GetJustification();
    // A justification of 0 counts as none given and centres the text.
    editor.setJustification(justification != 0 ? juce::Justification(justification) : juce::Justification::centred);
    const bool bordered = nameField->GetBorderOn();
    const juce::Colour outline = bordered ? nameField->GetBorder().GetColour() : juce::Colours::transparentBlack;
    // Focused and unfocused outline share one colour, so taking the focus does not change the
    // frame.
    editor.setColour(juce::TextEditor::outlineColourId, outline);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, outline);
    // The thickness is cut to whole pixels: 1.8 gives 1 and 0.5 gives no border.
    editor.setBorder(
        juce::BorderSize<int>(bordered ? static_cast<int>(std::trunc(nameField->GetBorder().GetThickness())) : 0));
    AddListener(nameField, editName.get());
    listeners.push_back(std::move(editName));

    const auto refresh = [this] { RefreshView(false); };
    auto loadAs =
        std::make_unique<PresetButtonListener>(base, refresh, loadAsButton, saveAsButton, loadAsShown, saveAsShown);
    auto saveAs =
        std::make_unique<PresetButtonListener>(base, refresh, saveAsButton, loadAsButton, saveAsShown, loadAsShown);
    // One listener serves all entries of a panel, as closing it does not depend on which entry was
    // clicked. Entries are attached in the loops below, so those added to a panel later get no
    // listener from here.
    auto loadAsEntry = std::make_unique<PresetDropdownListener>(base, refresh, loadAsButton, loadAsShown);
    auto saveAsEntry = std::make_unique<PresetDropdownListener>(base, refresh, saveAsButton, saveAsShown);
    AddListener(loadAsButton, loadAs.get());
    AddListener(saveAsButton, saveAs.get());
    for (size_t i = 0; i < loadAsPanel->GetSmartChildCount(); ++i)
        AddListener(loadAsPanel->GetSmartChild(static_cast<int>(i)), loadAsEntry.get());
    for (size_t i = 0; i < saveAsPanel->GetSmartChildCount(); ++i)
        AddListener(saveAsPanel->GetSmartChild(static_cast<int>(i)), saveAsEntry.get());
    listeners.push_back(std::move(loadAs));
    listeners.push_back(std::move(saveAs));
    listeners.push_back(std::move(loadAsEntry));
    listeners.push_back(std::move(saveAsEntry));

    // The name is shown until an edit starts.
    nameField->setVisible(false);
    nameDisplay->setVisible(true);
    RegisterSlotImpl("ShowOrHideSaveDropdown");
    RegisterSlotImpl("ShowOrHideLoadDropdown");
    RefreshView(false);
}

bool BaltaroPresetComponent::RegisterSlotImpl(const std::string& name)
{
    // A slot call moves the button and the flag only; the panel follows at the next refresh.
    if (name == "ShowOrHideSaveDropdown" || name == "ShowOrHideLoadDropdown")
    {
        const bool save = name == "ShowOrHideSaveDropdown";
        RegisterSlot<void(int)>(name, [this, save](int value) {
            Button* target = save ? saveAsButton : loadAsButton;
            // The button may still be null when the slot is called before binding; the flag is
            // stored all the same. Any value but 0 means shown.
            if (target != nullptr)
                target->SetToggleState(value != 0);
            (save ? saveAsShown : loadAsShown) = value != 0;
        });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// Stores the changed parameter, then refreshes. Ids that were not given are -1, hence the extra
// test that keeps a call with -1 from matching one of them.
void BaltaroPresetComponent::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == modifiedId && modifiedId != -1)
    {
        const auto& controller = GetParameterController(id);
        // A controller with an empty parameter name leaves the saved state as it was.
        if (!controller.GetParameterName().empty())
            saved = controller.GetNormalizedValue() == 0.f;
    }
    else if (id == editableId && editableId != -1)
    {
        // The cast drops the fraction: 0.99 gives 0 and locks the name, 1.0 gives 1.
        editable = static_cast<int32_t>(GetParameterController(id).GetNormalizedValue());
    }
    else if (id == nameId && nameId != -1)
    {
        const std::string_view text = GetParameterController(id).GetTextValue();
        // Text after the first zero character is dropped; with no zero, find returns npos and the
        // whole text is taken.
        presetName = std::string(text.substr(0, text.find('\0')));
    }
    // Passing the field's present visibility keeps an edit open when a parameter changes during
    // it.
    RefreshView(nameField != nullptr && nameField->isVisible());
}

void BaltaroPresetComponent::RefreshView(bool editing)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (nameDisplay == nullptr)
        return; // not bound yet
    if (editable != 0)
    {
        saveButton->setEnabled(true);
        // Acts on the change from closed to open only, so a refresh during an edit does not
        // overwrite what has been typed.
        if (editing && !nameField->isVisible())
        {
            nameField->setVisible(true);
            nameField->GetEditor().setEnabled(true);
            nameField->SetText(presetName);
            nameField->StartEditing();
            nameField->MoveCaretToEnd();
            nameDisplay->setVisible(false);
        }
        else if (!editing && nameField->isVisible())
        {
            nameField->setVisible(false);
            nameDisplay->setVisible(true);
        }
    }
    else
    {
        saveButton->setEnabled(false);
    }
    // The star goes into the display alone: an unsaved "Lead" shows as "Lead *", while the field
    // still opens with "Lead".
    nameDisplay->SetText(saved ? presetName : presetName + " *");
    loadAsPanel->setVisible(loadAsShown);
    saveAsPanel->setVisible(saveAsShown);
    repaint();
}

} // namespace Tarvel::Baltaro

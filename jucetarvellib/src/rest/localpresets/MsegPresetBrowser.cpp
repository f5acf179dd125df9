/*
 * Keeps a sliding window of preset buttons over a fixed row of slots and turns clicks into
 * scrolling or preset loads. The children are collected by name first, then the button count is
 * checked against the linked manager, and the first layout follows. Both scroll methods change the
 * scroll offset and call LayoutPresets, which places, hides and enables the buttons from it.
 * Separately, the bound parameter updates the target envelope, which is read when a preset button
 * is clicked.
 */
#include "rest/localpresets/MsegPresetBrowser.h"

#include <algorithm>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IParameterController.h"
#include "core/binding/IParameterControllerGenerator.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/BuilderText.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/presets/manager/IPresetManager.h"
#include "core/presets/manager/IUndoSystem.h"
#include "core/widgets/windows/MessagePopup.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

MsegPresetBrowser::MsegPresetBrowser(const std::string& name, IParameterControllerGenerator* generator,
                                     const std::vector<int32_t>& paramIds, int scrollStep, bool indexAtZero,
                                     SShared* context)
    : SmartComponent(name)
    , IViewControlled(generator, paramIds, this)
    , ISmartComponentListener(name)
    , m_scrollStep(scrollStep)
    , m_indexAtZero(indexAtZero)
    , m_context(context)
{
    RegisterSignal("PresetLoaded", &m_presetLoaded);
}

MsegPresetBrowser::~MsegPresetBrowser()
{
    // Undoes the listener registrations made in UpdateAfterChildrenLoading. After
    // onSmartComponentDeleted has run, the list is empty and both pointers are null, so these
    // steps are skipped.
    for (SmartComponent* button : m_presetButtons)
        RemoveListener(button, this);
    if (m_scrollLeft != nullptr)
        RemoveListener(m_scrollLeft, this);
    if (m_scrollRight != nullptr)
        RemoveListener(m_scrollRight, this);
}

std::unique_ptr<MsegPresetBrowser> MsegPresetBrowser::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                             SShared& context, IParameterControllerGenerator* generator)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // The attributes yield either a list of ids or a single one; a single id is wrapped in a
    // vector so that the constructor handles one form.
    const std::vector<int32_t> ids =
        parameters.paramIds.empty() ? std::vector<int32_t>{parameters.paramId} : parameters.paramIds;
    int scrollStep = 1;
    // Constants in the attribute text are expanded before it is parsed as a number; without the
    // attribute the step stays 1.
    if (const XmlAttribute* step = FindAttribute(node, "scroll-step"))
        scrollStep = StandardStoi(context.ExpandConstants(std::string(ValueOf(*step))));
    const bool indexAtZero = GetBoolAttributeOrDefault("index-at-zero", &node, nullptr, false, context.doubleConstants);
    return std::make_unique<MsegPresetBrowser>(name, generator, ids, scrollStep, indexAtZero, &context);
}

void MsegPresetBrowser::UpdateAfterChildrenLoading()
{
    const std::string name = getName().toStdString();
    m_scrollLeft = GetChild(name + "_ScrollLeft", false);
    if (m_scrollLeft == nullptr)
        THROW_TARVEL_EXCEPTION("Mseg Preset Browser : No left scroll button defined");
    m_scrollRight = GetChild(name + "_ScrollRight", false);
    if (m_scrollRight == nullptr)
        THROW_TARVEL_EXCEPTION("Mseg Preset Browser : No right scroll button defined");
    AddListener(m_scrollLeft, this);
    AddListener(m_scrollRight, this);
    m_slots.clear();
    // Numbering starts at 1 and the first missing number ends the search, so with _Slot1, _Slot2
    // and _Slot4 only two slots are kept. The preset buttons below follow the same rule.
    for (int i = 1;; ++i)
    {
        SmartComponent* slot = GetChild(name + "_Slot" + std::to_string(i), false);
        if (slot == nullptr)
            break;
        m_slots.push_back(slot);
    }
    m_presetButtons.clear();
    for (int i = 1;; ++i)
    {
        SmartComponent* button = GetChild(name + "_Preset" + std::to_string(i), false);
        if (button == nullptr)
            break;
        // The position in this vector becomes the preset index on a click: _Preset1 loads index 0.
        m_presetButtons.push_back(button);
        AddListener(button, this);
    }
}

void MsegPresetBrowser::InitAfterAllGUILoaded()
{
    if (mManager == nullptr)
        THROW_TARVEL_EXCEPTION("Mseg Preset Browser : no manager linked.");
    // LoadPresetButton passes a button's position straight to the manager as the preset index, so
    // the two counts have to agree.
    if (mManager->PresetCount() != m_presetButtons.size())
        THROW_TARVEL_EXCEPTION("Mseg Preset Browser : Number of buttons and presets don't match.");
    // Without a context, a popup given through SetMessagePopup stays in place.
    if (m_context != nullptr)
        m_messagePopup = m_context->GetRequiredComponentAs<MessagePopup>("MessagePopup");
    LayoutPresets();
}

// False until the children have been collected, and again after onSmartComponentDeleted has
// dropped them, which keeps UpdateChildrenLayout from placing buttons at those times.
bool MsegPresetBrowser::CanLayout() const
{
    return !m_slots.empty() && !m_presetButtons.empty() && m_scrollLeft != nullptr && m_scrollRight != nullptr;
}

void MsegPresetBrowser::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    // LayoutPresets copies the bounds of the slots, so it runs after the base class's layout.
    if (CanLayout())
        LayoutPresets();
}

// Only the first bound parameter counts, whichever id is reported. Value index 3 selects envelope
// 2, or 3 with m_indexAtZero; value index 0 without it gives -1, which LoadPresetButton refuses.
void MsegPresetBrowser::UpdateViewFromModel(int32_t)
{
    if (GetParamCount() == 0)
        return;
    const int32_t index = GetParameterController(GetParamIdFromIdx(0)).GetValueIndex();
    m_targetEnvelope = m_indexAtZero ? index : index - 1;
}

void MsegPresetBrowser::LayoutPresets()
{
    const uint64_t slots = m_slots.size();
    const uint64_t buttons = m_presetButtons.size();
    // More slots than presets: every preset has a slot, nothing scrolls.
    if (slots >= buttons)
        m_scrollOffset = 0;
    // Button i is shown in slot i - m_scrollOffset. With 3 slots, 8 buttons and offset 2, buttons
    // 2, 3 and 4 take slots 0, 1 and 2 and the rest are hidden.
    for (uint64_t i = 0; i < buttons; ++i)
    {
        SmartComponent* button = m_presetButtons[i];
        if (i >= m_scrollOffset && i < m_scrollOffset + slots)
        {
            button->setVisible(true);
            // False raises the button without giving it keyboard focus.
            button->toFront(false);
            button->setBounds(m_slots[i - m_scrollOffset]->getBounds());
        }
        else
        {
            button->setVisible(false);
            button->toBack();
        }
    }
    if (m_scrollLeft != nullptr)
        m_scrollLeft->setEnabled(m_scrollOffset != 0);
    // Disabled when all presets fit and at the last window, for example offset 5 with 3 slots and
    // 8 buttons.
    if (m_scrollRight != nullptr)
        m_scrollRight->setEnabled(slots < buttons && m_scrollOffset + slots != buttons);
}

void MsegPresetBrowser::ScrollLeft()
{
    if (m_scrollOffset == 0)
        return;
    // A negative step counts as 0, since the cast to unsigned would turn it into a huge value. The
    // comparison below keeps the subtraction from wrapping: offset 1 with step 2 ends at 0.
    const auto step = static_cast<uint64_t>(std::max(m_scrollStep, 0));
    m_scrollOffset = step < m_scrollOffset ? m_scrollOffset - step : 0;
    LayoutPresets();
}

void MsegPresetBrowser::ScrollRight()
{
    const uint64_t slots = m_slots.size();
    const uint64_t buttons = m_presetButtons.size();
    if (slots >= buttons || m_scrollOffset + slots == buttons)
        return;
    const auto step = static_cast<uint64_t>(std::max(m_scrollStep, 0));
    // The check above ensures slots < buttons, so the unsigned subtraction can't wrap. The last
    // move may be shorter than a full step: 8 buttons, 3 slots, offset 4 and step 2 give 5 rather
    // than 6, which leaves no slot empty.
    m_scrollOffset = std::min(buttons - slots, m_scrollOffset + step);
    LayoutPresets();
}

void MsegPresetBrowser::LoadPresetButton(size_t index)
{
    if (mManager == nullptr)
        return;
    if (m_targetEnvelope < 0)
    {
        // Value index 0 without "index-at-zero" names no envelope.
        TLOG("gui", CLog::Warning,
             "Mseg Preset Browser : no envelope " << m_targetEnvelope << " to load preset " << index << " into");
        return;
    }
    IUndoSystem* undo = nullptr;
    if (IParameterControllerGenerator* generator = GetGenerator())
        if (IPresetManager* presets = generator->GetPresetManager())
            undo = presets->GetUndoSystem();
    // While the undo system is busy no transaction is opened, but the preset still loads. The flag
    // is kept so that EndTransaction is called only for a transaction begun here.
    const bool transaction = undo != nullptr && !undo->IsBusy();
    if (transaction)
    {
        undo->BeginTransaction("MSEG Envelope : Preset Load", false);
        // The undo action may outlive this browser, so it holds a SafePointer and does nothing
        // once the component is gone. The same lambda serves both directions, because listeners
        // have to hear of either change.
        const SafePointer<MsegPresetBrowser> self(this);
        const auto emit = [self] {
            if (self != nullptr)
                self->m_presetLoaded();
        };
        undo->AddAction(emit, emit, "");
    }
    // The first load emits the signal directly; the action registered above covers later undo and
    // redo.
    if (mManager->LoadPreset(index, static_cast<uint64_t>(m_targetEnvelope)))
        m_presetLoaded();
    else if (m_messagePopup != nullptr)
    {
        m_messagePopup->Reset();
        m_messagePopup->SetTitle("Error");
        m_messagePopup->SetMessage(mManager->GetErrorText());
        m_messagePopup->SetButton(
            0, "Ok", [] { return true; }, true, true);
        m_messagePopup->GetComponent().Show();
    }
    else
        TLOG("gui", CLog::Error, "Mseg Preset Browser : " << mManager->GetErrorText());
    if (transaction)
        undo->EndTransaction(false);
}

void MsegPresetBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    if (component == m_scrollLeft)
        return ScrollLeft();
    if (component == m_scrollRight)
        return ScrollRight();
    const auto found = std::find(m_presetButtons.begin(), m_presetButtons.end(), component);
    if (found != m_presetButtons.end())
        LoadPresetButton(static_cast<size_t>(found - m_presetButtons.begin()));
}

void MsegPresetBrowser::onSmartComponentDeleted(SmartComponent*)
{
    // Children go with the browser: no later layout may touch them.
    m_presetButtons.clear();
    // With these null, CanLayout is false and the destructor has no scroll button to detach from.
    m_scrollLeft = nullptr;
    m_scrollRight = nullptr;
}

} // namespace Tarvel::JuceTarvelLib

/*
 * Runs the delayed show and hide checks shared by the modulation editors. Owners and the editor's
 * own mouse group only record hover state and start timers; the decision falls in timerCallback,
 * which reads the hover state as it is by then. That delay lets the pointer cross from owner to
 * editor without the editor closing. Starting either check from an owner cancels the other.
 */
#include "rest/widgets/modulation/IModulationEditor.h"

#include <limits>

#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

struct IModulationEditor::EditorSignals
{
    DeclarativeUI::SmartComponent::BuiltInSignals::Ptr<void()> ownerChanged;
};

namespace
{
ModulationEditorAttributes ReadEditorAttributes(DeclarativeUI::SShared& context, const rapidxml::xml_node<>& node)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    constexpr int32_t unbounded = std::numeric_limits<int32_t>::max();
    ModulationEditorAttributes a;
    a.nbSrc = GetRequiredIntAttribute("nb-src", &node, style, constants, {}, unbounded);
    // An absent src-limit falls back to nb-src, so nb-src has to be read first: with nb-src 8 and
    // no limit given, srcLimit is 8.
    a.srcLimit = GetIntAttribute("src-limit", &node, style, a.nbSrc, constants, unbounded);
    a.nbDest = GetRequiredIntAttribute("nb-dest", &node, style, constants, {}, unbounded);
    return a;
}
} // namespace

IModulationEditor::IModulationEditor(DeclarativeUI::SShared& context, const std::string& name,
                                     const rapidxml::xml_node<>& node)
    : OpenGLRenderedSmartComponent(name)
    , MouseEnterGroup(static_cast<DeclarativeUI::SmartComponent&>(*this))
    , ModulationEditorAttributes(ReadEditorAttributes(context, node))
    , m_signals(std::make_unique<EditorSignals>())
{
}

IModulationEditor::~IModulationEditor()
{
    stopTimer(ShowTimer);
    stopTimer(HideTimer);
}

void IModulationEditor::SetOwner(OwnerComp* owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer(HideTimer);
    // Emitted before the owner is replaced, so a listener calling GetOwner still gets the previous
    // one. Entering the same owner again emits nothing, yet its index and bounds are still read
    // anew below.
    if (owner != m_owner)
        DeclarativeUI::EmitIfCreated(m_signals->ownerChanged);
    TakeOwner(owner);
    startTimer(ShowTimer, kShowHideDelayMs);
}

void IModulationEditor::TakeOwner(OwnerComp* owner)
{
    m_owner = owner;
    // A null owner leaves the last index and bounds in place, so those two values alone don't
    // prove that an owner exists.
    if (owner != nullptr)
    {
        m_ownerIndex = owner->GetIndex();
        m_ownerBounds = owner->GetBoundsForEditor();
    }
}

void IModulationEditor::ScheduleHide()
{
    stopTimer(ShowTimer);
    startTimer(HideTimer, kShowHideDelayMs);
}

bool IModulationEditor::RegisterSignalImpl(const std::string& name)
{
    if (name == "OwnerChanged")
        return DeclarativeUI::CreateAndRegister(*this, m_signals->ownerChanged, name);
    return SmartComponent::RegisterSignalImpl(name);
}

juce::Point<int> IModulationEditor::InParent(const juce::MouseEvent& e) const
{
    const juce::Point<int> local = e.getEventRelativeTo(const_cast<IModulationEditor*>(this)).getPosition();
    return local + getPosition();
}

void IModulationEditor::MouseEnteredGroup(const juce::MouseEvent&)
{
    m_hovered = true;
    Show();
}

void IModulationEditor::MouseExitedGroup(const juce::MouseEvent& e)
{
    m_hovered = false;
    // Back onto the owner: its own exit starts the hide check when it is left.
    if (m_ownerBounds.contains(InParent(e)))
        return;
    ScheduleHide();
}

void IModulationEditor::timerCallback(int timerId)
{
    // Returning here leaves the timer running, so a later tick can still make the check.
    if (!DelayPassed(timerId))
        return;
    if (timerId == ShowTimer)
    {
        if (m_owner != nullptr && (m_owner->IsHovered() || m_hovered))
            RefreshContent();
    }
    else if (timerId == HideTimer)
    {
        // If the pointer leaves the owner and reaches the editor 20 ms later, m_hovered is true
        // when the 50 ms check runs, and the editor stays.
        if ((m_owner == nullptr || !m_owner->IsHovered()) && !m_hovered && isVisible())
            Hide();
    }
    else
        HandleTimer(timerId);
    // Makes each timer one-shot. It comes after the handler, so a handler that restarts its own id
    // is stopped here as well.
    stopTimer(timerId);
}

} // namespace Tarvel::JuceTarvelLib

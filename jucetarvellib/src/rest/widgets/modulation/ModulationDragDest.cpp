/*
 * Connects one destination widget to the source editor it names, for both hovering and dragging.
 * InitSourceEditorRef must run once the components exist; until then there is no editor or
 * display, and the handlers do nothing to either. Hovering goes through the editor's delayed show
 * and hide checks, whereas a drag drives the editor directly. Entering makes a real assignment and
 * stores its id in the editor as tentative; exit removes the assignment with that id, while a drop
 * merely forgets the id.
 */
#include "rest/widgets/modulation/ModulationDragDest.h"

#include <limits>

#include "CException.h"
#include "CLog.h"
#include "core/component/SmartComponentSignals.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "rest/widgets/modulation/IDragSource.h"
#include "rest/widgets/modulation/ModulationBinding.h"
#include "rest/widgets/modulation/SourceEditorBase.h"
#include "core/widgets/sliders/ISlider.h"
#include "core/widgets/sliders/features/WithModulationDisplay.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

// The group base takes a reference, so null has to be rejected inside the initialiser, before the
// pointer is dereferenced.
ModulationDragDest::ModulationDragDest(SmartComponent* owner, DeclarativeUI::SShared& context, int32_t destIndex,
                                       std::string sourceEditorName)
    : MouseEnterGroup(owner != nullptr
                          ? *owner
                          : throw Tarvel::CException("[ModulationDragDest] The owner is not allowed to be null",
                                                     TARVEL_SOURCE_FILE_NAME, __LINE__))
    , m_sourceEditorName(std::move(sourceEditorName))
    , m_owner(owner)
    , m_context(&context)
    , m_destIndex(destIndex)
{
}

ModulationDragDest::~ModulationDragDest() = default;

void ModulationDragDest::InitSourceEditorRef()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = m_context->components.find(m_sourceEditorName);
    // A missing name is only logged, and a component of another class gives null from the cast.
    // Either way the destination goes on without an editor, which is why later uses test
    // m_sourceEditor.
    if (found == m_context->components.end())
    {
        TLOG("[ModulationDragDest] Source Editor Component not found in the map", CLog::Warning,
             "Tarvel::JuceTarvelLib::ModulationDragDest::InitSourceEditorRef");
    }
    else
        m_sourceEditor = dynamic_cast<SourceEditorBase*>(found->second);
    // Cleared first so that a second call doesn't list the displays twice.
    m_displays.clear();
    CollectDescendants(*m_owner, m_displays);
    for (WithModulationDisplay* display : m_displays)
        display->SetDestIndex(static_cast<uint64_t>(static_cast<int64_t>(m_destIndex)));
    // A destination without displays is not registered, though it still opens the editor and
    // accepts drags.
    if (!m_displays.empty() && m_sourceEditor != nullptr)
        m_sourceEditor->RegisterDestination(m_destIndex, this);
}

juce::Rectangle<int> ModulationDragDest::GetBoundsForEditor() const
{
    const juce::Rectangle<int> bounds = m_owner->getBounds();
    juce::Component* editorParent = m_sourceEditor != nullptr ? m_sourceEditor->getParentComponent() : nullptr;
    juce::Component* ownerParent = m_owner->getParentComponent();
    if (editorParent == nullptr || ownerParent == nullptr)
        return bounds;
    // getBounds is relative to the owner's parent, so that parent is the space to convert from. If
    // it sits untransformed at (100, 50) inside the editor's parent, an owner at (10, 20) comes
    // out at (110, 70) with its size unchanged.
    return editorParent->getLocalArea(ownerParent, bounds);
}

// ---- Displays ----------------------------------------------------------------------------------

void ModulationDragDest::ShowModulation(int32_t amountId, std::optional<int32_t> activatedId, juce::Colour colour,
                                        bool bipolar)
{
    // A negative index means the display has no such entry, and that binding is skipped. An empty
    // activatedId leaves the on/off binding as it was, whereas a value of -1 is written to the
    // entry and RebindParam then stops without refreshing the view.
    for (WithModulationDisplay* display : m_displays)
    {
        ISlider& slider = *display->GetSlider();
        if (display->mAmountIndex >= 0)
            RebindParam(slider, static_cast<size_t>(display->mAmountIndex), amountId);
        if (activatedId.has_value() && display->mActivatedIndex >= 0)
            RebindParam(slider, static_cast<size_t>(display->mActivatedIndex), *activatedId);
        display->mModColour = colour;
        display->SetBipolarAmount(bipolar);
        display->SetModulationActive(true);
        slider.repaint();
    }
}

void ModulationDragDest::HideModulation()
{
    // Only the active flag changes. The slider entries stay bound, so showing the same modulation
    // again needs no rebinding.
    for (WithModulationDisplay* display : m_displays)
        display->SetModulationActive(false);
}

// ---- Mouse -------------------------------------------------------------------------------------

void ModulationDragDest::MouseEnteredGroup(const juce::MouseEvent&)
{
    // The show check started here runs from a later timer callback, by which time m_hovered is
    // set.
    if (m_sourceEditor != nullptr)
        m_sourceEditor->SetOwner(this);
    m_hovered = true;
    OnGroupHover(true);
}

void ModulationDragDest::MouseExitedGroup(const juce::MouseEvent&)
{
    if (m_sourceEditor != nullptr)
        m_sourceEditor->ScheduleHide();
    m_hovered = false;
    OnGroupHover(false);
}

// ---- Drag and drop -----------------------------------------------------------------------------

bool ModulationDragDest::isInterestedInDragSource(const SourceDetails& details)
{
    return DragSourceOf(details) != nullptr;
}

void ModulationDragDest::itemDragEnter(const SourceDetails& details)
{
    // TakeOwner is used instead of SetOwner because the content is refreshed directly at the end:
    // no show timer starts and OwnerChanged isn't emitted. The owner, mode and dragged source are
    // set before RebuildEntries and the calls that follow it.
    const IDragSource* source = DragSourceOf(details);
    SourceEditorBase* editor = m_sourceEditor;
    if (source == nullptr || editor == nullptr)
        return;
    const uint8_t g = source->GetSourceIndex();
    editor->TakeOwner(this);
    editor->SetDragOverMode(true);
    editor->SetDraggedSource(g);
    editor->RebuildEntries();
    if (editor->IsSourceFree(g))
    {
        const ModulationAssignment assignment = editor->AssignSource(g, m_destIndex);
        // A failed assignment stores no id, so leaving has nothing to undo. The refresh still
        // follows a failure, unless the editor also reports its places as inconsistent.
        editor->SetTentativeAssignment(assignment.ok ? std::optional<int32_t>(assignment.id) : std::nullopt);
        if (!assignment.ok && !editor->PlacesConsistent())
            return;
    }
    editor->RefreshContent();
}

void ModulationDragDest::itemDragExit(const SourceDetails& details)
{
    const IDragSource* source = DragSourceOf(details);
    SourceEditorBase* editor = m_sourceEditor;
    if (source == nullptr || editor == nullptr)
        return;
    // Decided before the removal below changes the assignments. Moving from the destination onto
    // the editor itself doesn't count as away: the tentative assignment is still undone, but the
    // editor stays open and keeps its layout.
    const bool away = !editor->PlacesConsistent() || !source->IsDragOver(*editor);
    if (const std::optional<int32_t> tentative = editor->GetTentativeAssignment())
    {
        editor->RemoveAssignment(*tentative);
        editor->SetTentativeAssignment(std::nullopt);
    }
    editor->SetKeepLayout(!away);
    editor->RefreshContent();
    // Hiding comes after RefreshContent because the refresh may itself show the editor.
    if (away)
    {
        editor->HideModulationOnOwner();
        editor->Hide();
    }
}

void ModulationDragDest::itemDropped(const SourceDetails& details)
{
    SourceEditorBase* editor = m_sourceEditor;
    if (DragSourceOf(details) == nullptr || editor == nullptr)
        return;
    editor->SetDragOverMode(false);
    editor->SetKeepLayout(false);
    // The assignment stays in the parameters.
    editor->SetTentativeAssignment(std::nullopt);
    // Refreshed only after the drag state is reset. With the tentative id gone, a later exit can't
    // remove the dropped assignment.
    editor->RefreshContent();
    editor->HideModulationOnOwner();
}

// ---- Component form ----------------------------------------------------------------------------

struct ModulationDragDestComponent::DestSignals
{
    SmartComponent::BuiltInSignals::Ptr<void(int)> mouseIsOverGroup;
};

// SmartComponent is the first base, so it is already constructed when this is passed on as the
// owner.
ModulationDragDestComponent::ModulationDragDestComponent(const std::string& name, DeclarativeUI::SShared& context,
                                                         int32_t destIndex, std::string sourceEditorName)
    : SmartComponent(name)
    , ModulationDragDest(this, context, destIndex, std::move(sourceEditorName))
    , m_signals(std::make_unique<DestSignals>())
{
}

ModulationDragDestComponent::~ModulationDragDestComponent() = default;

std::unique_ptr<ModulationDragDestComponent> ModulationDragDestComponent::Create(const rapidxml::xml_node<>& node,
                                                                                 const std::string& name,
                                                                                 DeclarativeUI::SShared& context)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    const int32_t destIndex =
        GetIntAttribute("dest-index", &node, style, 0, context.doubleConstants, std::numeric_limits<int32_t>::max());
    std::string editorName = context.GetRequiredStringAttribute("source-editor-name", &node, style, {});
    return std::make_unique<ModulationDragDestComponent>(name, context, destIndex, std::move(editorName));
}

void ModulationDragDestComponent::InitAfterAllGUILoaded()
{
    // The editor may be declared anywhere in the description, so the lookup by name waits until
    // the whole interface is loaded.
    SmartComponent::InitAfterAllGUILoaded();
    InitSourceEditorRef();
}

bool ModulationDragDestComponent::RegisterSignalImpl(const std::string& name)
{
    if (name == "MouseIsOverGroup")
        return DeclarativeUI::CreateAndRegister(*this, m_signals->mouseIsOverGroup, name);
    return SmartComponent::RegisterSignalImpl(name);
}

void ModulationDragDestComponent::OnGroupHover(bool over)
{
    // Listeners receive 1 on entering and 0 on leaving.
    DeclarativeUI::EmitIfCreated(m_signals->mouseIsOverGroup, over ? 1 : 0);
}

} // namespace Tarvel::JuceTarvelLib

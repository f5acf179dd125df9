/*
 * Shows the modulations of one source as a list of rows placed under its owner, and tells the rest
 * of the GUI which destinations and groups are being edited. Construction reads the attributes and
 * groups, UpdateAfterChildrenLoading finds the row widgets by name, and InitAfterAllGUILoaded
 * looks up the source editor, in that order. RefreshContent then fetches the entries and rebinds
 * the existing rows to them, so m_entries[i] is what m_rows[i] displays. Hover and visibility
 * changes go out as signals and as highlights on the destination widgets known to the source
 * editor.
 */
#include "rest/widgets/modulation/DestinationEditorBase.h"

#include <algorithm>
#include <limits>

#include <boost/signals2/signal.hpp>

#include "CException.h"
#include "CLog.h"
#include "core/binding/IViewControlled.h"
#include "language/description/SShared.h"
#include "language/description/UIBuilderUtils.h"
#include "language/description/XMLUtils.h"
#include "math/ArithmeticExpression.h"
#include "core/widgets/layout/ZoomableComponent.h"
#include "rest/widgets/modulation/ModulationBinding.h"
#include "rest/widgets/modulation/ModulationDragDest.h"
#include "rest/widgets/modulation/SourceEditorBase.h"
#include "core/widgets/sliders/views/SoftBar.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;

namespace
{

constexpr const char* kConstructorContext = "Tarvel::JuceTarvelLib::DestinationEditorBase::DestinationEditorBase";
constexpr const char* kLoadingContext = "Tarvel::JuceTarvelLib::DestinationEditorBase::UpdateAfterChildrenLoading";
constexpr int32_t kUnbounded = std::numeric_limits<int32_t>::max();

// Runs in the constructor's initialiser list to build the DestinationEditorAttributes base, so the
// names are already there when the constructor body checks their number.
DestinationEditorAttributes ReadDestinationEditorAttributes(DeclarativeUI::SShared& context,
                                                            const rapidxml::xml_node<>& node)
{
    const XmlNode* style = context.GetNodeStyle(&node);
    DestinationEditorAttributes a;
    a.offsetXFromSource = GetIntAttribute("offset-x-from-source", &node, style, 0, context.doubleConstants, kUnbounded);
    a.destinationNames = context.GetStringListAttribute("dest-names", &node, style, ",");
    if (const XmlAttribute* attribute = GetAttribute("source-editor-name", &node, style))
        a.sourceEditorName = context.ExpandConstants(std::string(ValueOf(*attribute)));
    return a;
}

// The attribute as an integer expression of the node alone, or the fallback.
int32_t IntOf(const rapidxml::xml_node<>& node, const std::string& name, int32_t fallback,
              const DeclarativeUI::SShared& context)
{
    return GetIntAttribute(name, &node, nullptr, fallback, context.doubleConstants, kUnbounded);
}

// A view without a parameter or controller reads as 0, which UpdateSidechainColours treats the
// same as no sidechain source.
float NormalizedValue(DeclarativeUI::IViewControlled& view)
{
    const int32_t id = view.GetParamIdFromIdx(size_t{0});
    return id == -1 || !view.HasController() ? 0.f : view.GetParameterController(id).GetNormalizedValue();
}

// Moves the component and passes the same bounds to its smart parent's child record, so that the
// two agree. The size is left as it is.
void Place(SmartComponent& component, int x, int y)
{
    component.setTopLeftPosition(x, y);
    if (SmartComponent* parent = component.FindSmartParent())
        parent->UpdateChildRecordBounds(&component, x, y, component.getWidth(), component.getHeight());
}

// Walks the tree depth first and also descends into a zoomable it has just collected, so an outer
// zoomable stands before the ones nested in it.
void CollectZoomables(SmartComponent& component, std::vector<ZoomableComponent*>& zoomables)
{
    for (size_t i = 0; i < component.GetSmartChildCount(); ++i)
    {
        SmartComponent* child = component.GetSmartChild(static_cast<int>(i));
        if (child == nullptr)
            continue;
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(child))
            zoomables.push_back(zoomable);
        CollectZoomables(*child, zoomables);
    }
}

} // namespace

// In the first three signals the first argument is a state, 1 for on and 0 for off, and the second
// a destination index or group id. destSwitchModId instead carries the amount parameter id and the
// destination index.
struct DestinationEditorBase::DestSignals
{
    boost::signals2::signal<void(int, int)> amountIsHovered;
    boost::signals2::signal<void(int, int)> destIsEdited;
    boost::signals2::signal<void(int, int)> groupIsEdited;
    boost::signals2::signal<void(int, int)> destSwitchModId;
};

DestinationEditorBase::DestinationEditorBase(DeclarativeUI::SShared& context, const std::string& name,
                                             const rapidxml::xml_node<>& node)
    : IModulationEditor(context, name, node)
    , ISmartComponentListener(name + "_Listener")
    , DestinationEditorAttributes(ReadDestinationEditorAttributes(context, node))
    , m_signals(std::make_unique<DestSignals>())
    , m_context(&context)
{
    ReadGroups(node, context);
    RegisterSignal("AmountIsHovered", &m_signals->amountIsHovered);
    RegisterSignal("DestIsEdited", &m_signals->destIsEdited);
    RegisterSignal("GrouptIsEdited", &m_signals->groupIsEdited);
    RegisterSignal("DestSwitchModId", &m_signals->destSwitchModId);
    // Declaring no names at all is accepted here, but a partial list is not: with nbDest 8, six
    // names throw. The exact match is checked later, in UpdateAfterChildrenLoading.
    const size_t count = destinationNames.size();
    if (count != 0 && count < static_cast<size_t>(std::max(nbDest, 0)))
        throw Tarvel::CException(std::string("[DestinationEditorBase] ") + "dest-names" + ": Must declare " +
                                     std::to_string(nbDest) + " destination names. Only " + std::to_string(count) +
                                     " destination names are declared",
                                 kConstructorContext, __LINE__);
    // Replaces an existing name and cannot lengthen the list. An index outside it is logged and
    // ignored, not thrown, because slots are called while the GUI is running.
    RegisterSlot<void(const std::string&, int)>("SetDestName", [this](const std::string& text, int dest) {
        if (dest < 0 || static_cast<size_t>(dest) >= destinationNames.size())
        {
            TLOG("gui", CLog::Error,
                 "[DestinationEditorBase] Slot "
                     << "SetDestName"
                     << "used with an invalid index " << dest);
            return;
        }
        destinationNames[static_cast<size_t>(dest)] = text;
    });
}

// Defined here because destroying the unique_ptr needs the complete DestSignals type, which this
// file provides.
DestinationEditorBase::~DestinationEditorBase() = default;

// ---- Groups ------------------------------------------------------------------------------------

void DestinationEditorBase::ReadGroups(const rapidxml::xml_node<>& node, DeclarativeUI::SShared& context)
{
    using DeclarativeUI::UIBuilderUtils::ExpandFlags;
    using DeclarativeUI::UIBuilderUtils::ExpandNode;
    // One counter is passed by reference through every group of every content node, so default ids
    // continue from one node to the next.
    int32_t running = 0;
    ExpandNode(
        &node, context, "content",
        [&](const rapidxml::xml_node<>& content) {
            ExpandNode(
                &content, context, "dest-group",
                [&](const rapidxml::xml_node<>& group) { ReadGroup(group, context, running); }, ExpandFlags::NoFlags);
        },
        ExpandFlags::NoFlags);
}

// Collects a group's destinations from the "dests" list and from numbered ranges, then records the
// group under each destination, the direction in which GetGroupsOf looks it up.
void DestinationEditorBase::ReadGroup(const rapidxml::xml_node<>& group, DeclarativeUI::SShared& context,
                                      int32_t& running)
{
    // A group without an id takes the one after the previous group: no id, id 5, no id gives 0, 5
    // and 6. Ids are stored in eight bits, hence the 255 passed along.
    const auto id = static_cast<uint8_t>(GetIntAttribute("id", &group, nullptr, running, context.doubleConstants, 255));
    std::string name;
    if (const XmlAttribute* attribute = FindAttribute(group, "name"))
        name = context.ExpandConstants(std::string(ValueOf(*attribute)));
    std::vector<int32_t> dests;
    // Each list item is evaluated as an arithmetic expression with the context's constants, then
    // truncated to an integer.
    for (const std::string& text : context.GetStringListAttribute("dests", &group, nullptr, ","))
        dests.push_back(TruncateToInt32(ArithmeticExpression::Evaluate(text, context.doubleConstants)));
    int32_t from = IntOf(group, "dest-from", -1, context), to = IntOf(group, "dest-to", -1, context);
    // Ranges are inclusive and read until one is missing: 0 to 2 followed by dest-from2 5 and
    // dest-to2 6 gives 0, 1, 2, 5, 6, and the absent third pair yields -1 and ends the loop. A
    // range must span at least two destinations; from 3 to 3 adds nothing and also stops the scan,
    // so single ones belong in "dests".
    for (int m = 2; from >= 0 && to > from; ++m)
    {
        for (int32_t d = from; d <= to; ++d)
            dests.push_back(d);
        from = IntOf(group, "dest-from" + std::to_string(m), -1, context);
        to = IntOf(group, "dest-to" + std::to_string(m), -1, context);
    }
    m_groupNames.emplace(id, name);
    const int32_t parent = IntOf(group, "parent", -1, context);
    for (int32_t d : dests)
    {
        // A destination also joins the group's parent, so editing it signals both. One level is
        // followed: the parent's own parent is not added.
        m_groupsOfDestination[d].insert(id);
        if (parent >= 0)
            m_groupsOfDestination[d].insert(static_cast<uint8_t>(parent));
    }
    running = id + 1;
}

// Uses find so that asking about a destination without groups gives an empty list and leaves the
// map unchanged.
std::vector<uint8_t> DestinationEditorBase::GetGroupsOf(int32_t dest) const
{
    const auto found = m_groupsOfDestination.find(dest);
    return found == m_groupsOfDestination.end() ? std::vector<uint8_t>()
                                                : std::vector<uint8_t>(found->second.begin(), found->second.end());
}

// ---- Children ----------------------------------------------------------------------------------

void DestinationEditorBase::UpdateAfterChildrenLoading()
{
    IModulationEditor::UpdateAfterChildrenLoading();
    const std::string name = getName().toStdString();
    // Rows are found by name, counting from 1 until a container is missing, so a gap in the
    // numbering ends the list. For an editor called "Env" the first row is "Env Dest 1 Container"
    // with "Env Dest 1 Text" inside it, and it becomes m_rows[0].
    for (int k = 1;; ++k)
    {
        const std::string prefix = name + " Dest " + std::to_string(k) + " ";
        SmartComponent* container = GetChild(prefix + "Container", true);
        if (container == nullptr)
            break;
        DestinationRow row;
        row.container = container;
        row.text = container->GetChild(prefix + "Text", false);
        row.amount = dynamic_cast<SoftBar*>(container->GetChild(prefix + "Amount", false));
        // Text and amount are mandatory because RefreshContent uses them without a null test. The
        // other parts of a row may be absent and are tested wherever they are used.
        if (row.text == nullptr || row.amount == nullptr)
            throw Tarvel::CException("[DestinationEditorBase] must define a Text component and an Amount Slider",
                                     kLoadingContext, __LINE__);
        row.onOff = dynamic_cast<DeclarativeUI::IViewControlled*>(container->GetChild(prefix + "OffOn", false));
        row.sidechainSourceComponent = container->GetChild(prefix + "Sidechain Source", false);
        row.sidechainSource = dynamic_cast<DeclarativeUI::IViewControlled*>(row.sidechainSourceComponent);
        row.sidechainAmount = dynamic_cast<SoftBar*>(container->GetChild(prefix + "Sidechain Amount", false));
        row.sidechainAmountBorder = container->GetChild(prefix + "Sidechain Amount Border", false);
        // Listening to the amount drives the hover highlights; listening to the sidechain source
        // drives the recolouring on double click and drag.
        DeclarativeUI::AddListener(row.amount, this);
        if (row.sidechainSourceComponent != nullptr)
            DeclarativeUI::AddListener(row.sidechainSourceComponent, this);
        m_rows.push_back(row);
    }
    m_sourceOnOff = dynamic_cast<DeclarativeUI::IViewControlled*>(GetChild(name + " OffOn", true));
    m_zoomables.clear();
    CollectZoomables(*this, m_zoomables);
    // Demands exactly nbDest names, so a list that is too long passes the constructor but is
    // rejected here.
    if (destinationNames.size() != static_cast<size_t>(std::max(nbDest, 0)))
        throw Tarvel::CException("[DestinationEditorBase] wrong number of destination names defined " +
                                     std::to_string(destinationNames.size()) + " (param) vs " + std::to_string(nbDest) +
                                     " (gui attribute)",
                                 kLoadingContext, __LINE__);
}

// The source editor is another component, possibly created after this one, so it is looked up once
// the whole GUI exists. A missing name or a component of another type leaves the pointer null, and
// colours and destination highlights are then skipped.
void DestinationEditorBase::InitAfterAllGUILoaded()
{
    IModulationEditor::InitAfterAllGUILoaded();
    const auto found = m_context->components.find(sourceEditorName);
    m_sourceEditor = found != m_context->components.end() ? dynamic_cast<SourceEditorBase*>(found->second) : nullptr;
}

// ---- Content -----------------------------------------------------------------------------------

void DestinationEditorBase::RefreshContent()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (m_rows.empty())
        return;
    // The entries are replaced before anything is shown or hidden, because setVisible walks
    // m_entries when it sends its signals.
    m_entries = GetSourceModulations(GetOwnerIndex());
    if (m_entries.empty())
    {
        Hide();
        return;
    }
    // Modulations beyond the available rows are dropped: ten entries with eight rows show the
    // first eight. After this, an index into m_entries is also valid in m_rows.
    if (m_entries.size() > m_rows.size())
        m_entries.resize(m_rows.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const DestinationEntry& e = m_entries[i];
        DestinationRow& row = m_rows[i];
        row.container->setVisible(true);
        row.text->SetDrawableText(e.name);
        row.text->repaint();
        // The row widgets are reused, and their parameter 0 is switched to the entry's id. An id
        // of -1 means the entry has no such parameter, so the optional widgets keep their binding
        // in that case.
        RebindParam(*row.amount, 0, e.amountId);
        if (row.onOff != nullptr && e.activatedId != -1)
            RebindParam(*row.onOff, 0, e.activatedId);
        if (row.sidechainSource != nullptr && row.sidechainAmount != nullptr && e.sidechainSourceId != -1 &&
            e.sidechainAmountId != -1)
        {
            RebindParam(*row.sidechainSource, 0, e.sidechainSourceId);
            RebindParam(*row.sidechainAmount, 0, e.sidechainAmountId);
            // Must follow the rebinding, since the colour is derived from the value of the newly
            // bound sidechain source.
            UpdateSidechainColours(i);
        }
    }
    if (m_sourceOnOff != nullptr)
        if (const int32_t id = GetSourceActivatedId(GetOwnerIndex()); id != -1)
            RebindParam(*m_sourceOnOff, 0, id);
    // Rows left over from a longer list are hidden; their widgets stay bound to the old
    // parameters.
    for (size_t i = m_entries.size(); i < m_rows.size(); ++i)
        m_rows[i].container->setVisible(false);

    const juce::Rectangle<int> owner = GetOwnerBounds();
    // The offset is scaled like the rest of the GUI: owner x 300, offset -20 and scale 1.5 give
    // 270. The result is then held at 0 on the left, or on the right so that the editor ends at
    // the parent's edge: a 250 wide editor in an 800 wide parent starts at 550 at most.
    int x = owner.getX() + static_cast<int>(GetRenderScale() * static_cast<float>(offsetXFromSource));
    if (x < 0)
        x = 0;
    else if (const juce::Component* parent = getParentComponent())
        x = std::min(x, parent->getWidth() - getWidth());
    Place(*this, x, owner.getBottom());
    // Fitting comes after the row visibility is settled and before the editor is shown.
    for (ZoomableComponent* zoomable : m_zoomables)
        zoomable->FitToChild();
    Show();
}

void DestinationEditorBase::UpdateSidechainColours(size_t index)
{
    if (index >= m_rows.size())
        return;
    DestinationRow& row = m_rows[index];
    if (row.sidechainSource == nullptr || row.sidechainAmount == nullptr)
        return;
    // A value of 0 stands for no sidechain source, so the amount and its border are hidden. This
    // happens before the colour checks, and therefore also without a source editor.
    const float v = NormalizedValue(*row.sidechainSource);
    row.sidechainAmount->setVisible(v > 0.f);
    if (row.sidechainAmountBorder != nullptr)
        row.sidechainAmountBorder->setVisible(v > 0.f);
    if (m_sourceEditor == nullptr || !row.sidechainSource->HasController())
        return;
    const int32_t id = row.sidechainSource->GetParamIdFromIdx(size_t{0});
    if (id == -1)
        return;
    const int32_t n = row.sidechainSource->GetParamNumValues(id);
    // Turns the normalized value into a step: with 5 values, 0.5 gives 2, and 1.0 gives 5, which
    // is clamped to 4. A parameter without values gives step 0.
    const int32_t valueIndex = n < 1 ? 0 : std::clamp(static_cast<int32_t>(static_cast<float>(n) * v), 0, n - 1);
    const auto& colours = m_sourceEditor->sourceColours;
    // Step 0 is no source and has no colour, so the colours are shifted by one: step 2 takes
    // colours[1]. A step past the colour list leaves the present colour in place.
    if (valueIndex < 1 || static_cast<size_t>(valueIndex - 1) >= colours.size())
        return;
    const juce::Colour colour = colours[static_cast<size_t>(valueIndex - 1)];
    row.sidechainAmount->GetForeground().SetColour(colour);
    row.sidechainAmount->repaint();
    if (row.sidechainAmountBorder != nullptr)
    {
        row.sidechainAmountBorder->GetBorder().SetColour(colour);
        row.sidechainAmountBorder->repaint();
    }
}

// ---- Hover and visibility ----------------------------------------------------------------------

void DestinationEditorBase::ShowDestination(const DestinationEntry& entry, bool show)
{
    if (m_sourceEditor == nullptr)
        return;
    // One destination index can be shown by several widgets, so the lookup gives a list and each
    // widget in it is switched.
    const auto& destinations = m_sourceEditor->GetDestinationsByIndex();
    const auto found = destinations.find(entry.destIndex);
    if (found == destinations.end())
        return;
    const int32_t source = GetOwnerIndex();
    const auto& editor = *m_sourceEditor;
    // A source index outside the colour list falls back to opaque blue, and one outside the
    // bipolar list counts as unipolar.
    const juce::Colour colour = source >= 0 && static_cast<size_t>(source) < editor.sourceColours.size()
                                    ? editor.sourceColours[static_cast<size_t>(source)]
                                    : juce::Colour(0xFF0000FFu);
    const bool bipolar = source >= 0 && static_cast<size_t>(source) < editor.bipolarSources.size() &&
                         editor.bipolarSources[static_cast<size_t>(source)];
    for (ModulationDragDest* dest : found->second)
    {
        if (show)
            dest->ShowModulation(entry.amountId, entry.amountId, colour, bipolar);
        else
            dest->HideModulation();
    }
}

void DestinationEditorBase::AmountHover(SmartComponent* component, bool entered)
{
    // The sidechain source components report to this listener too, so events from anything but an
    // amount bar are dropped before a signal goes out.
    const bool isAmount = std::any_of(m_rows.begin(), m_rows.end(),
                                      [component](const DestinationRow& row) { return row.amount == component; });
    if (!isAmount)
        return;
    // Every group is lowered first and those of the hovered row raised afterwards. Groups can be
    // shared between destinations, so lowering them row by row could switch off one that had just
    // been raised.
    for (const auto& [group, name] : m_groupNames)
        m_signals->groupIsEdited(0, group);
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        const DestinationEntry& e = m_entries[i];
        if (i < m_rows.size() && m_rows[i].amount == component)
        {
            m_signals->amountIsHovered(entered ? 1 : 0, e.destIndex);
            for (uint8_t group : GetGroupsOf(e.destIndex))
                m_signals->groupIsEdited(1, group);
            ShowDestination(e, entered);
        }
        else
            ShowDestination(e, false);
    }
}

void DestinationEditorBase::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    AmountHover(component, true);
}

void DestinationEditorBase::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    AmountHover(component, false);
}

void DestinationEditorBase::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test matters because rows without a sidechain source hold a null pointer, which
    // would otherwise match a null component.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].sidechainSourceComponent == component && m_rows[i].sidechainSourceComponent != nullptr)
            UpdateSidechainColours(i);
}

void DestinationEditorBase::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    // A drag can change the sidechain source at each step, so the row is recoloured through the
    // same path as for a double click.
    onSmartComponentDoubleClicked(component, e);
}

void DestinationEditorBase::setVisible(bool visible)
{
    // Signals go out on a real change of visibility, which requires the base call to come last:
    // made earlier, isVisible would already report the new state.
    if (visible != isVisible())
    {
        if (visible)
            for (const DestinationEntry& e : m_entries)
            {
                m_signals->destIsEdited(1, e.destIndex);
                m_signals->destSwitchModId(e.amountId, e.destIndex);
                for (uint8_t group : GetGroupsOf(e.destIndex))
                    m_signals->groupIsEdited(1, group);
            }
        else
        {
            // Hiding lowers every destination up to nbDest and not just those in m_entries,
            // because RefreshContent may have emptied the entries before it hides the editor.
            for (int32_t d = 0; d < nbDest; ++d)
                m_signals->destIsEdited(0, d);
            for (const auto& [group, name] : m_groupNames)
                m_signals->groupIsEdited(0, group);
        }
        // Runs for showing and hiding alike: hover is reset in both cases, while the destination
        // highlights follow the new visibility.
        for (const DestinationEntry& e : m_entries)
        {
            m_signals->amountIsHovered(0, e.destIndex);
            ShowDestination(e, visible);
        }
    }
    IModulationEditor::setVisible(visible);
}

} // namespace Tarvel::JuceTarvelLib

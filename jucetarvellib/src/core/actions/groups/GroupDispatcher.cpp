/*
 * Sorts elements into groups and links parameters that share a group. In GroupDispatcher an
 * element's parameter is the record of its group: a click writes it, and UpdateViewFromModel
 * answers the change by redrawing the outlines, emitting GroupChanged and recounting the members
 * in mCounts. Its slots set the current group and the edit mode, which decide what a click does
 * and whether components take clicks at all. ViewLinkedGroup receives index and group pairs on
 * ChangeGroupValue and passes a change of one parameter on to the others of its group, either as
 * the same value or as the same shift. Group 0 means ungrouped in both classes.
 */
#include "core/actions/groups/GroupDispatcher.h"

#include <algorithm>
#include <memory>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/graphics/StrokeDrawable.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
const juce::Colour kWhite{0xFFFFFFFFu};

// A missing attribute gives an empty string. Constants are expanded, so component names are looked
// up in their final form.
std::string GroupDispatcherOptionalText(const rapidxml::xml_node<>& node, const char* attribute, const SShared& context)
{
    const rapidxml::xml_attribute<>* a = FindAttribute(node, attribute);
    return a != nullptr ? context.ExpandConstants(std::string(ValueOf(*a))) : std::string();
}

std::vector<int32_t> ElementIds(const std::vector<GroupDispatcher::GroupElement>& elements)
{
    std::vector<int32_t> ids;
    for (const GroupDispatcher::GroupElement& element : elements)
        ids.push_back(element.paramId);
    return ids;
}
} // namespace

// ---- Group dispatcher ---------------------------------------------------------------------------

juce::Colour GroupDispatcher::GroupColour(int32_t group)
{
    // Indexed by group number, so the table needs kGroups + 1 entries; a number outside that range
    // gets the ungrouped colour.
    static const juce::Colour colours[] = {juce::Colour(0xFF5E5E62u), juce::Colour(0xFF28C897u),
                                           juce::Colour(0xFFEC9CF9u), juce::Colour(0xFF46C6F5u),
                                           juce::Colour(0xFFFF9187u)};
    return group >= 0 && group <= kGroups ? colours[group] : colours[0];
}

GroupDispatcher* GroupDispatcher::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    std::vector<GroupElement> elements;
    for (const rapidxml::xml_node<>* child = node.first_node("node"); child != nullptr;
         child = child->next_sibling("node"))
    {
        GroupElement element;
        element.name = GroupDispatcherOptionalText(*child, "name", context);
        const ParametersAttributes params = GetParametersAttributes(*child, element.name, context, "param");
        // The single parameter wins over the list, of which only the first id is used. An element
        // without either is refused, since it would have nowhere to keep its group.
        element.paramId = params.paramId != -1      ? params.paramId
                          : params.paramIds.empty() ? -1
                                                    : params.paramIds.front();
        if (element.paramId == -1)
            THROW_TARVEL_EXCEPTION("[Group Dispatcher] " + title + " : The node " + element.name +
                                   " does not have a parameter ");
        for (const rapidxml::xml_node<>* c = child->first_node("component"); c != nullptr;
             c = c->next_sibling("component"))
        {
            const std::string name = GroupDispatcherOptionalText(*c, "name", context);
            const auto found = context.components.find(name);
            if (found == context.components.end() || found->second == nullptr)
                THROW_TARVEL_EXCEPTION("[Group Dispatcher] " + title + " : Child component " + name + " of node " +
                                       element.name + " does not exist.");
            // Not null at this point, but later uses still test the entry for null before touching
            // it.
            element.components.emplace_back(found->second);
        }
        elements.push_back(std::move(element));
    }
    // The local vector is moved from here, so the check below reads the dispatcher's own elements.
    // A throw there destroys the dispatcher through the unique_ptr.
    auto dispatcher =
        std::make_unique<GroupDispatcher>(title, context.parameterControllerGenerator, std::move(elements));
    // The group counts have room for groups 0 to 4: a group parameter with more values is refused
    // here rather than overrunning them at the first click.
    for (const GroupElement& element : dispatcher->mElements)
        if (dispatcher->GetParameterController(element.paramId).GetNumValues() > kGroups + 1)
            THROW_TARVEL_EXCEPTION("[Group Dispatcher] " + title + " : The group parameter of node " + element.name +
                                   " has more than " + std::to_string(kGroups + 1) + " values.");
    return dispatcher.release();
}

// The base class gets its ids from the elements before they are moved into mElements; bases are
// initialized first, so this order holds. An element's position in mElements is the index that
// GroupChanged and RefreshGroup use.
GroupDispatcher::GroupDispatcher(const std::string& title, IParameterControllerGenerator* generator,
                                 std::vector<GroupElement> elements)
    : ISmartComponentListener(title)
    , IViewControlled(generator, ElementIds(elements), nullptr)
    , mElements(std::move(elements))
{
    RegisterSignal("GroupChanged", &mGroupChanged);
    RegisterSignal("SelectGroup", &mSelectGroup);
    RegisterSignal("GroupIsEmpty", &mGroupIsEmpty);
    RegisterSignal("GroupIsNonEmpty", &mGroupIsNonEmpty);
    for (const GroupElement& element : mElements)
        for (const auto& component : element.components)
            if (component != nullptr)
                AddListener(component.getComponent(), this);
    RegisterSlot<void(int)>("CurrentGroupNumberChanged", [this](int group) {
        mCurrentGroup = group;
        RefreshElements();
    });
    RegisterSlot<void()>("ClearGroup", [this] { ClearGroup(mCurrentGroup); });
    RegisterSlot<void(int)>("ClearGroupInt", [this](int group) { ClearGroup(group); });
    // Leaving edit mode refreshes the components at once. Entering it only stores the flag; they
    // start to take clicks when CurrentGroupNumberChanged next refreshes them.
    RegisterSlot<void(int)>("EditModeChanged", [this](int value) {
        mEditMode = value != 0;
        if (value == 0)
            RefreshElements();
    });
    // Emits GroupChanged again for one element without a change of its parameter; an index outside
    // the elements is ignored.
    RegisterSlot<void(int)>("RefreshGroup", [this](int index) {
        if (index >= 0 && static_cast<size_t>(index) < mElements.size())
            mGroupChanged(index, GroupOf(mElements[static_cast<size_t>(index)]));
    });
    RegisterSlot<void()>("RefreshEmptyness", [this] { RefreshEmptyness(); });
}

GroupDispatcher::~GroupDispatcher() = default;

// The clamp keeps the result between 0 and kGroups, so callers can index mCounts and the colours
// with it directly.
int32_t GroupDispatcher::GroupOf(const GroupElement& element)
{
    return std::clamp(GetParameterController(element.paramId).GetValueIndex(), 0, kGroups);
}

// A grouped component shows its group's colour in either mode. An ungrouped one turns white while
// editing, to stand out as available, and takes the colour of group 0 otherwise.
void GroupDispatcher::DrawOutline(SmartComponent& component, int32_t group)
{
    StrokeDrawable& outline = component.GetBorder();
    if (group != 0)
    {
        outline.SetColour(GroupColour(group));
        outline.SetDashLength(mGroupedDash);
    }
    else
    {
        outline.SetColour(mEditMode ? kWhite : GroupColour(0));
        outline.SetDashLength(mUngroupedDash);
    }
    component.repaint();
}

// An id of -1 or one that no element uses is ignored. The outlines and GroupChanged concern the
// one element found, whereas the emptiness of the groups is worked out again from all of them.
void GroupDispatcher::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto element =
        std::find_if(mElements.begin(), mElements.end(), [id](const GroupElement& e) { return e.paramId == id; });
    if (element == mElements.end() || id == -1)
        return;
    const int32_t group = GroupOf(*element);
    for (const auto& component : element->components)
        if (component != nullptr)
            DrawOutline(*component, group);
    mGroupChanged(static_cast<int>(element - mElements.begin()), group);
    RefreshEmptyness();
}

// Recounts from the parameters instead of relying on the running counts kept by the click handler.
// Groups 1 to kGroups are each announced on every call, changed or not: with elements in groups 1,
// 1 and 3, groups 1 and 3 are reported non-empty, 2 and 4 empty. Group 0 is not announced here.
void GroupDispatcher::RefreshEmptyness()
{
    for (int32_t g = 1; g <= kGroups; ++g)
        mCounts[static_cast<size_t>(g)] = 0;
    for (const GroupElement& element : mElements)
        ++mCounts[static_cast<size_t>(GroupOf(element))];
    for (int32_t g = 1; g <= kGroups; ++g)
    {
        if (mCounts[static_cast<size_t>(g)] != 0)
            mGroupIsNonEmpty(g);
        else
            mGroupIsEmpty(g);
    }
}

void GroupDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (component == nullptr)
        return;
    // Matched by name, not by pointer, so component names have to be unique across elements; with
    // a shared name the first element wins.
    const juce::String clicked = component->getName();
    const auto element = std::find_if(mElements.begin(), mElements.end(), [&](const GroupElement& e) {
        return std::any_of(e.components.begin(), e.components.end(),
                           [&](const auto& c) { return c != nullptr && c->getName() == clicked; });
    });
    if (element == mElements.end())
        return;
    const int32_t id = element->paramId;
    IParameterController& controller = GetParameterController(id);
    // Read before the write below, which replaces it; it decides the toggle and tells which group
    // loses a member.
    const int32_t old = GroupOf(*element);
    const int32_t values = controller.GetNumValues();
    // A click puts the element into the current group, or takes it out when it is already there.
    // With 5 values and current group 3, the first click writes 3 / 4 = 0.75 and the second writes
    // 0. A parameter with a single value gets 0, which also avoids dividing by zero.
    const float value =
        old != mCurrentGroup && values > 1 ? static_cast<float>(mCurrentGroup) / static_cast<float>(values - 1) : 0.0f;
    SetParamValue(id, value, true);
    // Read back from the parameter instead of derived from the written value, so the count follows
    // what the parameter really holds.
    const int32_t now = GroupOf(*element);
    if (mCounts[static_cast<size_t>(now)] == 0)
        mGroupIsNonEmpty(now);
    ++mCounts[static_cast<size_t>(now)];
    // An element that was ungrouped leaves no group behind, so nothing is counted down or reported
    // empty for it.
    if (old >= 1 && old <= kGroups)
    {
        --mCounts[static_cast<size_t>(old)];
        if (mCounts[static_cast<size_t>(old)] == 0)
            mGroupIsEmpty(old);
    }
}

// Applies the edit mode to the components. The colour of a grouped component is left as it is,
// because DrawOutline sets it when the group changes.
void GroupDispatcher::RefreshElements()
{
    for (const GroupElement& element : mElements)
    {
        const int32_t group = GroupOf(element);
        for (const auto& component : element.components)
        {
            if (component == nullptr)
                continue;
            component->setEnabled(mEditMode);
            // In edit mode the component itself takes the clicks and its children get none, so a
            // click anywhere on it chooses its group. Outside edit mode it is the reverse.
            component->setInterceptsMouseClicks(mEditMode, !mEditMode);
            StrokeDrawable& outline = component->GetBorder();
            outline.SetDashLength(mGroupedDash);
            if (group == 0)
            {
                outline.SetColour(mEditMode ? kWhite : GroupColour(0));
                outline.SetDashLength(mUngroupedDash);
            }
            component->repaint();
        }
    }
}

// Ungroups the members by writing 0 to their parameters. A number outside 0 to kGroups matches no
// element, because GroupOf is clamped, yet both signals still go out.
void GroupDispatcher::ClearGroup(int32_t group)
{
    for (const GroupElement& element : mElements)
        if (GroupOf(element) == group)
            SetParamValue(element.paramId, 0.0f, true);
    // Done after the writes, so the count ends at 0 whether or not they caused a recount. The
    // range test protects the array from a number received on ClearGroupInt.
    if (group >= 0 && group <= kGroups)
        mCounts[static_cast<size_t>(group)] = 0;
    mGroupIsEmpty(group);
    mSelectGroup(0);
}

// ---- Linked parameter groups --------------------------------------------------------------------

ViewLinkedGroup* ViewLinkedGroup::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    // Here the list wins and the single parameter serves only when the list is empty, the reverse
    // of the choice for a group element.
    std::vector<int32_t> ids = std::move(attributes.paramIds);
    if (ids.empty() && attributes.paramId != -1)
        ids.push_back(attributes.paramId);
    auto group = std::make_unique<ViewLinkedGroup>(title, context.parameterControllerGenerator, ids);
    // Any value other than "offset" means copy. The mode is set once the group exists, because
    // offset mode reads the current parameter values.
    if (const rapidxml::xml_attribute<>* mode = FindAttribute(node, "mode"))
        group->SetMode(ValueOf(*mode) == "offset" ? kOffset : kCopy);
    if (const rapidxml::xml_attribute<>* key = FindAttribute(node, "suspend-link"))
    {
        // These numbers are the ones UpdateViewFromModel compares with the pressed keys; unknown
        // text gives 0, so no key suspends the link.
        const std::string_view text = ValueOf(*key);
        group->mSuspendKey = text == "alt" ? 1 : text == "ctrlcmd" ? 2 : text == "shift" ? 3 : 0;
    }
    return group.release();
}

// Links start in group 0 and so pass nothing on until ChangeGroupValue assigns them. That slot
// finds a link by its position in ids, not by its parameter id.
ViewLinkedGroup::ViewLinkedGroup(const std::string& title, IParameterControllerGenerator* generator,
                                 const std::vector<int32_t>& ids)
    : ISmartComponentListener(title)
    , IViewControlled(generator, ids, nullptr)
{
    for (const int32_t id : ids)
        mLinks.push_back({id, 0});
    // Joining a group does not align the values: the parameter keeps its own until a member of the
    // group next changes.
    RegisterSlot<void(int, int)>("ChangeGroupValue", [this](int index, int group) {
        if (index >= 0 && static_cast<size_t>(index) < mLinks.size())
            mLinks[static_cast<size_t>(index)].group = group;
    });
    RegisterSlot<void(int)>("SuspendLinks", [this](int value) { mSuspended = value > 0; });
}

ViewLinkedGroup::~ViewLinkedGroup() = default;

// Takes the current values as starting points for offset mode. The references are built in the
// order of mLinks, so entry i of both belongs to the same parameter, which the offset loop relies
// on.
void ViewLinkedGroup::SetMode(int32_t mode)
{
    mMode = mode;
    mReferences.clear();
    if (mode == kOffset)
        for (const LinkEntry& link : mLinks)
            mReferences.push_back({link.paramId, GetParameterController(link.paramId).GetNormalizedValue()});
}

void ViewLinkedGroup::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (mBusy || id == -1)
        return;
    const auto link = std::find_if(mLinks.begin(), mLinks.end(), [id](const LinkEntry& e) { return e.paramId == id; });
    if (link == mLinks.end())
        return;
    // Writing a linked parameter can lead back into this method. The flag drops such nested calls,
    // which would otherwise pass the change around the group again; each later exit has to clear
    // it.
    mBusy = true;
    const int32_t group = link->group;
    const float value = GetParameterController(id).GetNormalizedValue();
    float delta = 0.0f;
    // delta has two meanings: in copy mode the new value itself, in offset mode the old value
    // minus the new one. A move from 0.4 to 0.6 gives -0.2, and subtracting that from a partner at
    // 0.5 takes it to 0.7.
    if (mMode == kCopy)
        delta = value;
    else if (const auto reference = std::find_if(mReferences.begin(), mReferences.end(),
                                                 [id](const LinkReference& r) { return r.paramId == id; });
             reference != mReferences.end() && reference->reference != value)
    {
        delta = reference->reference - value;
        // Updated before the suspension is looked at, so a move made while the link is suspended
        // is not caught up later; the next shift is measured from the new position.
        reference->reference = value;
    }
    if (!mSuspended)
    {
        const juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiers();
        const bool held = (mSuspendKey == 1 && mods.isAltDown()) || (mSuspendKey == 2 && mods.isCommandDown()) ||
                          (mSuspendKey == 3 && mods.isShiftDown());
        if (held)
        {
            mBusy = false;
            return;
        }
        // Parameters in group 0 are unlinked, so they do not affect one another despite the equal
        // number.
        if (group != 0)
            for (size_t i = 0; i < mLinks.size(); ++i)
            {
                const LinkEntry& entry = mLinks[i];
                if (entry.group != group)
                    continue;
                if (mMode == kCopy)
                {
                    // Skips members that already hold the value, including the parameter that
                    // started the change.
                    if (delta != GetParameterController(entry.paramId).GetNormalizedValue())
                        SetParamValue(entry.paramId, delta, true);
                }
                else if (delta != 0.0f && entry.paramId != id && i < mReferences.size())
                {
                    // The reference may leave the range 0 to 1 while the written value is clamped,
                    // which keeps the distance between members. From 0.9, a shift up by 0.3 stores
                    // 1.2 and writes 1.0; the same shift back down returns to 0.9, not 0.7.
                    mReferences[i].reference -= delta;
                    SetParamValue(entry.paramId, std::clamp(mReferences[i].reference, 0.0f, 1.0f), true);
                }
            }
    }
    mBusy = false;
}

} // namespace Tarvel::JuceTarvelLib

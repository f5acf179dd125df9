/*
 * Shows one panel of a group and hides the others as bound parameters change. For envelopes and
 * MSEGs, UpdateViewFromModel works out which parameter decides, PanelFor turns its value into an
 * index, and ShowPanel applies that index. The tabbed group works alone and can swap its third tab
 * for a fourth through a second, sync parameter. The Create functions check the number of ids and
 * look panels up by name under the root component, so those components must exist by then.
 * onAllGUILoaded replays the parameters to set the first view, and later updates rely on the
 * selection it stored.
 */
#include "rest/actions/envelope/EnvelopePanelManagers.h"

#include <algorithm>
#include <memory>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "language/description/LeadingInteger.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Falls back to the single paramId when the list is empty; -1 there means no parameter, and the
// result stays empty for CheckCount to judge.
std::vector<int32_t> ParamIds(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
    std::vector<int32_t> ids = std::move(attributes.paramIds);
    if (ids.empty() && attributes.paramId != -1)
        ids.push_back(attributes.paramId);
    return ids;
}

// An integer attribute read as the C library reads decimals: 0 without digits.
int32_t CountAttribute(const char* name, const rapidxml::xml_node<>& node, SShared& context)
{
    const rapidxml::xml_attribute<>* a = GetAttribute(name, &node, context.GetNodeStyle(&node));
    if (a == nullptr)
        return 0;
    const std::optional<int64_t> value = LeadingInteger(ValueOf(*a));
    // The clamp makes the narrowing cast lossless and keeps negative counts out of the size_t
    // conversion in the callers: -5 becomes 0, and anything above 1048576 becomes 1048576.
    return value ? static_cast<int32_t>(std::clamp<int64_t>(*value, 0, 1 << 20)) : 0;
}

void CheckCount(const std::vector<int32_t>& ids, size_t expected, const std::string& prefix)
{
    if (ids.size() != expected)
        THROW_TARVEL_EXCEPTION(prefix + " Wrong number of parameters, expected : " + std::to_string(expected) +
                               ", actual : " + std::to_string(ids.size()));
}

// Searches from the root component, so a panel may sit outside the action's own part of the tree.
// It throws instead of returning null, which lets the callers store the result untested.
SmartComponent* Panel(SShared& context, const std::string& name, const std::string& prefix)
{
    SmartComponent* found = context.rootComponent != nullptr ? context.rootComponent->GetChild(name, true) : nullptr;
    if (found == nullptr)
        THROW_TARVEL_EXCEPTION(prefix + " Component " + name + " does not exist.");
    return found;
}

std::string NameAttribute(const rapidxml::xml_node<>& child, const char* attribute)
{
    const rapidxml::xml_attribute<>* a = FindAttribute(child, attribute);
    return a != nullptr ? std::string(ValueOf(*a)) : std::string();
}

void SetVisible(const PanelPointer& panel, bool visible)
{
    if (panel != nullptr)
        panel->SetVisibleIfPositive(visible ? 1 : 0);
}

} // namespace

// ---- Envelope selection ---------------------------------------------------------------------------

EnvelopeSelectionPanels::EnvelopeSelectionPanels(const std::string& title, IParameterControllerGenerator* generator,
                                                 const std::vector<int32_t>& ids, int32_t envelopeCount)
    : IViewControlled(generator, ids, nullptr)
    , ISmartComponentListener(title)
    , mEnvelopeCount(envelopeCount)
    , mIds(ids)
{
}

// Position 0 in mIds is the selector and position j is the parameter of envelope j - 1. An update
// for an envelope parameter counts only while that envelope is selected, and an id that is not
// bound is ignored.
void EnvelopeSelectionPanels::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto found = std::find(mIds.begin(), mIds.end(), id);
    if (found == mIds.end())
        return;
    const auto j = static_cast<int32_t>(found - mIds.begin());
    int32_t shown = id;
    if (j == 0)
    {
        // The selector: its value index k selects envelope k, whose own parameter shows (k = 0
        // names the selector itself).
        const int32_t k = GetParameterController(id).GetValueIndex();
        // Tested before mSelectedEnvelope changes, so an index without a matching parameter keeps
        // both the selection and the visible panel.
        if (k < 0 || static_cast<size_t>(k) >= mIds.size())
            return;
        // Stored zero-based, with -1 for none. Index 2 stores 1 and shows mIds[2]; a later change
        // of that parameter has j = 2, which equals 1 + 1 and passes the test below. After index 0
        // no envelope parameter passes.
        mSelectedEnvelope = k - 1;
        shown = mIds[static_cast<size_t>(k)];
    }
    else if (j > mEnvelopeCount || j != mSelectedEnvelope + 1)
    {
        // Another envelope than the selected one changed: nothing to show.
        return;
    }
    ShowPanel(PanelFor(shown));
}

// front() needs at least one id, which the count check in the Create functions ensures, as they
// expect count + 1. Replaying the selector also sets mSelectedEnvelope, on which later updates
// depend.
void EnvelopeSelectionPanels::onAllGUILoaded()
{
    UpdateViewFromModel(mIds.front());
}

// ---- Envelope panel manager ---------------------------------------------------------------------

EnvelopePanelManager* EnvelopePanelManager::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                   SShared& context)
{
    const std::vector<int32_t> ids = ParamIds(node, title, context);
    const int32_t count = CountAttribute("nb-env", node, context);
    CheckCount(ids, static_cast<size_t>(count) + 1, "[Envelope Panel Manager]");
    // Held by unique_ptr because the panel loop can throw, which then frees the half-built
    // manager. release() hands ownership to the caller.
    auto manager = std::make_unique<EnvelopePanelManager>(title, context.parameterControllerGenerator, ids, count);
    for (const rapidxml::xml_node<>* child = node.first_node("panel"); child != nullptr;
         child = child->next_sibling("panel"))
    {
        SmartComponent* panel = Panel(context, NameAttribute(*child, "name"), "[Env Panel Manager]");
        if (manager->mPanels.size() == 3)
            THROW_TARVEL_EXCEPTION("[Envelope Panel Manager] Trying to have more than 3 panels.");
        manager->mPanels.emplace_back(panel);
    }
    return manager.release();
}

int32_t EnvelopePanelManager::PanelFor(int32_t paramId)
{
    return GetParameterController(paramId).GetValueIndex();
}

void EnvelopePanelManager::ShowPanel(int32_t index)
{
    // Create refuses a fourth panel but accepts fewer than three, and in that case visibility is
    // left alone. With three, an index outside 0 to 2 hides them all.
    if (mPanels.size() != 3)
        return;
    for (int32_t i = 0; i < 3; ++i)
        SetVisible(mPanels[static_cast<size_t>(i)], index == i);
    mShownPanel = index;
}

// ---- MSEG panel manager -------------------------------------------------------------------------

MsegPanelManager* MsegPanelManager::Create(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    const std::vector<int32_t> ids = ParamIds(node, title, context);
    const int32_t count = CountAttribute("nb-envs", node, context);
    CheckCount(ids, static_cast<size_t>(count) + 1, "[Envelope Panel Manager]");
    auto manager = std::make_unique<MsegPanelManager>(title, context.parameterControllerGenerator, ids, count);
    // Walks all children so that panels and presets may be mixed in the description. Each list
    // keeps its own order, and the first entry of each belongs to index 0.
    for (const rapidxml::xml_node<>* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = NameOf(*child);
        if (tag != "panel" && tag != "presets")
            continue;
        SmartComponent* component = Panel(context, NameAttribute(*child, "name"), "[Mseg Panel Manager]");
        std::vector<PanelPointer>& list = tag == "panel" ? manager->mPanels : manager->mPresets;
        if (list.size() == 2)
            THROW_TARVEL_EXCEPTION(tag == "panel" ? "[Envelope Panel Manager] Trying to have more than 2 panels."
                                                  : "[Envelope Panel Manager] Trying to have more than 2 presets.");
        list.emplace_back(component);
    }
    return manager.release();
}

// Any value above zero means panel 1. When the selector's index is 0 its own value is read here,
// and a normalised 0 gives panel 0.
int32_t MsegPanelManager::PanelFor(int32_t paramId)
{
    return GetParameterController(paramId).GetNormalizedValue() > 0.0f ? 1 : 0;
}

void MsegPanelManager::ShowPanel(int32_t index)
{
    if (mPanels.size() != 2)
        return;
    for (size_t i = 0; i < 2; ++i)
    {
        SetVisible(mPanels[i], index == static_cast<int32_t>(i));
        // Presets are optional: preset i follows panel i if it was given. Without exactly two
        // panels the early return leaves the presets untouched as well.
        if (i < mPresets.size())
            SetVisible(mPresets[i], index == static_cast<int32_t>(i));
    }
    mShownPanel = index;
}

// ---- Envelope tabbed group ----------------------------------------------------------------------

EnvelopeTabbedGroup* EnvelopeTabbedGroup::Create(const rapidxml::xml_node<>& node, const std::string& title,
                                                 SShared& context)
{
    const std::vector<int32_t> ids = ParamIds(node, title, context);
    // Synced unless the attribute says otherwise. A synced group needs two ids, the tab selector
    // and then the sync parameter; an unsynced one needs the selector alone.
    const bool synced =
        GetBoolAttributeOrDefault("synced-param", &node, context.GetNodeStyle(&node), true, context.doubleConstants);
    CheckCount(ids, synced ? 2 : 1, "[Envelope tabbed group]");
    auto group = std::make_unique<EnvelopeTabbedGroup>(title, context.parameterControllerGenerator, ids, synced);
    for (const rapidxml::xml_node<>* child = node.first_node("envelope"); child != nullptr;
         child = child->next_sibling("envelope"))
    {
        const std::string name = context.ExpandConstants(NameAttribute(*child, "component"));
        SmartComponent* tab = Panel(context, name, "[EnvTabbedGroup]");
        // Tabs after the fourth are dropped without an error, though their components must still
        // exist because the lookup comes first.
        if (group->mTabs.size() < 4)
            group->mTabs.emplace_back(tab);
    }
    return group.release();
}

EnvelopeTabbedGroup::EnvelopeTabbedGroup(const std::string& title, IParameterControllerGenerator* generator,
                                         const std::vector<int32_t>& ids, bool synced)
    : IViewControlled(generator, ids, nullptr)
    , ISmartComponentListener(title)
    , mIds(ids)
    , mSynced(synced)
{
}

// Tabs 2 and 3 are two forms of the same third tab, so exactly one is made visible when both are
// there: tab 2 with sync off, tab 3 with sync on.
void EnvelopeTabbedGroup::ShowThirdTabVariant()
{
    if (mTabs.size() > 2)
        SetVisible(mTabs[2], !mSyncOn);
    if (mTabs.size() > 3)
        SetVisible(mTabs[3], mSyncOn);
}

void EnvelopeTabbedGroup::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id == -1)
        return;
    if (id == mIds.front())
    {
        const int32_t tab = GetParameterController(id).GetValueIndex();
        // A synced selector has three choices for four tabs, so choice 2 cannot be used as a tab
        // index directly. mSyncOn decides between tabs 2 and 3, and the first two are hidden by
        // hand.
        if (mSynced && tab == 2)
        {
            for (size_t i = 0; i < 2 && i < mTabs.size(); ++i)
                if (mTabs[i] != nullptr)
                    mTabs[i]->Hide();
            ShowThirdTabVariant();
            mCurrentTab = mSyncOn ? 3 : 2;
        }
        else if (!(mSynced && (tab > 2 || tab < 0)))
        {
            // A synced group covers all four tabs, so choosing 0 or 1 hides both forms of the
            // third. An unsynced group handles three and leaves a fourth as it is. Synced values
            // outside 0 to 2 never get here and change nothing.
            const size_t last = mSynced ? 4 : 3;
            for (size_t i = 0; i < last && i < mTabs.size(); ++i)
                SetVisible(mTabs[i], tab == static_cast<int32_t>(i));
            mCurrentTab = tab;
        }
    }
    else if (mSynced && mIds.size() > 1 && id == mIds[1])
    {
        mSyncOn = GetParameterController(id).GetNormalizedValue() >= 0.5f;
        // mSyncOn is stored in any case, but the tabs are swapped only while the third choice is
        // showing, for which mCurrentTab is 2 or 3. Otherwise a sync change would reveal a tab on
        // top of tab 0 or 1.
        if (mCurrentTab >= 2)
            ShowThirdTabVariant();
    }
}

// Sync is read first because the selector update uses mSyncOn to choose between tabs 2 and 3; in
// the other order it would work from a value not yet read.
void EnvelopeTabbedGroup::onAllGUILoaded()
{
    if (mSynced && mIds.size() > 1)
        UpdateViewFromModel(mIds[1]);
    UpdateViewFromModel(mIds.front());
}

} // namespace Tarvel::JuceTarvelLib

// The action tag table and its creator registry.
#include "core/builder/ActionTagTable.h"

#include <array>
#include <map>
#include <vector>

#include "core/binding/ParamChangedNotifier.h"
#include "core/builder/UIBuilder.h"
#include "core/actions/pages/TabbedGroup.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// The size follows from the rows.
constexpr auto kActionRows = std::to_array<ActionTagRow>({
    {"abcomparison", "ABComparison"},
    {"animated-layout", "AnimatedLayout"},
    {"animation", "Animation"},
    {"click_and_drag_selector", "ClickAndDragSelector"},
    {"component-animator", "ComponentAnimator"},
    {"component-flasher", "ComponentFlasher"},
    {"copyselector", "CopySelector"},
    {"data_dispatcher", "DataDispatcher"},
    {"discrete_constant_converter", "DiscreteConstantConverter"},
    {"discrete_param_converter", "DiscreteParamConverter"},
    {"discrete_signal_converter", "DiscreteSignalConverter"},
    {"env_tabbed_group", "EnvelopeTabbedGroup"},
    {"envelopepanelmanager", "EnvelopePanelManager"},
    {"exclusive_combobox", "ExclusiveComboboxValue"},
    {"expression", "Expression"},
    {"function-generator", "FunctionGenerator"},
    {"group_dispatcher", "GroupDispatcher"},
    {"groupvoicemanager", "GroupVoiceManager"},
    {"knob-mover", "KnobMover"},
    {"layout", "Layout"},
    {"linkedcompparamdispatcher", "LinkedComponentParamDispatcher"},
    {"localpresetmanager", "LocalPresetManager"},
    {"mini_preset_manager", "MiniPresetManager"},
    {"modulationmanager", "ModulationManager"},
    {"mouse_dispatcher", "MouseDispatcher"},
    {"mouseboundsscroll", "MouseBoundsScroll"},
    {"msegpanelmanager", "MsegPanelManager"},
    {"multicomponentlistener", "MultiComponentListener"},
    {"multienvautozoom", "MultiEnvAutoZoom"},
    {"param_block_modifier", "ParamBlockModifier"},
    {"param_block_selector", "ParamBlockSelector"},
    {"param_changed_notifier", "ParamChangedNotifier"},
    {"param_copier", "ParamCopier"},
    {"positionner", "Positionner"},
    {"relative-positionner", "RelativePositionner"},
    {"resizable_tabbed_group", "ResizableTabbedGroup / ResizableTabbedGroupControlled"},
    {"signal_dispatcher", "SignalDispatcher"},
    {"sliding_tabbed_group", "SlidingTabbedGroupControlled"},
    {"tabbed_group", "TabbedGroup / TabbedGroupControlled"},
    {"tuto_action", "TutorialAction"},
    {"unisonpolyconstrainer", "UnisonPolyConstrainer"},
    {"view_linked", "ViewLinked"},
    {"view_linked_controlled", "ViewLinkedControlled"},
    {"view_linked_group", "ViewLinkedGroup"},
    {kMultipleStepComponentAnimatorTag, "MultipleStepComponentAnimator"},
});

// Built from the rows at compile time. A position found through it is a row index, which is also
// the index of the creator's slot in Creators().
constexpr auto kActionKeys = MakeTagKeyTable(kActionRows);
// A new row whose key equals that of another row stops the build here instead of hiding one of the
// two tags at run time.
static_assert(kActionKeys.unique, "two action tags share a key");

// One slot per row, in row order, made on the first call. The vector is never resized afterwards,
// so references to its slots stay valid. A slot nobody has filled holds an empty std::function,
// which tests false and throws std::bad_function_call when called.
std::vector<ActionCreator>& Creators()
{
    static std::vector<ActionCreator> creators = [] {
        std::vector<ActionCreator> made(kActionRows.size());
        // The framework's own actions; the other classes add theirs where they are built.
        made[static_cast<size_t>(kActionKeys.Find(TagKey("param_changed_notifier")))] =
            [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
                return static_cast<ISmartComponentListener*>(
                    new ParamChangedNotifier(node, title, builder.GetContext()));
            };
        return made;
    }();
    return creators;
}

// Keyed by class name rather than by tag. The transparent std::less<> lets find take a string_view
// without building a std::string first. The built-in form needs only the title, so it ignores the
// builder and the node.
std::map<std::string, ActionCreator, std::less<>>& GroupForms()
{
    static std::map<std::string, ActionCreator, std::less<>> forms{
        {"TabbedGroup", [](UIBuilder&, const rapidxml::xml_node<>&, const std::string& title) {
             return static_cast<ISmartComponentListener*>(new TabbedGroup(title));
         }}};
    return forms;
}

} // namespace

std::span<const ActionTagRow> ActionTagRows()
{
    return kActionRows;
}

const ActionTagRow* FindActionTag(std::string_view tag)
{
    return FindTagRow(kActionRows, kActionKeys, tag);
}

// The slot index is the row's distance from the start of the table: "animation" is the third row
// and so uses slot 2. A creator already there, the built-in one included, is replaced without
// notice, and an empty function clears the slot.
bool RegisterActionCreator(std::string_view tag, ActionCreator creator)
{
    const ActionTagRow* row = FindActionTag(tag);
    if (row == nullptr)
        return false;
    Creators()[static_cast<size_t>(row - kActionRows.data())] = std::move(creator);
    return true;
}

// The row must be an element of the table itself, such as one from FindActionTag or ActionTagRows,
// because the index is computed from its address; a copy of a row would give a meaningless index.
// The result can be an empty function, so test it before calling.
const ActionCreator& GetActionCreator(const ActionTagRow& row)
{
    return Creators()[static_cast<size_t>(&row - kActionRows.data())];
}

// Accepts exactly the four names below, case included. An empty creator erases the form and still
// answers true when there was none to erase. Empty functions are therefore never stored, and a
// form that is found can be called without a further test. Erasing the built-in form lasts until
// another is registered, as the map's initial content is made only once.
bool RegisterTabbedGroupForm(std::string_view className, ActionCreator creator)
{
    static constexpr std::array<std::string_view, 4> kForms{"TabbedGroup", "TabbedGroupControlled",
                                                            "ResizableTabbedGroup", "ResizableTabbedGroupControlled"};
    if (std::find(kForms.begin(), kForms.end(), className) == kForms.end())
        return false;
    if (creator)
        GroupForms()[std::string(className)] = std::move(creator);
    else if (const auto found = GroupForms().find(className); found != GroupForms().end())
        GroupForms().erase(found);
    return true;
}

// The pointer leads into the map. It survives the registration of other forms, but not the erasure
// of its own, and registering the same name again changes the function behind it.
const ActionCreator* FindTabbedGroupForm(std::string_view className)
{
    const auto found = GroupForms().find(className);
    return found != GroupForms().end() ? &found->second : nullptr;
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI

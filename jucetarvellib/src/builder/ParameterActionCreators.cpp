// The creators of the parameter actions. Each action reads its own node; the factory hands it
// the build context.
#include "builder/ParameterActionCreators.h"

#include <memory>

#include "actions/ComponentFlasher.h"
#include "actions/groups/GroupDispatcher.h"
#include "actions/modulation/ModulationManager.h"
#include "actions/groups/CopySelector.h"
#include "actions/groups/GroupVoiceManager.h"
#include "actions/layout/AnimatedLayout.h"
#include "actions/layout/Layout.h"
#include "actions/pages/ResizableTabbedGroup.h"
#include "actions/pages/SlidingTabbedGroupControlled.h"
#include "actions/pages/TabbedGroup.h"
#include "actions/values/ABComparison.h"
#include "actions/values/ExclusiveComboboxValue.h"
#include "actions/values/Expression.h"
#include "actions/values/LinkedComponentParamDispatcher.h"
#include "actions/values/UnisonPolyConstrainer.h"
#include "actions/values/ViewLinked.h"
#include "binding/ParametersAttributes.h"
#include "builder/ActionTagTable.h"
#include "builder/UIBuilder.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// The parameter of a controlled group is named by its "default" child.
int32_t GroupParamId(const rapidxml::xml_node<>& node, const std::string& title, SShared& context)
{
    return GetParametersAttributes(node, title, context, "param").paramId;
}

// Makes the creator of a tabbed group form whose constructor takes a title, a controller generator
// and a parameter id. The node passed in is the group's "default" child, not the group's own
// element, so the parameter id can be read from it directly. No other attributes of the group are
// read here.
template <class Group>
ActionCreator ControlledGroupCreator()
{
    return [](UIBuilder& builder, const rapidxml::xml_node<>& defaultChild, const std::string& title) {
        SShared& context = builder.GetContext();
        return static_cast<ISmartComponentListener*>(
            new Group(title, context.parameterControllerGenerator, GroupParamId(defaultChild, title, context)));
    };
}

// Fits actions whose static Create takes exactly node, title and context. Those that need
// something more from the builder, or a step after creation, have their own function below.
template <class Action>
ActionCreator Creator()
{
    return [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
        // The cast gives all creators one return type and, where the listener is not the first
        // base class, adjusts the pointer to it.
        return static_cast<ISmartComponentListener*>(Action::Create(node, title, builder.GetContext()));
    };
}
} // namespace

// Fills the tables of action tags and group forms. No action is built here: each creator runs
// later with the builder, node and title it is given.
void RegisterParameterActionCreators()
{
    RegisterActionCreator("expression", Creator<Expression>());
    RegisterActionCreator("unisonpolyconstrainer", Creator<UnisonPolyConstrainer>());
    RegisterActionCreator("abcomparison", Creator<ABComparison>());
    RegisterActionCreator("component-flasher", Creator<ComponentFlasher>());
    RegisterActionCreator("linkedcompparamdispatcher", Creator<LinkedComponentParamDispatcher>());
    RegisterActionCreator("layout", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
        // The layout attribute is read before the object exists, since the constructor needs it.
        auto* layout = new Layout(title, Layout::GetLayoutAttribute(node, builder.GetContext()));
        // The same object is known in two roles: the builder gets it as a layout, and the caller
        // receives it as a listener.
        builder.AddLayout(layout);
        return static_cast<ISmartComponentListener*>(layout);
    });
    RegisterActionCreator("animated-layout",
                          [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
                              AnimatedLayout* layout = AnimatedLayout::Create(node, title, builder.GetContext());
                              // Added to the builder like the plain layout, but its Create reads
                              // the node itself.
                              builder.AddLayout(layout);
                              return static_cast<ISmartComponentListener*>(layout);
                          });
    RegisterActionCreator("modulationmanager", Creator<ModulationManager>());
    RegisterActionCreator("group_dispatcher", Creator<GroupDispatcher>());
    RegisterActionCreator("view_linked_group", Creator<ViewLinkedGroup>());
    RegisterActionCreator(
        "groupvoicemanager", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            // The preset manager is an extra argument of this Create, which the generic creator
            // cannot supply.
            return static_cast<ISmartComponentListener*>(
                GroupVoiceManager::Create(node, title, builder.GetPresetManager(), builder.GetContext()));
        });
    RegisterActionCreator("copyselector", Creator<CopySelector>());
    // A program may bring its own form of a group: the framework's stands in only without one.
    const auto registerForm = [](std::string_view form, ActionCreator creator) {
        // A program's form must already be registered when this runs, or the check does not see it
        // and the framework's form goes in. Running the function again finds the forms of the
        // first run and leaves them in place.
        if (FindTabbedGroupForm(form) == nullptr)
            RegisterTabbedGroupForm(form, std::move(creator));
    };
    registerForm("TabbedGroupControlled", ControlledGroupCreator<TabbedGroupControlled>());
    registerForm("ResizableTabbedGroupControlled", ControlledGroupCreator<ResizableTabbedGroupControlled>());
    // This form has no parameter, so it needs neither the builder nor the node, and the title is
    // enough.
    registerForm("ResizableTabbedGroup", [](UIBuilder&, const rapidxml::xml_node<>&, const std::string& title) {
        return static_cast<ISmartComponentListener*>(new ResizableTabbedGroup(title));
    });
    RegisterActionCreator("sliding_tabbed_group",
                          [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
                              SShared& context = builder.GetContext();
                              // Here the node is the group's own element, so the "default" child
                              // has to be looked up first, unlike in the controlled forms above.
                              const rapidxml::xml_node<>* defaultChild = FindChildElement(node, "default");
                              // The unique_ptr owns the group while its XML is read, so an
                              // exception from InitFromXML frees it. The release afterwards hands
                              // it to the caller.
                              auto group = std::make_unique<SlidingTabbedGroupControlled>(
                                  title, context.parameterControllerGenerator,
                                  defaultChild != nullptr ? GroupParamId(*defaultChild, title, context) : -1);
                              group->InitFromXML(node, title, context);
                              return static_cast<ISmartComponentListener*>(group.release());
                          });
    RegisterActionCreator("exclusive_combobox", Creator<ExclusiveComboboxValue>());
    RegisterActionCreator("view_linked_controlled", Creator<ViewLinkedControlled>());
    RegisterActionCreator(
        "view_linked", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            SShared& context = builder.GetContext();
            // CreateVL expects the parameter attributes already parsed, so they are read here from
            // the action's own node. The controlled variant above goes through the generic creator
            // instead.
            const ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
            return static_cast<ISmartComponentListener*>(ViewLinked::CreateVL(node, title, context, attributes));
        });
}

} // namespace Tarvel::JuceTarvelLib

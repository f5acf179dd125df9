// The creators of the parameter actions. Each action reads its own node; the factory hands it
// the build context.
#include "core/builder/ParameterActionCreators.h"

#include <memory>

#include "core/actions/ComponentFlasher.h"
#include "core/actions/groups/GroupDispatcher.h"
#include "core/actions/modulation/ModulationManager.h"
#include "core/actions/groups/CopySelector.h"
#include "core/actions/groups/GroupVoiceManager.h"
#include "core/actions/layout/AnimatedLayout.h"
#include "core/actions/layout/Layout.h"
#include "core/actions/pages/ResizableTabbedGroup.h"
#include "core/actions/pages/SlidingTabbedGroupControlled.h"
#include "core/actions/pages/TabbedGroup.h"
#include "core/actions/values/ABComparison.h"
#include "core/actions/values/ExclusiveComboboxValue.h"
#include "core/actions/values/Expression.h"
#include "core/actions/values/LinkedComponentParamDispatcher.h"
#include "core/actions/values/UnisonPolyConstrainer.h"
#include "core/actions/values/ViewLinked.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/UIBuilder.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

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

template <class Group>
ActionCreator ControlledGroupCreator()
{
    return [](UIBuilder& builder, const rapidxml::xml_node<>& defaultChild, const std::string& title) {
        SShared& context = builder.GetContext();
        return static_cast<ISmartComponentListener*>(
            new Group(title, context.parameterControllerGenerator, GroupParamId(defaultChild, title, context)));
    };
}

template <class Action>
ActionCreator Creator()
{
    return [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
        return static_cast<ISmartComponentListener*>(Action::Create(node, title, builder.GetContext()));
    };
}
} // namespace

void RegisterParameterActionCreators()
{
    RegisterActionCreator("expression", Creator<Expression>());
    RegisterActionCreator("unisonpolyconstrainer", Creator<UnisonPolyConstrainer>());
    RegisterActionCreator("abcomparison", Creator<ABComparison>());
    RegisterActionCreator("component-flasher", Creator<ComponentFlasher>());
    RegisterActionCreator("linkedcompparamdispatcher", Creator<LinkedComponentParamDispatcher>());
    RegisterActionCreator("layout", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
        auto* layout = new Layout(title, Layout::GetLayoutAttribute(node, builder.GetContext()));
        builder.AddLayout(layout);
        return static_cast<ISmartComponentListener*>(layout);
    });
    RegisterActionCreator("animated-layout",
                          [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
                              AnimatedLayout* layout = AnimatedLayout::Create(node, title, builder.GetContext());
                              builder.AddLayout(layout);
                              return static_cast<ISmartComponentListener*>(layout);
                          });
    RegisterActionCreator("modulationmanager", Creator<ModulationManager>());
    RegisterActionCreator("group_dispatcher", Creator<GroupDispatcher>());
    RegisterActionCreator("view_linked_group", Creator<ViewLinkedGroup>());
    RegisterActionCreator(
        "groupvoicemanager", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            return static_cast<ISmartComponentListener*>(
                GroupVoiceManager::Create(node, title, builder.GetPresetManager(), builder.GetContext()));
        });
    RegisterActionCreator("copyselector", Creator<CopySelector>());
    // A program may bring its own form of a group: the framework's stands in only without one.
    const auto registerForm = [](std::string_view form, ActionCreator creator) {
        if (FindTabbedGroupForm(form) == nullptr)
            RegisterTabbedGroupForm(form, std::move(creator));
    };
    registerForm("TabbedGroupControlled", ControlledGroupCreator<TabbedGroupControlled>());
    registerForm("ResizableTabbedGroupControlled", ControlledGroupCreator<ResizableTabbedGroupControlled>());
    registerForm("ResizableTabbedGroup", [](UIBuilder&, const rapidxml::xml_node<>&, const std::string& title) {
        return static_cast<ISmartComponentListener*>(new ResizableTabbedGroup(title));
    });
    RegisterActionCreator("sliding_tabbed_group",
                          [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
                              SShared& context = builder.GetContext();
                              const rapidxml::xml_node<>* defaultChild = FindChildElement(node, "default");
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
            const ParametersAttributes attributes = GetParametersAttributes(node, title, context, "param");
            return static_cast<ISmartComponentListener*>(ViewLinked::CreateVL(node, title, context, attributes));
        });
}

} // namespace Tarvel::JuceTarvelLib

// The creators of the parameter actions. Each action reads its own node; the factory hands it
// the build context.
#include "builder/ParameterActionCreators.h"

#include "actions/ComponentFlasher.h"
#include "actions/blocks/ParamCopier.h"
#include "actions/layout/AnimatedLayout.h"
#include "actions/layout/Layout.h"
#include "actions/values/ABComparison.h"
#include "actions/values/ExclusiveComboboxValue.h"
#include "actions/values/Expression.h"
#include "actions/values/LinkedComponentParamDispatcher.h"
#include "actions/values/UnisonPolyConstrainer.h"
#include "actions/values/ViewLinked.h"
#include "binding/ParametersAttributes.h"
#include "builder/ActionTagTable.h"
#include "builder/UIBuilder.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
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
    RegisterActionCreator(
        "animated-layout", [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
            AnimatedLayout* layout = AnimatedLayout::Create(node, title, builder.GetContext());
            builder.AddLayout(layout);
            return static_cast<ISmartComponentListener*>(layout);
        });
    RegisterActionCreator("param_copier", Creator<ParamCopier>());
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

#include "core/builder/ComboboxCreators.h"

#include "CException.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/combobox/ComboboxCustom.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;

namespace
{

// The position of a titled entry of the node's parameter list, -1 without one.
int FindParamRole(const DeclarativeUI::ParametersAttributes& parameters, const char* role)
{
    for (size_t i = 0; i < parameters.paramNames.size() && i < parameters.paramIds.size(); ++i)
        if (parameters.paramNames[i] == role)
            return static_cast<int>(i);
    return -1;
}

SmartComponent* CreateCombobox(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    DeclarativeUI::SShared& context = builder.GetContext();
    const DeclarativeUI::ParametersAttributes parameters =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const int main = FindParamRole(parameters, "main-param");
    if (main < 0)
    {
        auto box = std::make_unique<Combobox>(title, &builder, std::vector<int32_t>{parameters.paramId});
        box->SetComboboxAttributes(node, context, parameters, builder.GetMidiAssignmentManager(), true);
        return box.release();
    }
    std::vector<int32_t> ids{parameters.paramIds[static_cast<size_t>(main)]};
    const int additional = FindParamRole(parameters, "additional-param");
    if (additional >= 0)
        ids.push_back(parameters.paramIds[static_cast<size_t>(additional)]);
    auto box = std::make_unique<Combobox>(title, &builder, ids);
    box->SetComboboxAttributes(node, context, parameters, builder.GetMidiAssignmentManager(), false);
    if (additional >= 0)
    {
        box->CheckDiscreteValueCount(ids[1], 2);
        box->SetHasAdditionalParameter(true);
    }
    return box.release();
}

SmartComponent* CreateComboboxCustom(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    DeclarativeUI::SShared& context = builder.GetContext();
    const XmlNode* style = context.GetNodeStyle(&node);
    const DeclarativeUI::ParametersAttributes parameters =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    const XmlAttribute* attribute = GetAttribute("custom-comp", &node, style);
    if (attribute == nullptr)
        ThrowRequiredAttribute("custom-comp", {}, TARVEL_SOURCE_FILE_NAME, __LINE__);
    const std::string name = context.ExpandConstants(std::string(ValueOf(*attribute)));
    if (context.rootComponent == nullptr || context.rootComponent->GetSmartChildCount() == 0)
        THROW_TARVEL_EXCEPTION("The RootComponent has not yet loaded its children so the custom component " + name +
                               " cannot be found. \nPlease move the custom component definition outside of this "
                               "component");
    const auto found = context.components.find(name);
    if (found == context.components.end())
        THROW_TARVEL_EXCEPTION("The custom component " + name + " has not been found.");
    auto box = std::make_unique<ComboboxCustom>(title, &builder, parameters.paramId, found->second);
    box->SetComboboxAttributes(node, context, parameters, builder.GetMidiAssignmentManager(), true);
    box->ReadCustomAttributes(node, context);
    return box.release();
}

} // namespace

std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> ComboboxWidgetCreators()
{
    return {{"combobox", CreateCombobox}, {"combobox-custom", CreateComboboxCustom}};
}

} // namespace Tarvel::JuceTarvelLib

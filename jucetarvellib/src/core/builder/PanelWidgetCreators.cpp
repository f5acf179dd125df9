#include "core/builder/PanelWidgetCreators.h"

#include "core/builder/CreatorGenerator.h"

#include <memory>

#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/meters/CpuMeter.h"
#include "core/widgets/windows/AboutPanel.h"
#include "core/widgets/windows/SampleMissingPopup.h"
#include "core/widgets/windows/TextInputPopup.h"
#include "core/widgets/windows/WebBrowser.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;

namespace
{

template <class T>
SmartComponent* CreateTopLevel(UIBuilder& builder, const XmlNode& node, const std::string& title, uint8_t topLevelFlags)
{
    auto component = std::make_unique<T>(title, topLevelFlags);
    component->SetTopLevelAttributes(node, title, builder.GetContext());
    return component.release();
}

SmartComponent* CreateCpuMeter(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    DeclarativeUI::SShared& context = builder.GetContext();
    const DeclarativeUI::ParametersAttributes parameters =
        DeclarativeUI::GetParametersAttributes(node, title, context, "param");
    DeclarativeUI::IParameterControllerGenerator* generator = parameters.controllerGenerator;
    if (generator == nullptr)
        generator = DeclarativeUI::GeneratorOf(builder);
    const int32_t paramId =
        parameters.paramId < 0 && !parameters.paramIds.empty() ? parameters.paramIds.front() : parameters.paramId;
    return new CpuMeter(title, generator, paramId);
}

} // namespace

std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> PanelWidgetCreators()
{
    using Flag = TTopLevelComponent::TopLevelFlag;
    return {
        {"text-input-popup",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) {
             return CreateTopLevel<TextInputPopup>(builder, node, title, Flag::DarkeningParent);
         }},
        {"aboutpanel",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) {
             return CreateTopLevel<AboutPanel>(builder, node, title, AboutPanel::kDefaultFlags);
         }},
        {"cpumeter", CreateCpuMeter},
        {"sample-missing-popup",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
             auto popup = SampleMissingPopup::Create(node, title, builder.GetContext());
             popup->SetTopLevelAttributes(node, title, builder.GetContext());
             return popup.release();
         }},
        {"webbrowser",
         [](UIBuilder&, const XmlNode&, const std::string& title) -> SmartComponent* {
             return WebBrowser::Create(title).release();
         }},
    };
}

} // namespace Tarvel::JuceTarvelLib

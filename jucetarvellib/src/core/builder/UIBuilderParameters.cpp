// Constants and sizes that come from the program's parameters.
#include <memory>

#include "CException.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TarvelImageManager.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{

// The "val" text of the child at the parameter's current value index, after checking that
// the node has one child per value of the parameter.
template <class Convert>
auto ValueOfCurrentItem(UIBuilder& builder, SShared& context, const XmlNode& node, const std::string& constantName,
                        Convert convert) -> decltype(convert(std::string()))
{
    const ParametersAttributes attributes = GetParametersAttributes(node, constantName, context, "param");
    const std::unique_ptr<IParameterController> controller(
        builder.CreateParameterController(attributes.paramId, nullptr, nullptr));
    if (controller == nullptr)
        THROW_TARVEL_EXCEPTION("Constant " + constantName + ": no controller for its parameter");
    const int32_t values = controller->GetNumValues();
    const int32_t current = controller->GetValueIndex();
    decltype(convert(std::string())) result{};
    int32_t children = 0;
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string text = GetRequiredAttribute("val", child, {});
        if (children == current)
            result = convert(text);
        ++children;
    }
    if (children != values)
        THROW_TARVEL_EXCEPTION("Number of values node of constant " + constantName +
                               " doesn't match with nb of discrete values of param " + controller->GetParameterName() +
                               " : " + std::to_string(children) + " vs " + std::to_string(values) + " ");
    return result;
}

} // namespace

double UIBuilder::GetConstantDoubleFromParam(const XmlNode& node, const std::string& constantName)
{
    return ValueOfCurrentItem(*this, m_context, node, constantName, [this](const std::string& text) {
        return ArithmeticExpression::Evaluate(text, m_context.doubleConstants);
    });
}

std::string UIBuilder::GetConstantTextFromParam(const XmlNode& node, const std::string& constantName)
{
    return ValueOfCurrentItem(*this, m_context, node, constantName, [](const std::string& text) { return text; });
}

IParameterController& UIBuilder::SizeParameterController()
{
    if (m_sizeParameterController == nullptr)
        m_sizeParameterController.reset(CreateParameterController(m_context.sizeParameterId, nullptr, nullptr));
    if (m_sizeParameterController == nullptr)
        THROW_TARVEL_EXCEPTION("No controller for the size parameter " + std::to_string(m_context.sizeParameterId));
    return *m_sizeParameterController;
}

void UIBuilder::BuildSizeConstant(const XmlNode& node)
{
    m_context.sizeParameterId = GetParametersAttributes(node, "__SIZE__", m_context, "param").paramId;
    SizeParameterController().GetValueText(m_context.currentSizeText);
}

void UIBuilder::CheckSizeParameter()
{
    if (m_context.sizeParameterId == -1)
        return;
    IParameterController& controller = SizeParameterController();
    const auto& resolutions = m_context.resolutions;
    if (!resolutions.empty())
        TarvelImageManager::GetInstance()->SetScale(resolutions.back().imagePath);
    const std::vector<std::string>& names = controller.GetValueNames();
    if (names.size() != resolutions.size())
        THROW_TARVEL_EXCEPTION("The resolutions node doesn't match the size parameter: The number of resolutions is "
                               "not the same.");
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != resolutions[i].name)
            THROW_TARVEL_EXCEPTION("The resolutions node doesn't match the size parameter: Got \"" + names[i] +
                                   "\" in param, \"" + resolutions[i].name + "\" in resolution node.");
}

void UIBuilder::MirrorResolutionInSizeParameter(size_t index)
{
    if (m_context.sizeParameterId == -1 || m_context.instrumentIndex != 0)
        return;
    IParameterController& controller = SizeParameterController();
    const int32_t values = controller.GetNumValues();
    const float target = values > 1 ? static_cast<float>(index) / static_cast<float>(values - 1) : 0.0f;
    // The views bound to the size parameter are not told: the change comes from them.
    if (controller.GetNormalizedValue() != target)
        controller.SetNormalizedValue(target, false);
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI

/*
 * Ties a tabbed group's active page to the value index of one parameter, in both directions. A
 * click runs through the base class first, and the page it leaves active is written to the
 * parameter. UpdateViewFromModel goes the other way and turns the page with fromClick false. Both
 * compare page and value index first, so a pair that already agrees causes no further write or
 * page change.
 */
#include "gui/actions/ParamTabbedGroup.h"

#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/UIBuilder.h"
#include "language/description/SShared.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

ParamTabbedGroup* ParamTabbedGroup::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                           UIBuilder& builder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    SShared& context = builder.GetContext();
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
    return new ParamTabbedGroup(name, generator, parameters.paramId);
}

void ParamTabbedGroup::RegisterForm()
{
    RegisterTabbedGroupForm("TabbedGroupControlled",
                            [](UIBuilder& builder, const rapidxml::xml_node<>& node, const std::string& title) {
                                return static_cast<ISmartComponentListener*>(Create(node, title, builder));
                            });
}

// A negative paramId gives IViewControlled an empty id list, and clicks then only turn pages.
ParamTabbedGroup::ParamTabbedGroup(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : TabbedGroup(name)
    , IViewControlled(generator, paramId >= 0 ? std::vector<int32_t>{paramId} : std::vector<int32_t>{}, nullptr)
    , m_paramId(paramId)
{
}

int ParamTabbedGroup::ParameterPage()
{
    if (m_paramId < 0)
        return -1;
    return GetParameterController(m_paramId).GetValueIndex();
}

void ParamTabbedGroup::SetActivePage(int index, bool fromClick)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (index < 0)
        index = ParameterPage();
    // Still negative here means no parameter is bound. With three pages, index 3 is refused as
    // well and the current page stays.
    if (index < 0 || static_cast<size_t>(index) >= GetPages().size())
        return;
    TabbedGroup::SetActivePage(index, fromClick);
}

void ParamTabbedGroup::OnButtonClicked(SmartComponent* component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    TabbedGroup::OnButtonClicked(component);
    const int page = GetActivePage();
    if (m_paramId < 0 || page < 0 || page == ParameterPage())
        return;
    // With four pages and a parameter of three values, page 3 is shown but not written.
    if (page < GetParameterController(m_paramId).GetNumValues())
        SetParamValueIndex(m_paramId, page, true);
}

// A negative id matches any parameter, so it refreshes the page too.
void ParamTabbedGroup::UpdateViewFromModel(int32_t id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (id >= 0 && id != m_paramId)
        return;
    const int page = ParameterPage();
    if (page >= 0 && page != GetActivePage())
        SetActivePage(page, false);
}

} // namespace Tarvel::Baltaro

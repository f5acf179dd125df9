#pragma once

// The parameter-bound form of "tabbed_group" (a "default" child naming a parameter, e.g.
// <default param="Current Mixer"/>): the group shows the page of the parameter's value index,
// and a click on a page button writes that page's value. The pages may have no buttons, so
// that other controls (shortcuts, buttons writing the parameter) choose the page through the
// parameter alone. A value outside the pages changes nothing.
//
// Thread: message thread only.

#include <cstdint>
#include <string>

#include <rapidxml.hpp>

#include "core/actions/pages/TabbedGroup.h"
#include "core/binding/IViewControlled.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{
class UIBuilder;
}

namespace Tarvel::Baltaro
{

class ParamTabbedGroup : public JuceTarvelLib::TabbedGroup, public JuceTarvelLib::DeclarativeUI::IViewControlled
{
public:
    // The form's creator: node is the group's "default" child.
    static ParamTabbedGroup* Create(const rapidxml::xml_node<>& node, const std::string& name,
                                    JuceTarvelLib::DeclarativeUI::UIBuilder& builder);
    // Makes "tabbed_group" with a parameter build this group (once for the program).
    static void RegisterForm();

    ParamTabbedGroup(const std::string& name, JuceTarvelLib::DeclarativeUI::IParameterControllerGenerator* generator,
                     int32_t paramId);

    // An index below 0 (a "default" without "idx") is the parameter's page.
    void SetActivePage(int index, bool fromClick) override;
    void OnButtonClicked(JuceTarvelLib::DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(int32_t id) override;

private:
    int ParameterPage();

    int32_t m_paramId;
};

} // namespace Tarvel::Baltaro

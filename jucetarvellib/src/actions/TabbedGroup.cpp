#include "actions/TabbedGroup.h"

#include <limits>

#include "CException.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"
#include "widgets/buttons/ButtonBase.h"

namespace Tarvel::JuceTarvelLib
{

TabbedGroup::TabbedGroup(const std::string& name)
    : ISmartComponentListener(name)
    , m_name(name)
{
}

void TabbedGroup::InitFromXML(const rapidxml::xml_node<>& node, const std::string&,
                              const DeclarativeUI::SShared& context)
{
    const auto& constants = context.doubleConstants;
    m_selectOnMouseEntry = GetBoolAttributeOrDefault("select-on-mouse-entry", &node, nullptr, false, constants);
    m_setActiveOnShow = GetBoolAttributeOrDefault("set-active-on-show", &node, nullptr, true, constants);
    m_bringToFront = GetBoolAttributeOrDefault("bring-to-front", &node, nullptr, false, constants);
    m_bringControlsToFront = GetBoolAttributeOrDefault("bring-controls-to-front", &node, nullptr, false, constants);
    m_allOffIndex = GetIntAttribute("all-off-idx", &node, nullptr, -1, constants, std::numeric_limits<int32_t>::max());
}

void TabbedGroup::AddPage(ButtonBase* button, std::vector<DeclarativeUI::SmartComponent*> components,
                          DeclarativeUI::SmartComponent* offComponent)
{
    if (m_offComponent != nullptr)
        THROW_TARVEL_EXCEPTION("Cannot add another connection when using a tabbed group controlled by one toggle for "
                               "component " +
                               m_name);
    m_pages.push_back({button, std::move(components)});
    if (offComponent != nullptr)
        m_offComponent = offComponent;
}

void TabbedGroup::SetActivePage(int index, bool)
{
    if (m_pages.size() == 1)
    {
        SetSingleToggleState(index > 0);
        return;
    }
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size())
        THROW_TARVEL_EXCEPTION("Idx " + std::to_string(index) + " not valid for tabbed button group " + m_name);
    m_activePage = index;
    // Hide first: a component may belong to several pages.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (static_cast<int>(i) != index)
            for (DeclarativeUI::SmartComponent* component : m_pages[i].components)
                component->setVisible(false);
    for (size_t i = 0; i < m_pages.size(); ++i)
    {
        const bool active = static_cast<int>(i) == index;
        if (active)
            for (DeclarativeUI::SmartComponent* component : m_pages[i].components)
                component->setVisible(true);
        if (m_pages[i].button != nullptr)
            m_pages[i].button->SetToggleState(active);
    }
}

void TabbedGroup::SetSingleToggleState(bool on)
{
    m_singleToggleState = on;
    if (m_pages.empty())
        return;
    for (DeclarativeUI::SmartComponent* component : m_pages.front().components)
        component->setVisible(on);
    if (m_offComponent != nullptr)
        m_offComponent->setVisible(!on);
    if (m_pages.front().button != nullptr)
        m_pages.front().button->SetToggleState(on);
}

} // namespace Tarvel::JuceTarvelLib
